#pragma once
// The main window's logic, independent of any window system: start-up and
// shut-down order, the layout rule, the menu tree and accelerator table as
// data, the focus rule after a command and the immediate commands About and
// Exit. A front end supplies the windows through MainWindowHost and routes
// every menu item and accelerator to selectCommand().

#include <string>
#include <string_view>
#include <vector>

#include "app/command_executor.h"
#include "base/parameter_file.h"

namespace velkora {

inline constexpr char kProgramName[] = "Velkora";
inline constexpr char kProgramVersion[] = "0.1.0";

// The line of the About dialog: program name and version.
std::string aboutText();

// The main window's title: the program's name, followed by the name of the
// loaded activity file after an em dash when there is one ("Velkora — ride.fit",
// UTF-8).
std::string windowTitleFor(const char* activityPath);

// --- layout ------------------------------------------------------------------

struct ChildPlacement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

inline constexpr int kUpperPaneHeight = 150;
inline constexpr int kStatusLineHeight = 18;

struct PaneLayout {
  ChildPlacement upperPane;
  ChildPlacement lowerPane;
};

// Panes from the client rectangle: the upper pane 150 pixels high, the lower
// pane below it down to 18 pixels above the bottom (no height when the client
// area is lower than that).
PaneLayout layoutPanes(const WindowRect& client);
// The progress bar inside a status line whose client area is `statusWidth`
// wide: from a tenth to nine tenths of the width, but starting right of the
// status text (which ends at `textRight`) so that it never covers it.
ChildPlacement layoutProgressBar(int statusWidth, int textRight = 0);

// --- menu and accelerators ------------------------------------------------------

// One entry of the menu bar. A separator has no text and id 0; a sub-menu has
// items and id 0. Texts use '&' for the mnemonic and "\t" before the
// accelerator text.
struct MenuNode {
  std::string text;
  CommandId id = 0;
  std::vector<MenuNode> items;

  bool isSeparator() const { return text.empty() && id == 0 && items.empty(); }
  bool isSubMenu() const { return !items.empty(); }
};

const std::vector<MenuNode>& menuBar();
// Every command id of the menu tree, in menu order.
std::vector<CommandId> menuCommandIds();

enum AcceleratorModifier : int { kCtrlKey = 1, kShiftKey = 2 };

// A key accelerator: modifiers and the key's character (an upper-case letter
// or a digit).
struct Accelerator {
  int modifiers = 0;
  char key = 0;
  CommandId id = 0;
};

const std::vector<Accelerator>& acceleratorTable();

// --- focus rule ----------------------------------------------------------------

// The pane that gets the keyboard focus (and is scrolled to its top) after an
// immediate command: 0 upper, 1 lower, -1 when the focus stays. Worker
// commands follow their completion rules instead.
int paneFocusedAfter(CommandId id);
// Applies the rule through the platform.
void applyFocusRule(CommandId id);

// --- windows -------------------------------------------------------------------

// What only the window system can do for the main window.
class MainWindowHost {
 public:
  virtual ~MainWindowHost() = default;
  virtual void setTitle(std::string_view title) = 0;
  // The two panes and the status line; false when any of them failed.
  virtual bool createChildWindows() = 0;
  // The progress bar inside the status line, hidden.
  virtual bool createProgressBar() = 0;
  // Makes the graph window available to the commands (its class, in
  // window-system terms).
  virtual void registerGraphWindowClass() {}
  // The main window's present rectangle on the screen.
  virtual WindowRect windowRect() const = 0;
  // Whether a pane holds edits of the user that were not saved.
  virtual bool hasUnsavedEdits() const { return false; }
  // Closes the graph window, destroys the panes, the status line and the
  // main window; the run ends.
  virtual void destroyWindows() = 0;
};

// Runs on creation of the main window: settings start-up, worker start, title,
// child windows, progress bar, graph window class, the start-up profile
// report, focus on the upper pane, 902..904 disabled. Returns false when the window could not be made
// ready; its windows have then been destroyed and the program ends.
bool onMainWindowCreated(MainWindowHost& host);

// The close request (window close or Exit after its confirmation). Ignored
// (false) while a command is current; otherwise stops the worker, writes the
// parameter file with the window's placement and destroys the windows (true).
bool onMainWindowCloseRequest();

// The window's close box: while a pane holds unsaved edits it first asks the
// confirmation of Exit; then the close request. False when the window stays.
bool onMainWindowCloseButton();

// Registers the immediate commands of the main window: About (302) and Exit
// (303).
void registerMainWindowCommands();

// The host of the running main window, or nullptr.
MainWindowHost* mainWindowHost();
// Forgets the host (tests).
void resetMainWindow();

}  // namespace velkora
