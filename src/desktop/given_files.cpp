/*
 * Opens queued paths one at a time from the event loop: add() appends and posts tryNext(), which
 * works from the front and leaves a 200 ms timer running while a file must wait.
 */
#include "desktop/given_files.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include "logic/given_file.h"

namespace velkora::platform::qt {

GivenFiles::GivenFiles(QObject* parent) : QObject(parent) {
  // While a command runs or a dialog is open the next file waits.
  retry_.setInterval(200);
  connect(&retry_, &QTimer::timeout, this, [this] { tryNext(); });
}

void GivenFiles::add(const QString& path) {
  if (path.isEmpty()) return;
  waiting_.push_back(path);
  QTimer::singleShot(0, this, [this] { tryNext(); });
}

void GivenFiles::tryNext() {
  while (!waiting_.isEmpty()) {
    if (QApplication::activeModalWidget() != nullptr ||
        openGivenFile(waiting_.front().toStdString()) == GivenFileOutcome::Busy) {
      retry_.start();
      return;
    }
    // A file leaves the queue only after its attempt, so a busy one keeps its place.
    waiting_.pop_front();
  }
  retry_.stop();
}

QString absoluteGivenPath(const QString& argument) { return QDir::cleanPath(QFileInfo(argument).absoluteFilePath()); }

}  // namespace velkora::platform::qt
