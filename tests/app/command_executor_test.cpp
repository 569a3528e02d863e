/*
 * Runs the command executor with its worker against a headless platform. The fixture registers
 * small drivers, a preparation and graph callbacks that count their calls or return a preset
 * value, then starts the worker. A typical test sets the result, selects a command, waits until
 * the executor is idle, then reads menus, focus, settings and counters. The counters and presets
 * are globals shared by the tests, so SetUp puts them back. A gate can hold a driver in mid-run,
 * which lets a test look at the busy state.
 */
#include "app/command_executor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "base/process_state.h"
#include "base/settings_record.h"
#include "platform/headless/headless_platform.h"

namespace velkora {
namespace {

// Driver behaviour shared with the plain-function drivers below.
std::atomic<uint32_t> g_result{0};
std::atomic<int> g_runs{0};
std::atomic<int> g_lastKind{-1};
std::atomic<int> g_setups{0};
std::atomic<int> g_graphOpened{0};
std::atomic<int> g_graphClosed{0};
std::atomic<int> g_mode{0};
std::atomic<int> g_prepared{0};
// The preparation's return value: 1 lets the command go on to its driver, 2 stands for a cancelled
// dialog and no driver runs.
int g_prepareAnswer = 1;

// A gate that keeps a driver running until the test opens it.
std::mutex g_gateMutex;
std::condition_variable g_gateCv;
bool g_gateOpen = true;
bool g_driverEntered = false;

// Reports the driver's arrival, then blocks while the gate is closed. One condition variable
// carries both signals, arrival and opening, so each side waits with a predicate. With the gate
// open, as SetUp leaves it, the wait returns at once.
void waitAtGate() {
  std::unique_lock lock(g_gateMutex);
  g_driverEntered = true;
  g_gateCv.notify_all();
  g_gateCv.wait(lock, [] { return g_gateOpen; });
}

// Counts the run before the gate, so g_runs already includes a driver that is being held. g_result
// is read after the gate, so the value at release is returned.
uint32_t plainDriver() {
  ++g_runs;
  waitAtGate();
  return g_result;
}

uint32_t simulationDriver(int kind) {
  ++g_runs;
  g_lastKind = kind;
  waitAtGate();
  return g_result;
}

int setup() {
  ++g_setups;
  return 0;
}

int prepare(CommandId) {
  ++g_prepared;
  return g_prepareAnswer;
}

class ExecutorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProcessState();
    platform::install(&headless);
    g_result = 0;
    g_runs = 0;
    g_lastKind = -1;
    g_setups = 0;
    g_graphOpened = 0;
    g_graphClosed = 0;
    g_mode = 0;
    g_prepared = 0;
    g_prepareAnswer = 1;
    g_gateOpen = true;
    g_driverEntered = false;
    // The commands 801 to 806 are absent here because they share the simulation driver, which
    // receives a kind instead: 801 arrives as 0 and 805 as 4.
    for (CommandId id : {701, 702, 703, 901, 902, 903, 904, 905, 906, 907, 908, 909, 910, 991, 992})
      registerDriver(id, plainDriver);
    registerSimulationDriver(simulationDriver);
    registerSimulationSetup(setup);
    for (CommandId id = 701; id <= 992; ++id) registerPreparation(id, prepare);
    registerGraphWindow([] { ++g_graphOpened; }, [] { ++g_graphClosed; });
    registerAnalysisModeSource([] { return g_mode.load(); });
    startWorker(nullptr);
  }
  // The gate opens first, because a driver still held there would keep waitUntilIdle from
  // returning. The close follows the wait, because requestClose answers false while a command is
  // current.
  void TearDown() override {
    openGate();
    waitUntilIdle();
    EXPECT_TRUE(requestClose());
    resetProcessState();
    platform::install(nullptr);
  }

  // Runs a worker command to its completion. For 901 a file answer is queued.
  void run(CommandId id, uint32_t result) {
    g_result = result;
    if (id == 901) headless.fileAnswers.push_back({true, "ride.fit"});
    selectCommand(id);
    waitUntilIdle();
  }

  // Also forgets an earlier driver's arrival; otherwise waitForDriver would return at once on the
  // old flag. Call it before selecting the command to be held.
  static void closeGate() {
    std::lock_guard lock(g_gateMutex);
    g_gateOpen = false;
    g_driverEntered = false;
  }
  static void openGate() {
    std::lock_guard lock(g_gateMutex);
    g_gateOpen = true;
    g_gateCv.notify_all();
  }
  static void waitForDriver() {
    std::unique_lock lock(g_gateMutex);
    g_gateCv.wait(lock, [] { return g_driverEntered; });
  }

  platform::HeadlessPlatform headless;
};

struct MenuCase {
  const char* name;
  CommandId before;  // 0: none; else a command run first with result 0
  CommandId id;
  uint32_t result;
  int mode;  // AnalysisMode
  bool e902, e903, e904;
  bool focused;  // the lower pane got the focus
};

