// Time per solve of the steady-state solvers: power for a velocity and
// velocity for a power, plain and with e-Assist, on the first-run profile.

#include <benchmark/benchmark.h>

#include "../tests/common/first_run.h"
#include "base/profile_record.h"
#include "physics/gear_table.h"
#include "physics/physics_constants.h"
#include "physics/profile_derivation.h"
#include "physics/resistances.h"
#include "physics/simulation_state.h"
#include "physics/solvers.h"

namespace {

using namespace velkora;

// The first-run rider and bicycle in a group, with a 2 m/s wind and a 3 %
// climb; with e-Assist a crank motor over a constant and a linear range.
void setUpRider(bool assisted) {
  resetSimulationState();
  test_support::setFirstRunProfile();
  ProfileRecord& p = profileRecord();
  p.motorLocation = assisted ? MotorCrank : MotorNone;
  p.assistRangeType[0] = AssistRangeConstant;
  p.assistRatio[0] = 1.0;
  p.assistRangeType[1] = AssistRangeLinear;
  p.assistRatio[1] = 0.5;
  p.pelotonMode = 1;
  deriveProfileValues();
  buildGearTable();
  SimulationState& s = simulationState();
  s.airDensityRatio = p.airPressure / kStandardPressure;
  s.windSpeed = 2.0;
  s.inclination = 3.0;
  computeRollingCoefficient(0.0);
}

void BM_PowerForVelocity(benchmark::State& run) {
  setUpRider(false);
  double v = 9.0;
  for (auto _ : run) {
    double power = 0.0;
    benchmark::DoNotOptimize(powerForVelocity(PowerBasePedaling, v, power));
    benchmark::DoNotOptimize(power);
  }
}
BENCHMARK(BM_PowerForVelocity);

void BM_PowerForVelocityAssisted(benchmark::State& run) {
  setUpRider(true);
  double v = 6.0;
  for (auto _ : run) {
    double power = 0.0;
    benchmark::DoNotOptimize(powerForVelocityAssisted(PowerBasePedaling, v, power));
    benchmark::DoNotOptimize(power);
  }
}
BENCHMARK(BM_PowerForVelocityAssisted);

void BM_VelocityForPower(benchmark::State& run) {
  setUpRider(false);
  const double target = 250.0;
  for (auto _ : run) {
    double v = 0.0;
    benchmark::DoNotOptimize(velocityForPower(PowerBasePedaling, v, target));
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_VelocityForPower);

void BM_VelocityForPowerAssisted(benchmark::State& run) {
  setUpRider(true);
  const double target = 150.0;  // inside the first assist range
  for (auto _ : run) {
    double v = 0.0;
    benchmark::DoNotOptimize(velocityForPowerAssisted(PowerBasePedaling, v, target));
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_VelocityForPowerAssisted);

void BM_ResistancePowerAtWheel(benchmark::State& run) {
  setUpRider(false);
  prepareSlopeForces();
  double v = 9.0;
  for (auto _ : run) {
    double wheel = 0.0;
    benchmark::DoNotOptimize(resistancePowerAtWheel(v, wheel));
    benchmark::DoNotOptimize(wheel);
  }
}
BENCHMARK(BM_ResistancePowerAtWheel);

}  // namespace
