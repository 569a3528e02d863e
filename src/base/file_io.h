#pragma once
// The one file layer of the program: every file it reads goes through
// InputFile (or readFilePrefix for the small fixed-size files), every file it
// writes through AtomicFile (or writeFileAtomically).
//
// Written files are complete or absent: the bytes go to a new temporary file
// in the target's directory, every write is checked, the data is flushed to
// the disk (fsync) and the file closed, and only then is the temporary
// renamed over the target. Any failure removes the temporary and leaves an
// existing target as it was. A target that is a directory is never replaced,
// nor one that is read-only; a symbolic link is written through (its target
// is replaced, the link stays), and a replaced file keeps its mode and owner.
// The temporary's name always fits the 255-byte limit of a name (a long
// target name is cut in it).
//
// Only regular files are replaced. A target that exists and is something
// else (a named pipe, a terminal, a device) is written in place: opened
// without creating or truncating it (a pipe waits for its reader), every
// write checked, nothing made beside it. A name of one of the process's own
// descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N) is written through
// that descriptor, whatever it is open on. Such output can be cut off by a
// failure; callers that would derive names next to it (an added extension,
// numbered parts) ask isSpecialFile first.
//
// One fault-injection hook (injectWriteFault) serves the tests of every
// writer: it makes the chosen stage of the next atomic write fail, as a full
// disk or a vanished directory would.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace velkora {

// --- reading -----------------------------------------------------------------

// A file opened for reading; closed on every path.
class InputFile {
 public:
  explicit InputFile(const char* path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  // The open file is a directory (it opens on this system, but holds no bytes).
  bool isDirectory() const;
  // Reads exactly count bytes; false on an error or an early end of file.
  bool readExactly(uint8_t* into, size_t count);
  // Reads up to count bytes, stopping at the end of the file or at an error;
  // the number of bytes read.
  size_t readUpTo(uint8_t* into, size_t count);
  // Size in bytes of the open file; false when it cannot be told.
  bool size(uint64_t& bytes) const;

 private:
  int fd_ = -1;
};

// Reads the first bytes of a small file (up to capacity) into bytes and sets
// got to their number. False when the file cannot be opened.
bool readFilePrefix(const std::string& path, uint8_t* bytes, size_t capacity, size_t& got);

enum class SmallFileRead {
  Read,        // a regular file, read up to capacity
  Missing,     // no file of that name
  Unreadable,  // it exists but cannot be read: no permission, not a regular
               // file (a directory, a pipe), a read error
};
// The same, telling a missing file from one that exists and cannot be read.
// Never waits on a named pipe.
SmallFileRead readSmallFile(const std::string& path, uint8_t* bytes, size_t capacity, size_t& got);

// --- writing -----------------------------------------------------------------

// One file written atomically. open(), any number of write() calls, then
// commit(); a file that is not committed is removed when the object goes.
// Writes are gathered in a buffer, so many small writes cost few calls.
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary beside path. False when it cannot be created (or
  // path is empty or names a directory).
  bool open(const std::string& path);
  // Appends bytes; false once any write has failed (later writes do nothing).
  bool write(const void* data, size_t size);
  bool write(const std::string& text) { return write(text.data(), text.size()); }
  // Flushes, syncs, closes and renames over the target. True when the whole
  // file is in place; on false nothing is left behind.
  bool commit();
  // Drops the temporary (also done by the destructor when not committed).
  void abandon();

 private:
  bool flush();

  int fd_ = -1;
  bool failed_ = false;
  bool inPlace_ = false;  // a pipe or device, written through fd_ directly
  std::string path_;
  std::string temporary_;
  std::string pending_;
};

struct ByteRange {
  const void* data;
  size_t size;
};

// The pieces, in order, as one file. True when it was written and renamed
// into place.
bool writeFileAtomically(const std::string& path, std::initializer_list<ByteRange> pieces);
inline bool writeFileAtomically(const std::string& path, const uint8_t* data, size_t size) {
  return writeFileAtomically(path, {ByteRange{data, size}});
}

// Removes the temporaries that writes of `path` left behind when their
// process was killed (the process is gone); those of running processes stay.
// Every atomic write of a file does it first; the start-up does it for the
// parameter file.
void removeStaleTemporaries(const std::string& path);

// The path is written in place: it names one of the process's descriptors,
// or it exists (through any links) and is neither a regular file nor a
// directory (a pipe, a terminal, a device, a socket).
bool isSpecialFile(const std::string& path);

// Creates the directory and its missing parents; true when it exists after.
bool makeDirectories(const std::string& directory);

// Test hook: makes the given stage of the next atomic write fail. For Write,
// `occurrence` picks which write() call from now fails (1 = the next one).
// Reset after one use.
enum class WriteFault { None, Open, Write, Close, Rename };
void injectWriteFault(WriteFault fault, int occurrence = 1);

}  // namespace velkora
