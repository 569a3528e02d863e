/*
 * Checks how the settings of a chosen simulation kind become the shared simulation state that a
 * run starts from. The set-up fills the settings with values that reveal their index, and each
 * test picks a kind, calls setupSimulationState() and reads the result. Some tests first put other
 * values in the state, to tell what the call overwrites from what it leaves alone.
 */
#include "base/settings_record.h"
#include "physics/simulation_state.h"
#include "physics_fixture.h"

namespace velkora {
namespace {

using testing::PhysicsTest;

class SetupTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    SettingsRecord& s = workingSettings();
    // Each array counts up from its own base, so a wrong index or array shows in the value:
    // velocity 14 can only be entry 4. The option wraps at four, which keeps it a valid power
    // base.
    for (int k = 0; k < 6; ++k) {
      s.simVelocity[k] = 10 + k;
      s.simPower[k] = 100 + k;
      s.simForce[k] = -20 - k;
      s.simStartVelocity[k] = 20 + k;
      s.simEndVelocity[k] = 5 + k;
      s.simLegTime[k] = 30 + k;
      s.simAccele[k] = 0.1 * k;
      s.simGravity[k] = 0.01 * k;
      s.simDistance[k] = 500 + k;
      s.simInclination[k] = k;
      s.simOption[k] = k % 4;
    }
    // All negative, so a pattern's inclination cannot be mistaken for one of simInclination, which
    // runs from 0 to 5.
    s.brakingPatternValue[0] = -1;
    s.brakingPatternValue[1] = -2;
    s.brakingPatternValue[2] = -7;
    s.brakingPatternValue[3] = -9;
    s.initialKickTime = 0.3;
    s.processIntervalMode[0] = 1;
    s.processIntervalMode[1] = 0;
    s.recordingInterval[0] = 0.02;
    s.recordingInterval[1] = 0.05;
    s.gearSelection[0] = 1;
    s.gearSelection[1] = 0;
    s.gearSelection[2] = 4;
    s.gearSelection[3] = 7;
    s.inclinationOption = 2;
    s.cornerRadius = 15;
    s.frictionSafetyMargin = 0.1;
    s.useFtpForTraining = 1;
    s.energyEfficiency = 0.2;
    for (int i = 0; i < 5; ++i) s.powerVelocityOptions[i] = i * 10;
    for (int i = 0; i < 3; ++i) {
      s.specificHeat[i] = 0.5 + i;
      s.emittance[i] = 0.1 + i;
    }
    s.brakingIntervalDistance = 300;
    s.brakingTotalDistance = 5000;
    // Changed without rederive(), so the state still holds the earlier wind and density. The
    // values found later must have been copied by setupSimulationState().
    profile().windSpeed = 2.5;
    profile().airPressure = 900;
  }
};

TEST_F(SetupTest, CopiesTheInputsOfTheKind) {
  workingSettings().simulationKind = 4;
  setupSimulationState();
  const SimulationState& s = state();
  EXPECT_EQ(s.windSpeed, 2.5);
  EXPECT_DOUBLE_EQ(s.airDensityRatio, 900 / 1013.25);
  EXPECT_EQ(s.velocity, 14);
  EXPECT_EQ(s.power, 104);
  EXPECT_EQ(s.force, -24);
  EXPECT_EQ(s.startVelocity, 24);
  EXPECT_EQ(s.endVelocity, 9);
  EXPECT_EQ(s.sectorTime, 34);
  EXPECT_DOUBLE_EQ(s.accel, 0.4);
  EXPECT_DOUBLE_EQ(s.gravity, 0.04);
  EXPECT_EQ(s.distance, 504);
  EXPECT_EQ(s.inclination, 4);
  // Entry 4 of the options is 4 % 4 = 0.
  EXPECT_EQ(s.powerBase, 0);
  EXPECT_EQ(s.accelIntervalMode, 1);
  EXPECT_EQ(s.decelIntervalMode, 0);
  EXPECT_EQ(s.accelInterval, 0.02);
  EXPECT_EQ(s.decelInterval, 0.05);
  EXPECT_EQ(s.accelStartGearMode, 1);
  EXPECT_EQ(s.decelStartGearMode, 0);
  EXPECT_EQ(s.accelStartGear, 4);
  EXPECT_EQ(s.decelStartGear, 7);
  EXPECT_EQ(s.inclinationOption, 2);
  EXPECT_EQ(s.cornerRadius, 15);
  EXPECT_EQ(s.frictionSafetyMargin, 0.1);
  EXPECT_EQ(physiologyGroup().useFtpForTraining, 1u);
  EXPECT_EQ(physiologyGroup().energyEfficiency, 0.2);
  EXPECT_EQ(physiologyGroup().powerVelocityOptions[4], 40);
  EXPECT_EQ(materialGroup().specificHeat[2], 2.5);
  EXPECT_EQ(materialGroup().emittance[1], 1.1);
  EXPECT_EQ(patternBrakingGroup().brakingIntervalDistance, 300);
  EXPECT_EQ(patternBrakingGroup().brakingTotalDistance, 5000);
}

