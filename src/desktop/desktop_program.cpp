#include "desktop/desktop_program.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "base/extension_settings.h"
#include "base/parameter_file.h"
#include "base/settings.h"
#include "base/settings_record.h"
#include "desktop/given_files.h"
#include "desktop/main_window_widget.h"
#include "desktop/qt_platform.h"
#include "desktop/single_instance.h"
#include "logic/command_registration.h"
#include "logic/main_window.h"
#include "platform/platform.h"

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

QRect frameFittedToArea(const QRect& frame, const QRect& area) {
  if (area.isEmpty()) return frame;
  const auto fit = [](int low, int size, int areaLow, int areaSize, int& outLow, int& outSize) {
    outSize = std::min(size, areaSize);
    outLow = std::clamp(low, areaLow, areaLow + areaSize - outSize);
  };
  int x = 0, y = 0, w = 0, h = 0;
  fit(frame.x(), frame.width(), area.x(), area.width(), x, w);
  fit(frame.y(), frame.height(), area.y(), area.height(), y, h);
  return QRect(x, y, w, h);
}

QMargins frameMarginsOf(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QRect client = window.geometry();
  return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                  frame.bottom() - client.bottom());
}

void setFrameGeometry(QWidget& window, const QRect& frame, const QMargins& margins) {
  const QSize client(std::max(1, frame.width() - margins.left() - margins.right()),
                     std::max(1, frame.height() - margins.top() - margins.bottom()));
  window.resize(client);
  // A top-level window's position is that of its frame.
  window.move(frame.topLeft());
}

namespace {

// While the window system is still framing and placing the newly shown
// window: once the frame's margins are known (or change), the window is
// placed again so that the frame, not the client area, covers the intended
// rectangle; a frame that does not fit the available area is fitted.
// Afterwards the user's moves are left alone.
class FrameKeeper : public QObject {
 public:
  FrameKeeper(QWidget& window, const QRect& intended) : QObject(&window), window_(window), intended_(intended) {
    window.installEventFilter(this);
    QTimer::singleShot(0, this, [this] { fit(); });
    QTimer::singleShot(2000, this, [this] {
      fit();
      deleteLater();
    });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
      QTimer::singleShot(0, this, [this] { fit(); });
    }
    return false;
  }

 private:
  void fit() {
    if (!window_.isVisible() || window_.isMaximized() || window_.isFullScreen()) return;
    const QScreen* screen = window_.screen();
    if (screen == nullptr) return;
    const QRect area = screen->availableVirtualGeometry();
    const QRect frame = window_.frameGeometry();
    const QMargins margins = frameMarginsOf(window_);
    if (margins == applied_ && area.contains(frame)) return;
    applied_ = margins;
    const QRect target = frameFittedToArea(intended_, area);
    if (target != frame) setFrameGeometry(window_, target, margins);
  }

  QWidget& window_;
  QRect intended_;
  QMargins applied_;  // the margins the last placement allowed for
};

}  // namespace

void keepFrameOnScreen(QWidget& window, const QRect& frame) { new FrameKeeper(window, frame); }

QRect placeMainWindow(QWidget& window) {
  // placeWindow() has fitted the rectangle to the screen, so its sizes fit an int.
  const SettingsRecord& saved = savedSettings();
  const QRect frame(saved.windowLeft, saved.windowTop,
                    static_cast<int>(static_cast<int64_t>(saved.windowRight) - saved.windowLeft),
                    static_cast<int>(static_cast<int64_t>(saved.windowBottom) - saved.windowTop));
  setFrameGeometry(window, frame, frameMarginsOf(window));
  return frame;
}

const char kUsage[] =
    "usage: velkora [FILE]\n"
    "       velkora --help | --version\n"
    "\n"
    "Starts the Velkora window. FILE, a FIT activity file (.fit) or a rider\n"
    "profile (.pro), is opened as Load Activity FIT File or Load Profile Data\n"
    "opens it. When Velkora already runs, its window comes to the front and\n"
    "opens FILE; this start then ends.\n"
    "\n"
    "  -h, --help     show this text and end\n"
    "      --version  show the program's version and end\n"
    "\n"
    "The options of Qt (-platform NAME, -style NAME, ...) are understood as well.\n";

std::optional<int> answerInformationOption(int argc, char** argv, std::FILE* out) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, out);
      return 0;
    }
    if (arg == "--version") {
      std::fprintf(out, "velkora %s\n", kProgramVersion);
      return 0;
    }
  }
  return std::nullopt;
}

QString givenFileArgument(const QStringList& arguments, QString* error) {
  QString file;
  bool options = true;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    if (options && arg == QLatin1String("--")) {
      options = false;
      continue;
    }
    if (options && arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
      if (error) *error = QStringLiteral("unknown option '%1'").arg(arg);
      return QString();
    }
    if (!file.isEmpty()) {
      if (error) *error = QStringLiteral("only one FILE can be given");
      return QString();
    }
    file = arg;
  }
  if (error) error->clear();
  return file.isEmpty() ? QString() : absoluteGivenPath(file);
}

int runDesktopProgram(int argc, char** argv) {
  // Answered on standard output without a window (and without a display).
  if (const std::optional<int> answered = answerInformationOption(argc, argv, stdout)) return *answered;
  QApplication app(argc, argv);
  // What Qt left of the arguments: the file to open.
  QString usageError;
  const QString givenFile = givenFileArgument(QCoreApplication::arguments(), &usageError);
  if (!usageError.isEmpty()) {
    std::fprintf(stderr, "velkora: %s\n%s", qPrintable(usageError), kUsage);
    return 2;
  }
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
    InstanceBeacon::knock(InstanceBeacon::socketPathFor(lockPath), givenFile);
    platform::install(nullptr);
    return 0;
  }

  registerCommands();
  registerMainWindowCommands();
  registerPaneCommands();

  int exitCode = 0;
  {
    MainWindowWidget window(qtPlatform);
    QObject::connect(
        &window, &MainWindowWidget::windowsDestroyed, &app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    const QRect placed = placeMainWindow(window);
    InstanceBeacon beacon;
    GivenFiles given;
    beacon.listen(InstanceBeacon::socketPathFor(lockPath), [&window, &given](const QString& file) {
      bringToFront(window);
      given.add(file);
    });
    if (onMainWindowCreated(window)) {
      keepFrameOnScreen(window, placed);
      window.show();
      given.add(givenFile);
      exitCode = QApplication::exec();
    }
  }
  platform::install(nullptr);
  instance.release();
  return exitCode;
}

}  // namespace velkora::platform::qt
