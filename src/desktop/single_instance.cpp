#include "desktop/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace velkora::platform::qt {

SingleInstance::SingleInstance(std::string lockPath) : path_(std::move(lockPath)) {}

SingleInstance::~SingleInstance() { release(); }

bool SingleInstance::acquire() {
  if (fd_ >= 0) return true;
  const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void SingleInstance::release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

std::string SingleInstance::defaultLockPath() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  QDir().mkpath(dir);
  return (dir + QStringLiteral("/Velkora.lock")).toStdString();
}

InstanceBeacon::InstanceBeacon() = default;

InstanceBeacon::~InstanceBeacon() {
  if (server_) server_->close();
}

QString InstanceBeacon::socketPathFor(const std::string& lockPath) {
  return QFileInfo(QString::fromStdString(lockPath)).absolutePath() + QStringLiteral("/Velkora.sock");
}

bool InstanceBeacon::listen(const QString& path, std::function<void()> onKnock) {
  onKnock_ = std::move(onKnock);
  if (!server_) {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
      while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // The knock itself is the message; what the caller sent is not read.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        socket->disconnectFromServer();
        if (onKnock_) onKnock_();
      }
    });
  }
  if (server_->isListening()) server_->close();
  QLocalServer::removeServer(path);
  return server_->listen(path);
}

bool InstanceBeacon::knock(const QString& path, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write("raise\n");
  socket.waitForBytesWritten(timeoutMs);
  socket.disconnectFromServer();
  return true;
}

}  // namespace velkora::platform::qt
