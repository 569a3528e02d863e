// Power and velocity (801) and cadence theory (701) as the worker runs them:
// set-up, solver, training figures, the 100-point graph, the report.
#include <benchmark/benchmark.h>

#include "../tests/common/first_run.h"
#include "base/settings.h"
#include "base/settings_record.h"
#include "physics/gear_table.h"
#include "physics/profile_derivation.h"
#include "platform/headless/headless_platform.h"
#include "profile/profile_file.h"
#include "simulation/graph_store.h"
#include "simulation/simulation_executor.h"
#include "simulation/simulation_kinds.h"
#include "simulation/theory.h"

namespace {

using namespace velkora;

// Holds the first-run state for one benchmark. The settings come first because the profile is set
// from them, and derivation and the gear table follow the profile. The destructor uninstalls the
// sink in its body, before the member itself is destroyed.
struct FirstRun {
  FirstRun() {
    test_support::setFirstRunSettings();
    test_support::setFirstRunProfile(workingSettings());
    deriveProfileValues();
    buildGearTable();
    registerSimulationKinds();
    platform::install(&sink);
  }
  ~FirstRun() { platform::install(nullptr); }
  platform::HeadlessPlatform sink;
};

// The target is passed on as the simulation variant, 0 or 1 here. The settings are changed only
// after FirstRun is built, since its constructor sets the first-run values and could overwrite
// them.
void runKindZero(benchmark::State& state, int target, bool graph) {
  FirstRun first;
  workingSettings().simulationKind = 0;
  workingSettings().simulationVariant = target;
  workingSettings().frequencyBandPowerVelocity = graph ? 1 : 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(runSimulation(0));
    // Runs inside the timed loop, so its cost is part of each result, and one run's records do not
    // carry over into the next.
    first.sink.clearRecords();
  }
  resetGraphStore();
}

void BM_PowerForVelocity(benchmark::State& state) { runKindZero(state, 0, false); }
void BM_PowerForVelocityWithGraph(benchmark::State& state) { runKindZero(state, 0, true); }
void BM_VelocityForPower(benchmark::State& state) { runKindZero(state, 1, false); }
void BM_VelocityForPowerWithGraph(benchmark::State& state) { runKindZero(state, 1, true); }

void BM_CadenceTheory(benchmark::State& state) {
  FirstRun first;
  // theoryDriver takes no arguments; the kind and variant are chosen through the working settings,
  // again after FirstRun has set them.
  workingSettings().theoryKind = 0;
  workingSettings().theoryVariant = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(theoryDriver());
    first.sink.clearRecords();
  }
}

BENCHMARK(BM_PowerForVelocity);
BENCHMARK(BM_PowerForVelocityWithGraph);
BENCHMARK(BM_VelocityForPower);
BENCHMARK(BM_VelocityForPowerWithGraph);
BENCHMARK(BM_CadenceTheory);

}  // namespace
