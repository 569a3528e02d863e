#pragma once
// The window-system interface on Qt Widgets.
//
// Report sink: calls from any thread go into one ordered queue; consecutive
// appends to a pane are joined into one insertion. The queue is brought in on
// the GUI thread by a queued call as soon as the event loop runs, and before
// any other operation that touches the windows, so the panes and the status
// line always show the calls in the order they were made.
//
// runOnMainThread from another thread goes into a queue of its own (guarded
// by a std::mutex, not by Qt's event queue) and the GUI thread is woken by a
// queued call that carries no data; the GUI thread brings the sink calls in
// first, then runs the queued calls. The menu state may be read from any
// thread.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/main_thread_calls.h"
#include "platform/platform.h"

class QAction;
class QLabel;
class QProgressBar;
class QWidget;

namespace velkora::views {
class ResultPane;
}

namespace velkora::platform::qt {

class QtPlatform : public QObject, public Platform {
  Q_OBJECT

 public:
  QtPlatform();
  ~QtPlatform() override;

  // --- windows of the main window ---------------------------------------------
  void attachPanes(views::ResultPane* upper, views::ResultPane* lower);
  void attachStatusLine(QLabel* text, QProgressBar* progress);
  void attachProgressBar(QProgressBar* progress);
  void setOwnerWindow(QWidget* owner) { owner_ = owner; }
  QWidget* ownerWindow() const { return owner_; }
  void attachMenuAction(int commandId, QAction* action);
  // Runs after the status text or the progress bar changed (layout).
  void setStatusChangedHook(std::function<void()> hook) { statusChanged_ = std::move(hook); }
  // Brings pending sink calls in, then forgets every window.
  void detachWindows();

  // --- Platform -------------------------------------------------------------
  void clearPane(int pane) override;
  void appendToPane(int pane, std::string_view text) override;
  void setStatusText(std::string_view text) override;
  void appendStatusText(std::string_view text) override;
  void showProgress() override;
  void setProgressPosition(int percent) override;
  void hideProgress() override;
  MessageAnswer messageBox(std::string_view text, std::string_view title, MessageButtons buttons) override;
  bool openFileDialog(const FileDialogSpec& spec, std::string& path) override;
  bool saveFileDialog(const FileDialogSpec& spec, std::string& path) override;
  int runDialog(DialogModel& dialog) override;
  int runPropertySheet(SheetModel& sheet) override;
  void enableMenuItem(int commandId, bool enabled) override;
  bool isMenuItemEnabled(int commandId) const override;
  void focusPane(int pane) override;
  void runOnMainThread(const std::function<void()>& fn) override;
  void runMainThreadUntil(const std::function<bool()>& done) override;
  std::string programDirectory() const override;
  int screenWidth() const override;
  int screenHeight() const override;
  ScreenArea availableScreenArea() const override;

  // Applies the pending sink calls (GUI thread).
  void flush();
  // Sink calls waiting for the GUI thread.
  size_t pendingCalls() const;
  // The status line as shown (after the pending calls).
  QString statusText();

 private:
  enum class CallKind { Clear, Append, Status, AppendStatus, ShowProgress, Progress, HideProgress };
  struct SinkCall {
    CallKind kind;
    int pane = 0;
    int value = 0;
    std::string text;
  };

  bool onGuiThread() const;
  void post(SinkCall call);
  void apply(const SinkCall& call);
  Q_INVOKABLE void flushPosted();
  Q_INVOKABLE void runQueuedCalls();

  mutable std::mutex mutex_;
  std::vector<SinkCall> pending_;
  bool flushPosted_ = false;
  // Taken only by flush() on the GUI thread; keeps a nested flush from
  // applying calls out of order.
  bool flushing_ = false;

  QPointer<views::ResultPane> panes_[2];
  QPointer<QLabel> statusLabel_;
  QPointer<QProgressBar> progress_;
  QPointer<QWidget> owner_;
  QString statusText_;
  MainThreadCalls mainThreadCalls_;

  std::map<int, QPointer<QAction>> actions_;
  mutable std::mutex menuMutex_;  // guards menuState_
  std::map<int, bool> menuState_;
  std::function<void()> statusChanged_;
};

// Maps a file dialog description to Qt's filter strings (pattern "*.*" matches
// every file).
QStringList qtNameFilters(const FileDialogSpec& spec);

}  // namespace velkora::platform::qt
