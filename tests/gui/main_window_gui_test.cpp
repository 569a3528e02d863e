// The desktop main window under the offscreen platform: start-up state, menu
// tree and accelerators, layout, focus, the report sink from the worker and
// the progress bar around a command. Renders the window for review.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <atomic>
#include <functional>

#include "activity/ride_fixture.h"
#include "app/command_executor.h"
#include "artifacts_dir.h"
#include "base/parameter_file.h"
#include "base/process_state.h"
#include "base/profile_record.h"
#include "base/settings_record.h"
#include "desktop/desktop_program.h"
#include "desktop/given_files.h"
#include "desktop/main_window_widget.h"
#include "desktop/qt_platform.h"
#include "logic/command_registration.h"
#include "profile/profile_file.h"
#include "program_start.h"
#include "views/result_pane.h"
#include "views/test_application.h"

namespace velkora::platform::qt {
namespace {

// Closes every modal dialog that opens while it lives (as Cancel).
class ModalCloser {
 public:
  // Polls every 5 ms. A modal dialog runs its own event loop, which still delivers timer events,
  // so the tick gets through while the test itself is blocked in the call that opened the dialog.
  ModalCloser() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        titles.push_back(modal->windowTitle());
        // reject() ends a dialog with its cancel result; a modal widget that is no QDialog has
        // none and is simply closed.
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
          dialog->reject();
        } else {
          modal->close();
        }
      }
    });
    timer_.start();
  }
  // The titles in the order the dialogs were closed. Tests read them to learn whether a dialog
  // came up at all, and clear them before expecting none.
  QStringList titles;

 private:
  QTimer timer_;
};

// How long this file's waits may take.
bool waitFor(const std::function<bool()>& done, int ms = 5000) { return testing_support::waitFor(done, ms); }

// A current command of 0 means that the worker has nothing to do. Returns false if that does not
// happen within the default wait.
bool waitUntilIdle() {
  return waitFor([] { return workerControl().currentCommand.load() == 0; });
}

// Starts the program state on a temporary folder, opens a real main window on it and waits until
// it is active, since shortcuts and focus depend on activation. Tests may close the window
// themselves; TearDown then skips the close request.
class MainWindowGuiTest : public ::testing::Test, testing_support::WithApplication {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    testing_support::startProgram(dir_, platform_);
    // No test waits on a dialog: every one that opens is cancelled.
    closer_ = std::make_unique<ModalCloser>();
    window_ = std::make_unique<MainWindowWidget>(platform_);
    window_->setGeometry(100, 100, 800, 480);
    ASSERT_TRUE(onMainWindowCreated(*window_));
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }
  void TearDown() override {
    if (window_ && !window_->destroyed()) {
      // The close request is refused while a command runs, so the worker must finish first.
      waitUntilIdle();
      onMainWindowCloseRequest();
    }
    // The window goes before the closer, so a dialog raised while closing is still cancelled, and
    // the platform is uninstalled only after both.
    window_.reset();
    closer_.reset();
    platform::install(nullptr);
    resetProcessState();
  }

  views::ResultPane* pane(int i) const { return window_->pane(i); }

  QTemporaryDir dir_;
  QtPlatform platform_;
  std::unique_ptr<ModalCloser> closer_;
  std::unique_ptr<MainWindowWidget> window_;
};

