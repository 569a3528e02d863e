#pragma once
// Files the program writes are complete or absent: the bytes go to a
// temporary file in the target's directory, every write and the close are
// checked, and only then is the temporary renamed over the target. A failure
// removes the temporary and leaves the target as it was.

#include <cstddef>
#include <cstdint>
#include <string>

namespace velkora {

// Returns true when the whole file was written and renamed into place.
bool writeFileAtomically(const std::string& path, const uint8_t* data, size_t size);

// Creates the directory and its missing parents; true when it exists after.
bool makeDirectories(const std::string& directory);

// Test hook: makes the next atomic write fail at the given stage, as a full
// disk or a vanished directory would. Reset after one use.
enum class WriteFault { None, Open, Write, Close, Rename };
void injectWriteFault(WriteFault fault);

}  // namespace velkora
