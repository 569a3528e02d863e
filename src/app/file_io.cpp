/*
 * Reads files through a descriptor wrapper and replaces files in one step: new bytes go to a
 * hidden temporary beside the target, and a rename puts it in place once the data is synced. A
 * writer calls open, then write as often as needed, then commit; an object destroyed without
 * commit removes its temporary and leaves the old target as it was. Reads and writes share one
 * transfer loop. An injected fault makes a chosen stage fail once, so that the error paths can be
 * exercised.
 */
#include "app/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace velkora {
namespace {

std::atomic<WriteFault> g_fault{WriteFault::None};
std::atomic<int> g_writeCountdown{0};  // the write() call that brings it to 0 fails
std::atomic<unsigned> g_serial{0};

// The compare-and-exchange disarms the fault in the same step that detects it, so one injection
// fails one operation even when several threads ask.
bool faultAt(WriteFault stage) {
  WriteFault expected = stage;
  return g_fault.compare_exchange_strong(expected, WriteFault::None);
}

// Counts calls of AtomicFile::write, not system writes. With a countdown of 3 the first two calls
// see 3 and 2 and pass; the third sees 1, disarms the fault and fails.
bool writeFaultNow() {
  if (g_fault.load() != WriteFault::Write) return false;
  if (g_writeCountdown.fetch_sub(1) > 1) return false;
  g_fault = WriteFault::None;
  return true;
}

// The one loop of every read and write: moves count bytes with as many calls
// as the system needs, retrying interrupted calls. The bytes moved; fewer
// than count after an error or an end of file.
template <class Call>
size_t transfer(Call call, size_t count) {
  size_t done = 0;
  while (done < count) {
    // The callback gets the offset reached so far, so a short count just continues behind it: 60
    // of 100 bytes moved leads to a second call for 40.
    const ssize_t n = call(done);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

bool writeAll(int fd, const uint8_t* bytes, size_t count) {
  return transfer([&](size_t done) { return ::write(fd, bytes + done, count - done); }, count) ==
         count;
}

bool isDirectoryPath(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

constexpr size_t kWriteBufferSize = 64 * 1024;

}  // namespace

void injectWriteFault(WriteFault fault, int occurrence) {
  // The count is set before the fault is armed, so a thread that sees the fault also finds its
  // count.
  g_writeCountdown = occurrence < 1 ? 1 : occurrence;
  g_fault = fault;
}

// --- InputFile ---------------------------------------------------------------

InputFile::InputFile(const char* path) {
  if (path == nullptr || path[0] == '\0') return;
  fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool InputFile::isDirectory() const {
  struct stat st;
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode);
}

// On a short file this returns false, but the bytes that were read are already in the buffer.
bool InputFile::readExactly(uint8_t* into, size_t count) { return readUpTo(into, count) == count; }

size_t InputFile::readUpTo(uint8_t* into, size_t count) {
  if (fd_ < 0) return 0;
  return transfer([&](size_t done) { return ::read(fd_, into + done, count - done); }, count);
}

bool InputFile::size(uint64_t& bytes) const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_size < 0) return false;
  bytes = static_cast<uint64_t>(st.st_size);
  return true;
}

bool readFilePrefix(const std::string& path, uint8_t* bytes, size_t capacity, size_t& got) {
  got = 0;
  InputFile file(path.c_str());
  if (!file.isOpen()) return false;
  got = file.readUpTo(bytes, capacity);
  return true;
}

// --- AtomicFile --------------------------------------------------------------

AtomicFile::~AtomicFile() { abandon(); }

bool AtomicFile::open(const std::string& path) {
  // Reusing an object drops the unfinished temporary of its previous target first.
  abandon();
  failed_ = false;
  if (path.empty() || isDirectoryPath(path)) return false;
  if (faultAt(WriteFault::Open)) return false;
  // A hidden name next to the target, unique within the process and against
  // other processes (O_EXCL).
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%u", static_cast<long>(::getpid()),
                  g_serial.fetch_add(1));
    // For the target /a/b.par this gives a name like /a/.b.par.tmp-812-0. Staying in the same
    // directory keeps both names on one file system, which rename needs.
    temporary_ = directory + "." + name + suffix;
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    // Only a name that is already taken is worth another serial number; other errors end the
    // attempts.
    if (errno != EEXIST) break;
  }
  if (fd_ < 0) {
    temporary_.clear();
    return false;
  }
  path_ = path;
  pending_.reserve(kWriteBufferSize);
  return true;
}

bool AtomicFile::flush() {
  if (failed_ || fd_ < 0) return false;
  if (!pending_.empty()) {
    // A failure is sticky: later writes and the commit return false, so a file with a gap in it
    // cannot replace the target.
    failed_ = !writeAll(fd_, reinterpret_cast<const uint8_t*>(pending_.data()), pending_.size());
    pending_.clear();
  }
  return !failed_;
}

bool AtomicFile::write(const void* data, size_t size) {
  if (failed_ || fd_ < 0) return false;
  if (writeFaultNow()) {
    failed_ = true;
    return false;
  }
  if (size == 0) return true;
  // With 60000 bytes pending and 10000 to come the sum passes 65536, so the pending bytes are
  // written out first and the new ones start the next buffer.
  if (pending_.size() + size <= kWriteBufferSize) {
    pending_.append(static_cast<const char*>(data), size);
    return true;
  }
  if (!flush()) return false;
  if (size < kWriteBufferSize) {
    pending_.append(static_cast<const char*>(data), size);
    return true;
  }
  // The buffer is empty after the flush, so writing a large piece directly keeps the byte order.
  failed_ = !writeAll(fd_, static_cast<const uint8_t*>(data), size);
  return !failed_;
}

bool AtomicFile::commit() {
  if (fd_ < 0) return false;
  bool ok = flush();
  // The data must be on disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  ok = ok && ::fsync(fd_) == 0;
  // Closes even after a failed flush or sync, so that the descriptor is released on each path.
  const bool closed = ::close(fd_) == 0 && !faultAt(WriteFault::Close);
  fd_ = -1;
  ok = ok && closed;
  ok = ok && !faultAt(WriteFault::Rename) && ::rename(temporary_.c_str(), path_.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary_.c_str());
  }
  temporary_.clear();
  pending_.clear();
  return ok;
}

// After a commit the descriptor and the temporary name are both cleared, so the destructor's call
// finds nothing to undo.
void AtomicFile::abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
  pending_.clear();
}

bool writeFileAtomically(const std::string& path, std::initializer_list<ByteRange> pieces) {
  AtomicFile file;
  if (!file.open(path)) return false;
  for (const ByteRange& piece : pieces) {
    // The early return leaves the temporary to the destructor; the existing target is not touched.
    if (!file.write(piece.data, piece.size)) return false;
  }
  return file.commit();
}

// Creates each prefix in turn: a/b/c makes a, a/b and a/b/c. The empty prefix before a leading
// slash is skipped.
bool makeDirectories(const std::string& directory) {
  std::string partial;
  size_t start = 0;
  while (start <= directory.size()) {
    size_t slash = directory.find('/', start);
    if (slash == std::string::npos) slash = directory.size();
    partial = directory.substr(0, slash);
    if (!partial.empty()) {
      if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    start = slash + 1;
  }
  // EEXIST is also what mkdir reports for a plain file of that name, so this check decides the
  // result.
  return isDirectoryPath(directory);
}

}  // namespace velkora
