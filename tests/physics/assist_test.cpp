/*
 * Checks how motor assist follows from speed and how power is divided between rider and motor,
 * against values worked out by hand. The profile's three speed ranges give a ratio of motor to
 * rider power. Going back from the wheel, that ratio becomes the motor's share of a known total;
 * going forward from the pedals, the motor's power is added to the rider's. Inputs and results
 * pass through the shared profile() and state(), so a test sets the profile first and copies the
 * plain chain's results before the assisted run overwrites them. Many expected losses rest on the
 * fixture's default profile.
 */
#include <cmath>

#include "physics/drivetrain.h"
#include "physics/physics_constants.h"
#include "physics_fixture.h"

namespace velkora {
namespace {

using testing::allFinite;
using testing::PhysicsTest;

class AssistTest : public PhysicsTest {
 protected:
  // The end is stored in km/h, while assistRatioForSpeed takes m/s, so speeds in the tests go
  // through kph().
  void setRange(int i, int32_t type, double endKph, double ratio) {
    profile().assistRangeType[i] = type;
    profile().assistRangeEnd[i] = endKph;
    profile().assistRatio[i] = ratio;
  }
  static double kph(double value) { return value / 3.6; }
};

TEST_F(AssistTest, RangeEndIsInclusive) {
  setRange(0, AssistRangeConstant, 24, 1.0);
  // The void ranges still hold an end and a ratio, so a result of 1.5 just above 24 km/h would
  // mean that the type was ignored.
  setRange(1, AssistRangeNone, 32, 1.5);
  setRange(2, AssistRangeNone, 45, 1.0);
  EXPECT_EQ(assistRatioForSpeed(kph(0)), 1.0);
  EXPECT_EQ(assistRatioForSpeed(kph(24.0)), 1.0);
  EXPECT_EQ(assistRatioForSpeed(kph(24.001)), 0.0);
  EXPECT_EQ(assistRatioForSpeed(kph(60)), 0.0);
  // Ends whose speed in m/s does not return exactly to kph when multiplied
  // by 3.6 are inclusive too.
  for (const double end : {7.5, 15.0, 30.0, 59.5, 60.0, 60.3}) {
    setRange(0, AssistRangeConstant, end, 1.0);
    EXPECT_EQ(assistRatioForSpeed(kph(end)), 1.0) << end;
    // Any tolerance that makes the end inclusive has to stay below 0.001 km/h.
    EXPECT_EQ(assistRatioForSpeed(kph(end + 0.001)), 0.0) << end;
  }
}

TEST_F(AssistTest, LinearRangeRunsFromThePreviousRatio) {
  setRange(0, AssistRangeConstant, 25, 2.0);
  setRange(1, AssistRangeLinear, 35, 1.0);
  setRange(2, AssistRangeConstant, 45, 0.5);
  // The linear range falls from 2.0 at 25 km/h to 1.0 at 35. At 27.5 a quarter of the way is done,
  // giving 2.0 - 0.25 = 1.75, and at 30 half of it, giving 1.5.
  const struct {
    double kph, ratio;
  } cases[] = {{10, 2.0}, {25, 2.0}, {27.5, 1.75}, {30, 1.5}, {35, 1.0}, {40, 0.5}, {45, 0.5}, {46, 0.0}};
  for (const auto& c : cases) EXPECT_NEAR(assistRatioForSpeed(kph(c.kph)), c.ratio, 1e-12) << c.kph;
  // The previous range's stored values count whatever its type.
  setRange(1, AssistRangeNone, 35, 1.0);
  // This range starts from the void range's 1.0 at 35 km/h and falls to 0.0 at 45, so 40 lies
  // halfway at 0.5.
  setRange(2, AssistRangeLinear, 45, 0.0);
  EXPECT_EQ(assistRatioForSpeed(kph(30)), 0.0);
  EXPECT_NEAR(assistRatioForSpeed(kph(40)), 0.5, 1e-12);
}

TEST_F(AssistTest, ALinearFirstRangeFromAFileStartsAtZero) {
  // The page offers the first range no linear type; a profile file may hold one.
  setRange(0, AssistRangeLinear, 20, 2.0);
  EXPECT_NEAR(assistRatioForSpeed(kph(10)), 1.0, 1e-12);
  // With a width of zero, interpolating would divide 0 by 0; the ratio at the range's end is
  // expected instead.
  setRange(0, AssistRangeLinear, 0, 2.0);
  EXPECT_EQ(assistRatioForSpeed(0.0), 2.0);
}

TEST_F(AssistTest, MotorTakesItsShareUpToItsMaximum) {
  // Crank motor, share 0.5 of 300 W: 150 W below the 250 W maximum.
  state().crankPower = 300;
  state().crankTorque = 30;
  state().chainringTension = 40;
  // The first argument is the motor's share of the total, so a motor matching the rider has 0.5.
  // The second is a loss in percent that only the rider's part bears: 150 W at the crank takes 150
  // / 0.97, about 154.6 W, at the pedals.
  applyAssist(0.5, 3.0, MotorCrank);
  EXPECT_DOUBLE_EQ(state().assistPower, 150);
  EXPECT_DOUBLE_EQ(state().assistTorque, 15);
  EXPECT_DOUBLE_EQ(state().assistForce, 20);
  EXPECT_NEAR(state().pedalingPower, 150 * 100 / 97.0, 1e-12);
  // 800 W: the motor gives exactly 250 W, the rider the rest.
  state().crankPower = 800;
  applyAssist(0.5, 3.0, MotorCrank);
  EXPECT_DOUBLE_EQ(state().assistPower, 250);
  // Torque shrinks with the capped power: the motor's share is 250 / 800 = 0.3125, so it gives
  // 9.375 of the 30.
  EXPECT_DOUBLE_EQ(state().assistTorque, 30 * 250 / 800.0);
  EXPECT_NEAR(state().pedalingPower, 550 * 100 / 97.0, 1e-12);
  // Hub motor: the crank carries the human part through the mission loss.
  state().hubPower = 200;
  state().hubTorque = 20;
  state().sprocketTension = 60;
  // A share of 2/3 means the motor gives twice the rider's power. The rider's 66.7 W at the hub
  // takes about 70.2 W at the crank with 5 percent lost between.
  applyAssist(2.0 / 3.0, 5.0, MotorHub);
  EXPECT_NEAR(state().assistPower, 200 * 2.0 / 3.0, 1e-12);
  EXPECT_NEAR(state().crankPower, 200 / 3.0 * 100 / 95.0, 1e-12);
  EXPECT_NEAR(state().assistForce, 40.0, 1e-12);
}

TEST_F(AssistTest, NoPowerOrNoMotorPowerGivesNoAssistAndNoNaN) {
  profile().maxAssistPower = 0;
  state().crankPower = 300;
  applyAssist(0.5, 3.0, MotorCrank);
  EXPECT_EQ(state().assistPower, 0.0);
  EXPECT_NEAR(state().pedalingPower, 300 * 100 / 97.0, 1e-12);
  profile().maxAssistPower = 250;
  state().crankPower = 0;
  applyAssist(0.5, 3.0, MotorCrank);
  EXPECT_EQ(state().assistPower, 0.0);
  EXPECT_EQ(state().assistTorque, 0.0);
  EXPECT_EQ(state().pedalingPower, 0.0);
  // Wanted and maximum power are both 0 now, so a share formed by dividing one by the other would
  // be NaN.
  profile().maxAssistPower = 0;
  applyAssist(0.5, 3.0, MotorCrank);
  EXPECT_TRUE(allFinite(state()));
}

TEST_F(AssistTest, BackwardWithCrankMotor) {
  setRange(0, AssistRangeConstant, 25, 1.0);
  const double v = kph(20), p = 150.0;
  powerChainFromWheel(v, p);
  const double plainCrank = state().crankPower;
  const double plainCrankTorque = state().crankTorque;
  profile().motorLocation = MotorCrank;
  powerChainFromWheelAssisted(v, p);
  // Everything up to the crank is the whole power; the rider gives half of it.
  EXPECT_DOUBLE_EQ(state().crankPower, plainCrank);
  EXPECT_DOUBLE_EQ(state().crankTorque, plainCrankTorque);
  EXPECT_NEAR(state().assistPower, plainCrank / 2, 1e-12);
  // The loss in percent grows with torque, 3 percent at 50, and follows the whole crank torque,
  // not just the rider's half: a torque of 25 would lose 1.5 percent.
  const double shellLoss = 3 * plainCrankTorque / 50;
  EXPECT_NEAR(state().pedalingPower, plainCrank / 2 * 100 / (100 - shellLoss), 1e-9);
  EXPECT_NEAR(state().pedalingTorque, state().pedalingPower / (state().cadence / 60 * 2 * kPi), 1e-12);
  EXPECT_NEAR(state().assistForce, state().chainringTension / 2, 1e-12);
}

TEST_F(AssistTest, BackwardWithHubMotor) {
  setRange(0, AssistRangeConstant, 25, 1.0);
  const double v = kph(20), p = 150.0;
  powerChainFromWheel(v, p);
  const double plainHub = state().hubPower;
  profile().motorLocation = MotorHub;
  powerChainFromWheelAssisted(v, p);
  EXPECT_DOUBLE_EQ(state().hubPower, plainHub);
  EXPECT_NEAR(state().assistPower, plainHub / 2, 1e-12);
  EXPECT_NEAR(state().crankPower, plainHub / 2 * 100 / 97, 1e-9);
  EXPECT_NEAR(state().crankTorque, state().crankPower / (state().cadence / 60 * 2 * kPi), 1e-12);
  EXPECT_NEAR(state().assistForce, state().sprocketTension / 2, 1e-12);
  // Above the range the motor is off and the chain is the plain one.
  powerChainFromWheel(kph(30), p);
  const double plainPedaling = state().pedalingPower;
  powerChainFromWheelAssisted(kph(30), p);
  EXPECT_EQ(state().assistPower, 0.0);
  EXPECT_DOUBLE_EQ(state().pedalingPower, plainPedaling);
}

TEST_F(AssistTest, BackwardWithoutMotorIsThePlainChain) {
  setRange(0, AssistRangeConstant, 25, 1.0);
  powerChainFromWheel(kph(20), 150);
  const double plain = state().pedalingPower;
  // A leftover value from an earlier run, which the call has to clear even though no motor is
  // fitted.
  state().assistPower = 99;
  powerChainFromWheelAssisted(kph(20), 150);
  EXPECT_EQ(state().pedalingPower, plain);
  EXPECT_EQ(state().assistPower, 0.0);
}

TEST_F(AssistTest, ForwardMotorAddsItsPowerAtItsPlace) {
  setRange(0, AssistRangeConstant, 25, 1.0);
  const GearState gear{80.0, 42.0 / 21, 42, 21};
  state().pedalingPower = 120.0;
  powerChainFromPedals(gear);
  const double plainCrank = state().crankPower;
  const double plainHub = state().hubPower;

  profile().motorLocation = MotorCrank;
  // The input is set again before each run because the chain works on the shared state. At ratio
  // 1.0 the motor adds as much as the rider delivers at that place, so the power there doubles.
  state().pedalingPower = 120.0;
  powerChainFromPedalsAssisted(gear, kph(20));
  EXPECT_NEAR(state().assistPower, plainCrank, 1e-12);
  EXPECT_NEAR(state().crankPower, 2 * plainCrank, 1e-12);
  EXPECT_NEAR(state().assistTorque, plainCrank / (80.0 / 60 * 2 * kPi), 1e-12);

  profile().motorLocation = MotorHub;
  state().pedalingPower = 120.0;
  powerChainFromPedalsAssisted(gear, kph(20));
  EXPECT_NEAR(state().crankPower, plainCrank, 1e-12);
  EXPECT_NEAR(state().assistPower, plainHub, 1e-12);
  EXPECT_NEAR(state().hubPower, 2 * plainHub, 1e-12);

  // At its maximum the motor adds exactly maxAssistPower.
  profile().maxAssistPower = 50;
  state().pedalingPower = 120.0;
  powerChainFromPedalsAssisted(gear, kph(20));
  EXPECT_DOUBLE_EQ(state().assistPower, 50.0);
  EXPECT_NEAR(state().hubPower, plainHub + 50.0, 1e-12);
  // Above the ranges nothing is added.
  state().pedalingPower = 120.0;
  powerChainFromPedalsAssisted(gear, kph(30));
  EXPECT_EQ(state().assistPower, 0.0);
  EXPECT_NEAR(state().hubPower, plainHub, 1e-12);
}

}  // namespace
}  // namespace velkora
