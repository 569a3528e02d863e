/*
 * Finds, reads, checks and writes the settings file, and keeps what is known about it in the
 * shared g_state. readParameterFile goes first: it fills the saved settings and sets the found and
 * unreadable flags that the later calls depend on. startSettings then supplies defaults if nothing
 * was read, writes the file back and makes the working copy. At exit, writeParameterFileAtExit
 * adds the window rectangle and writes once more. After a read that found the file unreadable, the
 * write paths leave it untouched. A path override has to be set before the first read to apply to
 * the whole run.
 */
#include "base/parameter_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/file_io.h"
#include "base/process_state.h"
#include "base/record_layout.h"
#include "base/settings.h"
#include "base/settings_fields.h"
#include "base/stored_limits.h"
#include "platform/platform.h"

namespace velkora {
namespace {

// Appended to the directory without a separator, so the directory string has to end in '/'.
constexpr const char* kFileName = "Velkora.par";

ParameterFileState g_state;
// Registered with the default order, ResetOrder::Data, so this state is cleared after the resets
// that stop other threads.
const ProcessStateSlot kParameterFileSlot(resetParameterFileState);

// Picks the directory from the environment and returns it with a trailing '/'. With
// XDG_CONFIG_HOME=/data/cfg the result is /data/cfg/velkora/. With neither variable usable, the
// path is relative to the working directory.
std::string userConfigDirectory() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // Testing the first character rejects an empty value as well as a relative one; both fall
  // through to HOME.
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/velkora/";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/velkora/";
  return "./.config/velkora/";
}

bool directoryWritable(const std::string& directory) {
  // Creating a file in a directory needs search permission as well as write permission. access()
  // judges by the real user id, the same id that getuid() gives defaultParameterFilePath.
  return !directory.empty() && ::access(directory.c_str(), W_OK | X_OK) == 0;
}

// The directory itself or anything below it.
bool isUnder(const std::string& path, const char* prefix) {
  // A path shorter than the prefix already fails the compare, so path[n] is not reached for it.
  // The last test keeps whole components apart: /usr and /usr/local match "/usr", while /usrdata
  // does not because its fifth character is 'd'.
  const size_t n = std::strlen(prefix);
  return path.compare(0, n, prefix) == 0 && (path.size() == n || path[n] == '/');
}

// Values that are not finite numbers or lie outside their page's limits take
// their first-run default, so that nothing downstream computes with them and
// they are not written back.
int replaceUnsoundValues(SettingsRecord& settings) {
  // The defaults are built afresh as the source of replacements; the returned count ends up in
  // g_state.outOfRange.
  SettingsRecord defaults{};
  applyDefaults(defaults);
  return replaceOutOfRangeSettings(settings, defaults);
}

// Returns the failure code itself, so that callers can show the box and return in one statement.
int showParameterFileFailure() {
  platform::current().messageBox("failed to open .par file", "alert", platform::MessageButtons::Ok);
  return 1;
}

}  // namespace

ParameterFileState& parameterFileState() { return g_state; }

// Also drops the path override, so a test that uses its own file must set the path again after a
// reset.
void resetParameterFileState() { g_state = ParameterFileState{}; }

// Only changes which path later calls use; nothing is read or moved here.
void setParameterFilePath(std::string path) { g_state.pathOverride = std::move(path); }

// Decides from its arguments alone, without touching the file system. /home/u/velkora/ with uid
// 1000, owner 1000 and writable true gives true; /opt/velkora/ gives false even when uid and owner
// are both 0, because the prefix test comes before the ownership test.
bool programKeepsSettingsBeside(const std::string& programDirectory, unsigned uid, unsigned owner, bool writable) {
  if (programDirectory.empty() || programDirectory[0] != '/') return false;
  for (const char* prefix : {"/usr", "/opt"}) {
    if (isUnder(programDirectory, prefix)) return false;
  }
  return owner == uid && writable;
}

