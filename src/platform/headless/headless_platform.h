#pragma once
// A platform without windows: panes and status line are strings, every call
// is recorded, and dialogs are answered by scripts. Used by the tests and by
// velkora-cli.
//
// Threads: the thread that made the platform stands for the GUI thread. The
// report sink may be called from any thread and is serialised; a
// runOnMainThread call from another thread is queued and runs on the main
// thread when that thread waits in runMainThreadUntil (waitUntilIdle of the
// executor), just as Qt runs it from its event loop. Message boxes, file
// dialogs, dialogs, sheets, menu state and focus asked for on another thread
// are carried to the main thread the same way.

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/main_thread_calls.h"
#include "platform/platform.h"

namespace velkora::platform {

class HeadlessPlatform : public Platform {
 public:
  HeadlessPlatform();

  // --- Platform -----------------------------------------------------------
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
  int screenWidth() const override { return screenWidth_; }
  int screenHeight() const override { return screenHeight_; }

  // --- what happened --------------------------------------------------------
  std::string paneText(int pane) const;
  std::string statusText() const;
  bool progressVisible() const;
  int progressPosition() const;
  int progressUpdates() const;  // setProgressPosition calls since construction
  int focusedPane() const;      // -1 before the first focusPane
  int focusCount() const;       // focusPane calls
  struct MessageRecord {
    std::string text;
    std::string title;
    MessageButtons buttons;
  };
  std::vector<MessageRecord> messages() const;
  // One line per call ("clearPane 1", "appendToPane 1 <text>", "status <text>",
  // "focusPane 1", "enableMenuItem 902 0", ...), for order checks.
  std::vector<std::string> calls() const;
  void clearRecords();

  // --- scripts ---------------------------------------------------------------
  // Answers of message boxes, in order; when empty: Ok, or Yes for yes/no boxes.
  std::deque<MessageAnswer> messageAnswers;
  // Answers of file dialogs, in order: a path to choose, or nullopt-like ""
  // with cancel=true. When empty the dialog is cancelled.
  struct FileAnswer {
    bool accept = true;
    std::string path;
  };
  std::deque<FileAnswer> fileAnswers;
  std::vector<FileDialogSpec> fileDialogs;  // every spec shown, in order
  // Drives a dialog or sheet; the return value is the dialog's result. When
  // unset, dialogs return 2 (cancel) and sheets 0.
  std::function<int(DialogModel&)> dialogScript;
  std::function<int(SheetModel&)> sheetScript;

  void setProgramDirectory(std::string dir) { programDirectory_ = std::move(dir); }
  void setScreenSize(int width, int height) {
    screenWidth_ = width;
    screenHeight_ = height;
  }

 private:
  void record(std::string line);
  MainThreadCalls mainThreadCalls_;
  // Guards every record and the scripts' queues; recursive because a script
  // may call back into the platform.
  mutable std::recursive_mutex mutex_;
  std::string panes_[2];
  std::string status_;
  bool progressVisible_ = false;
  int progressPosition_ = 0;
  int progressUpdates_ = 0;
  int focusedPane_ = -1;
  int focusCount_ = 0;
  std::map<int, bool> menuEnabled_;
  std::vector<MessageRecord> messages_;
  std::vector<std::string> calls_;
  std::string programDirectory_;
  int screenWidth_ = 1920;
  int screenHeight_ = 1080;
};

}  // namespace velkora::platform