// The calls build on each other: the braking flag that the last one must preserve was set by the
// pattern run before it.
TEST_F(SetupTest, BrakingFlagsAndKickTimeByKind) {
  state().braking = 1;
  state().tableInKilowatt = 1;
  state().initialKickTime = 0;
  workingSettings().simulationKind = 1;
  setupSimulationState();
  EXPECT_EQ(state().braking, 0);
  EXPECT_EQ(state().tableInKilowatt, 0);
  EXPECT_EQ(state().initialKickTime, 0.3);

  // Pattern braking: braking on, the pattern's inclination.
  state().tableInKilowatt = 1;
  workingSettings().simulationKind = 3;
  workingSettings().simulationVariant = 2;
  setupSimulationState();
  EXPECT_EQ(state().braking, 1);
  EXPECT_EQ(state().tableInKilowatt, 0);
  // Variant 2 selects the pattern value -7 in place of the kind's own inclination, which would be
  // 3.
  EXPECT_EQ(state().inclination, -7);

  // Power and velocity leaves the braking flag as it was.
  workingSettings().simulationKind = 0;
  setupSimulationState();
  EXPECT_EQ(state().braking, 1);
  EXPECT_EQ(state().inclination, 0);
}

// The setup must leave the load shares already worked out for the run's slope. Calculating them
// again without thrust therefore changes nothing, down to the last bit.
TEST_F(SetupTest, LoadAndCoefficientsForTheRunsInclination) {
  workingSettings().simulationKind = 3;
  workingSettings().simulationVariant = 3;  // -9 %
  profile().roadWetness = 2;
  setupSimulationState();
  const double forward = profile().loadShare[0];
  EXPECT_GT(forward, 0.45);  // downhill: more on the front wheel
  computeRollingCoefficient(0.0);
  EXPECT_EQ(profile().loadShare[0], forward);
  const double rolling = (0.004 * profile().loadShare[0] + 0.003 * profile().loadShare[1]) * 1.1;
  EXPECT_NEAR(profile().rollingCoefficientCombined, rolling, 1e-15);
}

TEST_F(SetupTest, KindOrPatternOutsideTheirTablesReadNothingBeyondThem) {
  // No entry of simVelocity is 77, so finding it afterwards proves that kind 9, beyond the six
  // entries, copied no velocity. Wind does not depend on the kind and is still copied.
  state().velocity = 77;
  workingSettings().simulationKind = 9;
  setupSimulationState();
  EXPECT_EQ(state().velocity, 77);
  EXPECT_EQ(state().windSpeed, 2.5);
  workingSettings().simulationKind = 3;
  // There are four pattern values, so variant 12 falls back to the kind's own inclination, while
  // braking stays on.
  workingSettings().simulationVariant = 12;
  setupSimulationState();
  EXPECT_EQ(state().inclination, 3);  // the kind's own inclination
  EXPECT_EQ(state().braking, 1);
}

}  // namespace
}  // namespace velkora
