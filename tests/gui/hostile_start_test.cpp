// The desktop program starting beside hostile parameter files (offscreen):
// each start opens a normal window on the screen with the start-up report,
// and the file written at exit holds a sound placement.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "app/command_executor.h"
#include "base/file_io.h"
#include "base/parameter_file.h"
#include "base/process_state.h"
#include "base/profile_record.h"
#include "base/record_layout.h"
#include "base/settings.h"
#include "base/settings_fields.h"
#include "base/settings_record.h"
#include "desktop/desktop_program.h"
#include "desktop/main_window_widget.h"
#include "desktop/qt_platform.h"
#include "logic/command_registration.h"
#include "logic/main_window.h"
#include "views/result_pane.h"
#include "views/test_application.h"

namespace velkora::platform::qt {
namespace {

std::vector<uint8_t> fileOf(const SettingsRecord& s) {
  std::vector<uint8_t> bytes(kParameterFileSize, 0);
  encodeRecord(settingsFields(), &s, bytes.data() + kParameterPrefixSize);
  return bytes;
}

struct Hostile {
  const char* name;
  std::vector<uint8_t> bytes;
};

std::vector<Hostile> hostileFiles() {
  SettingsRecord base{};
  applyDefaults(base);
  placeWindow(base, 1920, 1080);
  std::vector<Hostile> files;
  SettingsRecord huge = base;
  huge.windowRight = INT32_MAX;
  huge.windowBottom = INT32_MAX;
  files.push_back({"huge rectangle", fileOf(huge)});
  SettingsRecord hugeSizes = base;
  hugeSizes.windowLeft = hugeSizes.windowTop = 0;
  hugeSizes.windowRight = hugeSizes.windowBottom = INT32_MAX;
  hugeSizes.windowWidth = hugeSizes.windowHeight = INT32_MAX;
  files.push_back({"huge rectangle and sizes", fileOf(hugeSizes)});
  // Every integer field at INT_MIN.
  SettingsRecord intMin = base;
  for (const RecordField& f : settingsFields()) {
    if (f.type != FieldType::I32) continue;
    for (uint32_t i = 0; i < f.count; ++i) {
      const int32_t v = INT32_MIN;
      std::memcpy(reinterpret_cast<uint8_t*>(&intMin) + f.offset + 4 * i, &v, 4);
    }
  }
  files.push_back({"INT_MIN fields", fileOf(intMin)});
  // Every real a NaN.
  SettingsRecord nan = base;
  for (const RecordField& f : settingsFields()) {
    if (f.type != FieldType::F64) continue;
    for (uint32_t i = 0; i < f.count; ++i) writeF64Element(f, &nan, i, std::numeric_limits<double>::quiet_NaN());
  }
  files.push_back({"NaN reals", fileOf(nan)});
  std::mt19937 random(20261218);
  for (int n = 0; n < 3; ++n) {
    std::vector<uint8_t> bytes(kParameterFileSize);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    files.push_back({"random bytes", bytes});
  }
  return files;
}

class HostileStartTest : public ::testing::Test, testing_support::WithApplication {
 protected:
  void SetUp() override {
    resetProcessState();
    ASSERT_TRUE(dir_.isValid());
    platform::install(&platform_);
  }
  void TearDown() override {
    platform::install(nullptr);
    resetProcessState();
  }
  QTemporaryDir dir_;
  QtPlatform platform_;
};

TEST_F(HostileStartTest, EveryStartOpensANormalWindow) {
  const QRect area = QGuiApplication::primaryScreen()->availableVirtualGeometry();
  const std::string path = dir_.filePath(QStringLiteral("Velkora.par")).toStdString();
  for (const Hostile& file : hostileFiles()) {
    SCOPED_TRACE(file.name);
    resetCommandExecutor();
    resetMainWindow();
    resetSettingsRecords();
    resetProfileRecord();
    resetParameterFileState();
    ASSERT_TRUE(writeFileAtomically(path, file.bytes.data(), file.bytes.size()));
    setParameterFilePath(path);
    registerCommands();
    registerMainWindowCommands();
    registerPaneCommands();

    // The start as runDesktopProgram makes it.
    readParameterFile();
    placeWindow();
    {
      MainWindowWidget window(platform_);
      const QRect placed = placeMainWindow(window);
      ASSERT_TRUE(onMainWindowCreated(window));
      keepFrameOnScreen(window, placed);
      window.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
      // The window system's frame (the offscreen platform draws one too) is
      // allowed for once it is known: the whole window, title bar included,
      // is on the screen.
      (void)QTest::qWaitFor([&] { return area.contains(window.frameGeometry()); }, 1000);
      const QRect frame = window.frameGeometry();
      EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                        << frame.height();
      const QRect shown = window.geometry();
      EXPECT_LE(shown.width(), area.width());
      EXPECT_LE(shown.height(), area.height());
      EXPECT_GE(shown.width(), 200);
      EXPECT_GE(shown.height(), 150);
      EXPECT_TRUE(window.pane(0)->paneText().contains(QStringLiteral("human build and abilities")));
      EXPECT_FALSE(window.pane(0)->paneText().contains(QStringLiteral("nan")));
      EXPECT_FALSE(window.pane(0)->paneText().contains(QStringLiteral("inf")));
      ASSERT_TRUE(onMainWindowCloseRequest());
    }
    // The next start finds a sound placement in the file.
    uint8_t bytes[kParameterFileSize];
    size_t n = 0;
    ASSERT_EQ(readSmallFile(path, bytes, sizeof bytes, n), SmallFileRead::Read);
    ASSERT_EQ(n, kParameterFileSize);
    SettingsRecord stored{};
    decodeRecord(settingsFields(), bytes + kParameterPrefixSize, sizeof stored, &stored);
    EXPECT_GT(static_cast<int64_t>(stored.windowRight) - stored.windowLeft, 0);
    EXPECT_LE(static_cast<int64_t>(stored.windowRight) - stored.windowLeft, area.width());
    EXPECT_LE(static_cast<int64_t>(stored.windowBottom) - stored.windowTop, area.height());
    EXPECT_FALSE(std::isnan(stored.bodyWeight));
  }
}

// The stored rectangle is the whole window: its frame goes where the
// rectangle says and the client area is what the frame leaves.
TEST(FramePlacementTest, TheFrameNotTheClientAreaFitsTheScreen) {
  const QRect area(0, 0, 1366, 740);
  struct Case {
    QRect frame;
    QRect fitted;
  };
  const Case cases[] = {
      {QRect(100, 50, 800, 480), QRect(100, 50, 800, 480)},    // inside: kept
      {QRect(0, -20, 1560, 940), QRect(0, 0, 1366, 740)},      // the trial's window
      {QRect(900, 600, 800, 480), QRect(566, 260, 800, 480)},  // moved in
      {QRect(-300, 100, 800, 480), QRect(0, 100, 800, 480)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frameFittedToArea(c.frame, area), c.fitted);
    EXPECT_TRUE(area.contains(frameFittedToArea(c.frame, area)));
  }
  EXPECT_EQ(frameFittedToArea(QRect(5, 5, 10, 10), QRect()), QRect(5, 5, 10, 10));

  QWidget window;
  // A frame of 4 pixels and a 20-pixel title bar: the client area is the
  // frame less them, and the frame's corner is the stored one.
  setFrameGeometry(window, QRect(0, 0, 1366, 740), QMargins(4, 20, 4, 4));
  EXPECT_EQ(window.size(), QSize(1358, 716));
  EXPECT_EQ(window.pos(), QPoint(0, 0));
}

TEST_F(HostileStartTest, TheStoredRectangleIsTheWindowWithItsFrame) {
  resetCommandExecutor();
  resetMainWindow();
  registerCommands();
  registerMainWindowCommands();
  registerPaneCommands();
  SettingsRecord& saved = savedSettings();
  saved.windowLeft = 100;
  saved.windowTop = 60;
  saved.windowRight = 700;
  saved.windowBottom = 460;
  saved.windowWidth = 600;
  saved.windowHeight = 400;
  MainWindowWidget window(platform_);
  const QRect placed = placeMainWindow(window);
  ASSERT_TRUE(onMainWindowCreated(window));
  keepFrameOnScreen(window, placed);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The frame covers the stored rectangle (so a run that ends unmoved
  // stores what it read: the window does not grow by its frame each run).
  (void)QTest::qWaitFor([&] { return window.frameGeometry() == QRect(100, 60, 600, 400); }, 1000);
  const QRect frame = window.frameGeometry();
  EXPECT_EQ(frame, QRect(100, 60, 600, 400));
  EXPECT_LT(window.geometry().height(), 400);
  const WindowRect stored = window.windowRect();
  EXPECT_EQ(stored.left, frame.left());
  EXPECT_EQ(stored.top, frame.top());
  EXPECT_EQ(stored.right - stored.left, frame.width());
  EXPECT_EQ(stored.bottom - stored.top, frame.height());
  ASSERT_TRUE(onMainWindowCloseRequest());
}

}  // namespace
}  // namespace velkora::platform::qt
