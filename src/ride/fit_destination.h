#pragma once
// Destination paths of the commands that write FIT files: the checks every
// dialog runs before a file is written, with their message boxes.

#include <string>

#include "fit/fit_file.h"

namespace velkora {

// Directory part (up to and including the last '/'; the current directory
// when there is none) must exist, else "not existing directory for a
// destination file"; the file name (after the last '/') must not be empty,
// else "not existing filename for a destination file" (message boxes titled
// "error"; returns 1). A name ending in ".fit" or ".FIT" is kept, any other
// gets ".fit" appended. 0 accepted.
uint32_t CheckDestinationPath(std::string& path);
// The same for a fixed 260-character path field; a path that would not fit
// with ".fit" appended is refused with the file-name message.
uint32_t CheckDestinationPath(char (&path)[kFitPathCapacity]);

}  // namespace velkora