// Test names and failure messages show the case by its name.
void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class CompletionMenuRules : public ExecutorTest, public ::testing::WithParamInterface<MenuCase> {};

// With before = 903, the runs of 901 and 903 with result 0 turn on 902, 903 and 904.
// A_failure_disables_904 then shows 904 going off while the other two stay on. Clearing the
// records afterwards keeps the focus calls of these first runs out of the check.
TEST_P(CompletionMenuRules, MenuStateAndFocus) {
  const MenuCase& c = GetParam();
  g_mode = 0;
  if (c.before != 0) {
    run(901, 0);
    run(c.before, 0);
  }
  g_mode = c.mode;
  headless.clearRecords();
  run(c.id, c.result);
  EXPECT_EQ(menuItemEnabled(902), c.e902);
  EXPECT_EQ(menuItemEnabled(903), c.e903);
  EXPECT_EQ(menuItemEnabled(904), c.e904);
  EXPECT_EQ(headless.isMenuItemEnabled(902), c.e902);
  EXPECT_EQ(headless.isMenuItemEnabled(903), c.e903);
  EXPECT_EQ(headless.isMenuItemEnabled(904), c.e904);
  EXPECT_EQ(headless.focusCount() > 0, c.focused);
  if (c.focused) {
    EXPECT_EQ(headless.focusedPane(), platform::kLowerPane);
  }
}

