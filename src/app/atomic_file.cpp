/*
 * Writes a file through a temporary sibling that is synced, closed and renamed over the target,
 * and creates directory paths. A failed step skips the later ones except the close, and the
 * temporary is then unlinked. A single process-wide fault can be armed to make one chosen stage
 * fail.
 */
#include "app/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace velkora {
namespace {

std::atomic<WriteFault> g_fault{WriteFault::None};
std::atomic<unsigned> g_serial{0};

// The exchange disarms the fault in the same step that matches it, so it fires once; a fault armed
// for another stage stays armed.
bool faultAt(WriteFault stage) {
  WriteFault expected = stage;
  return g_fault.compare_exchange_strong(expected, WriteFault::None);
}

bool writeAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    if (faultAt(WriteFault::Write)) return false;
    // A write may take fewer bytes than asked for, so the loop continues behind the part already
    // written.
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void injectWriteFault(WriteFault fault) { g_fault = fault; }

bool writeFileAtomically(const std::string& path, const uint8_t* data, size_t size) {
  // A temporary name next to the target, unique within the process and
  // against other processes (O_EXCL).
  int fd = -1;
  std::string temporary;
  if (!faultAt(WriteFault::Open)) {
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      temporary = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(g_serial++);
      fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && errno != EEXIST) break;
    }
  }
  if (fd < 0) return false;

  bool ok = writeAll(fd, data, size);
  ok = ok && ::fsync(fd) == 0;
  // Closing is not made conditional on ok, so the descriptor is released after a failed write as
  // well.
  const bool closed = ::close(fd) == 0 && !faultAt(WriteFault::Close);
  ok = ok && closed;
  ok = ok && !faultAt(WriteFault::Rename) && ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

bool makeDirectories(const std::string& directory) {
  std::string partial;
  size_t start = 0;
  while (start <= directory.size()) {
    size_t slash = directory.find('/', start);
    if (slash == std::string::npos) slash = directory.size();
    partial = directory.substr(0, slash);
    if (!partial.empty()) {
      // For /a/b this creates /a, then /a/b. EEXIST is also reported for a plain file, which is
      // why the stat below decides the result.
      if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    start = slash + 1;
  }
  struct stat st {};
  return ::stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace velkora
