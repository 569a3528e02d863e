/*
 * Decides by a file lock which start is the running copy, and carries a file path from a later
 * start to it over a local socket. acquire() comes first: its holder may call listen(), which
 * removes any socket at the path, while a start that was refused calls knock(). knockMessage() and
 * fileOfKnock() are the two ends of the message format and have to change together.
 */
#include "desktop/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <memory>

namespace velkora::platform::qt {

SingleInstance::SingleInstance(std::string lockPath) : path_(std::move(lockPath)) {}

SingleInstance::~SingleInstance() { release(); }

bool SingleInstance::acquire() {
  if (fd_ >= 0) return true;
  // O_CLOEXEC keeps the descriptor out of programs started from here; an inherited copy would hold
  // the lock after this process ended.
  const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // LOCK_NB makes a second start fail at once instead of waiting for the first to end.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

// The file stays on disk. Deleting it would let one copy lock a new file while another still holds
// the old one.
void SingleInstance::release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

// Each start must arrive at the same path, as locks on different files never collide. The
// temporary directory is the last resort.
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

QByteArray knockMessage(const QString& file) {
  if (file.isEmpty()) return QByteArrayLiteral("raise\n");
  // The limit counts bytes, so it is applied after the conversion to UTF-8.
  return QByteArrayLiteral("open\n") + file.toUtf8().left(InstanceBeacon::kLongestHandedPath);
}

QString fileOfKnock(const QByteArray& message) {
  const QByteArray open = QByteArrayLiteral("open\n");
  if (!message.startsWith(open)) return QString();
  QByteArray path = message.mid(open.size(), InstanceBeacon::kLongestHandedPath);
  // One line, an absolute path, no control characters.
  if (path.isEmpty() || path.front() != '/') return QString();
  // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 letters, would be
  // negative and fail the test against 0x20.
  for (const char c : path)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return QString();
  return QString::fromUtf8(path);
}

// May be called again: the server object is kept, the callback replaced and the listening moved to
// the new path.
bool InstanceBeacon::listen(const QString& path, std::function<void(const QString&)> onKnock) {
  onKnock_ = std::move(onKnock);
  if (!server_) {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
      while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // The message ends when the caller disconnects; what goes beyond
        // the longest message is not kept.
        auto received = std::make_shared<QByteArray>();
        const auto read = [socket, received] {
          // The 16 spare bytes leave room for the command: "open\n" and the longest path make 5 +
          // 4096 = 4101 bytes, under the 4112 kept.
          const qint64 room = 16 + InstanceBeacon::kLongestHandedPath - received->size();
          if (room > 0) received->append(socket->read(room));
          // Drains the excess, so it does not pile up in the socket's buffer.
          socket->readAll();
        };
        connect(socket, &QLocalSocket::readyRead, socket, read);
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, received, read] {
          // Picks up bytes that are still unread when the connection ends.
          read();
          const QString file = fileOfKnock(*received);
          // Deferred, because the socket is still emitting the signal that runs this code.
          socket->deleteLater();
          if (onKnock_) onKnock_(file);
        });
        if (socket->state() != QLocalSocket::ConnectedState) {
          // Gone already: the data that came is all there is.
          QMetaObject::invokeMethod(socket, "disconnected", Qt::QueuedConnection);
        }
      }
    });
  }
  if (server_->isListening()) server_->close();
  // On Unix a leftover socket file would make listen() fail with the address in use.
  QLocalServer::removeServer(path);
  return server_->listen(path);
}

bool InstanceBeacon::knock(const QString& path, const QString& file, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(knockMessage(file));
  socket.waitForBytesWritten(timeoutMs);
  // Disconnecting ends the message, and the running copy acts only then. Each wait has its own
  // timeout, so the whole call can take about three times timeoutMs.
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
  return true;
}

}  // namespace velkora::platform::qt
