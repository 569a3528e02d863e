// Time per solve of the steady-state solvers: power for a velocity and
// velocity for a power, plain and with e-Assist, on the first-run profile.

#include <benchmark/benchmark.h>

#include "physics/gear_table.h"
#include "physics/physics_constants.h"
#include "physics/profile_derivation.h"
#include "physics/resistances.h"
#include "physics/simulation_state.h"
#include "physics/solvers.h"
#include "profile/profile_record.h"

namespace {

using namespace velkora;

// The first-run rider and bicycle, a calm day at 50 m, a 3 % climb.
void setUpRider(bool assisted) {
  resetProfileRecord();
  resetSimulationState();
  ProfileRecord& p = profileRecord();
  p.bodyHeight = 178;
  p.bodyWeight = 60;
  p.torsoAngle = 30;
  p.cadenceUsual = 90;
  p.cadencePoweredMax = 120;
  p.cadenceShiftUp = 110;
  p.cadenceShiftDown = 85;
  p.ftp = 270;
  p.wear = 1;
  p.helmet = 1;
  p.weightExceptWheels = 1;
  p.equipmentWeightExceptWheels = 5.8;
  p.crankLength = 172.5;
  p.chainringCount = 2;
  p.sprocketCount = 11;
  const int32_t rings[2] = {51, 42};
  const int32_t sprockets[11] = {11, 12, 13, 14, 15, 17, 19, 21, 23, 25, 27};
  for (int i = 0; i < 2; ++i) p.chainringTeeth[i] = rings[i];
  for (int i = 0; i < 11; ++i) p.sprocketTeeth[i] = sprockets[i];
  p.frontWheelWeight = 500;
  p.rearWheelWeight = 700;
  p.wheelSizeInch[0] = p.wheelSizeInch[1] = 28;
  p.wheelResist[0] = 20;
  p.wheelResist[1] = 12;
  p.wheelResistVelocity[0] = p.wheelResistVelocity[1] = 50;
  p.tyreSize[0] = 20;
  p.tyreSize[1] = 23;
  p.tyreWeight[0] = 180;
  p.tyreWeight[1] = 210;
  p.rollingCoefficient[0] = 0.004;
  p.rollingCoefficient[1] = 0.003;
  p.frictionCoefficient[0] = 0.85;
  p.frictionCoefficient[1] = 0.75;
  p.brakePartSize[0] = p.brakePartSize[1] = 50;
  p.shellLoss = 3;
  p.shellLossTorque = 50;
  p.missionLoss = 3;
  p.wheelLoss = 3;
  p.wheelLossTorque = 20;
  p.motorLocation = assisted ? MotorCrank : MotorNone;
  p.maxAssistPower = 250;
  p.assistRangeType[0] = AssistRangeConstant;
  p.assistRangeEnd[0] = 25;
  p.assistRatio[0] = 1.0;
  p.assistRangeType[1] = AssistRangeLinear;
  p.assistRangeEnd[1] = 32;
  p.assistRatio[1] = 0.5;
  p.assistRangeEnd[2] = 45;
  p.altitude = 50;
  p.temperature = 20;
  p.roadBpn = 75;
  p.pelotonMode = 1;
  p.pelotonVelocity = 40;
  p.pelotonNumber = 10;
  p.pelotonWheelDistance = 30;
  p.pelotonRotate = 1;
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
