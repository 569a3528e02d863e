#include "base/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/process_state.h"

namespace velkora {
namespace {

std::atomic<WriteFault> g_fault{WriteFault::None};
std::atomic<int> g_writeCountdown{0};  // the write() call that brings it to 0 fails
std::atomic<unsigned> g_serial{0};
// A fault a test armed and no write used is dropped with the rest.
const ProcessStateSlot kWriteFaultSlot([] { injectWriteFault(WriteFault::None); });

bool faultAt(WriteFault stage) {
  WriteFault expected = stage;
  return g_fault.compare_exchange_strong(expected, WriteFault::None);
}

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
  return transfer([&](size_t done) { return ::write(fd, bytes + done, count - done); }, count) == count;
}

bool isDirectoryPath(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

constexpr size_t kWriteBufferSize = 64 * 1024;

// The final target of a chain of symbolic links (at most 40, as the system
// follows), also when the last one dangles; a path that is no link is
// returned as it is.
std::string resolveLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    char target[4096];
    const ssize_t n = ::readlink(current.c_str(), target, sizeof target - 1);
    if (n <= 0) return current;
    target[n] = '\0';
    if (target[0] == '/') {
      current = target;
    } else {
      const size_t slash = current.rfind('/');
      current = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + target;
    }
  }
  return current;
}

// The process id in a temporary's name after `prefix` ("<pid>-<serial>"),
// or 0 when the rest is not of that form.
long temporaryOwner(const char* rest) {
  char* end = nullptr;
  const long pid = std::strtol(rest, &end, 10);
  if (end == rest || pid <= 0 || *end != '-') return 0;
  const char* serial = end + 1;
  if (*serial == '\0') return 0;
  for (const char* c = serial; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return 0;
  }
  return pid;
}

