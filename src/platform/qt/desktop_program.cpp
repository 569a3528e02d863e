/*
 * Runs the program from the Qt application object to the exit code. The platform object is
 * installed first, the window placement is settled in the saved settings, and the instance lock
 * then decides whether to go on. The event loop runs only when the window could be made ready.
 */
#include "platform/qt/desktop_program.h"

#include <QApplication>

#include "app/main_window.h"
#include "app/settings_record.h"
#include "platform/platform.h"
#include "platform/qt/main_window_widget.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/single_instance.h"

namespace velkora::platform::qt {
namespace {

// Window placement: a record that was never placed gets 800 x 480 pixels,
// centred on the screen; a placed one is used as it is.
void placeWindow(SettingsRecord& s, int screenWidth, int screenHeight) {
  if (s.windowWidth == 0) {
    s.windowWidth = 800;
    // A stored left edge is kept even if the width was unset. With both at 0 on a screen 1920
    // wide, left becomes (1920 - 800) / 2 = 560 and right 1360.
    if (s.windowLeft == 0) {
      s.screenWidth = screenWidth;
      s.windowLeft = (s.screenWidth - 800) / 2;
    }
  }
  s.windowRight = s.windowLeft + s.windowWidth;
  if (s.windowHeight == 0) {
    s.windowHeight = 480;
    if (s.windowTop == 0) {
      s.screenHeight = screenHeight;
      s.windowTop = (s.screenHeight - 480) / 2;
    }
  }
  s.windowBottom = s.windowTop + s.windowHeight;
}

}  // namespace

int runDesktopProgram(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velkora"));
  // Closing the last window does not end exec(); the loop needs an explicit quit or exit.
  QApplication::setQuitOnLastWindowClosed(false);

  QtPlatform qtPlatform;
  platform::install(&qtPlatform);

  SettingsRecord& saved = savedSettings();
  placeWindow(saved, qtPlatform.screenWidth(), qtPlatform.screenHeight());

  SingleInstance instance(SingleInstance::defaultLockPath());
  if (!instance.acquire()) {
    platform::install(nullptr);
    return 0;
  }

  registerMainWindowCommands();
  registerPaneCommands();

  int exitCode = 0;
  {
    MainWindowWidget window(qtPlatform);
    window.setGeometry(saved.windowLeft, saved.windowTop, saved.windowRight - saved.windowLeft,
                       saved.windowBottom - saved.windowTop);
    if (onMainWindowCreated(window)) {
      window.show();
      exitCode = QApplication::exec();
    }
  }
  // The inner block has already destroyed the window, which was built on qtPlatform; the pointer
  // to that local object is withdrawn before it goes too.
  platform::install(nullptr);
  instance.release();
  return exitCode;
}

}  // namespace velkora::platform::qt
