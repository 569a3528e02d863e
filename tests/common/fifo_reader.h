#pragma once
// A named pipe in a scratch folder and what a reader gets from it. The pipe
// is held open for reading and writing by the test (without waiting), so a
// writer that opens it never waits and a writer that never comes leaves the
// test free: collect() reads what is there while `running` says the writer
// may still write, then drains the pipe.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>

namespace velkora::test_support {

class FifoReader {
 public:
  explicit FifoReader(const std::string& path) : path_(path) {
    if (::mkfifo(path.c_str(), 0600) == 0) fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  }
  ~FifoReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  bool ready() const { return fd_ >= 0; }

  // Reads until `running` turns false, then what is left.
  std::string collect(const std::atomic<bool>& running) {
    std::string got;
    for (;;) {
      const bool last = !running.load();
      pollfd p{fd_, POLLIN, 0};
      ::poll(&p, 1, last ? 0 : 20);
      char buffer[65536];
      ssize_t n;
      while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
      if (last) return got;
    }
  }

  // What is in the pipe now.
  std::string drain() {
    const std::atomic<bool> done{false};
    return collect(done);
  }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace velkora::test_support