bool processGone(long pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// A file name holds at most NAME_MAX (255) bytes. The temporary's suffix
// ".tmp-<pid>-<serial>" takes at most 5 + 10 + 1 + 10 bytes and its leading
// '.' one more, so the target's name goes into it cut to what is left (at a
// character boundary of UTF-8). Writes and the clean-up cut alike.
constexpr size_t kNameMax = 255;
constexpr size_t kTemporaryNameRoom = kNameMax - 1 - 5 - 10 - 1 - 10;

std::string temporaryStem(const std::string& name) {
  if (name.size() <= kTemporaryNameRoom) return name;
  size_t cut = kTemporaryNameRoom;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

// The descriptor a name stands for: /dev/stdin, /dev/stdout, /dev/stderr,
// /dev/fd/N, /proc/self/fd/N (also of this process's own id), at any hop of
// a chain of links; -1 for any other name. Such a name is the process's own
// open file, whatever that is (a pipe, a terminal, a file the shell
// redirected to), and is written through the descriptor.
int descriptorNamed(const std::string& path) {
  const std::string ownProc = "/proc/" + std::to_string(::getpid()) + "/fd/";
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    if (current == "/dev/stdin") return 0;
    if (current == "/dev/stdout") return 1;
    if (current == "/dev/stderr") return 2;
    for (const std::string& prefix : {std::string("/dev/fd/"), std::string("/proc/self/fd/"), ownProc}) {
      if (current.compare(0, prefix.size(), prefix) != 0) continue;
      const std::string digits = current.substr(prefix.size());
      if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
      return std::atoi(digits.c_str());
    }
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return -1;
    char target[4096];
    const ssize_t n = ::readlink(current.c_str(), target, sizeof target - 1);
    if (n <= 0) return -1;
    target[n] = '\0';
    if (target[0] == '/') {
      current = target;
    } else {
      const size_t slash = current.rfind('/');
      current = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + target;
    }
  }
  return -1;
}

// Opens a destination that is not a regular file (a pipe, a terminal, a
// device, /dev/stdout) for writing in place: never created, never truncated.
// A pipe without a reader is waited on, as a shell's redirection does.
int openInPlace(const std::string& path) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

void removeStaleTemporaries(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return;
  // ".NAME.tmp-<pid>-<n>" (NAME cut to fit), and "NAME.tmp<pid>-<n>" of
  // earlier versions.
  const std::string hidden = "." + temporaryStem(name) + ".tmp-";
  const std::string plain = name + ".tmp";
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const char* entryName = entry->d_name;
    long pid = 0;
    if (std::strncmp(entryName, hidden.c_str(), hidden.size()) == 0) {
      pid = temporaryOwner(entryName + hidden.size());
    } else if (std::strncmp(entryName, plain.c_str(), plain.size()) == 0) {
      pid = temporaryOwner(entryName + plain.size());
    }
    if (pid == 0 || !processGone(pid)) continue;
    const std::string stale = (slash == std::string::npos ? std::string() : directory) + entryName;
    struct stat st;
    if (::lstat(stale.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(stale.c_str());
  }
  ::closedir(dir);
}

bool isSpecialFile(const std::string& path) {
  if (path.empty()) return false;
  if (descriptorNamed(path) >= 0) return true;
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

void injectWriteFault(WriteFault fault, int occurrence) {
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

SmallFileRead readSmallFile(const std::string& path, uint8_t* bytes, size_t capacity, size_t& got) {
  got = 0;
  if (path.empty()) return SmallFileRead::Missing;
  // O_NONBLOCK: a named pipe in the file's place must not make the caller wait.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? SmallFileRead::Missing : SmallFileRead::Unreadable;
  struct stat st;
  SmallFileRead outcome = SmallFileRead::Read;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) outcome = SmallFileRead::Unreadable;
  while (outcome == SmallFileRead::Read && got < capacity) {
    const ssize_t n = ::read(fd, bytes + got, capacity - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) outcome = SmallFileRead::Unreadable;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  return outcome;
}

// --- AtomicFile --------------------------------------------------------------

AtomicFile::~AtomicFile() { abandon(); }

bool AtomicFile::open(const std::string& requested) {
  abandon();
  failed_ = false;
  inPlace_ = false;
  if (requested.empty()) return false;
  // One of the process's own descriptors (/dev/stdout, /dev/fd/N), or what
  // the name finally names through any links being a pipe, a terminal or
  // another device: written in place, never replaced by a regular file, and
  // nothing is made beside it.
  const int descriptor = descriptorNamed(requested);
  struct stat named;
  if (descriptor >= 0 || (::stat(requested.c_str(), &named) == 0 && !S_ISREG(named.st_mode))) {
    // A pipe or device nobody may write is not written, also not by root.
    if (descriptor < 0 && (S_ISDIR(named.st_mode) || (named.st_mode & 0222) == 0)) return false;
    if (faultAt(WriteFault::Open)) return false;
    // The descriptor itself (a copy of it): its bytes follow what the
    // process already wrote there.
    fd_ = descriptor >= 0 ? ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0) : openInPlace(requested);
    if (fd_ < 0) return false;
    struct stat opened;
    const bool usable = ::fstat(fd_, &opened) == 0 && !S_ISDIR(opened.st_mode) &&
                        (descriptor >= 0 || !S_ISREG(opened.st_mode));  // not replaced by a file since
    if (!usable) {
      ::close(fd_);
      fd_ = -1;
      return false;
    }
    // Standard output's own buffer goes first, so the order holds.
    if (descriptor == 1 || descriptor == 2) std::fflush(descriptor == 1 ? stdout : stderr);
    inPlace_ = true;
    path_ = requested;
    pending_.reserve(kWriteBufferSize);
    return true;
  }
  // A symbolic link is written through: the new file replaces the link's
  // target, and the link stays.
  const std::string path = resolveLinks(requested);
  struct stat existing;
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return false;
  // A read-only file is not replaced (also not by root, who may write
  // anything: a file nobody may write stays as it is).
  if (exists && ((existing.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0)) return false;
  if (faultAt(WriteFault::Open)) return false;
  // A hidden name next to the target, unique within the process and against
  // other processes (O_EXCL). Temporaries left by a killed process go first.
  removeStaleTemporaries(path);
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%u", static_cast<long>(::getpid()), g_serial.fetch_add(1));
    temporary_ = directory + "." + temporaryStem(name) + suffix;
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    if (errno != EEXIST) break;
  }
  if (fd_ < 0) {
    temporary_.clear();
    return false;
  }
  if (exists) {
    // The replacement keeps the mode and, where the writer may give it, the
    // owner of the file (otherwise it is the writer's, as a new file is).
    const bool ownerKept = ::fchown(fd_, existing.st_uid, existing.st_gid) == 0;
    (void)ownerKept;
    ::fchmod(fd_, existing.st_mode & 07777);
  }
  path_ = path;
  pending_.reserve(kWriteBufferSize);
  return true;
}

bool AtomicFile::flush() {
  if (failed_ || fd_ < 0) return false;
  if (!pending_.empty()) {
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
  if (pending_.size() + size <= kWriteBufferSize) {
    pending_.append(static_cast<const char*>(data), size);
    return true;
  }
  if (!flush()) return false;
  if (size < kWriteBufferSize) {
    pending_.append(static_cast<const char*>(data), size);
    return true;
  }
  failed_ = !writeAll(fd_, static_cast<const uint8_t*>(data), size);
  return !failed_;
}

bool AtomicFile::commit() {
  if (fd_ < 0) return false;
  if (inPlace_) {
    // Nothing to sync or rename: the bytes went where they were sent.
    bool ok = flush();
    const bool closed = ::close(fd_) == 0 && !faultAt(WriteFault::Close);
    fd_ = -1;
    inPlace_ = false;
    pending_.clear();
    return ok && closed;
  }
  bool ok = flush();
  ok = ok && ::fsync(fd_) == 0;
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

void AtomicFile::abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  inPlace_ = false;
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
    if (!file.write(piece.data, piece.size)) return false;
  }
  return file.commit();
}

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
  return isDirectoryPath(directory);
}

}  // namespace velkora
