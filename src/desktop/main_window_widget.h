#pragma once
// The main window on Qt: menu bar, the two result panes, the status line with
// its progress bar. Placement of the children follows the layout rule of the
// main-window logic; every menu item and accelerator goes to selectCommand().

#include <QMainWindow>
#include <map>
#include <memory>

#include "app/recent_files.h"
#include "logic/main_window.h"

class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QStatusBar;

namespace velkora::views {
class PaneCommands;
class PaneDialogs;
class ResultPane;
}  // namespace velkora::views

namespace velkora::platform::qt {

class QtPlatform;

class MainWindowWidget : public QMainWindow, public MainWindowHost {
  Q_OBJECT

 public:
  explicit MainWindowWidget(QtPlatform& platform, QWidget* parent = nullptr);
  ~MainWindowWidget() override;

  // --- MainWindowHost -------------------------------------------------------
  void setTitle(std::string_view title) override;
  bool createChildWindows() override;
  bool createProgressBar() override;
  void registerGraphWindowClass() override;
  WindowRect windowRect() const override;
  bool hasUnsavedEdits() const override;
  void destroyWindows() override;

  views::ResultPane* pane(int index) const;
  QStatusBar* statusLine() const { return statusLine_; }
  QLabel* statusLabel() const { return statusLabel_; }
  QProgressBar* progressBar() const { return progressBar_; }
  // Height of the status line: at least the rule's, and the full height of
  // its text's font.
  int statusLineHeight() const { return statusHeight_; }
  QWidget* clientArea() const { return client_; }
  QSplitter* paneSplitter() const { return splitter_; }
  // Height of the handle between the panes.
  static constexpr int kSplitterHandle = 5;
  QAction* commandAction(CommandId id) const;
  // The menu of the rides or profiles opened last (filled when it opens).
  QMenu* recentMenu(RecentKind kind) const;
  views::PaneCommands* paneCommands() const { return paneCommands_.get(); }
  bool destroyed() const { return destroyed_; }
  // Replaces the dialogs of the pane commands (tests).
  void setPaneDialogs(views::PaneDialogs* dialogs);

  // True for a key that one of the accelerators takes.
  static bool isAcceleratorKey(const QKeyEvent& event);

  // Places the children by the layout rule.
  void layoutChildren();

 signals:
  // The windows are gone: the run ends.
  void windowsDestroyed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildMenus();
  QAction* makeAction(CommandId id, const QString& text);
  void addRecentMenu(CommandId after, RecentKind kind, const QString& title, const QString& name);

  QtPlatform& platform_;
  QWidget* client_ = nullptr;
  QSplitter* splitter_ = nullptr;
  int userSplit_ = -1;  // the upper pane's height the user chose, -1: the rule's
  views::ResultPane* panes_[2] = {nullptr, nullptr};
  QStatusBar* statusLine_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  int statusHeight_ = kStatusLineHeight;
  QProgressBar* progressBar_ = nullptr;
  std::map<CommandId, QAction*> actions_;
  std::unique_ptr<views::PaneDialogs> ownDialogs_;
  views::PaneDialogs* dialogs_ = nullptr;
  std::unique_ptr<views::PaneCommands> paneCommands_;
  bool destroyed_ = false;
};

// The pane commands 304..318 of the running main window.
void registerPaneCommands();

}  // namespace velkora::platform::qt
