// The bounded least squares of the two scales, and the coasting fit that
// must not take braking for drag.

#include "calibration/calibration_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace velkora {
namespace {

constexpr FitBounds kWide{0.2, 5.0, 0.2, 5.0};

// Rows of a rider at the scales, speeds 4..14 m/s, with noise of `noise` W.
std::vector<FitRow> rowsAt(double kr, double ka, double noise, std::size_t count = 60, uint32_t seed = 3) {
  std::mt19937 random(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<FitRow> rows;
  for (std::size_t i = 0; i < count; ++i) {
    const double v = 4.0 + 10.0 * static_cast<double>(i) / static_cast<double>(count);
    const double rolling = 3.0 * v;
    const double air = 0.2 * v * v * v;
    const double base = 40.0 * std::sin(static_cast<double>(i));
    rows.push_back({base + kr * rolling + ka * air + noise * normal(random), base, rolling, air});
  }
  return rows;
}

TEST(CalibrationFit, FindsTheScalesAndHoldsThemToTheirBounds) {
  struct Case {
    double kr, ka;
    FitBounds bounds;
    double wantR, wantA;
    bool rAtBound, aAtBound;
  };
  const Case cases[] = {
      {1.0, 1.0, kWide, 1.0, 1.0, false, false},
      {1.7, 0.8, kWide, 1.7, 0.8, false, false},
      {3.0, 0.9, {0.5, 2.0, 0.2, 5.0}, 2.0, -1, true, false},  // the rolling limit stops it
      // The drag limit stops it; rolling runs to its own limit to make up.
      {1.2, 2.5, {0.5, 2.0, 0.5, 1.5}, 2.0, 1.5, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kr << " " << c.ka);
    const ScaleFit fit = fitScales(rowsAt(c.kr, c.ka, 0.0), c.bounds);
    ASSERT_TRUE(fit.ok);
    if (c.wantR > 0) {
      EXPECT_NEAR(fit.rolling, c.wantR, 1e-9);
    }
    if (c.wantA > 0) {
      EXPECT_NEAR(fit.air, c.wantA, 1e-9);
    }
    EXPECT_EQ(fit.rollingAtBound, c.rAtBound);
    EXPECT_EQ(fit.airAtBound, c.aAtBound);
    EXPECT_GE(fit.rolling, c.bounds.rollingMin);
    EXPECT_LE(fit.rolling, c.bounds.rollingMax);
    EXPECT_GE(fit.air, c.bounds.airMin);
    EXPECT_LE(fit.air, c.bounds.airMax);
  }
}

TEST(CalibrationFit, StandardErrorsFollowTheNoise) {
  const ScaleFit quiet = fitScales(rowsAt(1.3, 0.9, 2.0), kWide);
  const ScaleFit noisy = fitScales(rowsAt(1.3, 0.9, 20.0), kWide);
  ASSERT_TRUE(quiet.ok && noisy.ok);
  EXPECT_NEAR(quiet.rolling, 1.3, 4 * quiet.rollingSe);
  EXPECT_NEAR(quiet.air, 0.9, 4 * quiet.airSe);
  EXPECT_NEAR(noisy.airSe / quiet.airSe, 10.0, 2.0);
  EXPECT_NEAR(noisy.rms, 20.0, 5.0);
}

TEST(CalibrationFit, TooFewOrUselessRowsGiveNoFit) {
  EXPECT_FALSE(fitScales(rowsAt(1, 1, 0, kMinFitRows - 1), kWide).ok);
  std::vector<FitRow> flat(20, FitRow{100, 0, 0, 10});  // no rolling power at all
  EXPECT_FALSE(fitScales(flat, kWide).ok);
  std::vector<FitRow> nan = rowsAt(1, 1, 0, 10);
  for (FitRow& r : nan) r.target = std::nan("");
  EXPECT_FALSE(fitScales(nan, kWide).ok);
}

// Coasting rows: 0 W at the wheel, the slope and deceleration power in the
// target. A braking segment loses more than drag and rolling take.
TEST(CalibrationFit, CoastingFitIsNotFooledByBraking) {
  std::vector<FitRow> rows = rowsAt(1.2, 0.9, 3.0, 80);
  for (FitRow& r : rows) {
    r.target -= r.base;
    r.base = 0;
  }
  std::mt19937 random(11);
  std::uniform_real_distribution<double> extra(30.0, 400.0);
  for (std::size_t i = 0; i < rows.size(); i += 3) rows[i].target += extra(random);  // a third braked
  const ScaleFit plain = fitScales(rows, kWide);
  const ScaleFit robust = fitScalesRobust(rows, kWide);
  ASSERT_TRUE(plain.ok && robust.ok);
  // Least squares takes braking for resistance.
  EXPECT_GT(std::fabs(plain.rolling / 1.2 - 1) + std::fabs(plain.air / 0.9 - 1), 0.3);
  EXPECT_NEAR(robust.air, 0.9, 0.9 * 0.05);
  EXPECT_NEAR(robust.rolling, 1.2, 1.2 * 0.1);
  EXPECT_GE(robust.rejected, 20u);
  EXPECT_EQ(robust.used + robust.rejected, rows.size());
}

}  // namespace
}  // namespace velkora
