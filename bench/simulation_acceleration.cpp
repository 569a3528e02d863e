// Acceleration (802) and inclination and velocity powered zero (805) as the
// worker runs them: set-up, solver or search, table run, report.
//
//   BM_Acceleration/<factor>       first-run profile, 0 to 40 kph on 0 %
//   BM_AccelerationHard/<case>     long runs with the smallest recording
//                                  interval the preferences accept (0.01 s)
//   BM_Coasting/<target x 3 + limitation>   first-run 805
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

void runKind(benchmark::State& state, FirstRun& first, int kind, int variant) {
  workingSettings().simulationKind = kind;
  workingSettings().simulationVariant = variant;
  for (auto _ : state) {
    benchmark::DoNotOptimize(runSimulation(kind));
    first.sink.clearRecords();
  }
}

void BM_Acceleration(benchmark::State& state) {
  FirstRun first;
  runKind(state, first, 1, static_cast<int>(state.range(0)));
}

// Cases built from values the dialogs accept.
void BM_AccelerationHard(benchmark::State& state) {
  FirstRun first;
  SettingsRecord& w = workingSettings();
  w.processIntervalMode[0] = 1;
  w.recordingInterval[0] = 0.01;
  int factor = 0;
  switch (state.range(0)) {
    case 0:  // mean power 3000 W from rest to 200 kph
      factor = 1;
      w.simPower[1] = 3000;
      w.simEndVelocity[1] = 200 / 3.6;
      break;
    case 1:  // PEV as mean from rest to 200 kph
      factor = 3;
      w.simEndVelocity[1] = 200 / 3.6;
      break;
    case 2:  // mean power 50 W from rest to 40 kph: long runs that fade
      factor = 1;
      w.simPower[1] = 50;
      break;
    case 3:  // sector time 1000 s from rest to 40 kph on a 10 % climb
      factor = 4;
      w.simLegTime[1] = 1000;
      w.simInclination[1] = 10;
      break;
    case 4:  // accele 0.01 from 199 to 200 kph on a 100 % descent
      factor = 6;
      w.simAccele[1] = 0.01;
      w.simStartVelocity[1] = 199 / 3.6;
      w.simEndVelocity[1] = 200 / 3.6;
      w.simInclination[1] = -100;
      break;
    case 6:  // mean power 10 W from rest to 200 kph on -0.3 %
      factor = 1;
      w.simPower[1] = 10;
      w.simEndVelocity[1] = 200 / 3.6;
      w.simInclination[1] = -0.3;
      break;
    case 7:  // mean power 20 W from rest to 40 kph
      factor = 1;
      w.simPower[1] = 20;
      break;
    case 8:  // mean power 50 W from rest to 200 kph on -2 %
      factor = 1;
      w.simPower[1] = 50;
      w.simEndVelocity[1] = 200 / 3.6;
      w.simInclination[1] = -2;
      break;
    case 9:  // sector time 900 s from 1 to 200 kph on -0.3 %
      factor = 4;
      w.simLegTime[1] = 900;
      w.simStartVelocity[1] = 1 / 3.6;
      w.simEndVelocity[1] = 200 / 3.6;
      w.simInclination[1] = -0.3;
      break;
    default:  // distance 100 km from rest to 200 kph
      factor = 5;
      w.simDistance[1] = 100000;
      w.simEndVelocity[1] = 200 / 3.6;
      break;
  }
  runKind(state, first, 1, factor);
}

void BM_Coasting(benchmark::State& state) {
  FirstRun first;
  workingSettings().inclinationOption = static_cast<int>(state.range(0) % 3);
  runKind(state, first, 4, static_cast<int>(state.range(0) / 3));
}

// 805 searches at the ends of the dialog's ranges: 200 kph after 1000 s or
// 100 km, which no gradient the program accepts gives.
void BM_CoastingHard(benchmark::State& state) {
  FirstRun first;
  SettingsRecord& w = workingSettings();
  w.inclinationOption = static_cast<int>(state.range(0));
  w.simVelocity[4] = 200 / 3.6;
  w.simLegTime[4] = 1000;
  w.simDistance[4] = 100000;
  runKind(state, first, 4, 1);
}

BENCHMARK(BM_Acceleration)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccelerationHard)->DenseRange(0, 10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Coasting)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoastingHard)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
