/*
 * Runs the main window's logic apart from the toolkit: menus, shortcuts, pane layout, and the
 * order of start and close. onMainWindowCreated stores the host in g_host and brings up settings,
 * worker, child windows and startup profile in that order. The exit command and the close button
 * both end in onMainWindowCloseRequest, which saves state, clears g_host and destroys the windows.
 * The layout and title functions and paneFocusedAfter only compute results and touch no window.
 */
#include "logic/main_window.h"

#include <algorithm>

#include "app/recent_files.h"
#include "base/extension_settings.h"
#include "base/parameter_file.h"
#include "base/printable_text.h"
#include "base/process_state.h"
#include "platform/dialog_model.h"
#include "platform/platform.h"
#include "profile/profile_commands.h"

namespace velkora {
namespace {

// Borrowed from the caller of onMainWindowCreated, never deleted here; null before creation and
// after the close.
MainWindowHost* g_host = nullptr;
const ProcessStateSlot kMainWindowSlot(resetMainWindow);

// --- immediate commands ------------------------------------------------------

// Dialog 107: the program's name and version, and a "continue" button.
class AboutDialog : public platform::DialogModel {
 public:
  AboutDialog() : DialogModel("about") {
    addReadOnly(111, "");
    addButton(1, "continue", platform::ButtonRole::Close, 1).isDefault = true;
  }

