#pragma once
// Test fixture of the physics core: the first-run profile and condition,
// derived and with its gear table, and a SimulationState for a still, flat
// road at the profile's air density. Every process-wide record the physics
// core touches is reset before and after each test.

#include <gtest/gtest.h>

#include <cmath>

#include "app/settings_record.h"
#include "physics/gear_table.h"
#include "physics/profile_derivation.h"
#include "physics/resistances.h"
#include "physics/simulation_state.h"
#include "profile/profile_record.h"

namespace velkora::testing {

// The first-run values of the profile block.
inline void setFirstRunProfile(ProfileRecord& p) {
  p.bodyHeight = 178;
  p.bodyWeight = 60;
  p.ridingPosition = 2;
  p.torsoAngle = 30;
  p.cadenceUsual = 90;
  p.cadencePoweredMax = 120;
  p.cadenceShiftUp = 110;
  p.cadenceShiftDown = 85;
  p.ftp = 270;
  p.wear = 1;
  p.helmet = 1;
  p.weightExceptWheels = 1;
  p.equipmentWeight = 8;
  p.equipmentWeightExceptWheels = 5.8;
  p.shellType = 0;
  p.shellAeroRatio = 0.7;
  p.shiftingTimeLoss = 0.35;
  p.crankLength = 172.5;
  p.chainringCount = 2;
  p.sprocketCount = 11;
  const int32_t rings[3] = {51, 42, 33};
  const int32_t sprockets[15] = {11, 12, 13, 14, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 3; ++i) p.chainringTeeth[i] = rings[i];
  for (int i = 0; i < 15; ++i) p.sprocketTeeth[i] = sprockets[i];
  p.frontWheelWeight = 500;
  p.rearWheelWeight = 700;
  p.wheelSizeInch[0] = p.wheelSizeInch[1] = 28;
  p.wheelResist[0] = 20;
  p.wheelResist[1] = 12;
  p.wheelResistVelocity[0] = p.wheelResistVelocity[1] = 50;
  p.wheelPredictTarget = 0;
  p.rimDepth[0] = p.rimDepth[1] = 50;
  p.spokeCount[0] = 16;
  p.spokeCount[1] = 24;
  p.modelYear[0] = p.modelYear[1] = 2011;
  p.tyreSize[0] = 20;
  p.tyreSize[1] = 23;
  p.tyreWeight[0] = 180;
  p.tyreWeight[1] = 210;
  p.rollingCoefficient[0] = 0.004;
  p.rollingCoefficient[1] = 0.003;
  p.frictionCoefficient[0] = 0.85;
  p.frictionCoefficient[1] = 0.75;
  p.brakeSystem[0] = p.brakeSystem[1] = 0;
  const int32_t materials[4] = {0, 0, 2, 2};
  const double partWeights[4] = {350, 350, 100, 100};
  const double partSizes[4] = {50, 50, 160, 160};
  for (int i = 0; i < 4; ++i) {
    p.brakeMaterial[i] = materials[i];
    p.brakePartWeight[i] = partWeights[i];
    p.brakePartSize[i] = partSizes[i];
  }
  p.shellLoss = 3;
  p.shellLossTorque = 50;
  p.missionLoss = 3;
  p.wheelLoss = 3;
  p.wheelLossTorque = 20;
  p.motorLocation = 0;
  p.maxAssistPower = 250;
  for (int i = 0; i < 3; ++i) p.assistRangeType[i] = 0;
  p.assistRangeEnd[0] = 25;
  p.assistRangeEnd[1] = 32;
  p.assistRangeEnd[2] = 45;
  p.assistRatio[0] = 2;
  p.assistRatio[1] = 1.5;
  p.assistRatio[2] = 1;
  p.windSpeed = 0;
  p.airDensityMode = 0;
  p.altitude = 50;
  p.temperature = 20;
  p.airPressure = 1013.25;
  p.roadBpn = 75;
  p.roadWetness = 0;
  p.pelotonMode = 0;
  p.pelotonDragRatio = 1;
  p.pelotonVelocity = 40;
  p.pelotonNumber = 10;
  p.pelotonWheelDistance = 30;
  p.pelotonRotate = 1;
}

inline void resetPhysicsRecords() {
  resetProfileRecord();
  resetSettingsRecords();
  resetSimulationState();
  resetSimulationGroups();
  resetGearTable();
  resetTrainingLevelFloor();
}

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetPhysicsRecords();
    setFirstRunProfile(profile());
    rederive();
  }
  void TearDown() override { resetPhysicsRecords(); }

  static ProfileRecord& profile() { return profileRecord(); }
  static SimulationState& state() { return simulationState(); }

  // After a change of the profile: derived values, gear table, and the run's
  // condition (wind, density, coefficients at the state's inclination).
  void rederive() {
    deriveProfileValues();
    buildGearTable();
    state().windSpeed = profile().windSpeed;
    state().airDensityRatio = profile().airPressure / 1013.25;
    computeRollingCoefficient(0.0);
  }

  // A climb or descent for the next solve.
  void setInclination(double percent) {
    state().inclination = percent;
    computeRollingCoefficient(0.0);
  }

  // Only the mission loss left, which does not depend on torque: then the
  // chain is exactly invertible.
  void removeTorqueLosses() {
    profile().shellLoss = 0;
    profile().wheelLoss = 0;
  }
};

inline bool allFinite(const SimulationState& s) {
  const double values[] = {s.pedalingPower, s.crankPower, s.hubPower, s.thrustPower,
                           s.pedalingTorque, s.crankTorque, s.hubTorque, s.wheelTorque,
                           s.pedalForce, s.chainringTension, s.sprocketTension, s.thrustForce,
                           s.cadence, s.assistPower, s.assistTorque, s.assistForce,
                           s.shellAirDrag, s.humanAirDrag, s.wheelAirDrag, s.airDragPower,
                           s.rollingDragPower, s.gradientDragPower};
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

}  // namespace velkora::testing
