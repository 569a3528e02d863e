// The pictures of the README's user guide, taken of the real window: the
// main window after power and velocity with its graph window, and the
// profile sheet. scripts/refresh-screenshots.sh copies them into docs/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/command_executor.h"
#include "base/parameter_file.h"
#include "base/process_state.h"
#include "base/profile_record.h"
#include "base/settings.h"
#include "desktop/main_window_widget.h"
#include "desktop/qt_platform.h"
#include "gui/artifacts_dir.h"
#include "logic/command_registration.h"
#include "logic/main_window.h"
#include "program_start.h"
#include "views/test_application.h"

namespace velkora::platform::qt {
namespace {

// How long this file's waits may take.
bool waitFor(const std::function<bool()>& done, int ms = 10000) { return testing_support::waitFor(done, ms); }

// Finds a visible top-level window by its exact title, or returns null, so callers can poll it
// until the window appears.
QWidget* topLevelTitled(const QString& title) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == title) return w;
  return nullptr;
}

class GuideScreenshots : public ::testing::Test, testing_support::WithApplication {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The program state is set up on this folder and platform before the window is made, as
    // creation already reports into it.
    testing_support::startProgram(dir_, platform_);
    window_ = std::make_unique<MainWindowWidget>(platform_);
    window_->setGeometry(100, 100, 900, 620);
    ASSERT_TRUE(onMainWindowCreated(*window_));
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }
  void TearDown() override {
    // TearDown also runs when an assertion in SetUp failed, so the window may not exist yet.
    if (window_ && !window_->destroyed()) {
      // A close request is ignored while a command runs, so the worker has to be idle first.
      waitFor([] { return workerControl().currentCommand.load() == 0; });
      onMainWindowCloseRequest();
    }
    window_.reset();
    platform::install(nullptr);
    resetProcessState();
  }

  QTemporaryDir dir_;
  QtPlatform platform_;
  std::unique_ptr<MainWindowWidget> window_;
};

TEST_F(GuideScreenshots, PowerAndVelocityWithItsGraph) {
  workingSettings().frequencyBandPowerVelocity = 1;
  savedSettings().frequencyBandPowerVelocity = 1;
  // The dialog opens with its values and is accepted by its default button.
  QImage dialogImage;
  // Armed before the command is selected, because the modal dialog holds selectCommand in its own
  // event loop, where this timer then fires. If no dialog is up by then, dialogImage stays null
  // and the check below fails.
  QTimer::singleShot(50, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    // Grabbed before the click, which closes the dialog.
    dialogImage = dialog->grab().toImage();
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      if (button->isDefault()) {
        button->click();
        return;
      }
    }
    // Without a default button the dialog is cancelled, so the test fails on its checks instead of
    // hanging.
    dialog->reject();
  });
  selectCommand(801);
  ASSERT_TRUE(waitFor([] { return workerControl().currentCommand.load() == 0; }));
  // The graph window may appear only after the command has ended, so it gets a wait of its own.
  ASSERT_TRUE(waitFor([] { return topLevelTitled(QStringLiteral("graph")) != nullptr; }));
  QWidget* graph = topLevelTitled(QStringLiteral("graph"));
  // Leaves the windows time to paint before they are grabbed.
  QTest::qWait(50);

  const QString dir = testing::artifactsDir();
  EXPECT_FALSE(dialogImage.isNull());
  EXPECT_TRUE(dialogImage.save(dir + QStringLiteral("/guide-dialog.png")));
  EXPECT_TRUE(window_->grab().toImage().save(dir + QStringLiteral("/guide-main-window.png")));
  EXPECT_TRUE(graph->grab().toImage().save(dir + QStringLiteral("/guide-graph.png")));
}

}  // namespace
}  // namespace velkora::platform::qt
