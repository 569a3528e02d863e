/*
 * Runs menu commands: short ones at once on the calling thread, long ones on a single worker
 * thread. A selected worker command is prepared and its inputs are copied on the main thread, then
 * its id goes into currentCommand, which wakes the worker. The worker runs the registered driver,
 * stores lastResult and has commandFinished run on the main thread, where the completion rule sets
 * menus, focus and graph. A non-zero currentCommand means busy and blocks further worker commands,
 * so there is no queue. Drivers and handlers must be registered before their command is selected,
 * or it runs as a no-op.
 */
#include "app/command_executor.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "app/file_dialogs.h"
#include "base/process_state.h"
#include "base/settings_record.h"
#include "platform/platform.h"

namespace velkora {
namespace {

using R = CompletionRule;
using G = CopyGroup;

// The command table: what the executor needs of every id.
constexpr CommandInfo kCommands[] = {
    {302, false, G::None, R::None, false},  // About
    {303, false, G::None, R::None, false},  // Exit
    {304, false, G::None, R::None, false},  // pane commands 304..318
    {305, false, G::None, R::None, false},    {306, false, G::None, R::None, false},
    {307, false, G::None, R::None, false},    {308, false, G::None, R::None, false},
    {309, false, G::None, R::None, false},    {310, false, G::None, R::None, false},
    {311, false, G::None, R::None, false},    {312, false, G::None, R::None, false},
    {313, false, G::None, R::None, false},    {314, false, G::None, R::None, false},
    {315, false, G::None, R::None, false},    {316, false, G::None, R::None, false},
    {317, false, G::None, R::None, false},    {318, false, G::None, R::None, false},  // Page SetUp
    {321, false, G::None, R::None, true},   // Setup Profile (copy step inside)
    {322, false, G::None, R::None, true},   // Load Profile Data
    {323, false, G::None, R::None, false},  // Save Current Profile
    {324, false, G::None, R::None, true},   // Setup Condition
    {325, false, G::None, R::None, true},   // Preference
    {326, false, G::None, R::None, true},   // Extension Options
    {501, false, G::None, R::None, false},  // profile and condition reports
    {502, false, G::None, R::None, false},    {503, false, G::None, R::None, false},
    {504, false, G::None, R::None, false},    {505, false, G::None, R::None, false},
    {506, false, G::None, R::None, false},    {507, false, G::None, R::None, false},
    {508, false, G::None, R::None, false},    {509, false, G::None, R::None, false},
    {512, false, G::None, R::None, false},    {701, true, G::Theory, R::T, false},
    {702, true, G::Theory, R::T, false},      {703, true, G::Theory, R::T, false},
    {801, true, G::Simulation, R::S0, false}, {802, true, G::Simulation, R::S1, false},
    {803, true, G::Simulation, R::S1, false}, {804, true, G::Simulation, R::S1, false},
    {805, true, G::Simulation, R::S1, false}, {806, true, G::Simulation, R::S5, false},
    {901, true, G::None, R::L, false},        {902, true, G::Gps, R::E, false},
    {903, true, G::Gps, R::A, false},         {904, true, G::Gps, R::P, false},
    {905, true, G::None, R::F, false},        {906, true, G::None, R::F, false},
    {907, true, G::None, R::F, false},        {908, true, G::None, R::F, false},
    {909, true, G::None, R::F, false},        {910, true, G::Gps, R::O, false},
    {911, true, G::None, R::F, false},      // Repair A Fit File
    {912, true, G::None, R::F, false},      // Unify Record Definitions
    {913, false, G::None, R::None, false},  // Season Summary (its own window)
    {915, false, G::None, R::None, true},   // Calibrate Rider
    {991, true, G::None, R::F, false},        {992, true, G::None, R::F, false},
};

// Exclusive upper bound of the ids, which index the registry arrays directly. Every id in
// kCommands has to stay below it, because selectCommand and dispatch index with table ids without
// checking them again.
constexpr int kMaxId = 1000;

// Callbacks supplied by the rest of the program. A null entry means nothing is registered, and
// each caller here tests for that before calling. copySteps is indexed by the numeric value of
// CopyGroup.
struct Registry {
  CommandDriver drivers[kMaxId] = {};
  CommandPreparation preparations[kMaxId] = {};
  ImmediateHandler immediates[kMaxId] = {};
  CopyStep copySteps[7] = {};
  SimulationDriver simulation = nullptr;
  SimulationSetup simulationSetup = nullptr;
  void (*openGraph)() = nullptr;
  void (*closeGraph)() = nullptr;
  int (*analysisMode)() = nullptr;
};

struct Executor {
  Registry registry;
  CompletionObserver observer;  // after every completion rule (main thread)
  WorkerControl control;
  std::thread worker;
  std::mutex mutex;              // guards the wake-up and idle waits only
  std::condition_variable wake;  // main -> worker: a command or stop
  std::condition_variable idle;  // completion -> waitUntilIdle
  int signalled = 0;             // workerSignalled
  // The rule state of 902..904. Written by the completion rules on the main
  // thread; atomic so a reader on any thread sees a whole value.
  std::atomic<bool> menu902{false}, menu903{false}, menu904{false};
  char activityFile[kPathSize] = {};
  char createdFile[kPathSize] = {};
};

// Constructed on the first call, so a registration made during static initialisation of another
// source file already finds it.
Executor& executor() {
  static Executor instance;
  return instance;
}
const ProcessStateSlot kExecutorSlot(resetCommandExecutor, ResetOrder::Threads);

bool validId(CommandId id) { return id > 0 && id < kMaxId; }

// The flag is stored even when no platform is installed, so menuItemEnabled and a later
// setBusyMenus still see the right state.
void setMenu(CommandId id, bool enabled) {
  Executor& ex = executor();
  if (id == 902) ex.menu902 = enabled;
  if (id == 903) ex.menu903 = enabled;
  if (id == 904) ex.menu904 = enabled;
  if (platform::installed()) platform::current().enableMenuItem(id, enabled);
}

// While a command is current the worker commands and the commands that
// change its inputs are disabled; afterwards they come back, 902..904 in the
// state their rules gave them.
void setBusyMenus(bool busy) {
  if (!platform::installed()) return;
  Executor& ex = executor();
  for (const CommandInfo& info : kCommands) {
    // Commands that neither use the worker nor change inputs keep their menu state; 323, for
    // instance, can still be chosen while a command runs.
    if (!info.worker && !info.changesInputs) continue;
    bool enabled = !busy;
    if (!busy && info.id == 902) enabled = ex.menu902;
    if (!busy && info.id == 903) enabled = ex.menu903;
    if (!busy && info.id == 904) enabled = ex.menu904;
    platform::current().enableMenuItem(info.id, enabled);
  }
}

int analysisMode() {
  const auto source = executor().registry.analysisMode;
  // Without a registered source the mode is 1. The completion rules test for an even mode or for
  // 0, so 902 to 904 then stay disabled after a load.
  return source ? source() : 1;
}

void focusOutput() {
  if (platform::installed()) platform::current().focusPane(platform::kLowerPane);
}

void openGraph() {
  if (executor().registry.openGraph) executor().registry.openGraph();
}

void closeGraph() {
  if (executor().registry.closeGraph) executor().registry.closeGraph();
}

void runCopyStep(CopyGroup group) {
  if (group == CopyGroup::None) return;
  const CopyStep step = executor().registry.copySteps[static_cast<int>(group)];
  if (step) step();
}

// Runs the driver of the current command (step A.3); returns false when the
// value is not a command (nothing to hand back).
bool runCurrent(int32_t id) {
  Registry& reg = executor().registry;
  WorkerControl& control = executor().control;
  if (id >= 701 && id <= 703) {
    // A command without a driver yields 0, which the completion rules treat as success.
    control.lastResult = reg.drivers[id] ? reg.drivers[id]() : 0;
    return true;
  }
  if (id >= 801 && id <= 806) {
    // All six simulation ids share one driver and differ only in the kind, which dispatch stored
    // as id - 801 (804 gives 3). The setup runs before the kind is read, so a change it makes
    // there takes effect. A kind outside 0..5 runs nothing and leaves the result 0.
    if (reg.simulationSetup) reg.simulationSetup();
    const int kind = workingSettings().simulationKind;
    uint32_t result = 0;
    if (kind >= 0 && kind <= 5 && reg.simulation) result = reg.simulation(kind);
    control.lastResult = result;
    return true;
  }
  if ((id >= 901 && id <= 912) || id == 991 || id == 992) {
    control.lastResult = reg.drivers[id] ? reg.drivers[id]() : 0;
    return true;
  }
  return false;
}

// Body of the worker thread. The loop relies on commandFinished having cleared currentCommand by
// the time the hand-back returns; otherwise it would find the same id still set and run the
// command a second time.
void workerMain() {
  Executor& ex = executor();
  WorkerControl& control = ex.control;
  for (;;) {
    int32_t id = 0;
    {
      std::unique_lock lock(ex.mutex);
      // The condition is tested before sleeping, so a command set before the worker gets here is
      // not missed. A stop request wins over a waiting command.
      ex.wake.wait(lock, [&] { return control.stopRequested.load() != 0 || control.currentCommand.load() != 0; });
      if (control.stopRequested.load() != 0) return;
      id = control.currentCommand.load();
    }
    if (!runCurrent(id)) {
      // Not a command: drop it so the loop does not spin on it.
      control.currentCommand = 0;
      continue;
    }
    // Hand back on the main thread and wait until it has been handled there
    // (the completion rule included).
    platform::current().runOnMainThread([id] { commandFinished(id); });
  }
}

// Step B: dispatch of a worker command. `givenActivity`: 901 loads this
// file instead of asking for one.
void dispatch(const CommandInfo& info, const char* givenActivity = nullptr) {
  Executor& ex = executor();
  SettingsRecord& working = workingSettings();
  const CommandId id = info.id;
  if (id >= 701 && id <= 703) {
    const int k = id - 701;
    // A variant belongs to its kind, so it is reset only when the kind changes: going from 701 to
    // 703 sets kind 2 and variant 0, while choosing 703 again keeps the variant. The kind is
    // stored before the preparation runs and stays stored if that refuses.
    if (working.theoryKind != k) working.theoryVariant = 0;
    working.theoryKind = k;
  } else if (id >= 801 && id <= 806) {
    const int k = id - 801;
    if (working.simulationKind != k) working.simulationVariant = 0;
    working.simulationKind = k;
  }
  if (id == 901 && givenActivity != nullptr) {
    if (!copyPath(ex.activityFile, kPathSize, givenActivity)) return;
  } else if (id == 901) {
    if (!openFitFileDialog(ex.activityFile)) return;
  } else if (const CommandPreparation prepare = ex.registry.preparations[id]) {
    // Any result but 1 cancels the command here, before inputs are copied, menus disabled or the
    // worker woken. The failed path copy and the cancelled dialog above end the same way.
    if (prepare(id) != 1) return;
  }
  // The copy step has to finish before currentCommand is set, because the worker may start the
  // driver as soon as it sees the id.
  runCopyStep(info.copyGroup);
  closeGraph();
  setBusyMenus(true);
  {
    // The id is set under the mutex that the worker holds while testing its wait condition.
    // Without it, the notification could fall between that test and the sleep and be lost.
    std::lock_guard lock(ex.mutex);
    ex.control.currentCommand = id;
    ex.signalled = 1;
  }
  ex.wake.notify_all();
}

}  // namespace

// The result points into the constant table and stays valid for the life of the program; an
// unknown id gives null.
const CommandInfo* findCommand(CommandId id) {
  for (const CommandInfo& info : kCommands)
    if (info.id == id) return &info;
  return nullptr;
}

bool isWorkerCommand(CommandId id) {
  const CommandInfo* info = findCommand(id);
  return info != nullptr && info->worker;
}

void registerDriver(CommandId id, CommandDriver driver) {
  // An id out of range is ignored silently. Registering again replaces the earlier driver, and
  // null removes it.
  if (validId(id)) executor().registry.drivers[id] = driver;
}

void registerSimulationDriver(SimulationDriver driver) { executor().registry.simulation = driver; }
void registerSimulationSetup(SimulationSetup setup) { executor().registry.simulationSetup = setup; }

void registerPreparation(CommandId id, CommandPreparation preparation) {
  if (validId(id)) executor().registry.preparations[id] = preparation;
}

void registerImmediate(CommandId id, ImmediateHandler handler) {
  if (validId(id)) executor().registry.immediates[id] = handler;
}

void registerCopyStep(CopyGroup group, CopyStep step) { executor().registry.copySteps[static_cast<int>(group)] = step; }

void registerGraphWindow(void (*open)(), void (*close)()) {
  executor().registry.openGraph = open;
  executor().registry.closeGraph = close;
}

void registerAnalysisModeSource(int (*source)()) { executor().registry.analysisMode = source; }

bool hasDriver(CommandId id) {
  if (!validId(id)) return false;
  const Registry& reg = executor().registry;
  // The simulation ids must be tested before the general worker case, since their entries in
  // drivers are not what runCurrent calls.
  if (id >= 801 && id <= 806) return reg.simulation != nullptr;
  if (isWorkerCommand(id)) return reg.drivers[id] != nullptr;
  return reg.immediates[id] != nullptr;
}

void resetCommandExecutor() {
  Executor& ex = executor();
  if (ex.worker.joinable()) {
    // A command still running hands back on this thread: take it first.
    if (platform::installed()) waitUntilIdle();
    ex.control.stopRequested = 1;
    ex.wake.notify_all();
    ex.worker.join();
  }
  // Clearing starts only after the join, when the worker can no longer read the registry or the
  // control fields.
  ex.registry = Registry{};
  ex.control.stopRequested = 0;
  ex.control.mainWindow = nullptr;
  ex.control.currentCommand = 0;
  ex.control.lastResult = 0;
  ex.signalled = 0;
  ex.menu902 = ex.menu903 = ex.menu904 = false;
  ex.observer = nullptr;
  std::memset(ex.activityFile, 0, sizeof ex.activityFile);
  std::memset(ex.createdFile, 0, sizeof ex.createdFile);
}

void selectCommand(CommandId id) {
  const CommandInfo* info = findCommand(id);
  if (info == nullptr) return;
  Executor& ex = executor();
  const bool busy = ex.control.currentCommand.load() != 0;
  if (info->worker) {
    // One command at a time: a selection while busy is ignored, so the
    // running command keeps its inputs and its hand-back.
    if (busy) return;
    dispatch(*info);
    return;
  }
  // While a command runs, only immediate commands that leave its inputs alone get through: 325 is
  // refused, 323 is not.
  if (busy && info->changesInputs) return;
  if (const ImmediateHandler handler = ex.registry.immediates[id]) handler(id);
}

bool loadActivityFile(const std::string& path) {
  const CommandInfo* info = findCommand(901);
  Executor& ex = executor();
  if (info == nullptr || ex.control.currentCommand.load() != 0) return false;
  // The length must be below kPathSize to leave room for the terminating zero.
  if (path.empty() || path.size() >= kPathSize) return false;
  dispatch(*info, path.c_str());
  // True does not mean that the file was read; that outcome arrives later through the completion
  // rule and the observer.
  return true;
}

// Completes a worker command on the main thread while the worker waits. currentCommand is cleared
// first, so the rule and the observer already find the executor idle, whereas lastResult keeps its
// value until the next command has run.
void commandFinished(CommandId id) {
  Executor& ex = executor();
  WorkerControl& control = ex.control;
  {
    std::lock_guard lock(ex.mutex);
    control.currentCommand = 0;
    ex.signalled = 0;
  }
  const uint32_t result = control.lastResult.load();
  const SettingsRecord& working = workingSettings();
  const CommandInfo* info = findCommand(id);
  const CompletionRule rule = info ? info->rule : CompletionRule::None;
  switch (rule) {
    case R::T:
      focusOutput();
      break;
    case R::S0:
      if (working.frequencyBandPowerVelocity) openGraph();
      focusOutput();
      break;
    case R::S1:
      // Only the low 16 bits decide: a result of 0x10000 still opens the graph, 0x10001 does not.
      if ((result & 0xFFFFu) == 0 && working.expressGraph) openGraph();
      focusOutput();
      break;
    case R::S5:
      if (working.frequencyBandCornering) openGraph();
      focusOutput();
      break;
    case R::L: {
      focusOutput();
      const int mode = analysisMode();
      // After a successful load, mode 0 enables 902 and 903, mode 2 only 902, and mode 1 neither.
      // 904 has to wait for a successful 903.
      ex.menu902 = result == 0 && (mode & 1) == 0;
      ex.menu903 = result == 0 && mode == 0;
      ex.menu904 = false;
      break;
    }
    case R::E:
      focusOutput();
      // A failed 902 withdraws all three analysis commands; a successful one leaves them as they
      // were.
      if (result != 0) ex.menu902 = ex.menu903 = ex.menu904 = false;
      break;
    case R::A:
      focusOutput();
      // 904 depends on the latest 903: a failure disables it again, while 902 and 903 keep their
      // state.
      ex.menu904 = result == 0 && analysisMode() == 0;
      break;
    case R::P:
      focusOutput();
      break;
    case R::F:
      // These commands disable the analysis commands whatever their result, so another load or a
      // successful 910 is needed to get them back.
      ex.menu902 = ex.menu903 = ex.menu904 = false;
      break;
    case R::O:
      focusOutput();
      if (result == 0) {
        // On success the created file becomes the current activity file, and the menus are set as
        // after a load. On failure the earlier file and menu state remain.
        copyPath(ex.activityFile, sizeof ex.activityFile, ex.createdFile);
        const int mode = analysisMode();
        ex.menu902 = (mode & 1) == 0;
        ex.menu903 = mode == 0;
        ex.menu904 = false;
      }
      break;
    case R::None:
      break;
  }
  // This reads the flags the rule has just set, so it must follow the switch. It must also precede
  // the observer: a command selected from there disables the menus again, and restoring them
  // afterwards would undo that.
  setBusyMenus(false);
  if (ex.observer) ex.observer(id, result);
  ex.idle.notify_all();
}

void setCompletionObserver(CompletionObserver observer) { executor().observer = std::move(observer); }

bool requestClose() {
  Executor& ex = executor();
  // Closing is refused while a command is current. The worker would still have to hand back on the
  // main thread, and a main thread blocked in the join below could not serve it.
  if (ex.control.currentCommand.load() != 0) return false;
  {
    std::lock_guard lock(ex.mutex);
    ex.control.stopRequested = 1;
  }
  ex.wake.notify_all();
  if (ex.worker.joinable()) ex.worker.join();
  return true;
}

// Both functions return the executor's own buffers of kPathSize bytes, not copies, so writing
// through the pointer changes the path that later commands see.
char* activityFilePath() { return executor().activityFile; }
char* createdFilePath() { return executor().createdFile; }

// For 902 to 904 this is the state given by the rules, not the greying while busy; every other id,
// even an unknown one, gives true.
bool menuItemEnabled(CommandId id) {
  const Executor& ex = executor();
  if (id == 902) return ex.menu902;
  if (id == 903) return ex.menu903;
  if (id == 904) return ex.menu904;
  return true;
}

void startWorker(void* mainWindow) {
  Executor& ex = executor();
  // A second call while the thread exists changes nothing. The control fields below are reset
  // before the thread is created, so it cannot see a stop request left over from an earlier
  // requestClose.
  if (ex.worker.joinable()) return;
  ex.control.stopRequested = 0;
  ex.control.mainWindow = mainWindow;
  ex.control.currentCommand = 0;
  ex.signalled = 0;
  ex.worker = std::thread(workerMain);
  setMenu(902, false);
  setMenu(903, false);
  setMenu(904, false);
}

bool workerRunning() { return executor().worker.joinable(); }

WorkerControl& workerControl() { return executor().control; }

int workerSignalled() {
  // signalled is a plain int written under this mutex, so reading it needs the lock too.
  std::lock_guard lock(executor().mutex);
  return executor().signalled;
}

void waitUntilIdle() {
  Executor& ex = executor();
  const auto idle = [&] { return ex.control.currentCommand.load() == 0; };
  if (platform::installed()) {
    // The hand-back and the completion rule run here, on the main thread.
    platform::current().runMainThreadUntil(idle);
    return;
  }
  std::unique_lock lock(ex.mutex);
  ex.idle.wait(lock, idle);
}

}  // namespace velkora
