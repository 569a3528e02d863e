/*
 * Turns the program's calls for result panes, status line, progress bar, menus and dialogs into
 * work on Qt widgets, which belong to the GUI thread. Report calls become SinkCall records in
 * post(); flush() takes the waiting batch and hands each record to apply(). Dialogs, focus changes
 * and calls moved over from other threads flush first, so the user sees earlier output before
 * them. Widgets come in through the attach methods, and a call for a widget that is not there has
 * no visible effect. Queue and menu state have separate mutexes, and no widget is touched while
 * either is held.
 */
#include "desktop/qt_platform.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include "base/dialog_folders.h"
#include "desktop/dialog_renderer.h"
#include "views/result_pane.h"

namespace velkora::platform::qt {
namespace {

// Latin-1 maps each byte to one character (0xE9 becomes U+00E9), so no byte sequence is rejected.
// Paths, filter labels and file dialog titles go through fromStdString instead, which reads UTF-8.
QString fromBytes(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The match is exact and case-sensitive: "warning" gets the warning icon, while "Warning" falls
// through to the information icon.
QMessageBox::Icon iconFor(std::string_view title) {
  if (title == "attention" || title == "confirmation") return QMessageBox::Question;
  if (title == "warning") return QMessageBox::Warning;
  if (title == "error" || title == "alert") return QMessageBox::Critical;
  return QMessageBox::Information;
}

// `path` is both the suggestion and the result. On cancel it keeps its value and no folder is
// remembered.
bool runFileDialog(QWidget* owner, const FileDialogSpec& spec, std::string& path, bool save) {
  QFileDialog dialog(owner, QString::fromStdString(spec.title));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  const QStringList filters = qtNameFilters(spec);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // An index outside the list falls back to the first filter: with three filters, -1 and 3 both
    // select number 0.
    const int selected = spec.selectedFilter >= 0 && spec.selectedFilter < filters.size() ? spec.selectedFilter : 0;
    dialog.selectNameFilter(filters[selected]);
  }
  if (!spec.defaultExtension.empty()) {
    dialog.setDefaultSuffix(QString::fromStdString(spec.defaultExtension));
  }
  if (save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's option is worded the other way round, hence the negation.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !spec.confirmOverwrite);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(spec.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  }
  // The folder last used for this kind of file, at first the user's home;
  // never the folder the program was started in.
  const QString start = QString::fromStdString(dialogStartPath(spec.kind, path, QDir::homePath().toStdString()));
  // A trailing slash marks a bare folder. Otherwise the last part is a suggested name:
  // "/data/ride.fit" opens /data with ride.fit filled in, while "/data/" opens the folder with no
  // name.
  const QFileInfo startInfo(start);
  dialog.setDirectory(start.endsWith(QLatin1Char('/')) ? start : startInfo.absolutePath());
  if (!start.endsWith(QLatin1Char('/'))) dialog.selectFile(startInfo.fileName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  path = dialog.selectedFiles().front().toStdString();
  rememberDialogChoice(spec.kind, path);
  return true;
}

}  // namespace

// Gives one string per filter in the same order, so spec.selectedFilter can index the result.
// Label "Rides" with pattern "*.fit;*.tcx" becomes "Rides (*.fit *.tcx)", as Qt separates patterns
// by spaces. A pattern that is just "*.*" becomes "*", because Qt would otherwise match only names
// containing a dot.
QStringList qtNameFilters(const FileDialogSpec& spec) {
  QStringList filters;
  for (const FileFilter& filter : spec.filters) {
    QString pattern = QString::fromStdString(filter.pattern).trimmed();
    if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
    // The dialog hides the part in parentheses at the end and matches by it.
    filters.push_back(QString::fromStdString(filter.label) + QStringLiteral(" (") + pattern + QLatin1Char(')'));
  }
  return filters;
}

QtPlatform::QtPlatform() = default;

QtPlatform::~QtPlatform() = default;

// Compares with the thread this QObject lives in, so the platform object has to live on the GUI
// thread for any of the checks to hold.
bool QtPlatform::onGuiThread() const { return QThread::currentThread() == thread(); }

void QtPlatform::attachPanes(views::ResultPane* upper, views::ResultPane* lower) {
  panes_[0] = upper;
  panes_[1] = lower;
}

void QtPlatform::attachStatusLine(QLabel* text, QProgressBar* progress) {
  statusLabel_ = text;
  progress_ = progress;
  // The label's present text becomes the base that later appendStatusText() calls extend.
  statusText_ = text ? text->text() : QString();
}

void QtPlatform::attachProgressBar(QProgressBar* progress) { progress_ = progress; }

// A state set by enableMenuItem() before the action existed is applied here; without one the
// action keeps its own. The value is copied out under the lock and applied after it, because
// setEnabled() emits signals, and a slot calling enableMenuItem() would lock the same
// non-recursive mutex again.
void QtPlatform::attachMenuAction(int commandId, QAction* action) {
  actions_[commandId] = action;
  bool known = false;
  bool enabled = true;
  {
    std::lock_guard lock(menuMutex_);
    const auto it = menuState_.find(commandId);
    if (it != menuState_.end()) {
      known = true;
      enabled = it->second;
    }
  }
  if (known && action) action->setEnabled(enabled);
}

void QtPlatform::detachWindows() {
  // Must come before the pointers are cleared, or the waiting calls would find no widget.
  // menuState_ is kept, so actions attached later still get their state.
  flush();
  panes_[0] = panes_[1] = nullptr;
  statusLabel_ = nullptr;
  progress_ = nullptr;
  owner_ = nullptr;
  statusChanged_ = nullptr;
  actions_.clear();
}

// --- report sink ---------------------------------------------------------------

void QtPlatform::post(SinkCall call) {
  bool schedule = false;
  {
    std::lock_guard lock(mutex_);
    // Only the newest entry may absorb a call; joining past another entry would change the order.
    // Two appends "a" and "b" to pane 0 become one "ab", but with a status text between them all
    // three entries stay.
    SinkCall* last = pending_.empty() ? nullptr : &pending_.back();
    if (last && call.kind == CallKind::Append && last->kind == CallKind::Append && last->pane == call.pane) {
      last->text.append(call.text);
    } else if (last && call.kind == CallKind::Progress && last->kind == CallKind::Progress) {
      // Only the latest position matters, so a fast worker leaves one entry rather than hundreds.
      last->value = call.value;
    } else {
      pending_.push_back(std::move(call));
    }
    // One wake-up serves the whole batch: the flag stays set until flush() takes the queue, and
    // calls made meanwhile just join it.
    if (!flushPosted_) {
      flushPosted_ = true;
      schedule = true;
    }
  }
  if (schedule) QMetaObject::invokeMethod(this, "flushPosted", Qt::QueuedConnection);
}

void QtPlatform::flushPosted() { flush(); }

void QtPlatform::flush() {
  // Off the GUI thread this does nothing. A nested call, for instance from the status hook,
  // returns at once and leaves newer calls queued behind the batch being applied.
  if (!onGuiThread() || flushing_) return;
  flushing_ = true;
  std::vector<SinkCall> calls;
  {
    std::lock_guard lock(mutex_);
    // Swap and flag reset share one lock. If the flag were cleared later, a call posted in between
    // would schedule no wake-up and could stay in the queue. Applying happens outside the lock, so
    // a widget's reaction may post again without deadlock.
    calls.swap(pending_);
    flushPosted_ = false;
  }
  for (const SinkCall& call : calls) apply(call);
  flushing_ = false;
}

size_t QtPlatform::pendingCalls() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

// The pointers are QPointers, which turn null when Qt deletes the widget, so each is tested at the
// time of use.
void QtPlatform::apply(const SinkCall& call) {
  switch (call.kind) {
    case CallKind::Clear:
      if (call.pane >= 0 && call.pane < 2 && panes_[call.pane]) panes_[call.pane]->clearText();
      break;
    case CallKind::Append:
      if (call.pane >= 0 && call.pane < 2 && panes_[call.pane]) {
        panes_[call.pane]->appendText(std::string_view(call.text));
      }
      break;
    case CallKind::Status:
      // The text is kept even without a label, so statusText() still answers and later appends
      // have something to extend.
      statusText_ = fromBytes(call.text);
      if (statusLabel_) statusLabel_->setText(statusText_);
      if (statusChanged_) statusChanged_();
      break;
    case CallKind::AppendStatus:
      statusText_ += fromBytes(call.text);
      if (statusLabel_) statusLabel_->setText(statusText_);
      if (statusChanged_) statusChanged_();
      break;
    case CallKind::ShowProgress:
      if (progress_) {
        // The hook runs before the bar is shown, so its layout work is done by then. repaint()
        // draws at once, without waiting for the event loop, which matters when the GUI thread is
        // about to be busy.
        if (statusChanged_) statusChanged_();
        progress_->setValue(0);
        progress_->show();
        progress_->repaint();
      }
      break;
    case CallKind::Progress:
      if (progress_) progress_->setValue(call.value);
      break;
    case CallKind::HideProgress:
      if (progress_) progress_->hide();
      break;
  }
}

void QtPlatform::clearPane(int pane) { post({CallKind::Clear, pane, 0, {}}); }

void QtPlatform::appendToPane(int pane, std::string_view text) {
  // An empty append would change nothing on screen, yet could sit between two progress calls and
  // keep them from merging.
  if (text.empty()) return;
  post({CallKind::Append, pane, 0, std::string(text)});
}

void QtPlatform::setStatusText(std::string_view text) { post({CallKind::Status, 0, 0, std::string(text)}); }

void QtPlatform::appendStatusText(std::string_view text) { post({CallKind::AppendStatus, 0, 0, std::string(text)}); }

void QtPlatform::showProgress() { post({CallKind::ShowProgress, 0, 0, {}}); }

void QtPlatform::setProgressPosition(int percent) { post({CallKind::Progress, 0, percent, {}}); }

void QtPlatform::hideProgress() { post({CallKind::HideProgress, 0, 0, {}}); }

QString QtPlatform::statusText() {
  flush();
  return statusText_;
}

// --- main thread -------------------------------------------------------------------

MessageAnswer QtPlatform::messageBox(std::string_view text, std::string_view title, MessageButtons buttons) {
  if (!onGuiThread()) {
    MessageAnswer answer = MessageAnswer::Cancel;
    // The lambda captures the arguments and `answer` by reference, so it relies on
    // runOnMainThread() returning only after it has run.
    runOnMainThread([&] { answer = messageBox(text, title, buttons); });
    return answer;
  }
  flush();
  QMessageBox box(iconFor(title), fromBytes(title), fromBytes(text), QMessageBox::NoButton, owner_);
  // A message has a title and a close box, but neither minimise nor maximise.
  box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                     Qt::WindowCloseButtonHint);
  switch (buttons) {
    case MessageButtons::Ok:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case MessageButtons::OkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case MessageButtons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case MessageButtons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  // Closing the box counts as its escape button, which Qt takes to be Cancel if present, else No
  // or the single Ok.
  switch (box.exec()) {
    case QMessageBox::Ok:
      return MessageAnswer::Ok;
    case QMessageBox::Yes:
      return MessageAnswer::Yes;
    case QMessageBox::No:
      return MessageAnswer::No;
    default:
      return MessageAnswer::Cancel;
  }
}

bool QtPlatform::openFileDialog(const FileDialogSpec& spec, std::string& path) {
  flush();
  return runFileDialog(owner_, spec, path, false);
}

bool QtPlatform::saveFileDialog(const FileDialogSpec& spec, std::string& path) {
  flush();
  return runFileDialog(owner_, spec, path, true);
}

int QtPlatform::runDialog(DialogModel& dialog) {
  flush();
  return runDialogWidget(dialog, owner_);
}

int QtPlatform::runPropertySheet(SheetModel& sheet) {
  flush();
  return runPropertySheetWidget(sheet, owner_);
}

void QtPlatform::enableMenuItem(int commandId, bool enabled) {
  if (!onGuiThread()) {
    runOnMainThread([&] { enableMenuItem(commandId, enabled); });
    return;
  }
  {
    std::lock_guard lock(menuMutex_);
    // Recorded even when no action is attached yet; attachMenuAction() picks it up later.
    menuState_[commandId] = enabled;
  }
  const auto it = actions_.find(commandId);
  if (it != actions_.end() && it->second) it->second->setEnabled(enabled);
}

bool QtPlatform::isMenuItemEnabled(int commandId) const {
  // actions_ has no lock and is read on the GUI thread only. There the action itself is asked,
  // since its state may have been changed directly.
  if (onGuiThread()) {
    const auto it = actions_.find(commandId);
    if (it != actions_.end() && it->second) return it->second->isEnabled();
  }
  // Off the GUI thread the state last set stands for the action's.
  std::lock_guard lock(menuMutex_);
  const auto state = menuState_.find(commandId);
  // An item whose state was never set counts as enabled.
  return state == menuState_.end() ? true : state->second;
}

void QtPlatform::focusPane(int pane) {
  // Waiting text goes in first, so the scroll to the top happens after it.
  flush();
  if (pane >= 0 && pane < 2 && panes_[pane]) panes_[pane]->focusAndScrollToTop();
}

void QtPlatform::runOnMainThread(const std::function<void()>& fn) {
  // On the GUI thread the call runs directly: queueing it and waiting would block the very thread
  // that has to run it.
  if (onGuiThread()) {
    flush();
    fn();
    return;
  }
  mainThreadCalls_.runAndWait(fn, [this] { QMetaObject::invokeMethod(this, "runQueuedCalls", Qt::QueuedConnection); });
}

void QtPlatform::runQueuedCalls() {
  // Sink calls made before a queued call show before it runs.
  flush();
  mainThreadCalls_.runPending();
}

// Events are handled while waiting, so flushes and calls from other threads still get through. A
// condition that already holds returns without handling any.
void QtPlatform::runMainThreadUntil(const std::function<bool()>& done) {
  // The timer wakes the loop even when nothing is posted, so a condition
  // that changes without an event is still seen.
  QTimer recheck;
  recheck.start(20);
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Ends in a slash, so a file name can be appended directly.
std::string QtPlatform::programDirectory() const { return QCoreApplication::applicationDirPath().toStdString() + "/"; }

// Full width of the primary screen, panels included; 0 when there is no screen.
int QtPlatform::screenWidth() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().width() : 0;
}

ScreenArea QtPlatform::availableScreenArea() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  // All screens side by side, less what panels and task bars take.
  const QRect area = screen->availableVirtualGeometry();
  // The origin can be negative, when a screen lies left of or above the primary one.
  return {area.x(), area.y(), area.width(), area.height()};
}

int QtPlatform::screenHeight() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 0;
}

}  // namespace velkora::platform::qt
