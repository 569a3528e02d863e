// Pattern braking (804), deceleration (803) and critical cornering (806) as the worker runs them
// on the first-run profile: set-up, runs, heat, graph and report; and the
// slowest cases that the dialogs accept, with their peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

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

namespace {

using namespace velkora;

struct FirstRun {
  FirstRun() {
    test_support::setFirstRunSettings();
    test_support::setFirstRunProfile(workingSettings());
    deriveProfileValues();
    buildGearTable();
    registerSimulationKinds();
    platform::install(&sink);
  }
  ~FirstRun() {
    platform::install(nullptr);
    resetGraphStore();
  }
  platform::HeadlessPlatform sink;
};

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

template <typename Setup>
void runKind(benchmark::State& state, int kind, int variant, Setup&& setup) {
  FirstRun first;
  SettingsRecord& w = workingSettings();
  w.simulationKind = kind;
  w.simulationVariant = variant;
  w.expressGraph = 1;
  w.frequencyBandCornering = 1;
  setup(w);
  uint32_t code = 0;
  for (auto _ : state) {
    code = runSimulation(kind);
    benchmark::DoNotOptimize(code);
    first.sink.clearRecords();
  }
  state.counters["code"] = code;
  state.counters["peak_MB"] = peakMegabytes();
}

void noChange(SettingsRecord&) {}

void BM_BrakingConstantForce(benchmark::State& state) { runKind(state, 3, 0, noChange); }
void BM_BrakingCriticalFull(benchmark::State& state) { runKind(state, 3, 1, noChange); }
void BM_BrakingConstantVelocity(benchmark::State& state) { runKind(state, 3, 2, noChange); }
void BM_BrakingIntermittent(benchmark::State& state) { runKind(state, 3, 3, noChange); }

// 100 km at 1 kph on -20 %: 3.6 million heat steps, the graph thinned.
void BM_BrakingConstantVelocitySlowest(benchmark::State& state) {
  runKind(state, 3, 2, [](SettingsRecord& w) {
    w.simEndVelocity[3] = 1 / 3.6;
    w.brakingPatternValue[2] = -20;
    w.brakingTotalDistance = 100000;
  });
}

// 100 km in intervals just over the braking distance: thousands of sectors.
void BM_BrakingIntermittentSlowest(benchmark::State& state) {
  runKind(state, 3, 3, [](SettingsRecord& w) {
    w.simForce[3] = -100;
    w.simEndVelocity[3] = 0;
    w.brakingPatternValue[3] = -10;
    w.brakingIntervalDistance = 20;
    w.brakingTotalDistance = 100000;
  });
}

// Braking from 200 kph to rest with the least force on the flat.
void BM_BrakingConstantForceSlowest(benchmark::State& state) {
  runKind(state, 3, 0, [](SettingsRecord& w) {
    w.simForce[3] = -1;
    w.simStartVelocity[3] = 200 / 3.6;
    w.simEndVelocity[3] = 0;
  });
}

// Deceleration by reference factor (first run: 0 W from 70 to 30 kph, 50 s,
// 500 m, -0.2 mpss, -0.03 G), and with a braking power of -1000 W.
void BM_Deceleration(benchmark::State& state) { runKind(state, 2, static_cast<int>(state.range(0)), noChange); }
void BM_DecelerationBraking(benchmark::State& state) {
  runKind(state, 2, static_cast<int>(state.range(0)), [](SettingsRecord& w) { w.simPower[2] = -1000; });
}
// The longest accepted deceleration: 200 to 0 kph on a 100 % climb with a
// power that nearly holds, searched for a distance.
void BM_DecelerationSlowest(benchmark::State& state) {
  runKind(state, 2, 4, [](SettingsRecord& w) {
    w.simStartVelocity[2] = 200 / 3.6;
    w.simEndVelocity[2] = 1 / 3.6;
    w.simDistance[2] = 2000;
    w.recordingInterval[1] = 0.01;
    w.processIntervalMode[1] = 1;
  });
}

void BM_CorneringVelocity(benchmark::State& state) { runKind(state, 5, 0, noChange); }
void BM_CorneringMargin(benchmark::State& state) { runKind(state, 5, 2, noChange); }

}  // namespace

BENCHMARK(BM_BrakingConstantForce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrakingCriticalFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrakingConstantVelocity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrakingIntermittent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrakingConstantForceSlowest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrakingConstantVelocitySlowest)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BrakingIntermittentSlowest)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Deceleration)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecelerationBraking)->Arg(0)->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecelerationSlowest)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CorneringVelocity)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CorneringMargin)->Unit(benchmark::kMicrosecond);
