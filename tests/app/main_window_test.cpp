// The main window's logic without a window system: layout, menu tree,
// accelerators, focus rule, start-up and shut-down order, About and Exit.
#include "logic/main_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "base/parameter_file.h"
#include "base/process_state.h"
#include "base/profile_record.h"
#include "base/record_layout.h"
#include "base/settings.h"
#include "base/settings_fields.h"
#include "base/settings_record.h"
#include "platform/dialog_model.h"
#include "platform/headless/headless_platform.h"
#include "profile/reports.h"

namespace velkora {
namespace {

// Checks the main window's rules against HeadlessPlatform, which records calls and plays back
// scripted dialog answers. The first tests compare plain functions and tables: geometry, progress,
// menu, accelerators and focus. The later ones take a fake host through its life:
// onMainWindowCreated writes the settings, builds the window and reports the profile,
// selectCommand runs commands, and onMainWindowCloseRequest saves the rectangle and destroys the
// window. Settings, worker and platform are process-wide, so the fixture resets them around each
// test, and work handed to the worker needs waitUntilIdle before its effects are read.
TEST(MainWindowLayout, PanesAtSeveralClientSizes) {
  // The lower pane gets the client height less 150 for the upper pane and 18 more at the bottom:
  // 421 - 150 - 18 = 253. The result is held at 0 or above, which the last two rows test.
  const struct {
    int width, height;
    ChildPlacement upper, lower;
  } rows[] = {
      {784, 421, {0, 0, 784, 150}, {0, 150, 784, 253}},
      {800, 480, {0, 0, 800, 150}, {0, 150, 800, 312}},
      {1920, 1000, {0, 0, 1920, 150}, {0, 150, 1920, 832}},
      {300, 169, {0, 0, 300, 150}, {0, 150, 300, 1}},
      // From 168 pixels down the lower pane has no height; the upper keeps 150.
      {300, 168, {0, 0, 300, 150}, {0, 150, 300, 0}},
      {300, 100, {0, 0, 300, 150}, {0, 150, 300, 0}},
      {0, 0, {0, 0, 0, 150}, {0, 150, 0, 0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.width << "x" << row.height);
    const PaneLayout layout = layoutPanes({0, 0, row.width, row.height});
    const auto tie = [](const ChildPlacement& p) { return std::make_tuple(p.x, p.y, p.width, p.height); };
    EXPECT_EQ(tie(layout.upperPane), tie(row.upper));
    EXPECT_EQ(tie(layout.lowerPane), tie(row.lower));
  }
}

// Without text the bar starts at a tenth of the width and takes eight tenths, both cut to whole
// pixels: 784 gives 78 and 627. Text moves the start only when its right edge plus 8 passes that
// point: 72 still gives 80, while 200 gives 208 and leaves 720 - 208 = 512. Past the end, the
// width is 0. A textRight of 0 adds no gap, so a width of 9 keeps x at 0.
TEST(MainWindowLayout, ProgressBarInsideTheStatusLine) {
  // The bar keeps 8 pixels right of the status text and ends where the
  // rule ends it.
  const struct {
    int statusWidth, textRight, x, width;
  } rows[] = {{800, 0, 80, 640},  {784, 0, 78, 627},  {9, 0, 0, 7},         {0, 0, 0, 0},
              {800, 50, 80, 640}, {800, 72, 80, 640}, {800, 200, 208, 512}, {800, 900, 908, 0}};
  for (const auto& row : rows) {
    const ChildPlacement p = layoutProgressBar(row.statusWidth, row.textRight);
    EXPECT_EQ(p.x, row.x) << row.statusWidth;
    EXPECT_EQ(p.y, 7);
    EXPECT_EQ(p.width, row.width) << row.statusWidth;
    EXPECT_EQ(p.height, 11);
  }
}

// The bar's position from a progress range: the integer part of the share
// of the range that is done, inside 0..100; an empty range leaves it alone.
TEST(MainWindowProgress, PositionFromAProgressRange) {
  // A range may run downwards: from 100 to 0 at 25 is -75 / -100, so 75. The tiny range and the
  // 1e307 value give shares far beyond an int, so the share must be limited before it is
  // converted.
  const struct {
    double start, end, current;
    int position;
  } rows[] = {
      {0, 200, 50, 25},   {10, 20, 12.5, 25}, {0, 3, 2, 66},       {100, 0, 25, 75},
      {0, 10, 10, 100},   {0, 10, 25, 100},   {0, 10, -3, 0},      {0, 1e-300, 1, 100},
      {0, 1e-300, -1, 0}, {5, 5, 7, 42},      {0, 10, 1e307, 100},
  };
  for (const auto& row : rows) {
    platform::HeadlessPlatform headless;
    platform::install(&headless);
    platform::showProgress();
    // A known position to start from: the row with the empty range 5..5 expects this 42 back
    // unchanged.
    platform::setProgress(42);
    platform::stepProgressRange({row.start, row.end, row.current});
    EXPECT_EQ(headless.progressPosition(), row.position) << row.start << ".." << row.end << " at " << row.current;
    platform::hideProgress();
    // The platform object dies at the end of this pass, so the installed pointer to it must be
    // dropped first.
    platform::install(nullptr);
  }
}

// The menu tree written out as (path, text, id), id 0 for separators.
struct MenuRow {
  // Texts of the enclosing sub-menus, outermost first, joined by " > ".
  std::string path;
  std::string text;
  CommandId id;
};

// Walks depth first in display order. A sub-menu adds no row of its own and only lengthens the
// path, so "Human" below "Check Current Profile" carries "Profile(&P) > Check Current Profile". A
// sub-menu with no items leaves no trace in the rows.
void flatten(const std::vector<MenuNode>& nodes, const std::string& path, std::vector<MenuRow>& rows) {
  for (const MenuNode& node : nodes) {
    if (node.isSubMenu()) {
      flatten(node.items, path.empty() ? node.text : path + " > " + node.text, rows);
    } else {
      rows.push_back({path, node.text, node.id});
    }
  }
}

// The comparison goes row by row, so a moved item or separator fails as well as a changed text or
// id.
TEST(MainWindowMenu, TreeMatchesTheMenuResource) {
  const std::string up = "File(&F) > upperScreen";
  const std::string low = "File(&F) > lowerScreen";
  const std::string file = "File(&F)";
  const std::string check = "Profile(&P) > Check Current Profile";
  const std::string prof = "Profile(&P)";
  const std::string sim = "Simulation(&S)";
  const std::string gps = "GPS(&G)";
  const std::vector<MenuRow> expected = {
      {up, "Font Selected", 304},
      {up, "Font All", 305},
      {up, "", 0},
      {up, "Clear Screen", 308},
      {up, "Print", 310},
      {up, "", 0},
      {up, "Save", 312},
      {up, "Save As", 314},
      {low, "Font Selected", 306},
      {low, "Font All", 307},
      {low, "", 0},
      {low, "Clear Screen", 309},
      {low, "Print", 311},
      {low, "", 0},
      {low, "Save", 313},
      {low, "Save As", 315},
      {file, "Page SetUp", 318},
      {file, "", 0},
      {file, "Exit\tCtrl + X", 303},
      {check, "Human\tCtrl + Shift + H", 501},
      {check, "Equipments\tCtrl + Shift + E", 502},
      {check, "Shifting\tCtrl + Shift + S", 503},
      {check, "Wheel\tCtrl + Shift + W", 504},
      {check, "Tyre\tCtrl + Shift + Y", 505},
      {check, "Brake\tCtrl + Shift + B", 506},
      {check, "Power Loss\tCtrl + Shift + L", 507},
      {check, "e-Assist\tCtrl + Shift + P", 508},
      {check, "", 0},
      {check, "All Profile\tCtrl + Shift + A", 509},
      {check, "", 0},
      {check, "Condition\tCtrl + Shift + C", 512},
      {prof, "Setup Profile\tCtrl + P", 321},
      {prof, "", 0},
      {prof, "Load Profile Data\tCtrl + O", 322},
      {prof, "Save Current Profile\tCtrl + S", 323},
      {prof, "", 0},
      {prof, "Setup Condition\tCtrl + R", 324},
      {sim, "Cadence Theory\tCtrl + Shift + T", 701},
      {sim, "Pedaling Dynamics\tCtrl + Shift + D", 702},
      {sim, "Gear Combination\tCtrl + Shift + G", 703},
      {sim, "", 0},
      {sim, "Power and Velocity\tCtrl + V", 801},
      {sim, "Acceleration\tCtrl + A", 802},
      {sim, "Deceleration\tCtrl + D", 803},
      {sim, "Pattern Braking\tCtrl + B", 804},
      {sim, "Inclination and Velocity\tCtrl + I", 805},
      {sim, "Critical Cornering\tCtrl + C", 806},
      {gps, "Load Activity FIT File\tCtrl + L", 901},
      {gps, "Express Source Data\tCtrl + E", 902},
      {gps, "Analyse And Predict\tCtrl + T", 903},
      {gps, "Create FIT File Analysed\tCtrl + F", 904},
      {gps, "", 0},
      {gps, "At One Stroke\tCtrl + Shift + F", 910},
      {gps, "", 0},
      {gps, "Combine FIT Files\tCtrl + M", 905},
      {gps, "Convert FIT File Format\tCtrl + N", 906},
      {gps, "Add Messages\tCtrl + U", 907},
      {gps, "Divide A Fit File\tCtrl + Shift + V", 908},
      {gps, "Exclude Messages\tCtrl + Shift + X", 909},
      {gps, "Repair A Fit File", 911},
      {gps, "Unify Record Definitions", 912},
      {gps, "", 0},
      {gps, "Calibrate Rider", 915},
      {gps, "Season Summary", 913},
      {"Option(&O)", "Preference\tCtrl + K", 325},
      {"Option(&O)", "Extension Options", 326},
      {"Help(&H)", "About\tCtrl + Q", 302},
  };
  std::vector<MenuRow> actual;
  flatten(menuBar(), "", actual);
  // The loop below indexes actual by the size of expected, so unequal sizes must end the test
  // here.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(actual[i].path, expected[i].path);
    EXPECT_EQ(actual[i].text, expected[i].text);
    EXPECT_EQ(actual[i].id, expected[i].id);
  }
  // An empty top menu would not show in the flattened rows, so the bar's own entries and their
  // order are compared directly.
  std::vector<std::string> tops;
  for (const MenuNode& node : menuBar()) tops.push_back(node.text);
  EXPECT_EQ(tops, (std::vector<std::string>{"File(&F)", "Profile(&P)", "Simulation(&S)", "GPS(&G)", "Option(&O)",
                                            "Help(&H)"}));
}

// Writes "Ctrl" without looking at the modifier bit, so callers that care must test kCtrlKey
// themselves. With Shift and H the result is "Ctrl+Shift+H".
std::string keysText(const Accelerator& a) {
  std::string text = "Ctrl";
  if (a.modifiers & kShiftKey) text += "+Shift";
  return text + "+" + a.key;
}

TEST(MainWindowMenu, AcceleratorTableMatchesTheResource) {
  const std::vector<std::pair<std::string, CommandId>> expected = {
      {"Ctrl+Shift+1", 316}, {"Ctrl+Shift+2", 317}, {"Ctrl+X", 303},       {"Ctrl+Shift+H", 501}, {"Ctrl+Shift+E", 502},
      {"Ctrl+Shift+S", 503}, {"Ctrl+Shift+W", 504}, {"Ctrl+Shift+Y", 505}, {"Ctrl+Shift+B", 506}, {"Ctrl+Shift+L", 507},
      {"Ctrl+Shift+P", 508}, {"Ctrl+Shift+A", 509}, {"Ctrl+Shift+C", 512}, {"Ctrl+P", 321},       {"Ctrl+R", 324},
      {"Ctrl+O", 322},       {"Ctrl+S", 323},       {"Ctrl+Shift+T", 701}, {"Ctrl+Shift+D", 702}, {"Ctrl+Shift+G", 703},
      {"Ctrl+V", 801},       {"Ctrl+A", 802},       {"Ctrl+D", 803},       {"Ctrl+B", 804},       {"Ctrl+I", 805},
      {"Ctrl+C", 806},       {"Ctrl+L", 901},       {"Ctrl+E", 902},       {"Ctrl+T", 903},       {"Ctrl+F", 904},
      {"Ctrl+Shift+F", 910}, {"Ctrl+M", 905},       {"Ctrl+N", 906},       {"Ctrl+U", 907},       {"Ctrl+Shift+V", 908},
      {"Ctrl+Shift+X", 909}, {"Ctrl+Shift+I", 991}, {"Ctrl+Shift+Q", 992}, {"Ctrl+K", 325},       {"Ctrl+Q", 302},
  };
  std::vector<std::pair<std::string, CommandId>> actual;
  for (const Accelerator& a : acceleratorTable()) {
    EXPECT_TRUE(a.modifiers & kCtrlKey);
    actual.emplace_back(keysText(a), a.id);
  }
  // Takes its argument by value and returns a sorted copy, so the order of the table does not
  // matter. Duplicates stay in the vector, so an accelerator entered twice still fails.
  auto sorted = [](auto v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(sorted(actual), sorted(expected));
}

// Checks both directions: a menu item shows keys exactly when the table has an entry for its id,
// and the entries without a menu item are the four listed at the end.
TEST(MainWindowMenu, MenuAcceleratorTextsAgreeWithTheTable) {
  std::vector<MenuRow> rows;
  flatten(menuBar(), "", rows);
  std::set<CommandId> withMenu;
  for (const MenuRow& row : rows) {
    if (row.id == 0) continue;
    withMenu.insert(row.id);
    const auto tab = row.text.find('\t');
    // The results of separate acceleratorTable() calls are compared as iterators, so the function
    // must hand out the same container each time, not a copy.
    const auto it = std::find_if(acceleratorTable().begin(), acceleratorTable().end(),
                                 [&](const Accelerator& a) { return a.id == row.id; });
    if (tab == std::string::npos) {
      // No tab means no keys are shown, and then the table must hold none for this id, or the
      // shortcut would work unannounced.
      EXPECT_EQ(it, acceleratorTable().end()) << row.id;
      continue;
    }
    // The iterator is dereferenced below, so a missing entry has to stop the test.
    ASSERT_NE(it, acceleratorTable().end()) << row.id;
    std::string shown = row.text.substr(tab + 1);
    // The menu spaces its keys and keysText does not: "Ctrl + Shift + H" becomes "Ctrl+Shift+H"
    // before the comparison.
    shown.erase(std::remove(shown.begin(), shown.end(), ' '), shown.end());
    EXPECT_EQ(shown, keysText(*it)) << row.id;
  }
  std::set<CommandId> withoutMenu;
  for (const Accelerator& a : acceleratorTable()) {
    if (!withMenu.count(a.id)) withoutMenu.insert(a.id);
  }
  EXPECT_EQ(withoutMenu, (std::set<CommandId>{316, 317, 991, 992}));
  // withMenu holds distinct ids without the separators' 0, so menuCommandIds() must leave out
  // separators and repeats too.
  EXPECT_EQ(menuCommandIds().size(), withMenu.size());
}

// 0 stands for the upper pane, 1 for the lower and -1 for leaving the focus where it is. 316 and
// 317 have no menu item but follow the same rule, one for each pane.
TEST(MainWindowFocus, PaneAfterEachImmediateCommand) {
  for (CommandId id : {304, 305, 308, 310, 312, 314, 316}) EXPECT_EQ(paneFocusedAfter(id), 0) << id;
  for (CommandId id : {306, 307, 309, 311, 313, 315, 317}) EXPECT_EQ(paneFocusedAfter(id), 1) << id;
  for (CommandId id = 501; id <= 509; ++id) EXPECT_EQ(paneFocusedAfter(id), 0) << id;
  EXPECT_EQ(paneFocusedAfter(512), 0);
  for (CommandId id : {321, 322, 323, 324}) EXPECT_EQ(paneFocusedAfter(id), 0) << id;
  // 510 lies in the gap between the report ids 509 and 512, so a plain range test from 501 to 512
  // would fail here. 0 is the separator id.
  for (CommandId id : {302, 303, 318, 325, 801, 905, 0, 510}) EXPECT_EQ(paneFocusedAfter(id), -1) << id;
}

// A main window made of records.
class FakeHost : public MainWindowHost {
 public:
  explicit FakeHost(platform::HeadlessPlatform& platform) : platform_(platform) {}
  void setTitle(std::string_view title) override {
    title_ = title;
    steps.push_back("title");
  }
  // The step is recorded even when the answer is failure, so steps shows what was attempted, not
  // what succeeded.
  bool createChildWindows() override {
    steps.push_back("children");
    return childrenOk;
  }
  bool createProgressBar() override {
    steps.push_back("progress");
    return progressOk;
  }
  void registerGraphWindowClass() override { steps.push_back("graph"); }
  WindowRect windowRect() const override { return rect; }
  void destroyWindows() override {
    steps.push_back("destroy");
    destroyed = true;
    // The upper pane as it was when the window went away.
    upperAtDestroy = platform_.paneText(0);
  }

  std::string title_;
  // The calls in the order they came. windowRect is const and leaves no entry, so reading the
  // rectangle does not disturb the comparisons.
  std::vector<std::string> steps;
  bool childrenOk = true;
  bool progressOk = true;
  bool destroyed = false;
  // Left, top, right and bottom, that is 800 by 480; the exit test looks for these numbers in the
  // saved settings.
  WindowRect rect{120, 80, 920, 560};
  std::string upperAtDestroy;

 private:
  platform::HeadlessPlatform& platform_;
};

// Gives each test a clean process state, a private folder for the parameter file, an installed
// headless platform and the registered commands. Creating the window is left to the test, so it
// can first change the host's answers or the file.
class MainWindowStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProcessState();
    // The process id keeps test programs running at the same time out of each other's folder.
    dir_ = std::filesystem::temp_directory_path() / ("velkora-main-window-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    parameterFile_ = (dir_ / "Velkora.par").string();
    // The file does not exist yet, so a test that adds nothing sees a first run.
    setParameterFilePath(parameterFile_);
    platform::install(&platform_);
    registerMainWindowCommands();
    registerReportCommands();
  }
  // A close request is refused while a command is current, so that mark is cleared first. Closing
  // ends the worker, which has to happen before the platform it may call is uninstalled and the
  // folder removed. Tests that already closed the window have no host left and skip the request.
  void TearDown() override {
    workerControl().currentCommand = 0;
    if (mainWindowHost() != nullptr) onMainWindowCloseRequest();
    platform::install(nullptr);
    resetProcessState();
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_;
  std::string parameterFile_;

  platform::HeadlessPlatform platform_;
  // Declared after platform_, whose reference it keeps, so it is destroyed before it.
  FakeHost host_{platform_};
};

TEST_F(MainWindowStartTest, StartUpWritesTheFullProfileAndDisablesTheActivityCommands) {
  ASSERT_TRUE(onMainWindowCreated(host_));
  EXPECT_EQ(host_.title_, "Velkora");
  EXPECT_EQ(host_.steps, (std::vector<std::string>{"title", "children", "progress", "graph"}));
  EXPECT_EQ(mainWindowHost(), &host_);
  EXPECT_TRUE(workerRunning());
  // A first run: the defaults, written to the parameter file, are the
  // working copy and the profile.
  EXPECT_EQ(std::filesystem::file_size(parameterFile_), kParameterFileSize);
  EXPECT_STREQ(workingSettings().profileFileName, "default.pro");
  EXPECT_EQ(profileRecord().bodyHeight, 178);

  const std::string upper = platform_.paneText(platform::kUpperPane);
  // rfind with position 0 can match at the very start only, so this tests how the report begins.
  EXPECT_EQ(upper.rfind("\n\t\tcurrent profile   : default.pro\n\n human build and abilities\n", 0), 0u);
  EXPECT_NE(upper.find("\n e-Assist\n"), std::string::npos);
  EXPECT_EQ(platform_.paneText(platform::kLowerPane), "");
  EXPECT_FALSE(platform_.isMenuItemEnabled(902));
  EXPECT_FALSE(platform_.isMenuItemEnabled(903));
  EXPECT_FALSE(platform_.isMenuItemEnabled(904));
  EXPECT_TRUE(platform_.isMenuItemEnabled(901));

  // After the report: the upper pane gets the focus, then the menu state.
  const std::vector<std::string> calls = platform_.calls();
  // Looks for the first focus call, so the check after it covers everything that followed: no
  // report text may be appended once the pane has the focus.
  const auto focus = std::find(calls.begin(), calls.end(), "focusPane 0");
  ASSERT_NE(focus, calls.end());
  EXPECT_TRUE(std::none_of(focus, calls.end(), [](const std::string& c) { return c.rfind("appendToPane", 0) == 0; }));
  EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
            (std::vector<std::string>{"enableMenuItem 902 0", "enableMenuItem 903 0", "enableMenuItem 904 0"}));
  EXPECT_TRUE(platform_.messages().empty());
}

TEST_F(MainWindowStartTest, TitleNamesTheLoadedActivity) {
  ASSERT_TRUE(onMainWindowCreated(host_));
  EXPECT_EQ(host_.title_, "Velkora");
  // Replaces the real loader with one that reports success, 0, without reading a file; the path
  // comes from the queued dialog answer. The second driver returns 4, which counts as a failed
  // load.
  registerDriver(901, [] { return uint32_t{0}; });
  platform_.fileAnswers.push_back({true, "/rides/2026-05-01 ride.fit"});
  selectCommand(901);
  // The driver runs on the worker, and the title is settled once the command has been handed back.
  waitUntilIdle();
  EXPECT_EQ(host_.title_, "Velkora \u2014 2026-05-01 ride.fit");
  // A file that did not load leaves no activity to name.
  registerDriver(901, [] { return uint32_t{4}; });
  platform_.fileAnswers.push_back({true, "/rides/broken.fit"});
  selectCommand(901);
  waitUntilIdle();
  EXPECT_EQ(host_.title_, "Velkora");
}

TEST(MainWindowTitle, NameOfTheActivityFile) {
  EXPECT_EQ(windowTitleFor(nullptr), "Velkora");
  EXPECT_EQ(windowTitleFor(""), "Velkora");
  EXPECT_EQ(windowTitleFor("ride.fit"), "Velkora \u2014 ride.fit");
  // A path ending in a slash has no file name, so it is treated like no path at all.
  EXPECT_EQ(windowTitleFor("/home/me/rides/"), "Velkora");
}

TEST_F(MainWindowStartTest, UnwritableParameterFileEndsTheProgram) {
  // The parent folder "missing" is never created, so the file cannot be opened for writing.
  setParameterFilePath((dir_ / "missing" / "Velkora.par").string());
  EXPECT_FALSE(onMainWindowCreated(host_));
  ASSERT_EQ(platform_.messages().size(), 1u);
  EXPECT_EQ(platform_.messages()[0].text, "failed to open .par file");
  EXPECT_EQ(platform_.messages()[0].title, "alert");
  EXPECT_FALSE(workerRunning());
  EXPECT_TRUE(host_.destroyed);
  // Neither title nor child windows appear among the steps: the parameter file is tried before the
  // window is built.
  EXPECT_EQ(host_.steps, std::vector<std::string>{"destroy"});
  EXPECT_EQ(mainWindowHost(), nullptr);
}

TEST_F(MainWindowStartTest, TheStatusLineTellsOfAnUnreadableOrRepairedParameterFile) {
  // A parameter file that is a directory: defaults, a notice, nothing replaced.
  std::filesystem::create_directory(parameterFile_);
  readParameterFile();
  ASSERT_TRUE(onMainWindowCreated(host_));
  EXPECT_EQ(platform_.statusText(),
            "status : failed to read .par file; the defaults are used and the file is kept as it is");
  EXPECT_EQ(profileRecord().bodyWeight, 60);
  // Closing would normally save the settings. Here it must still succeed and leave the directory
  // in place, which the next line checks.
  ASSERT_TRUE(onMainWindowCloseRequest());
  EXPECT_TRUE(std::filesystem::is_directory(parameterFile_));
  std::filesystem::remove(parameterFile_);

  // A file with a value no page accepts: its default, and a notice.
  SettingsRecord stored{};
  // Every other field keeps its default, so the weight is the sole value that can cause the
  // notice.
  applyDefaults(stored);
  // A finite number that the record can hold, so the file reads well and the range check alone has
  // to catch it.
  stored.bodyWeight = 1e308;
  std::vector<uint8_t> image(kParameterFileSize, 0);
  // The encoded record starts behind the prefix; the prefix itself stays zero here.
  encodeRecord(settingsFields(), &stored, image.data() + kParameterPrefixSize);
  {
    std::FILE* f = std::fopen(parameterFile_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(image.data(), 1, image.size(), f), image.size());
    // Closing flushes the buffered bytes; without it the read below could find a shorter file.
    std::fclose(f);
  }
  // Forgets the records and the file state of the first start, so the second start has to take its
  // values from the new file. The path is set again after the reset.
  resetSettingsRecords();
  resetParameterFileState();
  setParameterFilePath(parameterFile_);
  readParameterFile();
  ASSERT_TRUE(onMainWindowCreated(host_));
  EXPECT_EQ(platform_.statusText(), "status : .par file held out-of-range values; their defaults are used");
  EXPECT_EQ(profileRecord().bodyWeight, 60);
  const std::string upper = platform_.paneText(platform::kUpperPane);
  EXPECT_NE(upper.find("\thuman weight\t\t:   60.0 kg\n"), std::string::npos);
}

TEST_F(MainWindowStartTest, InstalledProgramSaysOnceWhereTheSettingsAre) {
  // Installed: the program's directory cannot be written, so the settings
  // go to the user's configuration directory.
  const std::string config = (dir_ / "config").string();
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  // Copied now because setenv may invalidate the pointer from getenv. Afterwards oldConfig serves
  // only to tell whether the variable was set, so that an unset one is removed at the end and not
  // left empty.
  const std::string saved = oldConfig ? oldConfig : "";
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  // This directory does not exist, so no parameter file can be created in it and the configuration
  // directory has to be used.
  platform_.setProgramDirectory((dir_ / "no-such-directory").string() + "/");
  setParameterFilePath("");
  const std::string expected = config + "/velkora/Velkora.par";

  ASSERT_TRUE(onMainWindowCreated(host_));
  EXPECT_EQ(platform_.statusText(), "status : settings are kept in " + expected);
  EXPECT_TRUE(std::filesystem::exists(expected));
  // The first window must be closed before a second start, as the host and worker are shared by
  // the process.
  onMainWindowCloseRequest();

  // The next start finds the file there and says nothing about it.
  resetParameterFileState();
  resetMainWindow();
  // Wipes the notice of the first start, which the search below would otherwise find.
  platform_.setStatusText("");
  readParameterFile();
  ASSERT_TRUE(onMainWindowCreated(host_));
  EXPECT_EQ(platform_.statusText().find("settings are kept in"), std::string::npos);
  if (oldConfig)
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(MainWindowStartTest, ChildWindowFailureClosesTheWindow) {
  host_.childrenOk = false;
  // Unlike a missing progress bar, missing child windows make the start fail, since there would be
  // no pane to report in.
  EXPECT_FALSE(onMainWindowCreated(host_));
  ASSERT_EQ(platform_.messages().size(), 1u);
  EXPECT_EQ(platform_.messages()[0].text, "failed to create child windows");
  EXPECT_EQ(platform_.messages()[0].title, "alert");
  EXPECT_TRUE(host_.destroyed);
  EXPECT_EQ(mainWindowHost(), nullptr);
  EXPECT_FALSE(workerRunning());
  // No report was written.
  EXPECT_EQ(platform_.paneText(platform::kUpperPane), "");
}

TEST_F(MainWindowStartTest, ProgressBarFailureOnlyWarns) {
  host_.progressOk = false;
  EXPECT_TRUE(onMainWindowCreated(host_));
  ASSERT_EQ(platform_.messages().size(), 1u);
  EXPECT_EQ(platform_.messages()[0].text, "failed to create progress bar");
  EXPECT_EQ(platform_.messages()[0].title, "alert");
  EXPECT_FALSE(host_.destroyed);
  EXPECT_NE(platform_.paneText(platform::kUpperPane), "");
}

TEST_F(MainWindowStartTest, AboutShowsNameAndVersion) {
  ASSERT_TRUE(onMainWindowCreated(host_));
  // Drops the calls made during start-up, so the focus count at the end belongs to the About
  // command alone.
  platform_.clearRecords();
  std::string title;
  std::string line;
  // Runs inside selectCommand while the dialog is open, so title and text are copied out for the
  // checks after it. Clicking button 1 must yield a result, as the script returns it to end the
  // dialog.
  platform_.dialogScript = [&](platform::DialogModel& dialog) {
    title = dialog.title();
    line = dialog.text(111);
    return *dialog.clickButton(1);
  };
  selectCommand(302);
  EXPECT_EQ(title, "about");
  EXPECT_EQ(line, "Velkora version 0.1.0");
  EXPECT_EQ(platform_.focusCount(), 0);
}

TEST_F(MainWindowStartTest, ExitAsksAndClosesOnOkay) {
  ASSERT_TRUE(onMainWindowCreated(host_));
  std::vector<std::string> shown;
  // The script holds this by reference: 2 presses cancel and 1 presses okay.
  int answer = 2;
  platform_.dialogScript = [&](platform::DialogModel& dialog) {
    shown.push_back(dialog.title());
    for (const platform::Control& c : dialog.controls()) shown.push_back(c.text);
    return *dialog.clickButton(answer);
  };
  selectCommand(303);
  EXPECT_EQ(shown, (std::vector<std::string>{"confirmation", "are you sure to exit the program?", "okay", "cancel"}));
  EXPECT_FALSE(host_.destroyed);
  // Escape counts as cancel.
  platform_.dialogScript = [](platform::DialogModel& dialog) { return *dialog.cancel(); };
  selectCommand(303);
  EXPECT_FALSE(host_.destroyed);

  answer = 1;
  platform_.dialogScript = [&](platform::DialogModel& dialog) { return *dialog.clickButton(answer); };
  selectCommand(303);
  EXPECT_TRUE(host_.destroyed);
  EXPECT_EQ(mainWindowHost(), nullptr);
  EXPECT_FALSE(workerRunning());
  // The window rectangle is kept for the next start, in the file too.
  savedSettings().windowLeft = 0;
  // windowLeft was just set to 0 in memory, so the 120 checked next must have been read from the
  // file.
  ASSERT_TRUE(readParameterFile());
  EXPECT_EQ(savedSettings().windowLeft, 120);
  EXPECT_EQ(savedSettings().windowTop, 80);
  EXPECT_EQ(savedSettings().windowRight, 920);
  EXPECT_EQ(savedSettings().windowBottom, 560);
  // Width and height are derived from the edges: 920 - 120 = 800 and 560 - 80 = 480.
  EXPECT_EQ(savedSettings().windowWidth, 800);
  EXPECT_EQ(savedSettings().windowHeight, 480);
}

// A worker command that holds the worker until the test lets it go.
std::atomic<bool> g_releaseWorker{false};
// Runs on the worker thread and polls the flag once a millisecond. A test using it has to set the
// flag to true before it waits for the worker, or the wait would not end.
uint32_t heldDriver() {
  while (!g_releaseWorker.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 0;
}

TEST_F(MainWindowStartTest, CloseIsIgnoredWhileACommandIsCurrent) {
  ASSERT_TRUE(onMainWindowCreated(host_));
  // A real command is current: dispatched, and held by the worker.
  g_releaseWorker = false;
  registerDriver(992, heldDriver);
  selectCommand(992);
  // Confirms the command is current before trying to close; without that the refusals below would
  // prove nothing.
  ASSERT_EQ(workerControl().currentCommand.load(), 992);
  platform_.dialogScript = [](platform::DialogModel& dialog) { return *dialog.clickButton(1); };
  // The exit dialog is answered with okay, yet the window must stay: a running command outweighs
  // the confirmation.
  selectCommand(303);
  EXPECT_FALSE(onMainWindowCloseRequest());
  EXPECT_FALSE(host_.destroyed);
  EXPECT_TRUE(workerRunning());
  // A refused close must not store the rectangle either, so the host's left edge of 120 has not
  // reached the settings.
  EXPECT_NE(savedSettings().windowLeft, 120);
  // The command ends and is handed back; then the window closes.
  g_releaseWorker = true;
  // Releasing the driver is not enough, as the command stays current until it is handed back; this
  // waits for that.
  waitUntilIdle();
  EXPECT_TRUE(onMainWindowCloseRequest());
  EXPECT_TRUE(host_.destroyed);
}

TEST_F(MainWindowStartTest, ReportCommandsFocusTheUpperPane) {
  ASSERT_TRUE(onMainWindowCreated(host_));
  // A sample of the report ids: a first one, one from the middle, the report on everything and the
  // one set apart at 512.
  for (CommandId id : {501, 505, 509, 512}) {
    // Cleared on each pass, so the first and last calls belong to this command. The report must
    // start by clearing the upper pane and end by focusing it, with nothing after.
    platform_.clearRecords();
    selectCommand(id);
    EXPECT_EQ(platform_.calls().front(), "clearPane 0") << id;
    EXPECT_EQ(platform_.calls().back(), "focusPane 0") << id;
  }
}

}  // namespace
}  // namespace velkora