TEST_F(MainWindowGuiTest, StartUpState) {
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Velkora"));
  const QString upper = pane(0)->paneText();
  EXPECT_TRUE(
      upper.startsWith(QStringLiteral("\n\t\tcurrent profile   : default.pro\n\n human build and abilities\n\n"
                                      "\thuman height\t\t:  178.0 cm\n")))
      << upper.left(200).toStdString();
  EXPECT_TRUE(upper.contains(QStringLiteral("\n e-Assist\n\n\te-Assist Power\t\t:  none\n")));
  EXPECT_EQ(pane(1)->paneText(), QString());
  EXPECT_EQ(window_->statusLabel()->text(), QStringLiteral(" status :"));
  ASSERT_NE(window_->progressBar(), nullptr);
  EXPECT_FALSE(window_->progressBar()->isVisible());
  EXPECT_EQ(window_->progressBar()->minimum(), 0);
  EXPECT_EQ(window_->progressBar()->maximum(), 100);
  // These three commands start disabled; tests that need their shortcuts enable them first.
  for (CommandId id : {902, 903, 904}) EXPECT_FALSE(window_->commandAction(id)->isEnabled()) << id;
  EXPECT_TRUE(window_->commandAction(901)->isEnabled());
  EXPECT_EQ(QApplication::focusWidget(), pane(0));
  EXPECT_EQ(pane(0)->verticalScrollBar()->value(), 0);

  // The window as a reviewer sees it.
  const QString artifacts = velkora::testing::artifactsDir();
  const QImage image = window_->grab().toImage();
  EXPECT_FALSE(image.isNull());
  EXPECT_TRUE(image.save(artifacts + QStringLiteral("/main-window.png")));
}

// Walks the widget menu and its table side by side, calling itself for each submenu. The path
// grows with the depth, as in "File > Open", and only serves the failure messages.
void compareMenu(QMenu* menu, const std::vector<MenuNode>& nodes, const std::string& path) {
  // The recent files' menus stand beside the tables' items.
  QList<QAction*> actions = menu->actions();
  actions.removeIf([](QAction* a) { return a->property("recentFiles").toBool(); });
  // Equal sizes are what makes the indexing below valid. A failed ASSERT leaves only this call, so
  // the calling level goes on with its next item.
  ASSERT_EQ(actions.size(), static_cast<qsizetype>(nodes.size())) << path;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const MenuNode& node = nodes[i];
    QAction* action = actions[static_cast<qsizetype>(i)];
    SCOPED_TRACE(path + " #" + std::to_string(i));
    if (node.isSeparator()) {
      EXPECT_TRUE(action->isSeparator());
    } else if (node.isSubMenu()) {
      ASSERT_NE(action->menu(), nullptr);
      EXPECT_EQ(action->text().toStdString(), node.text);
      compareMenu(action->menu(), node.items, path + " > " + node.text);
    } else {
      EXPECT_EQ(action->text().toStdString(), node.text);
      // Each action carries its command id as data, which ties the menu item to the table entry
      // beyond its text.
      EXPECT_EQ(action->data().toInt(), node.id);
    }
  }
}

TEST_F(MainWindowGuiTest, MenuBarAndShortcutsFollowTheTables) {
  const QList<QAction*> tops = window_->menuBar()->actions();
  ASSERT_EQ(tops.size(), static_cast<qsizetype>(velkora::menuBar().size()));
  for (size_t i = 0; i < velkora::menuBar().size(); ++i) {
    const MenuNode& top = velkora::menuBar()[i];
    QAction* action = tops[static_cast<qsizetype>(i)];
    EXPECT_EQ(action->text().toStdString(), top.text);
    ASSERT_NE(action->menu(), nullptr);
    compareMenu(action->menu(), top.items, top.text);
  }
  for (const Accelerator& a : acceleratorTable()) {
    QAction* action = window_->commandAction(a.id);
    ASSERT_NE(action, nullptr) << a.id;
    // Builds the key text the way QKeySequence reads it: Ctrl, then Shift if the table asks for
    // it, then the key. Critical Cornering, for one, becomes "Ctrl+C".
    QString keys = QStringLiteral("Ctrl+");
    if (a.modifiers & kShiftKey) keys += QStringLiteral("Shift+");
    keys += QLatin1Char(a.key);
    EXPECT_EQ(action->shortcut(), QKeySequence(keys)) << a.id;
    EXPECT_EQ(action->shortcutContext(), Qt::WindowShortcut);
  }
  // The accelerators without a menu item belong to the window alone.
  for (CommandId id : {316, 317, 991, 992}) {
    QAction* action = window_->commandAction(id);
    EXPECT_TRUE(window_->actions().contains(action)) << id;
    // One associated object means the window is the only holder, so no menu shows the action.
    // Being attached to the window is what keeps its shortcut working.
    EXPECT_TRUE(action->associatedObjects().size() == 1) << id;
  }
  // The menu entries texts show the accelerators exactly as written.
  EXPECT_EQ(window_->commandAction(806)->text(), QStringLiteral("Critical Cornering\tCtrl + C"));
  EXPECT_EQ(window_->commandAction(303)->text(), QStringLiteral("Exit\tCtrl + X"));
}