 protected:
  void onCreate() override { setEditText(111, aboutText()); }
};

// Dialog 108: the question before the program ends.
class ExitConfirmation : public platform::DialogModel {
 public:
  ExitConfirmation() : DialogModel("confirmation") {
    addHeading("are you sure to exit the program?");
    // Callers of runModalDialog take 1 as consent and any other result as refusal.
    addButton(1, "okay", platform::ButtonRole::Close, 1).isDefault = true;
    addButton(2, "cancel", platform::ButtonRole::Close, 2);
  }
};

void aboutCommand(CommandId) {
  AboutDialog dialog;
  platform::runModalDialog(dialog);
}

// Asks every time, unlike the close button, which asks only when there are unsaved edits. Consent
// may still have no effect: onMainWindowCloseRequest refuses while a command is current.
void exitCommand(CommandId) {
  ExitConfirmation dialog;
  if (platform::runModalDialog(dialog) == 1) onMainWindowCloseRequest();
}

// --- menu tree ----------------------------------------------------------------

MenuNode item(const char* text, CommandId id) { return MenuNode{text, id, {}}; }
MenuNode separator() { return MenuNode{}; }
MenuNode subMenu(const char* text, std::vector<MenuNode> items) { return MenuNode{text, 0, std::move(items)}; }

// The key named after a tab must match the entry for the same id in acceleratorTable: Cadence
// Theory shows Ctrl + Shift + T, and 701 is bound to it there. Change both together.
std::vector<MenuNode> buildMenuBar() {
  return {
      subMenu("File(&F)",
              {
                  subMenu("upperScreen",
                          {item("Font Selected", 304), item("Font All", 305), separator(), item("Clear Screen", 308),
                           item("Print", 310), separator(), item("Save", 312), item("Save As", 314)}),
                  subMenu("lowerScreen",
                          {item("Font Selected", 306), item("Font All", 307), separator(), item("Clear Screen", 309),
                           item("Print", 311), separator(), item("Save", 313), item("Save As", 315)}),
                  item("Page SetUp", 318),
                  separator(),
                  item("Exit\tCtrl + X", 303),
              }),
      subMenu("Profile(&P)",
              {
                  subMenu("Check Current Profile",
                          {item("Human\tCtrl + Shift + H", 501), item("Equipments\tCtrl + Shift + E", 502),
                           item("Shifting\tCtrl + Shift + S", 503), item("Wheel\tCtrl + Shift + W", 504),
                           item("Tyre\tCtrl + Shift + Y", 505), item("Brake\tCtrl + Shift + B", 506),
                           item("Power Loss\tCtrl + Shift + L", 507), item("e-Assist\tCtrl + Shift + P", 508),
                           separator(), item("All Profile\tCtrl + Shift + A", 509), separator(),
                           item("Condition\tCtrl + Shift + C", 512)}),
                  item("Setup Profile\tCtrl + P", 321),
                  separator(),
                  item("Load Profile Data\tCtrl + O", 322),
                  item("Save Current Profile\tCtrl + S", 323),
                  separator(),
                  item("Setup Condition\tCtrl + R", 324),
              }),
      subMenu("Simulation(&S)",
              {
                  item("Cadence Theory\tCtrl + Shift + T", 701),
                  item("Pedaling Dynamics\tCtrl + Shift + D", 702),
                  item("Gear Combination\tCtrl + Shift + G", 703),
                  separator(),
                  item("Power and Velocity\tCtrl + V", 801),
                  item("Acceleration\tCtrl + A", 802),
                  item("Deceleration\tCtrl + D", 803),
                  item("Pattern Braking\tCtrl + B", 804),
                  item("Inclination and Velocity\tCtrl + I", 805),
                  item("Critical Cornering\tCtrl + C", 806),
              }),
      subMenu("GPS(&G)",
              {
                  item("Load Activity FIT File\tCtrl + L", 901),
                  item("Express Source Data\tCtrl + E", 902),
                  item("Analyse And Predict\tCtrl + T", 903),
                  item("Create FIT File Analysed\tCtrl + F", 904),
                  separator(),
                  item("At One Stroke\tCtrl + Shift + F", 910),
                  separator(),
                  item("Combine FIT Files\tCtrl + M", 905),
                  item("Convert FIT File Format\tCtrl + N", 906),
                  item("Add Messages\tCtrl + U", 907),
                  item("Divide A Fit File\tCtrl + Shift + V", 908),
                  item("Exclude Messages\tCtrl + Shift + X", 909),
                  item("Repair A Fit File", 911),
                  item("Unify Record Definitions", 912),
                  separator(),
                  item("Calibrate Rider", 915),
                  item("Season Summary", 913),
              }),
      subMenu("Option(&O)", {item("Preference\tCtrl + K", 325), item("Extension Options", 326)}),
      subMenu("Help(&H)", {item("About\tCtrl + Q", 302)}),
  };
}

// Depth first, so the ids come out in menu order; sub-menus themselves and separators add none.
void collectIds(const std::vector<MenuNode>& nodes, std::vector<CommandId>& ids) {
  for (const MenuNode& node : nodes) {
    if (node.isSubMenu()) {
      collectIds(node.items, ids);
    } else if (node.id != 0) {
      ids.push_back(node.id);
    }
  }
}

constexpr int kCtrl = kCtrlKey;
constexpr int kCtrlShift = kCtrlKey | kShiftKey;

}  // namespace

// "/rides/a.fit" gives the program name, a dash and "a.fit". A null or empty path, or one ending
// in a slash, gives the program name alone.
std::string windowTitleFor(const char* activityPath) {
  std::string title = kProgramName;
  if (activityPath == nullptr || activityPath[0] == '\0') return title;
  const std::string_view path(activityPath);
  const size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty()) return title;
  title += " \u2014 ";
  title += printableText(name);
  return title;
}

std::string aboutText() { return std::string(kProgramName) + " version " + kProgramVersion; }

// The upper pane has a fixed height; the lower one takes what the status line leaves. c.bottom is
// used as the full height, so c.top is expected to be 0.
PaneLayout layoutPanes(const WindowRect& c) {
  PaneLayout layout;
  layout.upperPane = {c.left, c.top, c.right, kUpperPaneHeight};
  const int lowerHeight = c.bottom - (kUpperPaneHeight + kStatusLineHeight);
  // A window too low for the upper pane and the status line gives 0, not a negative height.
  layout.lowerPane = {c.left, c.top + kUpperPaneHeight, c.right, lowerHeight > 0 ? lowerHeight : 0};
  return layout;
}

