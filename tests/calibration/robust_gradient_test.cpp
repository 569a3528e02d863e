// The robust gradient: the slope of the recorded altitude over +-50 m, and
// the analysis' own gradient where the slope is not to be trusted.

#include "activity/robust_gradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "activity/activity_options.h"
#include "activity/prediction_fixture.h"
#include "base/extension_settings.h"
#include "base/process_state.h"
#include "model_ride.h"

namespace velkora {
namespace {

struct Track {
  std::vector<TrackPoint> points;
  std::vector<RawTrackSample> raw;
  std::vector<double> own;  // the analysis' gradient, 99 % to tell it apart
};

// 1 s steps at `speed` m/s on a grade of `grade` %, the altitude recorded
// `lag` s late, every point in sector 1.
Track steadyTrack(std::size_t n, double speed, double grade, double lag = 0) {
  Track t;
  t.points.resize(n);
  t.raw.resize(n);
  t.own.assign(n, 99.0);
  for (std::size_t i = 0; i < n; ++i) {
    const double d = speed * static_cast<double>(i);
    t.points[i].effective = 1;
    t.raw[i] = {static_cast<uint32_t>(1000 + i), d, 100.0 + std::max(0.0, d - lag * speed) * grade / 100.0, speed};
  }
  return t;
}

TEST(RobustGradient, TheSlopeOfTheRecordedAltitudeWithinTheWindow) {
  Track t = steadyTrack(200, 5.0, 4.0);
  const RobustGradientCounts c = robustInclinations(t.raw, t.points, 0.0, 50.0, 25.0, t.own);
  // Ends of the sector: the window does not reach half its width on one side.
  EXPECT_EQ(t.own[0], 99.0);
  EXPECT_EQ(t.own[199], 99.0);
  EXPECT_NEAR(t.own[100], 4.0, 1e-9);
  EXPECT_EQ(c.robust + c.sparse, 200u);
  EXPECT_EQ(c.sparse, 2u * 5u);  // 5 points of 5 m each end
}

TEST(RobustGradient, LaggedAltitudeIsTakenBackByTheLag) {
  // Grade changes from 0 to 6 % at 500 m; the barometer records it 6 s late.
  Track t = steadyTrack(300, 5.0, 0.0);
  for (std::size_t i = 0; i < 300; ++i) {
    const double place = std::max(0.0, t.raw[i].distance - 6.0 * 5.0);
    t.raw[i].altitude = 100.0 + std::max(0.0, place - 500.0) * 0.06;
  }
  std::vector<double> late = t.own, advanced = t.own;
  robustInclinations(t.raw, t.points, 0.0, 50.0, 25.0, late);
  robustInclinations(t.raw, t.points, 6.0, 50.0, 25.0, advanced);
  // 60 m past the change the slope stands at 6 % once the lag is undone.
  EXPECT_NEAR(advanced[112], 6.0, 1e-6);
  EXPECT_LT(late[112], 5.5);
}

TEST(RobustGradient, KeepsTheOwnGradientWhereTheSlopeIsNotToBeTrusted) {
  {
    // A GPS jump: 40 m of distance in one second at 5 m/s.
    Track t = steadyTrack(200, 5.0, 2.0);
    for (std::size_t i = 100; i < 200; ++i) t.raw[i].distance += 40.0;
    const RobustGradientCounts c = robustInclinations(t.raw, t.points, 0.0, 50.0, 25.0, t.own);
    EXPECT_EQ(t.own[100], 99.0);
    EXPECT_GT(c.disagreeing, 0u);
    EXPECT_NEAR(t.own[50], 2.0, 1e-9);
  }
  {
    // A gap of 30 s in sector 1 splits it; the points beside it are sparse.
    Track t = steadyTrack(200, 5.0, 2.0);
    for (std::size_t i = 100; i < 200; ++i) t.points[i].effective = 2;
    robustInclinations(t.raw, t.points, 0.0, 50.0, 25.0, t.own);
    EXPECT_EQ(t.own[99], 99.0);
    EXPECT_EQ(t.own[100], 99.0);
    EXPECT_NEAR(t.own[150], 2.0, 1e-9);
  }
  {
    // Beyond the unreal limit; outside every sector.
    Track t = steadyTrack(200, 5.0, 30.0);
    t.points[150].effective = 0;
    const RobustGradientCounts c = robustInclinations(t.raw, t.points, 0.0, 50.0, 25.0, t.own);
    EXPECT_EQ(t.own[100], 99.0);
    EXPECT_EQ(t.own[150], 99.0);
    EXPECT_GT(c.unreal, 0u);
  }
}

TEST(RobustGradient, FastHillyRidesTakeTheWiderWindow) {
  Track fastHilly = steadyTrack(600, 10.0, 3.0);
  Track slowHilly = steadyTrack(600, 6.0, 3.0);
  Track fastFlat = steadyTrack(600, 10.0, 0.5);
  EXPECT_EQ(robustHalfWidth(fastHilly.raw, fastHilly.points), kRobustHalfWidthFast);
  EXPECT_EQ(robustHalfWidth(slowHilly.raw, slowHilly.points), kRobustHalfWidth);
  EXPECT_EQ(robustHalfWidth(fastFlat.raw, fastFlat.points), kRobustHalfWidth);
}

// The option reaches the prediction: with it the inclinations of a ride with
// a lagging, noisy barometer follow the course; without it they are the
// track analysis' own, as they always were.
TEST(RobustGradient, TheOptionTurnsItOnInThePrediction) {
  resetProcessState();
  platform::HeadlessPlatform headless;
  platform::install(&headless);
  test_support::setFirstRunPhysics();
  keepActivityOptions();
  model_ride::ModelRideSpec spec;
  spec.seconds = 1200;
  spec.lag = 0;
  spec.altitudeNoise = 0.6;
  ride_fixture::Ride ride = model_ride::generateRide(profileRecord(), spec);
  ride.fields &= ~(ride_fixture::kPower | ride_fixture::kCadence);
  auto errorOf = [&ride]() {
    test_support::PredictedRide predicted;
    test_support::predictRide(ride, predicted);
    EXPECT_EQ(predicted.code, 0u);
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = 100; i + 100 < predicted.points.size(); ++i) {
      const double course = 100.0 * model_ride::courseGrade(ride.samples[i].distance / 100.0);
      sum += (predicted.points[i].inclination - course) * (predicted.points[i].inclination - course);
      ++n;
    }
    return std::sqrt(sum / static_cast<double>(n));
  };
  const double own = errorOf();
  ASSERT_TRUE(setExtensionValue(kRobustGradientKey, "1"));
  const double robust = errorOf();
  ASSERT_TRUE(setExtensionValue(kRobustGradientKey, "0"));
  EXPECT_EQ(errorOf(), own);
  EXPECT_LT(robust, 0.6 * own) << robust << " % against " << own << " %";
  resetProcessState();
  platform::install(nullptr);
}

}  // namespace
}  // namespace velkora