// Where the status text ends in the status line.
int statusTextRight(const MainWindowWidget& window) {
  // Adds the label's position in the status line, the left edge of its contents and the measured
  // width of the text. The label's own width would not do, as it can be wider than what it shows.
  const QLabel* text = window.statusLabel();
  return text->mapTo(window.statusLine(), QPoint(0, 0)).x() + text->contentsRect().left() +
         text->fontMetrics().horizontalAdvance(text->text());
}

TEST_F(MainWindowGuiTest, LayoutFollowsTheRuleAtSeveralSizes) {
  constexpr int handle = MainWindowWidget::kSplitterHandle;
  // From roomy down to 260 by 90, where the window is lower than the 150 pixels the upper pane
  // asks for.
  for (const QSize size : {QSize(800, 480), QSize(1024, 700), QSize(400, 230), QSize(300, 150), QSize(260, 90)}) {
    window_->resize(size);
    waitFor([&] { return window_->size() == size; }, 1000);
    QCoreApplication::processEvents();
    const QRect client = window_->clientArea()->rect();
    SCOPED_TRACE(::testing::Message() << client.width() << "x" << client.height());
    // The expected values come from the same layout function as the rule, fed with the actual
    // client area, which can differ from the window size asked for.
    const PaneLayout expected = layoutPanes({0, 0, client.width(), client.height()});
    // The panes share a splitter over the space above the status line; it
    // starts at the rule's 150 pixels for the upper pane.
    const int status = window_->statusLineHeight();
    EXPECT_EQ(window_->paneSplitter()->geometry(), QRect(0, 0, client.width(), std::max(0, client.height() - status)));
    // The pane heights are compared only when the lower pane has more than 20 pixels left beside
    // the handle. The rule counts 18 pixels for the status line, so a font needing 22 takes 4 more
    // from the lower pane.
    if (expected.lowerPane.height > handle + 20) {
      EXPECT_EQ(pane(0)->geometry(), QRect(0, 0, client.width(), 150));
      // The lower pane leaves the status line the height its font needs.
      EXPECT_EQ(pane(1)->geometry(),
                QRect(0, 150 + handle, client.width(), expected.lowerPane.height - handle - (status - 18)));
    }
    EXPECT_EQ(window_->statusLine()->geometry(), QRect(0, client.height() - status, client.width(), status));
    // The bar's place depends on where the status text ends, so it is worked out again for each
    // size.
    const ChildPlacement bar = layoutProgressBar(window_->statusLine()->width(), statusTextRight(*window_));
    EXPECT_EQ(window_->progressBar()->geometry(), QRect(bar.x, bar.y, bar.width, bar.height));
  }
}

TEST_F(MainWindowGuiTest, DraggedSplitIsKeptWhenTheWindowResizes) {
  window_->resize(800, 480);
  waitFor([&] { return window_->size() == QSize(800, 480); }, 1000);
  QCoreApplication::processEvents();
  // QSplitter numbers a handle after the widget to its right or below, so 1 is the one between the
  // two panes; handle 0 is hidden.
  QSplitterHandle* handle = window_->paneSplitter()->handle(1);
  ASSERT_NE(handle, nullptr);
  const QPoint grip(handle->width() / 2, handle->height() / 2);
  QTest::mousePress(handle, Qt::LeftButton, {}, grip);
  QTest::mouseMove(handle, grip + QPoint(0, 60));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(0, 60));
  QCoreApplication::processEvents();
  const int dragged = pane(0)->height();
  // The upper pane starts at 150 pixels and the drag adds 60, which makes 210, give or take the
  // rounding of the grip.
  EXPECT_NEAR(dragged, 210, 2);
  window_->resize(900, 560);
  waitFor([&] { return window_->size() == QSize(900, 560); }, 1000);
  QCoreApplication::processEvents();
  // The window grew by 80 pixels, and all of them must go to the lower pane.
  EXPECT_EQ(pane(0)->height(), dragged);
}

