#pragma once
// The window-system layer that the logic calls. One implementation renders it
// with Qt Widgets (platform/qt), one records every call and answers dialogs
// from a script (platform/headless, for tests and velkora-cli).
//
// Threads: the main thread is the one that owns the windows (the thread that
// made the platform). The report sink (panes, status line, progress bar) may
// be called from the worker thread; an implementation carries the call to the
// main thread and keeps the order of calls. runOnMainThread queues a call to
// the main thread and blocks until it has run there, after the sink calls
// made before it; the main thread runs such calls from its event loop or from
// runMainThreadUntil. A message box asked for on another thread is carried to
// the main thread the same way. Everything else is called on the main thread
// only.
//
// Paths use '/' as separator.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velkora::platform {

// The two result panes: 0 upper (profile and condition reports), 1 lower
// (command results).
enum ResultPane : int { kUpperPane = 0, kLowerPane = 1 };

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct FileFilter {
  std::string label;    // "fit file(*.fit)"
  std::string pattern;  // "*.fit"
};

// What a file dialog is for: each kind opens in the folder last used for it
// (base/dialog_folders.h).
enum class FileKind {
  Other,      // no memory: the home folder, or the offered path's own
  Ride,       // FIT activity files opened (sources)
  Profile,    // rider profile files
  Pane,       // texts saved from or opened into the panes
  FitOutput,  // files the FIT commands write (FIT, CSV dumps)
  Image,      // graph images
};

struct FileDialogSpec {
  std::string title;  // "open file selected"
  std::vector<FileFilter> filters;
  int selectedFilter = 0;
  std::string defaultExtension;     // without the dot, "" for none
  bool fileMustExist = false;       // open dialogs
  bool confirmOverwrite = false;    // save dialogs
  FileKind kind = FileKind::Other;  // which folder the dialog opens in
};

// Models of dialogs and property sheets live in the logic (dialog_model.h);
// an implementation renders (Qt) or drives (headless) them.
class DialogModel;
class SheetModel;

// A rectangle of the screen in pixels.
struct ScreenArea {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- report sink: any thread, calls keep their order ------------------
  virtual void clearPane(int pane) = 0;
  virtual void appendToPane(int pane, std::string_view text) = 0;
  virtual void setStatusText(std::string_view text) = 0;
  virtual void appendStatusText(std::string_view text) = 0;
  virtual void showProgress() = 0;                    // shown, position 0
  virtual void setProgressPosition(int percent) = 0;  // 0..100; use setProgress()
  virtual void hideProgress() = 0;

  // --- main thread ----------------------------------------------------------
  virtual MessageAnswer messageBox(std::string_view text, std::string_view title, MessageButtons buttons) = 0;
  // The path is offered as the initial file name and receives the choice;
  // false (cancel) leaves it unchanged.
  virtual bool openFileDialog(const FileDialogSpec& spec, std::string& path) = 0;
  virtual bool saveFileDialog(const FileDialogSpec& spec, std::string& path) = 0;
  // Runs a modal dialog; returns the result of the button that closed it
  // (1 = OK, 2 = cancel, as the dialog model defines).
  virtual int runDialog(DialogModel& dialog) = 0;
  // Runs a property sheet; returns 1 when closed with OK, 0 on cancel.
  virtual int runPropertySheet(SheetModel& sheet) = 0;
  virtual void enableMenuItem(int commandId, bool enabled) = 0;
  virtual bool isMenuItemEnabled(int commandId) const = 0;
  // Keyboard focus to the pane and scroll it to its top.
  virtual void focusPane(int pane) = 0;

  // Runs fn on the main thread and returns when it has finished. Called on
  // the main thread it runs fn at once.
  virtual void runOnMainThread(const std::function<void()>& fn) = 0;
  // Main thread: runs what other threads hand over (runOnMainThread, and the
  // window system's own events in Qt) until done() holds. done() is checked
  // before the first call and after every call, and a few times a second in
  // between.
  virtual void runMainThreadUntil(const std::function<bool()>& done) = 0;

  // Directory of the program's executable, ending with '/'.
  virtual std::string programDirectory() const = 0;
  // Screen size in pixels, for the first window placement.
  virtual int screenWidth() const = 0;
  virtual int screenHeight() const = 0;
  // The part of the screens a top-level window may cover (without panels
  // and task bars); the whole screen unless the window system knows better.
  virtual ScreenArea availableScreenArea() const { return {0, 0, screenWidth(), screenHeight()}; }
};

// The process-wide platform. Set once by the front end (and by tests).
Platform& current();
void install(Platform* platform);  // nullptr uninstalls
bool installed();

// --- conveniences for the logic over current() ------------------------------
void clearPane(int pane);
// How many times clearPane() has cleared the pane in this run: a report that
// compares it with the count it saw when it wrote can tell whether the pane
// still holds its text alone.
unsigned paneClears(int pane);
void appendToPane(int pane, std::string_view text);
void setStatusText(std::string_view text);
void appendStatusText(std::string_view text);
void showProgress();
// Moves the bar; the call reaches the window system only when the shown
// percentage changes.
void setProgress(int percent);
void hideProgress();
// While muted, the calling thread's show / set / hide progress calls do
// nothing (the workers of a pipeline that runs on many threads).
void muteProgressOnThisThread(bool muted);

// The progress bar shown for one piece of work: shown at construction,
// hidden at end() or when the scope ends, whichever comes first, so no
// return path leaves it on screen.
class ProgressScope {
 public:
  ProgressScope() { showProgress(); }
  ~ProgressScope() { end(); }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
  void end() {
    if (!shown_) return;
    shown_ = false;
    hideProgress();
  }

 private:
  bool shown_ = true;
};

// A part of a long job: start and end in the job's own units.
struct ProgressRange {
  double start = 0;
  double end = 0;
  double current = 0;
};
// Position := integer part of (current - start) / (end - start) x 100.
void stepProgressRange(const ProgressRange& range);

// printf into a 260-character line and append it to a pane.
void appendLine(int pane, const char* format, ...) __attribute__((format(printf, 2, 3)));
// printf into a string, whole however long (report and status texts are
// never cut off at a line buffer).
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace velkora::platform
