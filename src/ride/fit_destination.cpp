/*
 * Checks a destination path for a FIT file and completes its extension, showing a message box for
 * each refusal. The string overload tests directory, then name, and only then appends, so a
 * refused path stays as it was. The array overload runs it on a copy and writes back only a result
 * that fits.
 */
#include "ride/fit_destination.h"

#include <sys/stat.h>

#include <cstring>

#include "base/file_io.h"
#include "platform/platform.h"

namespace velkora {

namespace {

bool directoryExists(const std::string& directory) {
  struct stat st;
  return ::stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void refuse(const char* text) { platform::current().messageBox(text, "error", platform::MessageButtons::Ok); }

constexpr const char* kNoDirectory = "not existing directory for a destination file";
constexpr const char* kNoFileName = "not existing filename for a destination file";

}  // namespace

uint32_t CheckDestinationPath(std::string& path) {
  const size_t slash = path.rfind('/');
  // Without a '/', the name is in the current directory.
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  if (!directoryExists(directory)) {
    refuse(kNoDirectory);
    return 1;
  }
  const std::string_view name = fitFileName(path);
  if (name.empty()) {
    refuse(kNoFileName);
    return 1;
  }
  // A pipe or a device is written as named: no name is made beside it.
  if (isSpecialFile(path)) return 0;
  // The match is exact, so "ride.gpx" becomes "ride.gpx.fit" and "ride.Fit" becomes
  // "ride.Fit.fit".
  const size_t dot = name.rfind('.');
  const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot);
  if (extension != ".fit" && extension != ".FIT") path += ".fit";
  return 0;
}

uint32_t CheckDestinationPath(char (&path)[kFitPathCapacity]) {
  std::string value(path, strnlen(path, kFitPathCapacity));
  if (const uint32_t code = CheckDestinationPath(value); code != 0) return code;
  // The NUL needs the last of the 260 places: 255 characters plus ".fit" fit, 256 do not.
  if (value.size() >= static_cast<size_t>(kFitPathCapacity)) {
    refuse(kNoFileName);
    return 1;
  }
  std::memcpy(path, value.c_str(), value.size() + 1);
  return 0;
}

}  // namespace velkora
