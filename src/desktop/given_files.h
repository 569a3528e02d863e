#pragma once
// The files given to the running window by name (the program's argument, and
// those handed over by a second start), opened one after the other as soon
// as the window is free for them: no command running and no dialog open.

#include <QObject>
#include <QStringList>
#include <QTimer>

namespace velkora::platform::qt {

class GivenFiles : public QObject {
 public:
  explicit GivenFiles(QObject* parent = nullptr);

  // Queues an absolute path; it opens as Load Activity FIT File or Load
  // Profile Data would open it.
  void add(const QString& path);
  // Paths still waiting.
  const QStringList& waiting() const { return waiting_; }

 private:
  void tryNext();

  QStringList waiting_;
  QTimer retry_;
};

// The path of a file named on the command line, absolute ('/' separators).
QString absoluteGivenPath(const QString& argument);

}  // namespace velkora::platform::qt
