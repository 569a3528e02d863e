#pragma once
// One copy of the program at a time: the first start holds an exclusive lock
// on a file in the runtime directory; a second start cannot take it and ends.
// The system drops the lock when the process ends, however it ends.

#include <string>

namespace velkora::platform::qt {

class SingleInstance {
 public:
  explicit SingleInstance(std::string lockPath);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when this process now holds the lock (or already held it).
  bool acquire();
  void release();
  bool held() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

  // "Velkora.lock" in the user's runtime directory, else the configuration
  // directory. Needs a Qt application object.
  static std::string defaultLockPath();

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace velkora::platform::qt