TEST_F(MainWindowGuiTest, StatusLineShowsItsTextWithDescenders) {
  platform_.setStatusText("status : success to divide a fit file to 'my_part_000.fit'");
  // The status text is set through the platform, so it is flushed before the widgets are measured.
  platform_.flush();
  QCoreApplication::processEvents();
  const QLabel* text = window_->statusLabel();
  const QFontMetrics metrics = text->fontMetrics();
  EXPECT_GE(window_->statusLineHeight(), 18);
  // The label is as high as its font, ascent and descent, and lies inside
  // the status line.
  EXPECT_GE(text->contentsRect().height(), metrics.height());
  // Maps the label into the status line's coordinates, so that contains() compares like with like
  // and a label pushed out at the bottom is noticed.
  const QRect inLine(text->mapTo(window_->statusLine(), QPoint(0, 0)), text->size());
  EXPECT_TRUE(window_->statusLine()->rect().contains(inLine)) << inLine.y() << "+" << inLine.height();
}

TEST_F(MainWindowGuiTest, ProgressBarStandsBesideTheStatusText) {
  platform_.setStatusText("status : Analyse And Predict, reading the activity file");
  platform_.showProgress();
  // Flushed first, as the bar's position follows the new, longer text.
  platform_.flush();
  EXPECT_GT(window_->progressBar()->geometry().left(), statusTextRight(*window_));
  EXPECT_GT(window_->progressBar()->width(), 0);
  platform_.hideProgress();
  platform_.flush();
}

TEST_F(MainWindowGuiTest, TitleAndIconOfTheProgram) {
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Velkora"));
  EXPECT_FALSE(window_->windowIcon().isNull());
  EXPECT_FALSE(window_->windowIcon().pixmap(32, 32).isNull());
  // Only the file name goes into the title, without its folder.
  window_->setTitle(windowTitleFor("/rides/ride.fit"));
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Velkora \u2014 ride.fit"));
}

TEST_F(MainWindowGuiTest, AcceleratorsStartTheirCommands) {
  ModalCloser& closer = *closer_;
  // A disabled action ignores its shortcut, and these three are disabled at start-up.
  for (CommandId id : {902, 903, 904}) platform_.enableMenuItem(id, true);
  for (const Accelerator& a : acceleratorTable()) {
    // A command that ended the window would leave nothing to send keys to; the check after the
    // loop then reports it.
    if (window_->destroyed()) break;
    // A dialog that the last command opened took the activation.
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QAction* action = window_->commandAction(a.id);
    QSignalSpy spy(action, &QAction::triggered);
    Qt::KeyboardModifiers modifiers = Qt::ControlModifier;
    if (a.modifiers & kShiftKey) modifiers |= Qt::ShiftModifier;
    // The key goes to a text pane on purpose: the pane must let the shortcuts through to the
    // window rather than take them as editing keys.
    QTest::keyClick(pane(1), static_cast<Qt::Key>(a.key), modifiers);
    // The next shortcut is sent only once this command has ended, so that commands do not get in
    // each other's way.
    ASSERT_TRUE(waitUntilIdle()) << a.id;
    EXPECT_EQ(spy.count(), 1) << "accelerator of " << a.id;
    // Commands that ran may have disabled 902..904 again.
    for (CommandId id : {902, 903, 904}) platform_.enableMenuItem(id, true);
  }
  EXPECT_FALSE(window_->destroyed()) << "the Exit confirmation was cancelled";
  EXPECT_TRUE(closer.titles.contains(QStringLiteral("confirmation")));
}

