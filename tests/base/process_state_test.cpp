// One reset for every process-wide slot: each slot, left changed by a test,
// is back to its start-up state after resetProcessState(), and a worker that
// still runs is stopped first.

#include "base/process_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "app/command_executor.h"
#include "base/file_io.h"
#include "base/parameter_file.h"
#include "base/profile_record.h"
#include "base/settings_record.h"
#include "common/temp_dir.h"
#include "fit/fit_definitions.h"
#include "physics/brake_heat.h"
#include "physics/gear_table.h"
#include "physics/profile_derivation.h"
#include "physics/simulation_state.h"
#include "platform/headless/headless_platform.h"
#include "profile/change_flags.h"
#include "profile/sheets.h"
#include "ride/activity_model.h"
#include "simulation/training.h"

namespace velkora {
namespace {

// Pairs a change to one process-wide record with a check of its start-up value, and runs
// resetProcessState() before and after each change. A second test calls the reset while a command
// is still held on the worker. The third gives three threads their own copies of the records from
// one snapshot, lets them write different numbers and looks for leaks between them. All three work
// on the same process-wide instances, so each resets before it changes anything.
struct Slot {
  const char* name;
  // Must leave a value that atStart rejects; otherwise the entry would pass even if the reset
  // skipped this slot.
  std::function<void()> change;
  // Called once, after the reset. It may act as well as look: the write-fault entry writes a file.
  std::function<bool()> atStart;
};

// Never run here; only its registration under 701 is looked up.
uint32_t idleDriver() { return 0; }

TEST(ProcessState, OneResetBringsEverySlotBack) {
  test_support::TempDir tmp;
  const std::string target = tmp.file("out.bin");
  const Slot slots[] = {
      {"working settings", [] { workingSettings().bodyWeight = 70; }, [] { return workingSettings().bodyWeight == 0; }},
      {"saved settings", [] { savedSettings().bodyWeight = 70; }, [] { return savedSettings().bodyWeight == 0; }},
      {"parameter file", [] { parameterFileState().found = true; }, [] { return !parameterFileState().found; }},
      {"profile record", [] { profileRecord().bodyWeight = 70; }, [] { return profileRecord().bodyWeight == 0; }},
      {"change flags", [] { profile::profileChanged() = true; }, [] { return !profile::profileChanged(); }},
      {"sheet reports", [] { profile::sheetReports().profile = nullptr; },
       [] { return profile::sheetReports().profile != nullptr; }},
      {"simulation state", [] { simulationState().accelInterval = 2; },
       [] { return simulationState().accelInterval == 0; }},
      {"simulation groups", [] { physiologyGroup().energyEfficiency = 0.24; },
       [] { return physiologyGroup().energyEfficiency == 0; }},
      {"gear table", [] { gearTable().gears[0].ratio = 2.5; }, [] { return gearTable().gears[0].ratio == 0; }},
      {"training level floor", [] { trainingLevelFloor()[1] = 150; }, [] { return trainingLevelFloor()[1] == 0; }},
      {"training factors", [] { trainingFactors().normalizedPower = 250; },
       [] { return trainingFactors().normalizedPower == 0; }},
      {"brake energy", [] { brakeEnergy().potentialEnergy = 1e5; }, [] { return brakeEnergy().potentialEnergy == 0; }},
      {"activity model", [] { activityModel().flags.hasRecords = 1; },
       [] { return activityModel().flags.hasRecords == 0; }},
      {"definition table", [] { localDefinitionTable().fieldBytes[3] = 9; },
       [] { return localDefinitionTable().fieldBytes[3] == 0; }},
      {"command registrations", [] { registerDriver(701, idleDriver); }, [] { return !hasDriver(701); }},
      {"armed write fault", [] { injectWriteFault(WriteFault::Rename); },
       [&] {
         // An armed fault shows only in a write, so the check makes one: it must report success
         // and leave the target in place.
         const char byte = 1;
         return writeFileAtomically(target, {{&byte, 1}}) && std::filesystem::exists(target);
       }},
  };
  for (const Slot& slot : slots) {
    SCOPED_TRACE(slot.name);
    // Clears what earlier slots or tests left, so the second reset is judged on this slot's change
    // alone.
    resetProcessState();
    slot.change();
    resetProcessState();
    EXPECT_TRUE(slot.atStart());
    // Only the write-fault check creates the target. For the other slots remove() finds nothing
    // and just returns false.
    std::filesystem::remove(target);
  }
}

// A command still running when a test ends: its hand-back is taken on this
// thread and the worker is joined before the records are cleared.
std::atomic<bool> g_release{false};
// Keeps the worker busy until another thread sets g_release, so the command cannot end before the
// test wants it to.
uint32_t slowDriver() {
  while (!g_release) std::this_thread::yield();
  return 0;
}

TEST(ProcessState, RunningWorkerIsStoppedBeforeTheRecords) {
  resetProcessState();
  platform::HeadlessPlatform headless;
  platform::install(&headless);
  // The flag is a global that this test leaves true; without this line a repeated run in one
  // process would let the driver return at once.
  g_release = false;
  registerDriver(905, slowDriver);
  startWorker(nullptr);
  selectCommand(905);
  EXPECT_EQ(workerControl().currentCommand, 905);
  // The reset below blocks this thread until the worker is done, so a second thread has to release
  // the driver. The 20 ms give the reset time to begin while the command still runs.
  std::thread releaser([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    g_release = true;
  });
  resetProcessState();
  // A std::thread destroyed while still joinable ends the program.
  releaser.join();
  EXPECT_FALSE(workerRunning());
  EXPECT_EQ(workerControl().currentCommand, 0);
  EXPECT_FALSE(hasDriver(905));
  platform::install(nullptr);
}

// A thread inside a ThreadStateScope works on its own copies of the slots,
// taken from the snapshot; the process-wide instances and other threads see
// nothing of it, and restore() brings the copies back to the snapshot.
TEST(ThreadInstances, EachScopedThreadHasItsOwnCopies) {
  resetProcessState();
  activityModel().counts.recordCount = 7;
  workingSettings().gpsDetectBraking = 1;
  profileRecord().ftp = 250;
  const ThreadStateSnapshot snapshot;
  activityModel().counts.recordCount = 8;  // after the snapshot: not seen by the workers
  // Three threads count into this, and it is checked once, after the joins.
  std::atomic<int> wrong{0};
  auto worker = [&](uint32_t mine) {
    ThreadStateScope scope(snapshot);
    for (int round = 0; round < 200; ++round) {
      // From the second round on this also tests restore(): the round before left recordCount at
      // 100, 200 or 300, and it must be 7 again.
      if (activityModel().counts.recordCount != 7 || workingSettings().gpsDetectBraking != 1 ||
          profileRecord().ftp != 250) {
        ++wrong;
      }
      activityModel().counts.recordCount = mine;
      simulationState().windSpeed = mine;
      localDefinitionTable().contentSize[0] = mine;
      if (activityModel().counts.recordCount != mine || simulationState().windSpeed != mine) ++wrong;
      scope.restore();
    }
  };
  std::thread a(worker, 100), b(worker, 200);
  // The main thread takes part too. Its scope ends with this call, so the checks below read the
  // process-wide instances again.
  worker(300);
  a.join();
  b.join();
  EXPECT_EQ(wrong.load(), 0);
  // 8 is the value written after the snapshot; 7 would mean the snapshot had been written back,
  // and 300 a leak from a worker.
  EXPECT_EQ(activityModel().counts.recordCount, 8u);
  EXPECT_EQ(simulationState().windSpeed, 0.0);
  EXPECT_EQ(localDefinitionTable().contentSize[0], 0u);
  resetProcessState();
}

}  // namespace
}  // namespace velkora
