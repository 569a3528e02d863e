/*
 * Checks the power chain between pedals and rear wheel against figures worked out in the tests.
 * One direction starts from velocity and thrust power and adds losses up to the pedals; the other
 * starts from pedalling power and a gear and takes them off down to the wheel. Both leave their
 * results in the shared state, and the backward one also writes its gear into the profile, so
 * inputs are set before the call and results are read after it.
 */
#include "physics/drivetrain.h"

#include <cmath>

#include "physics/gear_table.h"
#include "physics/physics_constants.h"
#include "physics/solvers.h"
#include "physics_fixture.h"

namespace velkora {
namespace {

using testing::allFinite;
using testing::PhysicsTest;

double omega(double rpm) { return rpm / 60.0 * 2.0 * kPi; }

class DrivetrainTest : public PhysicsTest {
 protected:
  // Metres per second to rear wheel rpm; the circumference is in millimetres, hence 60000. With
  // 668 mm times pi, 10 m/s gives about 285.9 rpm.
  double wheelRpm(double v) const { return v * 60000.0 / profile().wheelCircumference[1]; }
  double rollingRadius() const { return (profile().wheelDiameter[1] * 0.5 + profile().tyreSize[1]) / 1000.0; }
  void fillChainWith(double value) {
    for (int32_t b = 0; b < 4; ++b) {
      chainPower(state(), b) = value;
      chainTorque(state(), b) = value;
      chainForce(state(), b) = value;
    }
  }
};

// The expected value is percent * torque / caseTorque, held between -50 and 50: 15 * 30 / 10 is
// 45, while 15 * 40 / 10 would be 60 and gives 50. A case torque of 0 must give 0 without torque,
// where the quotient would be NaN, and the bound with it.
TEST(TorqueDependentLoss, GrowsWithTorqueUpToTheBound) {
  const struct {
    double percent, torque, caseTorque, expected;
  } cases[] = {
      {3, 50, 50, 3},   {3, 25, 50, 1.5},  {0, 200, 50, 0},       {15, 30, 10, 45},
      {15, 40, 10, 50}, {15, 1e6, 10, 50}, {15, -40, 10, -50},    {3, -25, 50, -1.5},
      {3, 0, 0, 0},     {3, 10, 0, 50},    {3, INFINITY, 50, 50},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(torqueDependentLoss(c.percent, c.torque, c.caseTorque), c.expected)
        << c.percent << " " << c.torque << " " << c.caseTorque;
  }
}

TEST_F(DrivetrainTest, NoMotionOrNoPowerGivesAZeroChainInTheLowestGear) {
  const struct { double v, p; } cases[] = {{0, 100}, {-2, 100}, {8, 0}, {8, -50}, {0, 0}, {NAN, 100}, {8, NAN}};
  for (const auto& c : cases) {
    // Sevens in each place show that the call overwrites old results instead of returning early
    // and leaving them.
    fillChainWith(7.0);
    state().cadence = 7.0;
    profile().currentGearTeeth[0] = profile().currentGearTeeth[1] = 7;
    powerChainFromWheel(c.v, c.p);
    SCOPED_TRACE(::testing::Message() << c.v << " " << c.p);
    for (int32_t b = 0; b < 4; ++b) {
      EXPECT_EQ(chainPower(state(), b), 0.0);
      EXPECT_EQ(chainTorque(state(), b), 0.0);
      EXPECT_EQ(chainForce(state(), b), 0.0);
    }
    EXPECT_EQ(state().cadence, 0.0);
    EXPECT_EQ(profile().currentGearTeeth[0], 42);
    EXPECT_EQ(profile().currentGearTeeth[1], 27);
  }
}

TEST_F(DrivetrainTest, WithoutLossesThePowersAreEqualAndTorquesFollowTheShafts) {
  profile().shellLoss = profile().missionLoss = profile().wheelLoss = 0;
  const double v = 10.0, p = 250.0;
  powerChainFromWheel(v, p);
  for (int32_t b = 0; b < 4; ++b) EXPECT_DOUBLE_EQ(chainPower(state(), b), p) << b;
  const double omegaWheel = omega(wheelRpm(v));
  const double ratio = static_cast<double>(profile().currentGearTeeth[0]) / profile().currentGearTeeth[1];
  EXPECT_NEAR(state().cadence, wheelRpm(v) / ratio, 1e-12);
  const double omegaCrank = omega(state().cadence);
  EXPECT_NEAR(state().wheelTorque, p / omegaWheel, 1e-12);
  EXPECT_NEAR(state().hubTorque, p / omegaWheel, 1e-12);
  EXPECT_NEAR(state().crankTorque, p / omegaCrank, 1e-12);
  EXPECT_NEAR(state().pedalingTorque, p / omegaCrank, 1e-12);
  // Dividing a torque by gravity and a lever arm in metres gives a force in kilograms-force; the
  // arm here is 0.1725.
  EXPECT_NEAR(state().pedalForce, p / omegaCrank / kGravity / 0.1725, 1e-12);
  EXPECT_NEAR(state().thrustForce, p / omegaWheel / kGravity / rollingRadius(), 1e-12);
  EXPECT_NEAR(state().chainringTension,
              state().crankTorque / kGravity / (profile().currentGearTeeth[0] * kPitchRadiusPerTooth), 1e-12);
  EXPECT_NEAR(state().sprocketTension,
              state().hubTorque / kGravity / (profile().currentGearTeeth[1] * kPitchRadiusPerTooth), 1e-12);
}

// Going backward the output of a stage is known, so its input is output * 100 / (100 - loss). Here
// the wheel torque is about 11.13 Nm, the loss 3 * 11.13 / 20 = 1.67 %, and 300 W at the tyre need
// about 305.1 W at the hub.
TEST_F(DrivetrainTest, BackwardLossesUseTheOutputTorqueOfEachStage) {
  const double v = 9.0, p = 300.0;
  powerChainFromWheel(v, p);
  const double omegaWheel = omega(wheelRpm(v));
  const double wheelTorque = p / omegaWheel;
  const double hub = p * 100 / (100 - 3 * wheelTorque / 20);
  const double crank = hub * 100 / 97;
  const double omegaCrank = omega(state().cadence);
  const double pedal = crank * 100 / (100 - 3 * (crank / omegaCrank) / 50);
  EXPECT_NEAR(state().hubPower, hub, 1e-9);
  EXPECT_NEAR(state().crankPower, crank, 1e-9);
  EXPECT_NEAR(state().pedalingPower, pedal, 1e-9);
  EXPECT_GT(state().pedalingPower, state().crankPower);
  EXPECT_GT(state().crankPower, state().hubPower);
  EXPECT_GT(state().hubPower, state().thrustPower);
}

// At 9 m/s the wanted ratio is about 2.86, nearest to 51/17. The speeds 2 and 16 m/s want ratios
// below the lowest and above the highest gear, so the end gears are taken and the cadence leaves
// 90.
TEST_F(DrivetrainTest, BackwardPicksTheGearOfTheUsualCadence) {
  for (double v : {2.0, 6.0, 9.0, 12.0, 16.0}) {
    powerChainFromWheel(v, 200.0);
    const double wanted = v * 60000 / (90 * profile().wheelCircumference[1]);
    const GearEntry& g = gearTable().gears[findNearestGear(wanted)];
    EXPECT_EQ(profile().currentGearTeeth[0], chainringTeethOf(g)) << v;
    EXPECT_EQ(profile().currentGearTeeth[1], sprocketTeethOf(g)) << v;
    EXPECT_NEAR(state().cadence, wheelRpm(v) / g.ratio, 1e-9) << v;
  }
}

// Going forward the input is known, so the loss is taken off by multiplying: 29.7 Nm at the pedals
// cost 1.78 %, leaving about 275 W of 280 W at the crank.
TEST_F(DrivetrainTest, ForwardLossesUseTheInputTorqueOfEachStage) {
  const GearState gear{90.0, 51.0 / 15, 51, 15};
  // The forward call takes its power from the state, so this must be set first.
  state().pedalingPower = 280.0;
  powerChainFromPedals(gear);
  const double omegaCrank = omega(90.0);
  const double omegaWheel = omegaCrank * 51.0 / 15;
  const double pedalTorque = 280.0 / omegaCrank;
  const double crank = (100 - 3 * pedalTorque / 50) * 280.0 / 100;
  const double hub = 97 * crank / 100;
  const double thrust = (100 - 3 * (hub / omegaWheel) / 20) * hub / 100;
  EXPECT_NEAR(state().pedalingTorque, pedalTorque, 1e-12);
  EXPECT_NEAR(state().crankPower, crank, 1e-9);
  EXPECT_NEAR(state().hubPower, hub, 1e-9);
  EXPECT_NEAR(state().thrustPower, thrust, 1e-9);
  EXPECT_NEAR(state().wheelTorque, thrust / omegaWheel, 1e-12);
  EXPECT_NEAR(state().thrustForce, thrust / omegaWheel / kGravity / rollingRadius(), 1e-12);
  EXPECT_NEAR(state().chainringTension, crank / omegaCrank / kGravity / (51 * kPitchRadiusPerTooth), 1e-12);
  EXPECT_NEAR(state().sprocketTension, hub / omegaWheel / kGravity / (15 * kPitchRadiusPerTooth), 1e-12);
}

TEST_F(DrivetrainTest, ACrankThatDoesNotTurnCarriesNothing) {
  const GearState cases[] = {{0.0, 3.0, 51, 17}, {-10.0, 3.0, 51, 17}, {90.0, 0.0, 51, 17}};
  for (const GearState& gear : cases) {
    fillChainWith(7.0);
    state().pedalingPower = 300.0;
    powerChainFromPedals(gear);
    for (int32_t b = 0; b < 4; ++b) {
      EXPECT_EQ(chainPower(state(), b), 0.0);
      EXPECT_EQ(chainTorque(state(), b), 0.0);
      EXPECT_EQ(chainForce(state(), b), 0.0);
    }
  }
}

// Losses at the page limits (15 % at 10 Nm) on a 20 % climb: the crank and
// wheel torques are far beyond their case, the linear loss exceeds 100 %.
class SteepClimbTest : public DrivetrainTest {
 protected:
  void SetUp() override {
    DrivetrainTest::SetUp();
    profile().shellLoss = 15;
    profile().shellLossTorque = 10;
    profile().wheelLoss = 15;
    profile().wheelLossTorque = 10;
    profile().missionLoss = 15;
    setInclination(20.0);
  }
};

TEST_F(SteepClimbTest, TheChainStaysPositiveFiniteAndOrdered) {
  for (double v : {0.3, 1.0, 2.0, 4.0, 8.0}) {
    double pedaling = 0.0;
    powerForVelocity(PowerBasePedaling, v, pedaling);
    SCOPED_TRACE(v);
    ASSERT_TRUE(allFinite(state()));
    // Without the bound the shell loss alone passes 100 % here, and the
    // wheel loss passes the bound.
    ASSERT_GT(15 * state().crankTorque / 10, 100.0);
    ASSERT_GT(15 * state().wheelTorque / 10, kMaxTorqueLossPercent);
    EXPECT_GT(state().thrustPower, 0.0);
    EXPECT_GT(state().hubPower, state().thrustPower);
    EXPECT_GT(state().crankPower, state().hubPower);
    EXPECT_GT(state().pedalingPower, state().crankPower);
    // No stage loses more than the bound.
    EXPECT_LE(state().hubPower, state().thrustPower * 100 / (100 - kMaxTorqueLossPercent) * (1 + 1e-12));
    // At a bound of 50 % a stage needs at most twice its output; the factor 1 + 1e-12 leaves room
    // for rounding.
    EXPECT_LE(state().pedalingPower, state().crankPower * 100 / (100 - kMaxTorqueLossPercent) * (1 + 1e-12));
  }
}

// Past a loss of 100 % the factor 100 / (100 - loss) would turn negative. Starting from 0 also
// checks that the first power is positive.
TEST_F(SteepClimbTest, ThePowerNeededRisesWithVelocity) {
  double previous = 0.0;
  for (double v = 0.25; v < 12.0; v += 0.25) {
    double pedaling = 0.0;
    powerForVelocity(PowerBasePedaling, v, pedaling);
    EXPECT_GT(pedaling, previous) << v;
    previous = pedaling;
  }
}

TEST_F(SteepClimbTest, ForwardAtTheBoundKeepsPowerPositive) {
  state().pedalingPower = 400.0;
  // 400 W at 20 rpm is about 191 Nm, so the linear loss would be 286 %; the bound leaves 200 W at
  // the crank.
  powerChainFromPedals(GearState{20.0, 33.0 / 35, 33, 35});  // low cadence: huge torques
  ASSERT_TRUE(allFinite(state()));
  EXPECT_NEAR(state().crankPower, 400.0 * (100 - kMaxTorqueLossPercent) / 100, 1e-9);
  EXPECT_GT(state().thrustPower, 0.0);
  EXPECT_LT(state().thrustPower, state().hubPower);
}

}  // namespace
}  // namespace velkora