TEST_F(MainWindowGuiTest, DisabledCommandsIgnoreTheirAccelerators) {
  QSignalSpy spy(window_->commandAction(902), &QAction::triggered);
  QTest::keyClick(pane(1), Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(spy.count(), 0);
}

TEST_F(MainWindowGuiTest, CtrlCCopiesASelectionAndOtherwiseStartsItsCommand) {
  pane(1)->appendText("some report text\n");
  pane(1)->setFocus();
  QSignalSpy cornering(window_->commandAction(806), &QAction::triggered);
  QSignalSpy power(window_->commandAction(801), &QAction::triggered);
  const auto selectAll = [this] {
    // A QTextCursor is a copy: selecting on it changes nothing in the pane until it is set back
    // with setTextCursor.
    QTextCursor cursor(pane(1)->document());
    cursor.select(QTextCursor::Document);
    pane(1)->setTextCursor(cursor);
  };

  // With text selected Ctrl+C copies it; the report stays.
  selectAll();
  // Overwrites the clipboard so that the check below can only pass if the key press really copied.
  QApplication::clipboard()->setText(QStringLiteral("before"));
  QTest::keyClick(pane(1), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("some report text\n"));
  EXPECT_EQ(cornering.count(), 0);
  EXPECT_EQ(pane(1)->paneText(), QStringLiteral("some report text\n"));

  // Ctrl+Insert copies too, Shift+Insert pastes at the caret.
  QApplication::clipboard()->setText(QStringLiteral("before"));
  QTest::keyClick(pane(1), Qt::Key_Insert, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("some report text\n"));
  QTextCursor end(pane(1)->document());
  end.movePosition(QTextCursor::End);
  // Moving the caret to the end also drops the selection, which the paste would otherwise replace.
  // The next Ctrl+C relies on there being none.
  pane(1)->setTextCursor(end);
  QApplication::clipboard()->setText(QStringLiteral("pasted"));
  QTest::keyClick(pane(1), Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(pane(1)->paneText(), QStringLiteral("some report text\npasted"));

  // Without a selection Ctrl+C starts Critical Cornering, and Ctrl+V always
  // starts Power and Velocity (nothing is pasted).
  QTest::keyClick(pane(1), Qt::Key_C, Qt::ControlModifier);
  ASSERT_TRUE(waitUntilIdle());
  EXPECT_EQ(cornering.count(), 1);
  // The 806 dialog (closed by the closer) took the activation with it.
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  pane(1)->setFocus();
  // With everything selected and the clipboard filled, an ordinary paste would replace the report,
  // so one that slipped through could not go unnoticed.
  selectAll();
  QApplication::clipboard()->setText(QStringLiteral("not pasted"));
  QTest::keyClick(pane(1), Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(waitUntilIdle());
  EXPECT_EQ(power.count(), 1);
  EXPECT_FALSE(pane(1)->paneText().contains(QStringLiteral("not pasted")));
}

TEST_F(MainWindowGuiTest, CloseBoxAsksFirstOnlyWhileAPaneHoldsUnsavedEdits) {
  ModalCloser& closer = *closer_;
  // Reports alone are no edits of the user: the window closes at once.
  EXPECT_FALSE(window_->hasUnsavedEdits());
  pane(0)->setFocus();
  // Typed through key events, as the user would; text that a report puts into the pane does not
  // count as an edit.
  QTest::keyClicks(pane(0), QStringLiteral("my note"));
  EXPECT_TRUE(window_->hasUnsavedEdits());
  // The confirmation is cancelled (by the closer): the window stays.
  window_->close();
  EXPECT_TRUE(closer.titles.contains(QStringLiteral("confirmation"))) << closer.titles.join(",").toStdString();
  EXPECT_FALSE(window_->destroyed());
  EXPECT_TRUE(pane(0)->paneText().contains(QStringLiteral("my note")));
  // Saved, the edits no longer hold the window.
  pane(0)->markEditsSaved();
  // Drops the earlier confirmation, so that an empty list after the next close means no question
  // was asked.
  closer.titles.clear();
  QSignalSpy ended(window_.get(), &MainWindowWidget::windowsDestroyed);
  window_->close();
  EXPECT_TRUE(closer.titles.isEmpty()) << closer.titles.join(",").toStdString();
  EXPECT_EQ(ended.count(), 1);
}

TEST_F(MainWindowGuiTest, MessageBoxesAndTheAboutBoxHaveNoMinimiseOrMaximise) {
  QStringList seen;
  std::vector<Qt::WindowFlags> flags;
  // The closer would reject the dialogs too, possibly before the local timer had noted their
  // flags.
  closer_.reset();
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      seen.push_back(dialog->windowTitle());
      flags.push_back(dialog->windowFlags());
      dialog->reject();
    }
  });
  timer.start();
  // Both calls return only after their dialog has been closed, so the titles arrive in this order.
  selectCommand(302);
  platform_.messageBox("a message", "warning", MessageButtons::Ok);
  timer.stop();
  ASSERT_EQ(seen, (QStringList{QStringLiteral("about"), QStringLiteral("warning")}));
  for (const Qt::WindowFlags f : flags) {
    EXPECT_FALSE(f & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
  }
  // Puts a closer back for the close request in TearDown.
  closer_ = std::make_unique<ModalCloser>();
}

TEST_F(MainWindowGuiTest, FocusAfterImmediateCommands) {
  ModalCloser& closer = *closer_;
  selectCommand(309);
  EXPECT_EQ(window_->focusWidget(), pane(1));
  selectCommand(509);
  EXPECT_EQ(window_->focusWidget(), pane(0));
  // Puts the focus back on the lower pane, so that a move caused by the About command would show.
  selectCommand(309);
  selectCommand(302);  // About does not move the focus
  EXPECT_EQ(window_->focusWidget(), pane(1));
  EXPECT_TRUE(closer.titles.contains(QStringLiteral("about"))) << closer.titles.join(",").toStdString();
  selectCommand(512);
  EXPECT_EQ(window_->focusWidget(), pane(0));
  EXPECT_TRUE(pane(0)->paneText().startsWith(QStringLiteral("\n\t\tcurrent condition\n")));
}

// A worker command whose driver reports through the sink.
std::atomic<int> g_lines{0};
std::atomic<bool> g_barSeen{false};
std::atomic<int> g_barValue{-1};
// A plain pointer is enough: it is set before the command starts and used only by the function
// that runs on the main thread.
MainWindowWidget* g_window = nullptr;

// Runs on the worker and exercises each kind of report call. The first text must vanish with the
// second clear, so the updates have to be applied in the order they were made.
uint32_t reportingDriver() {
  platform::clearPane(platform::kLowerPane);
  platform::appendToPane(platform::kLowerPane, "stale text");
  platform::clearPane(platform::kLowerPane);
  platform::setStatusText("status : ");
  platform::appendStatusText("a long report");
  platform::showProgress();
  const int lines = g_lines.load();
  for (int i = 0; i < lines; ++i) {
    platform::appendLine(platform::kLowerPane, "\tline %d\t:%9.3f\n", i, i * 0.5);
    // Integer division keeps the value below 100: the last of 20000 lines gives 19999 * 100 /
    // 20000 = 99. With no lines the loop is not entered, so nothing is divided by 0.
    platform::setProgress(i * 100 / lines);
  }
  // What the window shows while the command still runs.
  platform::current().runOnMainThread([] {
    g_barSeen = g_window->progressBar()->isVisible();
    g_barValue = g_window->progressBar()->value();
  });
  platform::hideProgress();
  return 0;
}

TEST_F(MainWindowGuiTest, WorkerReportKeepsItsOrderAndTheBarShowsOnlyWhileRunning) {
  g_window = window_.get();
  // Enough lines that the updates have to keep their order over a long run, not just within one
  // small batch.
  g_lines = 20000;
  g_barSeen = false;
  registerDriver(701, reportingDriver);
  // The input dialog taken as accepted.
  registerPreparation(701, [](CommandId) { return 1; });
  pane(0)->setFocus();
  selectCommand(701);
  // The main thread has not returned to its event loop since the command was selected, so nothing
  // from the worker is on the screen yet.
  EXPECT_FALSE(window_->progressBar()->isVisible());
  ASSERT_TRUE(waitUntilIdle());

  std::string expected;
  char line[64];
  // Formats the same lines again with the same pattern, so one comparison finds lines that are
  // missing, doubled or out of order.
  for (int i = 0; i < 20000; ++i) {
    std::snprintf(line, sizeof line, "\tline %d\t:%9.3f\n", i, i * 0.5);
    expected += line;
  }
  EXPECT_EQ(pane(1)->paneText().toStdString(), expected);
  EXPECT_EQ(window_->statusLabel()->text(), QStringLiteral("status : a long report"));
  EXPECT_TRUE(g_barSeen.load());
  // The value of the last setProgress call, which shows that the updates made before the
  // main-thread call had arrived by then.
  EXPECT_EQ(g_barValue.load(), 99);
  EXPECT_FALSE(window_->progressBar()->isVisible());
  // The completion rule gives the output the focus, scrolled to its top.
  EXPECT_EQ(window_->focusWidget(), pane(1));
  EXPECT_EQ(pane(1)->verticalScrollBar()->value(), 0);
  // It stays at the top once the pane has laid out the new text.
  for (int i = 0; i < 20; ++i) {
    // Twenty rounds of at least 5 ms let layout work that was put off take place, as it could
    // still move the scroll bar.
    QCoreApplication::processEvents();
    QTest::qWait(5);
  }
  EXPECT_EQ(pane(1)->verticalScrollBar()->value(), 0);
  EXPECT_EQ(pane(1)->textCursor().position(), 0);
  EXPECT_TRUE(pane(0)->paneText().startsWith(QStringLiteral("\n\t\tcurrent profile")));
  g_window = nullptr;
}

TEST_F(MainWindowGuiTest, CloseIsIgnoredWhileACommandRuns) {
  // Only pretends that a command runs: the number is set by hand and no worker is involved. It has
  // to go back to 0 before the window can close.
  workerControl().currentCommand = 805;
  window_->close();
  QCoreApplication::processEvents();
  EXPECT_TRUE(window_->isVisible());
  EXPECT_FALSE(window_->destroyed());
  workerControl().currentCommand = 0;
  window_->setGeometry(40, 60, 700, 420);
  waitFor([&] { return window_->geometry() == QRect(40, 60, 700, 420); }, 1000);
  // The whole window is stored, its frame included.
  const QRect placed = window_->frameGeometry();
  QSignalSpy ended(window_.get(), &MainWindowWidget::windowsDestroyed);
  window_->close();
  EXPECT_EQ(ended.count(), 1);
  EXPECT_TRUE(window_->destroyed());
  EXPECT_FALSE(window_->isVisible());
  EXPECT_FALSE(workerRunning());
  // Reads the file that the close wrote, so the values checked below come from the disk and not
  // from memory.
  ASSERT_TRUE(readParameterFile());
  EXPECT_EQ(savedSettings().windowLeft, placed.x());
  EXPECT_EQ(savedSettings().windowTop, placed.y());
  EXPECT_EQ(savedSettings().windowWidth, placed.width());
  EXPECT_EQ(savedSettings().windowHeight, placed.height());
}

// A file given by name opens as its menu command would open it: the ride as
// Load Activity FIT File, the profile as Load Profile Data.
TEST_F(MainWindowGuiTest, GivenFilesOpenAsTheirMenuCommandsOpenThem) {
  // The space in the name is deliberate, since a path must survive it whole.
  const QString ride = dir_.filePath(QStringLiteral("given ride.fit"));
  ASSERT_TRUE(ride_fixture::buildRide(ride_fixture::straightRide(60, 8.0)).write(ride.toStdString()));
  const QString profile = dir_.filePath(QStringLiteral("light.pro"));
  workingSettings().bodyWeight = 61.5;
  applyProfileFromSettings(workingSettings());
  ASSERT_EQ(saveProfileFile(profile.toStdString(), workingSettings()), 0);
  // The profile on disk now says 61.5 while the settings say 70, so finding 61.5 later proves that
  // the file was loaded.
  workingSettings().bodyWeight = 70;
  applyProfileFromSettings(workingSettings());

  GivenFiles given;
  given.add(ride);
  // The ride loads on the worker, the profile waits until it is done.
  given.add(profile);
  // An empty list only says that each file has been handed over; its command may still be running,
  // hence the second wait.
  ASSERT_TRUE(waitFor([&] { return given.waiting().isEmpty(); }, 10000));
  ASSERT_TRUE(waitUntilIdle());
  EXPECT_EQ(std::string(activityFilePath()), ride.toStdString());
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Velkora \u2014 given ride.fit"));
  EXPECT_TRUE(pane(1)->paneText().contains(QStringLiteral("given ride.fit")))
      << pane(1)->paneText().left(200).toStdString();
  EXPECT_DOUBLE_EQ(workingSettings().bodyWeight, 61.5);
  EXPECT_TRUE(pane(0)->paneText().contains(QStringLiteral("light.pro")));

  // Both are offered again under the commands that open them.
  for (const auto& [kind, name] : {std::pair{RecentKind::Ride, QStringLiteral("given ride.fit")},
                                   {RecentKind::Profile, QStringLiteral("light.pro")}}) {
    QMenu* recent = window_->recentMenu(kind);
    ASSERT_NE(recent, nullptr);
    // The menu is not opened here, so the signal that precedes its showing is sent by hand to
    // bring its entries up to date.
    emit recent->aboutToShow();
    ASSERT_EQ(recent->actions().size(), 1);
    EXPECT_EQ(recent->actions().front()->text(), name);
  }
  // Chosen there, the profile loads again.
  workingSettings().bodyWeight = 70;
  window_->recentMenu(RecentKind::Profile)->actions().front()->trigger();
  // Checked without a wait: unlike the ride, the profile is loaded by the time trigger() returns.
  EXPECT_DOUBLE_EQ(workingSettings().bodyWeight, 61.5);

  // A file that is no ride is refused by the ride load with its message.
  const QString text = dir_.filePath(QStringLiteral("notes.txt"));
  QFile notes(text);
  ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
  notes.write("hello");
  notes.close();
  given.add(text);
  ASSERT_TRUE(waitFor([&] { return given.waiting().isEmpty(); }, 10000));
  ASSERT_TRUE(waitUntilIdle());
  // The refusal rests on the extension: the message names the file and says nothing of its
  // contents.
  EXPECT_EQ(platform_.statusText(),
            QStringLiteral("status : found an invalid file extension 'notes.txt' not supported"));
}

TEST(GivenFileArgument, TheFileOfTheCommandLineAsAnAbsolutePath) {
  QString error;
  // The first argument is the program's own name. With nothing after it the result is empty and so
  // is the error, which tells "no file" apart from a refusal.
  EXPECT_EQ(givenFileArgument({QStringLiteral("velkora")}, &error), QString());
  EXPECT_TRUE(error.isEmpty());
  EXPECT_EQ(givenFileArgument({QStringLiteral("velkora"), QStringLiteral("/r/a.fit")}, &error),
            QStringLiteral("/r/a.fit"));
  // A relative name is resolved against the current folder, while an absolute one comes back as
  // given.
  EXPECT_EQ(givenFileArgument({QStringLiteral("velkora"), QStringLiteral("a.fit")}, &error),
            QDir::current().absoluteFilePath(QStringLiteral("a.fit")));
  // After "--" nothing is read as an option any more, so a file name may begin with a dash.
  EXPECT_EQ(givenFileArgument({QStringLiteral("velkora"), QStringLiteral("--"), QStringLiteral("-odd.fit")}, &error),
            QDir::current().absoluteFilePath(QStringLiteral("-odd.fit")));
  EXPECT_EQ(givenFileArgument({QStringLiteral("velkora"), QStringLiteral("--bogus")}, &error), QString());
  EXPECT_EQ(error, QStringLiteral("unknown option '--bogus'"));
  // Only one file is accepted: a second one gives an empty result together with an error text.
  EXPECT_EQ(givenFileArgument({QStringLiteral("velkora"), QStringLiteral("a"), QStringLiteral("b")}, &error),
            QString());
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace velkora::platform::qt
