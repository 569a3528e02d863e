/*
 * Stands in for a window system by keeping panes, status line, progress bar and menu state as
 * plain members and logging calls as text lines. Sink calls change this state under the mutex on
 * the calling thread. Message boxes, dialogs, sheets, menu changes and focus first move to the
 * owner thread through runOnMainThread and start over there. Such a call from another thread
 * finishes only once the owner runs its queue in runMainThreadUntil. Scripts and answer queues
 * supply the results.
 */
#include "platform/headless/headless_platform.h"

#include <unistd.h>

#include <chrono>
#include <climits>
#include <thread>

namespace velkora::platform {

HeadlessPlatform::HeadlessPlatform() {
  char buffer[PATH_MAX];
  // readlink adds no terminating zero, so the string below is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n > 0) {
    std::string exe(buffer, static_cast<size_t>(n));
    const auto slash = exe.rfind('/');
    // Cutting at slash + 1 keeps the separator: in /opt/app/tool the last slash has index 8, so
    // nine characters remain, /opt/app/.
    programDirectory_ = slash == std::string::npos ? "./" : exe.substr(0, slash + 1);
  } else {
    programDirectory_ = "./";
  }
}

// Callers such as clearPane already hold the mutex, which works because it is recursive. Their
// outer lock keeps the log in the same order as the state changes.
void HeadlessPlatform::record(std::string line) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(line));
}

void HeadlessPlatform::clearPane(int pane) {
  std::lock_guard lock(mutex_);
  // Another pane number changes no text but is still logged.
  if (pane == 0 || pane == 1) panes_[pane].clear();
  record("clearPane " + std::to_string(pane));
}

void HeadlessPlatform::appendToPane(int pane, std::string_view text) {
  std::lock_guard lock(mutex_);
  if (pane == 0 || pane == 1) panes_[pane].append(text);
  record("appendToPane " + std::to_string(pane) + " " + std::string(text));
}

void HeadlessPlatform::setStatusText(std::string_view text) {
  std::lock_guard lock(mutex_);
  status_.assign(text);
  record("status " + std::string(text));
}

void HeadlessPlatform::appendStatusText(std::string_view text) {
  std::lock_guard lock(mutex_);
  status_.append(text);
  record("appendStatus " + std::string(text));
}

void HeadlessPlatform::showProgress() {
  std::lock_guard lock(mutex_);
  progressVisible_ = true;
  progressPosition_ = 0;
  record("showProgress");
}

void HeadlessPlatform::setProgressPosition(int percent) {
  std::lock_guard lock(mutex_);
  progressPosition_ = percent;
  // Counted rather than logged, so progress steps add no lines to calls().
  ++progressUpdates_;
}

void HeadlessPlatform::hideProgress() {
  std::lock_guard lock(mutex_);
  progressVisible_ = false;
  record("hideProgress");
}

MessageAnswer HeadlessPlatform::messageBox(std::string_view text, std::string_view title, MessageButtons buttons) {
  if (!mainThreadCalls_.onOwnerThread()) {
    MessageAnswer result = MessageAnswer::Cancel;
    // Capturing by reference works because runOnMainThread returns only after the lambda has run.
    // On the owner thread the nested call skips this branch, so it recurses once.
    runOnMainThread([&] { result = messageBox(text, title, buttons); });
    return result;
  }
  std::lock_guard lock(mutex_);
  messages_.push_back({std::string(text), std::string(title), buttons});
  record("messageBox " + std::string(title) + ": " + std::string(text));
  // A queued answer is returned as it is, whatever buttons the box shows.
  if (!messageAnswers.empty()) {
    const MessageAnswer answer = messageAnswers.front();
    messageAnswers.pop_front();
    return answer;
  }
  return (buttons == MessageButtons::YesNo || buttons == MessageButtons::YesNoCancel) ? MessageAnswer::Yes
                                                                                      : MessageAnswer::Ok;
}

bool HeadlessPlatform::openFileDialog(const FileDialogSpec& spec, std::string& path) {
  if (!mainThreadCalls_.onOwnerThread()) {
    bool result = false;
    runOnMainThread([&] { result = openFileDialog(spec, path); });
    return result;
  }
  std::lock_guard lock(mutex_);
  fileDialogs.push_back(spec);
  record("openFileDialog " + spec.title);
  // The spec is recorded before this point, so a cancelled dialog still shows up in fileDialogs,
  // and path keeps the caller's value.
  if (fileAnswers.empty()) return false;
  FileAnswer answer = fileAnswers.front();
  fileAnswers.pop_front();
  if (!answer.accept) return false;
  path = answer.path;
  return true;
}