// The bar takes the middle 80 percent, and its left end moves to clear the status text. Width 1000
// gives x 100 and width 800; text ending at 150 moves x to 158 and leaves 742, so the right end
// stays at 900. Text reaching past that end leaves width 0.
ChildPlacement layoutProgressBar(int statusWidth, int textRight) {
  ChildPlacement p{statusWidth / 10, 7, 4 * statusWidth / 5, 11};
  constexpr int kGap = 8;
  if (textRight > 0 && textRight + kGap > p.x) {
    const int right = p.x + p.width;
    p.x = textRight + kGap;
    p.width = std::max(0, right - p.x);
  }
  return p;
}

const std::vector<MenuNode>& menuBar() {
  static const std::vector<MenuNode> menu = buildMenuBar();
  return menu;
}

// Holds only ids with a menu item: 316, 317, 991 and 992 have a shortcut but no place in the menu.
std::vector<CommandId> menuCommandIds() {
  std::vector<CommandId> ids;
  collectIds(menuBar(), ids);
  return ids;
}

const std::vector<Accelerator>& acceleratorTable() {
  static const std::vector<Accelerator> table = {
      {kCtrlShift, '1', 316}, {kCtrlShift, '2', 317}, {kCtrl, 'X', 303},      {kCtrlShift, 'H', 501},
      {kCtrlShift, 'E', 502}, {kCtrlShift, 'S', 503}, {kCtrlShift, 'W', 504}, {kCtrlShift, 'Y', 505},
      {kCtrlShift, 'B', 506}, {kCtrlShift, 'L', 507}, {kCtrlShift, 'P', 508}, {kCtrlShift, 'A', 509},
      {kCtrlShift, 'C', 512}, {kCtrl, 'P', 321},      {kCtrl, 'R', 324},      {kCtrl, 'O', 322},
      {kCtrl, 'S', 323},      {kCtrlShift, 'T', 701}, {kCtrlShift, 'D', 702}, {kCtrlShift, 'G', 703},
      {kCtrl, 'V', 801},      {kCtrl, 'A', 802},      {kCtrl, 'D', 803},      {kCtrl, 'B', 804},
      {kCtrl, 'I', 805},      {kCtrl, 'C', 806},      {kCtrl, 'L', 901},      {kCtrl, 'E', 902},
      {kCtrl, 'T', 903},      {kCtrl, 'F', 904},      {kCtrlShift, 'F', 910}, {kCtrl, 'M', 905},
      {kCtrl, 'N', 906},      {kCtrl, 'U', 907},      {kCtrlShift, 'V', 908}, {kCtrlShift, 'X', 909},
      {kCtrlShift, 'I', 991}, {kCtrlShift, 'Q', 992}, {kCtrl, 'K', 325},      {kCtrl, 'Q', 302},
  };
  return table;
}

// Maps a command to the pane that gets the focus; -1 leaves the focus where it is.
int paneFocusedAfter(CommandId id) {
  switch (id) {
    case 304:
    case 305:
    case 308:
    case 310:
    case 312:
    case 314:
    case 316:
      return platform::kUpperPane;
    case 306:
    case 307:
    case 309:
    case 311:
    case 313:
    case 315:
    case 317:
      return platform::kLowerPane;
    case 321:
    case 322:
    case 323:
    case 324:
      return platform::kUpperPane;
    default:
      break;
  }
  if ((id >= 501 && id <= 509) || id == 512) return platform::kUpperPane;
  return -1;
}

void applyFocusRule(CommandId id) {
  const int pane = paneFocusedAfter(id);
  if (pane >= 0) platform::current().focusPane(pane);
}

// An installed program keeps its settings in the user's configuration
// directory, not beside itself: its first start says once where they are
// kept from now on (the next start finds the file).
static void tellWhereSettingsLive() {
  // Silent when a parameter file was found or its path was overridden.
  const ParameterFileState& state = parameterFileState();
  if (state.found || !state.pathOverride.empty()) return;
  const std::string path = parameterFilePath();
  // rfind from position 0 is a prefix test: a path inside the program directory needs no message.
  if (path.rfind(platform::current().programDirectory(), 0) == 0) return;
  platform::current().setStatusText("status : settings are kept in " + printableText(path));
}

