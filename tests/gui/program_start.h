#pragma once
// What the desktop tests share: waiting on the event loop, and the program's
// start on a scratch parameter file.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>
#include <functional>

#include "base/parameter_file.h"
#include "base/process_state.h"
#include "desktop/main_window_widget.h"
#include "logic/command_registration.h"
#include "platform/platform.h"

namespace velkora::testing_support {

// Processes events until done() holds (true) or ms milliseconds have passed
// (false).
inline bool waitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Every process-wide slot reset, the parameter file in dir, the platform
// installed and every command registered, as the desktop program starts.
inline void startProgram(const QTemporaryDir& dir, platform::Platform& platform) {
  resetProcessState();
  setParameterFilePath(dir.filePath(QStringLiteral("Velkora.par")).toStdString());
  platform::install(&platform);
  registerCommands();
  registerMainWindowCommands();
  platform::qt::registerPaneCommands();
}

}  // namespace velkora::testing_support