bool HeadlessPlatform::saveFileDialog(const FileDialogSpec& spec, std::string& path) {
  if (!mainThreadCalls_.onOwnerThread()) {
    bool result = false;
    runOnMainThread([&] { result = saveFileDialog(spec, path); });
    return result;
  }
  std::lock_guard lock(mutex_);
  fileDialogs.push_back(spec);
  record("saveFileDialog " + spec.title);
  if (fileAnswers.empty()) return false;
  FileAnswer answer = fileAnswers.front();
  fileAnswers.pop_front();
  // A refusal uses up its answer too, so the next dialog gets the one after it.
  if (!answer.accept) return false;
  path = answer.path;
  return true;
}

int HeadlessPlatform::runDialog(DialogModel& dialog) {
  if (!mainThreadCalls_.onOwnerThread()) {
    int result = 2;
    runOnMainThread([&] { result = runDialog(dialog); });
    return result;
  }
  // The lock is held inside record but not while the script runs, so worker threads can go on
  // reporting during a long script.
  record("runDialog");
  return dialogScript ? dialogScript(dialog) : 2;
}

int HeadlessPlatform::runPropertySheet(SheetModel& sheet) {
  if (!mainThreadCalls_.onOwnerThread()) {
    int result = 0;
    runOnMainThread([&] { result = runPropertySheet(sheet); });
    return result;
  }
  record("runPropertySheet");
  return sheetScript ? sheetScript(sheet) : 0;
}

void HeadlessPlatform::enableMenuItem(int commandId, bool enabled) {
  if (!mainThreadCalls_.onOwnerThread()) {
    runOnMainThread([&] { enableMenuItem(commandId, enabled); });
    return;
  }
  std::lock_guard lock(mutex_);
  menuEnabled_[commandId] = enabled;
  record("enableMenuItem " + std::to_string(commandId) + " " + (enabled ? "1" : "0"));
}

bool HeadlessPlatform::isMenuItemEnabled(int commandId) const {
  std::lock_guard lock(mutex_);
  const auto it = menuEnabled_.find(commandId);
  // A command that was never set counts as enabled.
  return it == menuEnabled_.end() ? true : it->second;
}

void HeadlessPlatform::focusPane(int pane) {
  if (!mainThreadCalls_.onOwnerThread()) {
    runOnMainThread([&] { focusPane(pane); });
    return;
  }
  std::lock_guard lock(mutex_);
  focusedPane_ = pane;
  ++focusCount_;
  record("focusPane " + std::to_string(pane));
}

void HeadlessPlatform::runOnMainThread(const std::function<void()>& fn) {
  // The owner must not queue its own call: it would block in runAndWait, waiting for itself to run
  // it.
  if (mainThreadCalls_.onOwnerThread()) {
    fn();
    return;
  }
  // Sink calls need no flush here: they are applied as they are made.
  mainThreadCalls_.runAndWait(fn, {});
}

void HeadlessPlatform::runMainThreadUntil(const std::function<bool()>& done) {
  // The timeout only bounds how long a condition that changed without a
  // queued call goes unnoticed.
  constexpr std::chrono::milliseconds kRecheck{20};
  if (!mainThreadCalls_.onOwnerThread()) {
    // Only the main thread runs main-thread calls; another thread just waits.
    while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return;
  }
  // done() comes first, so a condition that already holds returns without running queued calls.
  // runPending empties the queue before done() is checked again.
  while (!done()) {
    if (mainThreadCalls_.waitForCall(kRecheck)) mainThreadCalls_.runPending();
  }
}

std::string HeadlessPlatform::programDirectory() const {
  std::lock_guard lock(mutex_);
  return programDirectory_;
}

std::string HeadlessPlatform::paneText(int pane) const {
  std::lock_guard lock(mutex_);
  return (pane == 0 || pane == 1) ? panes_[pane] : std::string();
}

std::string HeadlessPlatform::statusText() const {
  std::lock_guard lock(mutex_);
  return status_;
}

bool HeadlessPlatform::progressVisible() const {
  std::lock_guard lock(mutex_);
  return progressVisible_;
}

int HeadlessPlatform::progressPosition() const {
  std::lock_guard lock(mutex_);
  return progressPosition_;
}

int HeadlessPlatform::progressUpdates() const {
  std::lock_guard lock(mutex_);
  return progressUpdates_;
}

int HeadlessPlatform::focusedPane() const {
  std::lock_guard lock(mutex_);
  return focusedPane_;
}

int HeadlessPlatform::focusCount() const {
  std::lock_guard lock(mutex_);
  return focusCount_;
}

// Returns a copy, so the caller can walk it while other threads go on recording.
std::vector<HeadlessPlatform::MessageRecord> HeadlessPlatform::messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

std::vector<std::string> HeadlessPlatform::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

// Starts the log, the messages and both counters afresh. Pane text, status, menu state, the
// focused pane and fileDialogs stay as they are.
void HeadlessPlatform::clearRecords() {
  std::lock_guard lock(mutex_);
  calls_.clear();
  messages_.clear();
  progressUpdates_ = 0;
  focusCount_ = 0;
}

}  // namespace velkora::platform
