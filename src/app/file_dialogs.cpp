/*
 * Describes three dialogs, opening a FIT file, saving one and saving a CSV file, and shows them
 * through the platform layer with one shared helper. The caller's buffer supplies the offered name
 * and receives the chosen path. It is written only after a confirmed choice that fits, so after a
 * false result it still holds its old text.
 */
#include "app/file_dialogs.h"

#include <cstring>
#include <string>

#include "platform/platform.h"

namespace velkora {
namespace {

using platform::FileDialogSpec;

const platform::FileFilter kFitFilters[] = {{"fit file(*.fit)", "*.fit"}, {"all files (*.*)", "*.*"}};
const platform::FileFilter kCsvFilters[] = {{"csv file(*.csv)", "*.csv"}, {"all files (*.*)", "*.*"}};

// The buffer behind path must have kPathSize bytes, because the copy at the end is bounded by that
// constant and not by the caller's real size.
bool run(bool save, FileDialogSpec spec, char* path) {
  std::string chosen(path);
  const bool ok =
      save ? platform::current().saveFileDialog(spec, chosen) : platform::current().openFileDialog(spec, chosen);
  if (!ok) return false;
  return copyPath(path, kPathSize, chosen.c_str());
}

}  // namespace

bool copyPath(char* field, std::size_t size, const char* text) {
  const std::size_t length = std::strlen(text);
  // The terminator needs a byte too: with a size of 260, 259 characters fit and 260 are refused.
  if (length >= size) return false;
  std::memcpy(field, text, length + 1);
  return true;
}

bool openFitFileDialog(char* path) {
  FileDialogSpec spec;
  spec.title = "open file selected";
  spec.kind = platform::FileKind::Ride;
  spec.filters.assign(std::begin(kFitFilters), std::end(kFitFilters));
  spec.fileMustExist = true;
  return run(false, spec, path);
}

bool saveFitFileDialog(char* path) {
  FileDialogSpec spec;
  spec.title = "save file as ...";
  spec.kind = platform::FileKind::FitOutput;
  spec.filters.assign(std::begin(kFitFilters), std::end(kFitFilters));
  spec.selectedFilter = 0;
  // A name typed without extension gets the extension of the format written.
  spec.defaultExtension = "fit";
  spec.confirmOverwrite = true;
  return run(true, spec, path);
}

bool saveCsvFileDialog(char* path) {
  FileDialogSpec spec;
  spec.title = "save file as ...";
  spec.kind = platform::FileKind::FitOutput;
  spec.filters.assign(std::begin(kCsvFilters), std::end(kCsvFilters));
  spec.selectedFilter = 0;
  spec.defaultExtension = "csv";
  spec.confirmOverwrite = true;
  return run(true, spec, path);
}

}  // namespace velkora