bool onMainWindowCreated(MainWindowHost& host) {
  // Set before anything can fail, since the close path and the completion observer reach the
  // window through it.
  g_host = &host;
  // The parameter file is written back and the working copy made; without
  // them the program cannot go on.
  if (startSettings() != 0) {
    // Destroys directly: onMainWindowCloseRequest would write a parameter file from settings that
    // did not start.
    host.destroyWindows();
    g_host = nullptr;
    return false;
  }
  startWorker(&host);
  host.setTitle(kProgramName);
  // Once an activity is loaded (901, or 910 which loads what it created) the
  // title names it; a failed load leaves no activity to name.
  setCompletionObserver([](CommandId id, uint32_t result) {
    // g_host is read when a command completes, so one that finishes after the close is ignored.
    if ((id != 901 && id != 910) || g_host == nullptr) return;
    // A failed 910 keeps the current title, while a failed 901 goes on and resets it to the
    // program name.
    if (id == 910 && result != 0) return;
    g_host->setTitle(windowTitleFor(result == 0 ? activityFilePath() : nullptr));
    if (id == 901 && result == 0) rememberRecentFile(RecentKind::Ride, activityFilePath());
  });
  if (!host.createChildWindows()) {
    platform::current().messageBox("failed to create child windows", "alert", platform::MessageButtons::Ok);
    // The worker has been started by now, so the way out is the regular close.
    onMainWindowCloseRequest();
    return false;
  }
  if (!host.createProgressBar()) {
    // Not fatal: the start goes on without a progress bar.
    platform::current().messageBox("failed to create progress bar", "alert", platform::MessageButtons::Ok);
  }
  host.registerGraphWindowClass();
  // Profile and condition into the profile record, derived values and the
  // full profile report in the upper pane.
  applyStartupProfile();
  tellWhereSettingsLive();
  // A parameter file that could not be read or held values out of range is
  // not passed over in silence.
  std::string notice = parameterFileNotice();
  // The options file beside it is untrusted as well: what it held that was
  // ignored is told.
  if (notice.empty()) notice = extensionSettingsNotice();
  // Set after tellWhereSettingsLive, so a notice takes the place of its message.
  if (!notice.empty()) platform::setStatusText(notice);
  platform::current().focusPane(platform::kUpperPane);
  // No activity is loaded at the start, so the commands for one begin disabled.
  for (CommandId id : {902, 903, 904}) platform::current().enableMenuItem(id, false);
  return true;
}

// Returns false when the window stays, because a command is current or requestClose refuses. With
// no host left it returns true without saving again.
bool onMainWindowCloseRequest() {
  if (workerControl().currentCommand.load() != 0) return false;
  if (!requestClose()) return false;
  MainWindowHost* host = g_host;
  if (host == nullptr) return true;
  // The window's rectangle has to be read while the window still exists.
  writeParameterFileAtExit(host->windowRect());
  // The recent files and the dialogs' folders, for the next run.
  saveRecentState();
  // Cleared before the windows go, so a close request raised during their destruction finds no
  // host and does not save or destroy twice.
  g_host = nullptr;
  host->destroyWindows();
  return true;
}

bool onMainWindowCloseButton() {
  // A close that would be ignored asks nothing.
  if (workerControl().currentCommand.load() != 0) return false;
  if (g_host != nullptr && g_host->hasUnsavedEdits()) {
    ExitConfirmation dialog;
    if (platform::runModalDialog(dialog) != 1) return false;
  }
  return onMainWindowCloseRequest();
}

void registerMainWindowCommands() {
  registerImmediate(302, aboutCommand);
  registerImmediate(303, exitCommand);
}

MainWindowHost* mainWindowHost() { return g_host; }

// Drops the pointer only; no window is destroyed and nothing is saved.
void resetMainWindow() { g_host = nullptr; }

}  // namespace velkora
