/*
 * Checks the air pressure at altitude and the share of air drag left to a rider in a group. The
 * pressure tests call a plain function, while the group tests set the profile first, because
 * draftingRatio reads its rider count and rotation from there. The page variant gets its values as
 * arguments. Drafting results are capped at 1, and input outside a formula's domain gives a
 * defined number instead of NaN.
 */
#include "physics/environment.h"

#include <cmath>

#include "physics_fixture.h"

namespace velkora {
namespace {

using testing::PhysicsTest;

// At altitude 0 the base of the power is 1, so the temperature drops out.
TEST(AirPressureFromAltitude, SeaLevelIsStandardAtAnyTemperature) {
  for (double t : {-50.0, -10.0, 0.0, 15.0, 20.0, 50.0}) {
    EXPECT_DOUBLE_EQ(airPressureFromAltitude(t, 0.0), 1013.25) << t;
  }
}

TEST(AirPressureFromAltitude, FollowsBarometricFormula) {
  // 1000 m at 15 Celsius: about 898.7 hPa.
  EXPECT_NEAR(airPressureFromAltitude(15.0, 1000.0), 1013.25 * std::pow(1.0 - 6.5 / 288.15, 5.2559), 1e-9);
  EXPECT_NEAR(airPressureFromAltitude(15.0, 1000.0), 898.7, 0.05);
  // Below sea level the pressure rises; within the page's limits it stays positive.
  EXPECT_GT(airPressureFromAltitude(20.0, -100.0), 1013.25);
  EXPECT_GT(airPressureFromAltitude(-50.0, 10000.0), 0.0);
}

TEST(AirPressureFromAltitude, OutsideTheFormulasDomainIsZeroNotNaN) {
  // Base of the power negative, and a temperature at absolute zero.
  EXPECT_EQ(airPressureFromAltitude(-50.0, 40000.0), 0.0);
  EXPECT_EQ(airPressureFromAltitude(-273.15, 100.0), 0.0);
  // Below absolute zero the quotient changes sign and the base is positive again, so a check of
  // the base alone would not catch this.
  EXPECT_EQ(airPressureFromAltitude(-300.0, 100.0), 0.0);
  EXPECT_EQ(airPressureFromAltitude(NAN, 100.0), 0.0);
}

class DraftingTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    profile().pelotonMode = 1;
    profile().pelotonVelocity = 40;
    profile().pelotonWheelDistance = 30;
    profile().pelotonRotate = 0;
  }
  // The formula for ne effective riders at air speed va (m/s), not rotating.
  static double formula(double ne, double va) {
    // The factor 3.6 turns m/s into km/h. Ten riders at 12 m/s give about 0.631 * 0.985 * 0.903 =
    // 0.561.
    return (1.0 / std::pow(ne, 0.2)) * (std::pow(40.0, 0.2) / std::pow(va * 3.6, 0.2)) *
           (std::pow(30.0, 0.2) / std::pow(50.0, 0.2));
  }
};

TEST_F(DraftingTest, FewerThanTwoRidersDoNotDraft) {
  for (int32_t n : {-3, 0, 1}) {
    profile().pelotonNumber = n;
    EXPECT_EQ(draftingRatio(12.0), 1.0) << n;
  }
}

// From 15 riders on the effective count is 15 + n / 10, so 40 riders give 19. It jumps from 14 to
// 16.5 between 14 and 15 riders.
TEST_F(DraftingTest, RidersCountUpTo14ThenATenthPlus15) {
  const struct {
    int32_t riders;
    double effective;
  } cases[] = {{2, 2.0}, {10, 10.0}, {14, 14.0}, {15, 16.5}, {40, 19.0}, {100, 25.0}};
  for (const auto& c : cases) {
    profile().pelotonNumber = c.riders;
    EXPECT_NEAR(draftingRatio(12.0), formula(c.effective, 12.0), 1e-12) << c.riders;
  }
}

TEST_F(DraftingTest, RotatingTheTopSharesTheLeadersFullDrag) {
  profile().pelotonNumber = 10;
  profile().pelotonRotate = 1;
  const double r = formula(10.0, 12.0);
  EXPECT_NEAR(draftingRatio(12.0), (9.0 * r + 1.0) / 10.0, 1e-12);
}

TEST_F(DraftingTest, NeverAboveOne) {
  // Slow air speed: the raw formula exceeds 1.
  profile().pelotonNumber = 2;
  // The raw value is about 1.27 here, so the cap is really reached.
  ASSERT_GT(formula(2.0, 1.0), 1.0);
  EXPECT_EQ(draftingRatio(1.0), 1.0);
}

TEST_F(DraftingTest, NoAirSpeedOrTailWindFasterThanRiderGivesOne) {
  profile().pelotonNumber = 10;
  EXPECT_EQ(draftingRatio(0.0), 1.0);
  EXPECT_EQ(draftingRatio(-0.5), 1.0);
  EXPECT_EQ(draftingRatio(-20.0), 1.0);
  EXPECT_EQ(draftingRatio(-1e-300), 1.0);
}

TEST(DraftingRatioForPage, InputRatioIsShownUpToOne) {
  EXPECT_DOUBLE_EQ(draftingRatioForPage(0.875, 40, 10, 30, 1, 0), 0.875);
  EXPECT_EQ(draftingRatioForPage(1.2, 40, 10, 30, 1, 0), 1.0);
  EXPECT_EQ(draftingRatioForPage(NAN, 40, 10, 30, 1, 0), 1.0);
}

TEST(DraftingRatioForPage, CalculatedWithFortyKphReference) {
  const double raw =
      (1.0 / std::pow(10.0, 0.2)) * (std::pow(40.0, 0.2) / std::pow(45.0, 0.2)) * std::pow(30.0 / 50.0, 0.2);
  EXPECT_NEAR(draftingRatioForPage(0.5, 45, 10, 30, 0, 1), raw, 1e-12);
  EXPECT_NEAR(draftingRatioForPage(0.5, 45, 10, 30, 1, 1), (9.0 * raw + 1.0) / 10.0, 1e-12);
  EXPECT_EQ(draftingRatioForPage(0.5, 45, 1, 30, 1, 1), 1.0);
}

TEST(DraftingRatioForPage, ValuesTypedBeforeTheCheckGiveANumber) {
  // The page recomputes while the user types; the check comes later.
  EXPECT_EQ(draftingRatioForPage(1, 0, 10, 30, 1, 1), 1.0);
  EXPECT_EQ(draftingRatioForPage(1, -40, 10, 30, 1, 1), 1.0);
  EXPECT_EQ(draftingRatioForPage(1, 40, 10, -30, 0, 1), 1.0);
  // Distance 0 is within the formula, whose distance factor becomes 0, so the result is 0 and not
  // the fallback 1.
  EXPECT_EQ(draftingRatioForPage(1, 40, 10, 0, 0, 1), 0.0);
}

}  // namespace
}  // namespace velkora
