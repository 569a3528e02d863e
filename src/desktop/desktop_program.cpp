#include "desktop/desktop_program.h"

#include <QApplication>
#include <QIcon>

#include <clocale>
#include <cstdint>

#include "logic/command_registration.h"
#include "logic/main_window.h"
#include "base/parameter_file.h"
#include "base/settings.h"
#include "base/settings_record.h"
#include "base/extension_settings.h"
#include "platform/platform.h"
#include "desktop/main_window_widget.h"
#include "desktop/qt_platform.h"
#include "desktop/single_instance.h"

namespace velkora::platform::qt {

QIcon programIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/icons/velkora-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

void bringToFront(QWidget& window) {
  if (!window.isVisible()) return;
  window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  window.show();
  window.raise();
  window.activateWindow();
}

void placeMainWindow(QWidget& window) {
  // placeWindow() has fitted the rectangle to the screen, so its sizes fit an int.
  const SettingsRecord& saved = savedSettings();
  window.setGeometry(saved.windowLeft, saved.windowTop,
                     static_cast<int>(static_cast<int64_t>(saved.windowRight) - saved.windowLeft),
                     static_cast<int>(static_cast<int64_t>(saved.windowBottom) - saved.windowTop));
}

int runDesktopProgram(int argc, char** argv) {
  QApplication app(argc, argv);
  // QApplication takes the user's locale for the C library too; reports and
  // inputs are formatted and parsed with a decimal point whatever the locale.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName(QStringLiteral("Velkora"));
  // The desktop entry and the window icon of our own.
  QGuiApplication::setDesktopFileName(QStringLiteral("velkora"));
  QApplication::setWindowIcon(programIcon());
  QApplication::setQuitOnLastWindowClosed(false);

  QtPlatform qtPlatform;
  platform::install(&qtPlatform);

  readParameterFile();
  loadExtensionSettings(extensionSettingsPath());
  placeWindow();

  const std::string lockPath = SingleInstance::defaultLockPath();
  SingleInstance instance(lockPath);
  if (!instance.acquire()) {
    // The running copy comes to the front; this one ends without a window.
    InstanceBeacon::knock(InstanceBeacon::socketPathFor(lockPath));
    platform::install(nullptr);
    return 0;
  }

  registerCommands();
  registerMainWindowCommands();
  registerPaneCommands();

  int exitCode = 0;
  {
    MainWindowWidget window(qtPlatform);
    QObject::connect(&window, &MainWindowWidget::windowsDestroyed, &app,
                     [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    placeMainWindow(window);
    InstanceBeacon beacon;
    beacon.listen(InstanceBeacon::socketPathFor(lockPath), [&window] { bringToFront(window); });
    if (onMainWindowCreated(window)) {
      window.show();
      exitCode = QApplication::exec();
    }
  }
  platform::install(nullptr);
  instance.release();
  return exitCode;
}

}  // namespace velkora::platform::qt
