#pragma once
// One copy of the program at a time: the first start holds an exclusive lock
// on a file in the runtime directory; a second start cannot take it and ends.
// The system drops the lock when the process ends, however it ends.

#include <QObject>
#include <QString>
#include <functional>
#include <string>

class QLocalServer;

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

// The running copy listens on a local socket beside its lock; a second start
// knocks there before it ends, handing over the file it was given (if any),
// and the running copy brings its window to the front and opens the file.
//
// What a knock sends: "raise\n", or "open\n" followed by the file's absolute
// path in UTF-8 (at most kLongestHandedPath bytes; the rest is dropped).
class InstanceBeacon : public QObject {
 public:
  static constexpr int kLongestHandedPath = 4096;

  InstanceBeacon();
  ~InstanceBeacon() override;

  // "Velkora.sock" beside the lock file.
  static QString socketPathFor(const std::string& lockPath);
  // Listens at `path` (held lock: a socket left by a crashed copy is
  // replaced); `onKnock` runs on the GUI thread for every knock, with the
  // file handed over ("" for none).
  bool listen(const QString& path, std::function<void(const QString& file)> onKnock);
  // Knocks at the running copy, handing over `file` when it is not empty;
  // false when nobody listens.
  static bool knock(const QString& path, const QString& file = QString(), int timeoutMs = 1000);

 private:
  QLocalServer* server_ = nullptr;
  std::function<void(const QString&)> onKnock_;
};

// The message of a knock, and what the running copy reads from it: the file
// handed over, or "" (a plain knock, or a message it does not know).
QByteArray knockMessage(const QString& file);
QString fileOfKnock(const QByteArray& message);

}  // namespace velkora::platform::qt
