/*
 * Checks how the resistance at the wheel is built up, from the load on each wheel to the power
 * that rolling, slope and air take at a velocity. The load, coefficient and drag calculations read
 * the shared profile and state and leave their results there: load shares and coefficients in the
 * profile, drags in the state. Their order matters: the inclination and its rolling coefficient
 * come first, then prepareSlopeForces(), then resistancePowerAtWheel(). The tests change a few
 * inputs and read the results back from the two records.
 */
#include "physics/resistances.h"

#include <cmath>

#include "physics/physics_constants.h"
#include "physics_fixture.h"

namespace velkora {
namespace {

using testing::PhysicsTest;

// Positions 1 to 5 have an angle of their own; 0 and numbers outside the table, such as 6 and -1,
// give 0.
TEST(TorsoAngleForPosition, AnglesOfThePositions) {
  const struct {
    int32_t position;
    double angle;
  } cases[] = {{0, 0.0}, {1, 24.0}, {2, 30.0}, {3, 41.0}, {4, 47.3}, {5, 72.5}, {6, 0.0}, {-1, 0.0}};
  for (const auto& c : cases) EXPECT_EQ(torsoAngleForPosition(c.position), c.angle) << c.position;
}

// The year enters through the logarithm of the years since 2000, so 2001 joins the earlier years
// without a jump. For a 50 mm rim and 24 spokes the value without the year term is about 29.45,
// and 2011 brings it down to about 21.30.
TEST(PredictWheelResist, ModelYearCountsFrom2001To2017) {
  auto resist = [](int32_t year) { return predictWheelResist(50, 24, year).resist; };
  const double noYearTerm = 38.572590548 * std::exp(0.008015186913 * 24 - 0.00924480958 * 50);
  EXPECT_NEAR(resist(1970), noYearTerm, 1e-12);
  EXPECT_NEAR(resist(2000), noYearTerm, 1e-12);
  EXPECT_NEAR(resist(2001), noYearTerm, 1e-12);  // log10(1) = 0
  EXPECT_NEAR(resist(2011), noYearTerm * std::exp(-0.034550905509 * 9 * std::log10(11.0)), 1e-12);
  // Exact equality holds because later years are treated as 2017. The strict comparison with 2016
  // shows that the limit does not set in a year early.
  EXPECT_EQ(resist(2017), resist(2018));
  EXPECT_EQ(resist(2017), resist(2100));
  EXPECT_LT(resist(2017), resist(2016));
  EXPECT_EQ(predictWheelResist(50, 24, 2011).velocityKph, 50.0);
}

TEST(PredictWheelResist, DeeperRimsAndFewerSpokesResistLess) {
  EXPECT_LT(predictWheelResist(80, 24, 2011).resist, predictWheelResist(30, 24, 2011).resist);
  EXPECT_LT(predictWheelResist(50, 16, 2011).resist, predictWheelResist(50, 32, 2011).resist);
}

TEST_F(PhysicsTest, LoadOnAFlatRoadIs45FrontAnd55Rear) {
  computeLoadDistribution(0.0, 0.0);
  EXPECT_DOUBLE_EQ(profile().loadShare[0], 0.45);
  EXPECT_DOUBLE_EQ(profile().loadShare[1], 0.55);
}

// Inclination and thrust both shift load to the rear, and the two shares must still add up to one.
TEST_F(PhysicsTest, LoadMovesBackUphillAndWithThrust) {
  computeLoadDistribution(10.0, 0.0);
  const double climbing = profile().loadShare[1];
  EXPECT_GT(climbing, 0.55);
  computeLoadDistribution(10.0, 5.0);
  EXPECT_GT(profile().loadShare[1], climbing);
  EXPECT_DOUBLE_EQ(profile().loadShare[0] + profile().loadShare[1], 1.0);
  // A very steep climb puts everything on the rear wheel; the share is limited.
  computeLoadDistribution(100.0, 0.0);
  // The limit gives exactly 0 and 1, so no tolerance is needed. The steep descent with negative
  // thrust below checks the same limit at the front wheel.
  EXPECT_EQ(profile().loadShare[1], 1.0);
  EXPECT_EQ(profile().loadShare[0], 0.0);
  computeLoadDistribution(-100.0, -30.0);
  EXPECT_EQ(profile().loadShare[1], 0.0);
  EXPECT_EQ(profile().loadShare[0], 1.0);
}

// The surface scales the combined coefficients after the tyres are weighted by load: 0.00345 for
// rolling and 0.795 for friction. BPN 100 with wetness 2 gives 0.00345 x 1.333 x 1.1 = 0.00506.
// Wetness 1 lowers rolling but wetness 2 raises it, while friction falls to 0.7 in both.
TEST_F(PhysicsTest, RoadSurfaceFactorsOfRollingAndFriction) {
  // Tyre coefficients are for BPN 75; on a flat road the shares are 0.45/0.55.
  const double rollingAt75 = 0.004 * 0.45 + 0.003 * 0.55;
  const double frictionAt75 = 0.75 * 0.55 + 0.85 * 0.45;
  const struct {
    int32_t bpn;
    int32_t wetness;
    double rollingFactor;
    double frictionFactor;
  } cases[] = {
      {75, 0, 1.0, 1.0},
      {75, 1, 0.8, 0.7},
      {75, 2, 1.1, 0.7},
      {40, 0, 40.0 / 75, 40.0 / 75},
      {100, 2, 100.0 / 75 * 1.1, 100.0 / 75 * 0.7},
  };
  for (const auto& c : cases) {
    profile().roadBpn = c.bpn;
    profile().roadWetness = c.wetness;
    state().inclination = 0.0;
    computeRollingCoefficient(0.0);
    EXPECT_NEAR(profile().rollingCoefficientCombined, rollingAt75 * c.rollingFactor, 1e-15)
        << c.bpn << " " << c.wetness;
    EXPECT_NEAR(profile().frictionCoefficientCombined, frictionAt75 * c.frictionFactor, 1e-14)
        << c.bpn << " " << c.wetness;
    // Surface and wetness scale both wheels alike and cancel out of the share, which stays 0.3825
    // / 0.795 = 0.481 in each case.
    EXPECT_NEAR(profile().frictionShare[0], 0.85 * 0.45 / frictionAt75, 1e-15);
    EXPECT_DOUBLE_EQ(profile().frictionShare[0] + profile().frictionShare[1], 1.0);
  }
}

// The factor is the square of 23 mm over the mean width, each tyre weighted by its load share, and
// is held at 1 for wider tyres. A 20 mm front and 23 mm rear give a mean of 21.65 mm and a factor
// of 529 / 468.7 = 1.129.
TEST_F(PhysicsTest, TyreWidthFactorIsOneFor23mmUnder83kgAndNeverBelow) {
  profile().weightExceptWheels = 0;
  profile().equipmentWeight = 23;  // with the 60 kg rider: 83 kg
  rederive();
  const struct {
    double front, rear, expected;
  } cases[] = {
      {23, 23, 1.0},
      {28, 28, 1.0},
      {50, 50, 1.0},
      {18, 18, 23.0 * 23.0 / (18.0 * 18.0)},
      {20, 23, 23.0 * 23.0 / std::pow(20 * 0.45 + 23 * 0.55, 2)},
  };
  for (const auto& c : cases) {
    profile().tyreSize[0] = c.front;
    profile().tyreSize[1] = c.rear;
    EXPECT_NEAR(tyreWidthRollingFactor(), c.expected, 1e-12) << c.front << "/" << c.rear;
  }
  profile().tyreSize[0] = profile().tyreSize[1] = 23;
  profile().equipmentWeight = 40;  // heavier than 83 kg in all
  // 60 kg of rider and 40 kg of equipment make 100 kg. The new weight counts at once, without
  // another rederive().
  EXPECT_NEAR(tyreWidthRollingFactor(), 100.0 / 83.0, 1e-12);
}

TEST_F(PhysicsTest, SlopeForcesPullDownhill) {
  const double m = profile().bodyWeight + profile().equipmentWeight;
  for (double g : {-20.0, -5.0, 0.0, 7.0, 25.0}) {
    setInclination(g);
    prepareSlopeForces();
    // The inclination is rise over run in percent, so the angle is its arc tangent: at 25 % the
    // sine is 0.2425, not 0.25. The forces are in kilograms and are multiplied by gravity only
    // when turned into power.
    const double a = std::atan(g / 100.0);
    EXPECT_NEAR(state().gradientDrag, std::sin(a) * m, 1e-12) << g;
    EXPECT_NEAR(state().rollingDrag, tyreWidthRollingFactor() * std::cos(a) * m * profile().rollingCoefficientCombined,
                1e-12)
        << g;
    if (g < 0) {
      EXPECT_LT(state().gradientDrag, 0.0);
    }
  }
}

// At wear 1 the factor follows the sine of the torso angle and is 1 at 30 degrees. Angle 0 has its
// own value, 0.542, where the sine formula would give 0.2. Wear levels scale the result, and one
// outside the table, such as 9, counts as 1.
TEST_F(PhysicsTest, PositionWearFactor) {
  const struct {
    double angle;
    int32_t wear;
    double expected;
  } cases[] = {
      {30, 1, 1.0},
      {0, 1, 0.2 + std::sin(20 * kPi / 180)},
      {20, 1, std::sin(20 * kPi / 180) / 0.5 * 0.8 + 0.2},
      {90, 1, 1.8},
      {30, 0, 0.956},
      {30, 2, 1.07},
      {30, 3, 1.2},
      {30, 4, 1.3},
      {30, 9, 1.0},
  };
  for (const auto& c : cases) {
    profile().torsoAngle = c.angle;
    profile().wear = c.wear;
    EXPECT_NEAR(positionWearFactor(), c.expected, 1e-12) << c.angle << " " << c.wear;
  }
}

// At 50 km/h and a density ratio of 1 the wheel drag power is the sum of the two wheels' own
// values, 20 in front and 12 behind. Doubling the rear tyre to 46 mm doubles only its part, to 24.
TEST_F(PhysicsTest, WheelResistIsThePowerAtItsVelocityOn23mmTyres) {
  profile().tyreSize[0] = profile().tyreSize[1] = 23;
  state().airDensityRatio = 1.0;
  prepareSlopeForces();
  double wheelPower = 0.0;
  resistancePowerAtWheel(50.0 / 3.6, wheelPower);
  EXPECT_NEAR(state().wheelAirDragPower, 20.0 + 12.0, 1e-9);
  // Wider tyres add drag in proportion.
  profile().tyreSize[1] = 46;
  resistancePowerAtWheel(50.0 / 3.6, wheelPower);
  EXPECT_NEAR(state().wheelAirDragPower, 20.0 + 24.0, 1e-9);
}

TEST_F(PhysicsTest, HelmetAndShellTerms) {
  state().airDensityRatio = 1.0;
  const double v = 50.0 / 3.6;
  computeAirDrag(v, 0.0);
  const double normal = state().humanAirDrag;
  const double shell = state().shellAirDrag;
  profile().helmet = 0;
  computeAirDrag(v, 0.0);
  // The constant turns a difference in drag force back into power at 50 km/h, the speed at which
  // the helmet terms apply: 3.0 more for helmet 0 and 4.12 less for helmet 2, compared with helmet
  // 1.
  EXPECT_NEAR((state().humanAirDrag - normal) * kPowerAt50KphToForce, 3.0, 1e-9);
  profile().helmet = 2;
  computeAirDrag(v, 0.0);
  EXPECT_NEAR((state().humanAirDrag - normal) * kPowerAt50KphToForce, -4.12, 1e-9);
  // An aero shell scales only the shell; the human part keeps the plain shell.
  profile().helmet = 1;
  profile().shellType = 1;
  computeAirDrag(v, 0.0);
  EXPECT_NEAR(state().shellAirDrag, shell * 0.7, 1e-12);
  EXPECT_NEAR(state().humanAirDrag, normal, 1e-12);
}

TEST_F(PhysicsTest, ResistancePowerIsTheSumOfItsParts) {
  setInclination(4.0);
  state().windSpeed = 3.0;
  state().airDensityRatio = 0.9;
  profile().pelotonDragRatio = 0.8;
  prepareSlopeForces();
  double wheelPower = 0.0;
  const double v = 9.0;
  EXPECT_EQ(resistancePowerAtWheel(v, wheelPower), 0u);
  // Air drag power uses the air speed, 3 + 9 = 12 m/s, with density and drafting multiplied in
  // here: 12 x 0.9 x 0.8 = 8.64 before gravity. Rolling and slope use the ground speed of 9 m/s.
  const double k = (3.0 + v) * 0.9 * 0.8 * kGravity;
  EXPECT_NEAR(state().totalAirDrag, state().shellAirDrag + state().humanAirDrag + state().wheelAirDrag, 1e-12);
  EXPECT_NEAR(state().airDragPower, state().totalAirDrag * k, 1e-9);
  EXPECT_NEAR(state().humanAirDragPower, state().humanAirDrag * k, 1e-9);
  EXPECT_NEAR(state().rollingDragPower, state().rollingDrag * v * kGravity, 1e-9);
  EXPECT_NEAR(state().gradientDragPower, state().gradientDrag * v * kGravity, 1e-9);
  EXPECT_NEAR(wheelPower, state().airDragPower + state().rollingDragPower + state().gradientDragPower, 1e-9);
  EXPECT_NEAR(state().totalDrag, state().rollingDrag + state().totalAirDrag + state().gradientDrag, 1e-12);
}

TEST_F(PhysicsTest, NoAirSpeedMeansNoAirDragInEitherPelotonMode) {
  for (int32_t mode : {0, 1}) {
    profile().pelotonMode = mode;
    const double v = 8.0;
    // Wind and rider cancel to an air speed of exactly zero, so the drags can be compared without
    // a tolerance. With mode 1 the drafting ratio is calculated from that zero too, and must not
    // spoil the wheel power.
    state().windSpeed = -v;
    prepareSlopeForces();
    double wheelPower = 0.0;
    resistancePowerAtWheel(v, wheelPower);
    EXPECT_EQ(state().shellAirDrag, 0.0);
    EXPECT_EQ(state().humanAirDrag, 0.0);
    EXPECT_EQ(state().wheelAirDrag, 0.0);
    EXPECT_EQ(state().airDragPower, 0.0);
    EXPECT_NEAR(wheelPower, state().rollingDragPower + state().gradientDragPower, 1e-12);
  }
}

// The air speed is 5 - 15 = -10 m/s. The drag force stays positive and the power takes its sign
// from the air speed, so on this flat road the wind's push outweighs rolling and the wheel needs
// negative power.
TEST_F(PhysicsTest, TailWindFasterThanRiderPushesAndStaysANumber) {
  profile().pelotonMode = 1;  // drafting calculated from a negative air speed
  state().windSpeed = -15.0;
  prepareSlopeForces();
  double wheelPower = 0.0;
  resistancePowerAtWheel(5.0, wheelPower);
  EXPECT_LT(state().airDragPower, 0.0);
  EXPECT_GT(state().totalAirDrag, 0.0);
  EXPECT_TRUE(std::isfinite(wheelPower));
  EXPECT_LT(wheelPower, 0.0);
}

TEST_F(PhysicsTest, WarnsAboveTopGearSpeedAtPoweredMaxCadence) {
  prepareSlopeForces();
  double wheelPower = 0.0;
  const double top = state().topGearVelocity;
  ASSERT_GT(top, 0.0);
  // The limit itself still belongs to the top gear; the warning needs a speed strictly above it.
  EXPECT_EQ(resistancePowerAtWheel(top, wheelPower), 0u);
  EXPECT_EQ(resistancePowerAtWheel(top + 0.01, wheelPower), ResultOverMaxPoweredVelocity);
}

}  // namespace
}  // namespace velkora