// The last argument makes the case name the test name; GoogleTest wants these unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rules, CompletionMenuRules,
    ::testing::Values(MenuCase{"L_success_analysable", 0, 901, 0, 0, true, true, false, true},
                      MenuCase{"L_success_mode2_express_only", 0, 901, 0, 2, true, false, false, true},
                      MenuCase{"L_success_not_analysable", 0, 901, 0, 1, false, false, false, true},
                      MenuCase{"L_failure", 0, 901, 4, 0, false, false, false, true},
                      MenuCase{"E_failure_disables_all", 903, 902, 1, 0, false, false, false, true},
                      MenuCase{"E_success_keeps", 903, 902, 0, 0, true, true, true, true},
                      MenuCase{"A_success_enables_904", 0, 903, 0, 0, false, false, true, true},
                      MenuCase{"A_failure_disables_904", 903, 903, 2, 0, true, true, false, true},
                      MenuCase{"F_905_disables_without_focus", 903, 905, 0, 0, false, false, false, false},
                      MenuCase{"F_992_failure", 903, 992, 8, 0, false, false, false, false},
                      MenuCase{"O_success", 0, 910, 0, 0, true, true, false, true},
                      MenuCase{"O_failure_leaves_menus", 903, 910, 1, 0, true, true, true, true},
                      MenuCase{"T_focus_only", 903, 701, 0, 0, true, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExecutorTest, AtStartTheActivityItemsAreDisabled) {
  EXPECT_FALSE(headless.isMenuItemEnabled(902));
  EXPECT_FALSE(headless.isMenuItemEnabled(903));
  EXPECT_FALSE(headless.isMenuItemEnabled(904));
}

// The command decides which preference counts: 801 follows bandPower and ignores expressGraph, 803
// follows expressGraph, and 701 opens nothing with all three set. The graph is closed once per run
// even when none opens afterwards.
TEST_F(ExecutorTest, GraphOpensByRuleAndPreference) {
  struct Case {
    CommandId id;
    uint32_t result;
    uint32_t expressGraph, bandPower, bandCorner;
    int opened;
  };
  const Case cases[] = {
      {801, 0, 1, 0, 0, 0},       {801, 0, 0, 1, 0, 1}, {803, 0x10000, 1, 0, 0, 1},  // warnings only: graph
      {803, 0x10001, 1, 0, 0, 0},                                                    // a fatal bit: no graph
      {802, 0, 0, 0, 0, 0},       {806, 0, 0, 0, 1, 1}, {806, 5, 0, 0, 0, 0},       {701, 0, 1, 1, 1, 0},
  };
  for (const Case& c : cases) {
    workingSettings().expressGraph = c.expressGraph;
    workingSettings().frequencyBandPowerVelocity = c.bandPower;
    workingSettings().frequencyBandCornering = c.bandCorner;
    g_graphOpened = 0;
    const int closedBefore = g_graphClosed;
    run(c.id, c.result);
    EXPECT_EQ(g_graphOpened, c.opened) << c.id << " result " << c.result;
    EXPECT_EQ(g_graphClosed, closedBefore + 1) << "graph closed before the hand-over";
  }
}

// A variant is kept while the same kind is selected again and reset to 0 when the kind changes. A
// cancelled 804 still leaves kind 3 behind, which is why the next 801 counts as a change and
// clears variant 2.
TEST_F(ExecutorTest, KindAndVariantSelection) {
  SettingsRecord& w = workingSettings();
  run(701, 0);
  w.theoryVariant = 2;
  run(702, 0);
  EXPECT_EQ(w.theoryKind, 1);
  EXPECT_EQ(w.theoryVariant, 0) << "702 after 701 resets the variant";
  w.theoryVariant = 3;
  run(702, 0);
  EXPECT_EQ(w.theoryVariant, 3) << "702 after 702 keeps it";

  run(801, 0);
  w.simulationVariant = 1;
  g_prepareAnswer = 2;  // the 804 dialog is cancelled
  const int runs = g_runs;
  selectCommand(804);
  waitUntilIdle();
  EXPECT_EQ(w.simulationKind, 3);
  EXPECT_EQ(w.simulationVariant, 0);
  EXPECT_EQ(g_runs, runs) << "a cancelled dialog runs nothing";
  g_prepareAnswer = 1;
  w.simulationVariant = 2;
  run(801, 0);
  EXPECT_EQ(w.simulationVariant, 0) << "the next 801 resets the variant";
}

TEST_F(ExecutorTest, SimulationRunsSetupThenItsKind) {
  run(805, 7);
  EXPECT_EQ(g_setups, 1);
  EXPECT_EQ(g_lastKind, 4);
  EXPECT_EQ(workerControl().lastResult, 7u);
}

TEST_F(ExecutorTest, CancelledFileDialogStartsNothing) {
  headless.fileAnswers.push_back({false, ""});
  selectCommand(901);
  waitUntilIdle();
  EXPECT_EQ(g_runs, 0);
  EXPECT_EQ(workerSignalled(), 0);
}

TEST_F(ExecutorTest, LoadTakesTheChosenPath) {
  run(901, 0);
  EXPECT_STREQ(activityFilePath(), "ride.fit");
}

// The closed gate keeps 801 current for as long as the checks need. g_runs ending at 1 shows that
// the 802 chosen meanwhile was dropped, not queued for later.
TEST_F(ExecutorTest, SelectionWhileBusyIsIgnoredAndTheHandBackArrives) {
  closeGate();
  g_result = 0;
  selectCommand(801);
  waitForDriver();
  EXPECT_EQ(workerControl().currentCommand, 801);
  EXPECT_EQ(workerSignalled(), 1);
  EXPECT_FALSE(headless.isMenuItemEnabled(802)) << "worker commands disabled while busy";
  EXPECT_FALSE(headless.isMenuItemEnabled(321));
  const int prepared = g_prepared;
  selectCommand(802);  // ignored: no dialog, no completion
  EXPECT_EQ(g_prepared, prepared);
  EXPECT_EQ(workerControl().currentCommand, 801);
  EXPECT_FALSE(requestClose()) << "close ignored while a command is current";
  openGate();
  waitUntilIdle();
  EXPECT_EQ(workerControl().currentCommand, 0);
  EXPECT_EQ(g_lastKind, 0);
  EXPECT_EQ(g_runs, 1);
  EXPECT_TRUE(headless.isMenuItemEnabled(802)) << "enabled again after completion";
  EXPECT_FALSE(headless.isMenuItemEnabled(902)) << "902 keeps its rule state";
}

TEST_F(ExecutorTest, HandBackAndCompletionRuleRunOnTheMainThreadBeforeTheWaitEnds) {
  static std::atomic<std::thread::id> graphOpenedOn;
  graphOpenedOn = std::thread::id();
  registerGraphWindow([] { graphOpenedOn = std::this_thread::get_id(); }, [] {});
  workingSettings().frequencyBandPowerVelocity = 1;
  // Repeated because a hand-back that came too late might show up in some rounds and not in
  // others. The thread id is cleared per round so that an old one cannot satisfy the check.
  for (int i = 0; i < 20; ++i) {
    headless.clearRecords();
    graphOpenedOn = std::thread::id();
    run(801, 0);
    // The rule has run to its end: graph opened, focus given, menus back.
    EXPECT_EQ(graphOpenedOn.load(), std::this_thread::get_id());
    const std::vector<std::string> calls = headless.calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "enableMenuItem 801 1"), calls.end())
        << "worker commands enabled again";
    EXPECT_EQ(headless.focusCount(), 1);
    EXPECT_EQ(workerSignalled(), 0);
  }
}

TEST_F(ExecutorTest, CommandWithoutDriverReturnsZero) {
  registerDriver(906, nullptr);
  // 9 is what plainDriver would return, so a last result of 0 cannot have come from it.
  g_result = 9;
  run(906, 9);
  EXPECT_EQ(workerControl().lastResult, 0u);
  EXPECT_FALSE(hasDriver(906));
  EXPECT_TRUE(hasDriver(907));
}

// Works without the fixture, so the worker is closed while it still waits for a first command. It
// must have stopped by the time requestClose returns.
TEST(ExecutorShutdown, ExitBeforeAnyCommandJoinsTheWaitingWorker) {
  resetCommandExecutor();
  platform::HeadlessPlatform headless;
  platform::install(&headless);
  startWorker(nullptr);
  EXPECT_TRUE(workerRunning());
  EXPECT_TRUE(requestClose());
  EXPECT_FALSE(workerRunning());
  resetCommandExecutor();
  platform::install(nullptr);
}

}  // namespace
}  // namespace velkora
