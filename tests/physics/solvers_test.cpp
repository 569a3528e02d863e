/*
 * Checks the search for the velocity that a given power yields, the evaluation it inverts, and the
 * helpers that judge its result and choose a time step. Several tests take a target from
 * powerForVelocity() at a known speed and have velocityForPower() find that speed again. Both work
 * on the shared simulation state, so powers, torques and assist values are read from it right
 * after the call that left them there. The returned flags tell a warning, such as a speed above
 * the top gear, from a search that failed.
 */
#include "physics/solvers.h"

#include <cmath>

#include "physics/drivetrain.h"
#include "physics/physics_constants.h"
#include "physics_fixture.h"

namespace velkora {
namespace {

using testing::allFinite;
using testing::PhysicsTest;

// Low 16 bits of a result; checks through this mask still accept a warning held in the upper bits.
constexpr uint32_t kFatal = 0xFFFF;

// A zero target needs absolute bands, because a relative error would divide by zero. Two equal
// infinities must fail as well: their difference is not a number, and any ordinary comparison with
// that is false, so a check for too large an error would let it through.
TEST(ClassifyConvergence, BandsAroundTheTarget) {
  const struct {
    double achieved, target;
    uint32_t expected;
  } cases[] = {
      // Target 0: absolute bands of 0.1 W and 0.5 W.
      {0.0, 0.0, 0},
      {0.1, 0.0, 0},
      {-0.1, 0.0, 0},
      {0.10001, 0.0, ResultSeekInaccurate},
      {-0.3, 0.0, ResultSeekInaccurate},
      {0.5, 0.0, ResultSeekInaccurate},
      {0.50001, 0.0, ResultSeekFailed},
      {-2.0, 0.0, ResultSeekFailed},
      // Other targets: 1 % and 5 %.
      {100.0, 100.0, 0},
      {100.9, 100.0, 0},
      {99.1, 100.0, 0},
      {101.5, 100.0, ResultSeekInaccurate},
      {96.0, 100.0, ResultSeekInaccurate},
      {105.5, 100.0, ResultSeekFailed},
      {94.0, 100.0, ResultSeekFailed},
      // A negative target has the same bands on both sides.
      {-100.0, -100.0, 0},
      {-100.5, -100.0, 0},
      {-102.0, -100.0, ResultSeekInaccurate},
      {-98.0, -100.0, ResultSeekInaccurate},
      {-110.0, -100.0, ResultSeekFailed},
      // Not a number or infinite: a failure, never a success.
      {NAN, 100.0, ResultSeekFailed},
      {100.0, NAN, ResultSeekFailed},
      {NAN, 0.0, ResultSeekFailed},
      {NAN, NAN, ResultSeekFailed},
      {INFINITY, 100.0, ResultSeekFailed},
      {100.0, INFINITY, ResultSeekFailed},
      {INFINITY, INFINITY, ResultSeekFailed},
      {-INFINITY, 0.0, ResultSeekFailed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classifyConvergence(c.achieved, c.target), c.expected) << c.achieved << " vs " << c.target;
  }
}

TEST(ChooseTimeStep, NearestWholeMillisecondStep) {
  const struct {
    double wanted, step;
  } cases[] = {{0.03, 0.025}, {0.3, 0.25}, {0.75, 0.5}, {0.375, 0.5}, {0.001, 0.01},   {0.012, 0.01},
               {0.045, 0.04}, {0.11, 0.1}, {0.19, 0.2}, {10.0, 0.5},  {INFINITY, 0.5}, {NAN, 0.5}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(chooseTimeStep(c.wanted), c.step) << c.wanted;
}

// The expected value is power x 120 x 120 / ((240 - c) x c): 300 W at cadence 60 gives 300 x 14400
// / 10800 = 400. Cadences 0 and 240 make the divisor zero and must give 0.
TEST_F(PhysicsTest, MaxPowerAtPoweredMaxCadence) {
  const struct {
    double power, cadence, expected;
  } cases[] = {{300, 120, 300}, {300, 0, 0}, {300, 60, 400}, {300, 240, 0}, {0, 90, 0}};
  for (const auto& c : cases) {
    // Preset to a value no case expects, so a call that writes nothing is noticed.
    state().requiredPowerAtMaxCadence = -1;
    maxPowerAtPoweredMaxCadence(c.power, c.cadence);
    EXPECT_NEAR(state().requiredPowerAtMaxCadence, c.expected, 1e-9) << c.power << " at " << c.cadence;
  }
  // Above twice the powered-max cadence the parabola is negative.
  maxPowerAtPoweredMaxCadence(300, 250);
  EXPECT_LT(state().requiredPowerAtMaxCadence, 0.0);
}

// The out value must be exactly what chainPower() reads from the state afterwards, for each of the
// four bases. Standing still is a valid input with zero power and no flag.
TEST_F(PhysicsTest, PowerForVelocityReportsTheChainAtItsBase) {
  for (int32_t base = 0; base < 4; ++base) {
    double power = 0.0;
    EXPECT_EQ(powerForVelocity(base, 10.0, power), 0u);
    EXPECT_EQ(power, chainPower(state(), base)) << base;
  }
  double power = 0.0;
  EXPECT_EQ(powerForVelocity(0, state().topGearVelocity + 1, power), ResultOverMaxPoweredVelocity);
  EXPECT_EQ(powerForVelocity(0, 0.0, power), 0u);
  EXPECT_EQ(power, 0.0);
}

// The search starts from 11 m/s whatever the caller passes in. A target taken at that speed is met
// by the first evaluation, so the velocity comes back exactly.
TEST_F(PhysicsTest, TargetMetAtTheStartEndsAtElevenMetresPerSecond) {
  for (int32_t base = 0; base < 4; ++base) {
    double power = 0.0;
    powerForVelocity(base, 11.0, power);
    double v = 3.0;  // the in value is not used
    EXPECT_EQ(velocityForPower(base, v, power), 0u);
    EXPECT_EQ(v, 11.0) << base;
  }
}

// The search runs past zero into negative velocities. velocityForPower() reports this with the
// flag and hands back 0, whereas velocityForCadencePower() keeps the negative value.
TEST_F(PhysicsTest, ZeroPowerOnAFlatRoadEndsBelowZero) {
  double v = 0.0;
  EXPECT_EQ(velocityForPower(0, v, 0.0), ResultTooShortPower);
  EXPECT_EQ(v, 0.0);
}

// On this descent the wheel needs no power at the starting speed, so a target of zero is already
// met at 11 m/s, though slower speeds might meet it as well. The assertion on the wheel power
// guards that premise.
TEST_F(PhysicsTest, SteepDescentMeetsZeroAtOnceAndRisesForPower) {
  setInclination(-15.0);
  double wheel = 0.0;
  prepareSlopeForces();
  resistancePowerAtWheel(11.0, wheel);
  ASSERT_LE(wheel, 0.0);
  double v = 0.0;
  EXPECT_EQ(velocityForPower(0, v, 0.0), 0u);
  EXPECT_EQ(v, 11.0);
  // A positive target is met where the wheel power has turned positive.
  const uint32_t flags = velocityForPower(0, v, 200.0);
  EXPECT_EQ(flags & kFatal, 0u);
  EXPECT_GT(v, 11.0);
  EXPECT_NEAR(state().pedalingPower, 200.0, 0.5);
}

TEST_F(PhysicsTest, FastTargetsWarnAboveTheTopGear) {
  double v = 0.0;
  const uint32_t flags = velocityForPower(0, v, 2000.0);
  // The flags are compared whole: the warning must stand alone, because the search itself
  // succeeds.
  EXPECT_EQ(flags, ResultOverMaxPoweredVelocity);
  EXPECT_GT(v, state().topGearVelocity);
}

// No comparison with such a target can succeed, so only the iteration limit ends the search. The
// velocity must still be finite and not negative.
TEST_F(PhysicsTest, ATargetThatIsNotANumberEndsAfterAllIterations) {
  double v = 5.0;
  const uint32_t flags = velocityForPower(0, v, NAN);
  EXPECT_TRUE(flags & ResultNotConverged);
  EXPECT_TRUE(std::isfinite(v));
  EXPECT_GE(v, 0.0);
}

TEST_F(PhysicsTest, TwentyPercentClimbWithLossesAtThePageLimits) {
  // 15 % at 10 Nm: the linear losses pass 100 % on this climb.
  profile().shellLoss = 15;
  profile().shellLossTorque = 10;
  profile().wheelLoss = 15;
  profile().wheelLossTorque = 10;
  profile().missionLoss = 15;
  setInclination(20.0);
  for (double target : {100.0, 300.0, 600.0}) {
    double v = 0.0;
    const uint32_t flags = velocityForPower(0, v, target);
    SCOPED_TRACE(target);
    EXPECT_EQ(flags & kFatal, 0u);
    EXPECT_GT(v, 0.0);
    EXPECT_LT(v * 3.6, 20.0);  // a walking-pace climb, not thousands of kph
    EXPECT_NEAR(state().pedalingPower, target, target * 0.01);
    EXPECT_TRUE(allFinite(state()));
    // Both torque-dependent stages sit at the bound: each passes half its power.
    EXPECT_NEAR(state().thrustPower, state().pedalingPower * 0.5 * 0.85 * 0.5, 1e-9 * target);
  }
  // The same climb with the first-run losses needs less power for the same speed.
  double withPageLimits = 0.0;
  powerForVelocity(0, 1.5, withPageLimits);
  profile().shellLoss = 3;
  profile().shellLossTorque = 50;
  profile().wheelLoss = 3;
  profile().wheelLossTorque = 20;
  profile().missionLoss = 3;
  double firstRun = 0.0;
  powerForVelocity(0, 1.5, firstRun);
  EXPECT_LT(firstRun, withPageLimits);
}

TEST_F(PhysicsTest, CadenceTheorySearchKeepsANegativeVelocity) {
  state().power = 0.0;
  EXPECT_EQ(velocityForCadencePower(), ResultTooShortPower);
  EXPECT_LT(state().velocity, 0.0);
  state().power = 250.0;
  EXPECT_EQ(velocityForCadencePower() & kFatal, 0u);
  EXPECT_NEAR(state().pedalingPower, 250.0, 2.5);
  double again = 0.0;
  powerForVelocity(0, state().velocity, again);
  EXPECT_NEAR(again, 250.0, 2.5);
}

TEST_F(PhysicsTest, EvaluateAtVelocityForGearCombination) {
  state().velocity = 10.0;
  EXPECT_EQ(evaluateAtVelocity(), 0u);
  EXPECT_EQ(state().power, state().pedalingPower);
  EXPECT_EQ(state().torque, state().pedalingTorque);
  EXPECT_EQ(state().force, state().pedalForce);
  EXPECT_EQ(state().cadencePoweredMax, 120.0);
  const double c = state().cadence;
  // The same parabola as above, at the cadence the evaluation chose: at 80, for example, the
  // factor is 14400 / (160 x 80) = 1.125.
  EXPECT_NEAR(state().maxPower, state().pedalingPower * 120 * 120 / (240 - c) / c, 1e-9);
  state().velocity = 0.0;
  evaluateAtVelocity();
  // Standing still must give a plain zero, not the result of a division by zero.
  EXPECT_EQ(state().maxPower, 0.0);
}

// One range with a ratio of 1 up to 25 km/h and no assist beyond it, so the rider's power jumps at
// a single speed.
class AssistedSolverTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    profile().motorLocation = MotorCrank;
    profile().assistRangeType[0] = AssistRangeConstant;
    profile().assistRangeEnd[0] = 25;
    profile().assistRatio[0] = 1.0;
    profile().assistRangeType[1] = AssistRangeNone;
    profile().assistRangeType[2] = AssistRangeNone;
  }
};

// The maximum and means belong to a whole run, so values left by an earlier one must not survive a
// single evaluation. At 20 km/h and ratio 1 the motor carries about half, hence the limit of 0.55.
TEST_F(AssistedSolverTest, PowerForVelocityClearsTheRunValuesFirst) {
  state().assistPowerMax = state().assistPowerMean = 5;
  state().assistTorqueMean = state().assistForceMean = 5;
  double power = 0.0;
  powerForVelocityAssisted(0, 20 / 3.6, power);
  EXPECT_EQ(state().assistPowerMax, 0.0);
  EXPECT_EQ(state().assistPowerMean, 0.0);
  EXPECT_EQ(state().assistTorqueMean, 0.0);
  EXPECT_EQ(state().assistForceMean, 0.0);
  EXPECT_GT(state().assistPower, 0.0);
  double plain = 0.0;
  powerForVelocity(0, 20 / 3.6, plain);
  EXPECT_LT(power, plain * 0.55);
}

// Just above the cut-off the rider's power jumps, so a target inside the jump has no matching
// velocity. If 60 W were needed below and 120 W above, 90 W would fit neither side. The search
// must flag the gap, not a failure, and keep the speed and power of both edges in the state.
TEST_F(AssistedSolverTest, TargetInTheCutOffStepIsTheAssistGap) {
  // 30 kph / 3.6 x 3.6 is a rounding step above 30: the sample at the
  // cut-off must still be the assisted one.
  for (const double end : {25.0, 30.0}) {
    profile().assistRangeEnd[0] = end;
    double below = 0.0, above = 0.0;
    powerForVelocityAssisted(0, end / 3.6, below);
    powerForVelocityAssisted(0, (end + 0.001) / 3.6, above);
    // Ratio 1: the rider gives about half of what the unassisted ride needs.
    ASSERT_LT(below, above * 0.6) << end;
    double v = 0.0;
    const uint32_t flags = velocityForPowerAssisted(0, v, (below + above) / 2);
    EXPECT_TRUE(flags & ResultAssistGap) << end;
    EXPECT_FALSE(flags & ResultSeekFailed) << end;
    EXPECT_EQ(state().assistCutoffSpeed, end);
    EXPECT_DOUBLE_EQ(state().assistCutoffSpeedAbove, end + 0.001);
    EXPECT_DOUBLE_EQ(state().assistCutoffPower, below);
    EXPECT_DOUBLE_EQ(state().assistCutoffPowerAbove, above);
  }
}

// At 40 km/h the motor is off, so the target can come from the plain evaluation, and the assisted
// search must agree with it. The zero assist power also shows that nothing is left over from the
// search at 18 km/h.
TEST_F(AssistedSolverTest, TargetsInsideAndAboveTheRanges) {
  double target = 0.0;
  powerForVelocityAssisted(0, 18 / 3.6, target);
  double v = 0.0;
  EXPECT_EQ(velocityForPowerAssisted(0, v, target), 0u);
  EXPECT_NEAR(v * 3.6, 18.0, 0.01);
  EXPECT_GT(state().assistPower, 0.0);
  // Above every range the plain search answers and the motor is off.
  powerForVelocity(0, 40 / 3.6, target);
  EXPECT_EQ(velocityForPowerAssisted(0, v, target), 0u);
  EXPECT_NEAR(v * 3.6, 40.0, 0.01);
  EXPECT_EQ(state().assistPower, 0.0);
}

}  // namespace
}  // namespace velkora
