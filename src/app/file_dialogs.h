#pragma once
// The file dialogs shared by the commands. Each offers the path buffer
// (260 characters) as the initial file name and receives the chosen full
// path; a cancelled dialog leaves the buffer as it was.

#include <cstddef>

namespace velkora {

constexpr std::size_t kPathSize = 260;

// Open a FIT file ("open file selected"; the file must exist).
bool openFitFileDialog(char* path);
// Save a FIT file ("save file as ..."; confirms replacing).
bool saveFitFileDialog(char* path);
// Save a CSV text dump ("save file as ..."; confirms replacing).
bool saveCsvFileDialog(char* path);

// Copies text into a fixed path field, always NUL-terminated; returns false
// (and leaves the field unchanged) when the text does not fit.
bool copyPath(char* field, std::size_t size, const char* text);

}  // namespace velkora