// Worked out anew on each call, so the result follows the environment and the directory's
// permissions at that moment.
std::string defaultParameterFilePath() {
  const std::string programDirectory = platform::current().programDirectory();
  struct stat st;
  // The order matters: st holds valid data only after stat succeeds, and && keeps the later terms
  // from reading it otherwise. If any term fails, the user's configuration directory is chosen.
  const bool beside =
      ::stat(programDirectory.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
      programKeepsSettingsBeside(programDirectory, ::getuid(), st.st_uid, directoryWritable(programDirectory));
  return (beside ? programDirectory : userConfigDirectory()) + kFileName;
}

std::string parameterFilePath() {
  return g_state.pathOverride.empty() ? defaultParameterFilePath() : g_state.pathOverride;
}

// Loads the file into a fixed buffer, splits it into prefix and record, then decodes and checks
// the record. When it returns false the saved settings have not been touched; startSettings puts
// the defaults in.
bool readParameterFile() {
  const std::string path = parameterFilePath();
  // Zeroed so that a short file leaves known bytes after its end.
  uint8_t bytes[kParameterFileSize] = {};
  size_t n = 0;
  // Temporaries of writes that a kill cut off are of no use to anybody.
  removeStaleTemporaries(path);
  // Cleared before the read, so that a second call does not report the outcome of the first.
  g_state.found = false;
  g_state.unreadable = false;
  g_state.outOfRange = 0;
  // Missing and Unreadable both return false, but only Unreadable sets the flag that blocks later
  // writes; a missing file may be created.
  switch (readSmallFile(path, bytes, sizeof bytes, n)) {
    case SmallFileRead::Missing:
      return false;
    case SmallFileRead::Unreadable:
      g_state.unreadable = true;
      return false;
    case SmallFileRead::Read:
      break;
  }

  g_state.found = true;
  // Clearing first covers a file shorter than the prefix: with 5 bytes read, those 5 are copied
  // and the other 7 stay zero.
  std::memset(g_state.prefix, 0, sizeof g_state.prefix);
  std::memcpy(g_state.prefix, bytes, std::min(n, kParameterPrefixSize));

  SettingsRecord& saved = savedSettings();
  // The comparison keeps the unsigned subtraction from wrapping when the file holds 12 bytes or
  // fewer. A file of 1000 bytes gives 988 record bytes, fewer than 2416, so the defaults are laid
  // down before decoding.
  const size_t recordBytes = n > kParameterPrefixSize ? n - kParameterPrefixSize : 0;
  if (recordBytes < sizeof(SettingsRecord)) {
    // A cut-off file: the defaults first, then whatever the file holds.
    std::memset(&saved, 0, sizeof saved);
    applyDefaults(saved);
  }
  decodeRecord(settingsFields(), bytes + kParameterPrefixSize, recordBytes, &saved);
  // The file's bytes may fill the whole array without a terminator, so one is forced before the
  // name is used as a C string.
  saved.profileFileName[sizeof saved.profileFileName - 1] = '\0';
  // Has to follow the decoding, since it judges the values the file supplied. The corrected values
  // reach the disk with the next write.
  g_state.outOfRange = replaceUnsoundValues(saved);
  return true;
}

// readParameterFile sets outOfRange to 0 before it can set unreadable, so after a read at most one
// of the two messages applies.
std::string parameterFileNotice() {
  if (g_state.unreadable)
    return "status : failed to read .par file; the defaults are used and the file is kept as it is";
  if (g_state.outOfRange > 0) return "status : .par file held out-of-range values; their defaults are used";
  return std::string();
}

int writeParameterFile() {
  // Protects a file that exists but could not be read: writing here would replace the user's
  // settings with defaults.
  if (g_state.unreadable) return 1;
  uint8_t bytes[kParameterFileSize];
  // The prefix goes back byte for byte; it is all zero when no file has been read since the last
  // reset.
  std::memcpy(bytes, g_state.prefix, kParameterPrefixSize);
  encodeRecord(settingsFields(), &savedSettings(), bytes + kParameterPrefixSize);
  const std::string path = parameterFilePath();
  // Directories are created for the default place only; with an override, its directory has to
  // exist already. A failure to create them is not checked here and shows up as a failed write
  // below.
  if (g_state.pathOverride.empty()) {
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) makeDirectories(path.substr(0, slash));
  }
  return writeFileAtomically(path, bytes, sizeof bytes) ? 0 : 1;
}

// Runs after readParameterFile, whose flags decide each step. The working copy is made last, so a
// failed write leaves it as it was.
int startSettings() {
  // found is false for a missing and for an unreadable file alike, so both start from the
  // defaults.
  if (!g_state.found) applyDefaults(savedSettings());
  // The file is written even when it was just read, which stores replaced values and completes a
  // short file. The unreadable test has to come first: writeParameterFile returns 1 in that case
  // and the failure box would appear.
  if (!g_state.unreadable && writeParameterFile() != 0) return showParameterFileFailure();
  workingSettings() = savedSettings();
  return 0;
}

int writeParameterFileAtExit(const WindowRect& window) {
  SettingsRecord& saved = savedSettings();
  saved.windowLeft = window.left;
  saved.windowTop = window.top;
  saved.windowRight = window.right;
  saved.windowBottom = window.bottom;
  // The subtraction is done in 64 bits because the difference of two ints can overflow an int.
  // Left 100 and right 1380 give 1280; a difference beyond the int32_t range is narrowed only
  // after it has been computed.
  saved.windowWidth = static_cast<int32_t>(static_cast<int64_t>(window.right) - window.left);
  saved.windowHeight = static_cast<int32_t>(static_cast<int64_t>(window.bottom) - window.top);
  // Not counted as a failure: the rectangle stays in memory only and no box is shown, whereas
  // writeParameterFile would return 1 here.
  if (g_state.unreadable) return 0;
  if (writeParameterFile() != 0) return showParameterFileFailure();
  return 0;
}

}  // namespace velkora
