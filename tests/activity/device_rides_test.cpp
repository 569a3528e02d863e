// Commands 901 and 902 on rides as real devices record them, built in code:
// smart recording at uneven steps, rides without a speed or without a
// distance field, one local type reused for every message, sessions that
// hold invalid values and records without a fix.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "activity/activity_commands.h"
#include "app/command_executor.h"
#include "base/process_state.h"
#include "base/settings.h"
#include "base/settings_record.h"
#include "common/first_run.h"
#include "common/temp_dir.h"
#include "platform/headless/dialog_driver.h"
#include "platform/headless/headless_platform.h"
#include "ride/activity_model.h"
#include "ride_fixture.h"

namespace velkora {
namespace {

using namespace ride_fixture;

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

class Lcg {
 public:
  explicit Lcg(uint32_t seed) : state_(seed) {}
  // Uniform in [0, 1).
  double next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 24);
  }

 private:
  uint32_t state_;
};

// A ride along a winding road, simulated second by second and recorded at
// the given steps. Speed 5..10 m/s, one stop of `stop` seconds half way.
struct RideTruth {
  double distance = 0;    // m, moving
  double movingTime = 0;  // s
};

Ride deviceRide(const std::vector<uint32_t>& steps, uint32_t fields, RideTruth& truth, uint32_t stop = 90) {
  Ride ride;
  ride.fields = fields;
  const double metresPerDegree = 111195.0;
  double lat = 46.0, lon = 8.0, distance = 0, heading = 40;
  uint32_t t = 1000000000, second = 0;
  uint32_t stopAt = 0;
  for (uint32_t s : steps) stopAt += s;
  stopAt /= 2;
  truth = RideTruth{};
  auto sample = [&](double speed) {
    Sample s;
    s.timestamp = t;
    s.lat = semicircles(lat);
    s.lon = semicircles(lon);
    s.altitude = rawAltitude(500.0 + 30.0 * std::sin(second / 200.0));
    s.distance = static_cast<uint32_t>(std::lround(distance * 100.0));
    s.speed = static_cast<uint16_t>(std::lround(speed * 1000.0));
    s.heartRate = 130;
    return s;
  };
  auto speedAt = [&](uint32_t sec) { return 7.5 + 2.5 * std::sin(sec / 97.0); };
  ride.samples.push_back(sample(speedAt(0)));
  bool stopped = false;
  for (uint32_t step : steps) {
    if (!stopped && second >= stopAt) {
      // The rider stops at lights: recorded as they halt and as they start.
      stopped = true;
      t += stop;
      second += stop;
      ride.samples.push_back(sample(0.0));
      t += 1;
      second += 1;
      ride.samples.push_back(sample(0.0));
    }
    for (uint32_t k = 0; k < step; ++k) {
      const double v = speedAt(second);
      heading = std::fmod(heading + 2.0 * std::sin(second / 31.0) + 360.0, 360.0);
      const double h = heading * 3.14159265358979 / 180.0;
      lat += v * std::cos(h) / metresPerDegree;
      lon += v * std::sin(h) / (metresPerDegree * std::cos(lat * 3.14159265358979 / 180.0));
      distance += v;
      truth.distance += v;
      truth.movingTime += 1;
      ++second;
    }
    t += step;
    ride.samples.push_back(sample(speedAt(second)));
  }
  SessionValues& session = ride.sessions[0];
  session.elapsed = session.timer = (t - 1000000000) * 1000;
  session.distance = static_cast<uint32_t>(std::lround(distance * 100.0));
  session.avgSpeed = static_cast<uint16_t>(truth.distance / truth.movingTime * 1000.0);
  session.maxSpeed = 10000;
  return ride;
}

// Steps of a smart recording: 1 to 9 s, about 7 s on average.
std::vector<uint32_t> smartSteps(size_t count) {
  Lcg r(11);
  std::vector<uint32_t> steps(count);
  for (uint32_t& s : steps) s = 1 + static_cast<uint32_t>(r.next() * r.next() * 4.0 + r.next() * 6.0);
  return steps;
}

class DeviceRides : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProcessState();
    test_support::setFirstRunSettings();
    platform::install(&headless);
    registerActivityCommands();
    startWorker(nullptr);
    headless.dialogScript = [](platform::DialogModel& dialog) {
      return platform::DialogDriver(dialog).press(1).value_or(0);
    };
  }
  void TearDown() override {
    requestClose();
    resetProcessState();
    platform::install(nullptr);
  }

  std::string write(const FitBuilder& builder) {
    const std::string path = tmp.file("ride.fit");
    EXPECT_TRUE(builder.write(path));
    return path;
  }
  uint32_t load(const std::string& path) {
    headless.fileAnswers.push_back({true, path});
    selectCommand(901);
    waitUntilIdle();
    return workerControl().lastResult;
  }
  uint32_t express() {
    selectCommand(902);
    waitUntilIdle();
    return workerControl().lastResult;
  }
  std::string pane() const { return headless.paneText(platform::kLowerPane); }

  // The analysed distance (m) and average speed (m/s) of the last 902.
  double analysedDistance() const { return activityModel().analysedSummary.totalDistance / 100.0; }
  double analysedSpeed() const { return activityModel().analysedSummary.avgSpeed / 1000.0; }

  test_support::TempDir tmp;
  platform::HeadlessPlatform headless;
};

TEST_F(DeviceRides, SmartRecordingKeepsTheRide) {
  RideTruth truth;
  const Ride ride = deviceRide(smartSteps(220), kGps | kHeartRate, truth);
  ASSERT_EQ(load(write(buildRide(ride))), 0u);
  ASSERT_EQ(express(), 0u);
  const double records = static_cast<double>(ride.samples.size());
  EXPECT_GE(activityModel().analysedCounts.recordCount, 0.9 * records);
  EXPECT_GE(analysedDistance(), 0.95 * truth.distance);
  EXPECT_LE(analysedDistance(), 1.01 * truth.distance);
  const double speed = truth.distance / truth.movingTime;
  EXPECT_NEAR(analysedSpeed(), speed, 0.05 * speed);
  EXPECT_NEAR(activityModel().analysedSummary.totalTimerTime / 1000.0, truth.movingTime, 0.05 * truth.movingTime);
  // The stop splits the ride; the smart steps do not.
  const std::string text = pane();
  EXPECT_TRUE(contains(text, "\n\t     2,")) << text.substr(0, 3000);
  EXPECT_FALSE(contains(text, "\n\t     3,"));
}

TEST_F(DeviceRides, SpeedRebuiltFromTheDistanceSteps) {
  // 1 s recording without a speed field; the distance moves in whole
  // centimetres with some jitter, one record repeats its second and one
  // step is 3 s long: disturbances the rebuild must not amplify.
  RideTruth truth;
  Ride ride = deviceRide(std::vector<uint32_t>(1500, 1), kGps & ~kSpeed, truth, 0);
  Lcg r(5);
  for (size_t i = 1; i + 1 < ride.samples.size(); ++i) {
    ride.samples[i].distance += static_cast<uint32_t>(r.next() * 60.0);
  }
  for (size_t i = 700; i < ride.samples.size(); ++i) ride.samples[i].timestamp -= 1;
  for (size_t i = 1100; i < ride.samples.size(); ++i) ride.samples[i].timestamp += 2;
  ASSERT_EQ(load(write(buildRide(ride))), 0u);
  ASSERT_EQ(activityModel().analysisMode, kAnalysisPossible);
  ASSERT_EQ(express(), 0u);
  const ActivitySummary& s = activityModel().analysedSummary;
  EXPECT_GE(activityModel().analysedCounts.recordCount, 0.95 * ride.samples.size());
  EXPECT_GE(analysedDistance(), 0.95 * truth.distance);
  EXPECT_LE(s.maxSpeed / 1000.0, 11.0);  // the ride never goes faster than 10 m/s
  EXPECT_NEAR(analysedSpeed(), truth.distance / truth.movingTime, 0.3);
}

TEST_F(DeviceRides, DistanceFromTheSpeed) {
  RideTruth truth;
  const Ride ride = deviceRide(std::vector<uint32_t>(900, 1), kGps & ~kDistance, truth, 0);
  ASSERT_EQ(load(write(buildRide(ride))), 0u);
  ASSERT_EQ(express(), 0u);
  const double speed = truth.distance / truth.movingTime;
  EXPECT_NEAR(analysedSpeed(), speed, 0.02 * speed);
  EXPECT_NEAR(analysedDistance(), truth.distance, 0.02 * truth.distance);
  // The road climbs and falls: the inclination column is not all zeros.
  const std::string text = pane();
  size_t rows = 0, flat = 0;
  size_t at = text.find("\t      ,       UTC,");  // the unit line
  ASSERT_NE(at, std::string::npos) << text;
  for (at = text.find('\n', at); at != std::string::npos && at + 1 < text.size();) {
    const size_t end = text.find('\n', at + 1);
    const std::string row = text.substr(at + 1, end - at - 1);
    at = end;
    if (row.empty()) continue;
    // sector, timestamp, heading, altitude, inclination, ...
    size_t comma = 0;
    for (int k = 0; k < 4; ++k) comma = row.find(',', comma + 1);
    ++rows;
    if (std::stod(row.substr(comma + 1)) == 0.0) ++flat;
  }
  EXPECT_GT(rows, 800u);
  EXPECT_LT(flat, rows / 10);
}

TEST_F(DeviceRides, TwoRecordsInTheFirstSecond) {
  // The file's minimum interval stays 0; the moving time still counts the
  // 1-s steps (it was 0, and the distance that of the last point).
  RideTruth truth;
  Ride ride = deviceRide(std::vector<uint32_t>(600, 1), kGps, truth, 0);
  ride.samples.insert(ride.samples.begin(), ride.samples.front());
  ASSERT_EQ(load(write(buildRide(ride))), 0u);
  ASSERT_EQ(activityModel().summary.minInterval, 0u);
  ASSERT_EQ(express(), 0u);
  const ActivitySummary& s = activityModel().analysedSummary;
  EXPECT_NEAR(s.totalTimerTime / 1000.0, truth.movingTime, 5);
  EXPECT_NEAR(analysedDistance(), truth.distance, 0.02 * truth.distance);
  EXPECT_NEAR(analysedSpeed(), truth.distance / truth.movingTime, 0.2);
}

TEST_F(DeviceRides, OneLocalTypeForEveryMessage) {
  // Every message on local type 0, redefined before each kind of message;
  // the record definitions come back after every lap.
  FitBuilder b;
  b.define(0, 0, {{0, 1, kEnum}});
  b.message(0, {4});
  const std::vector<FieldDef> record = {{253, 4, kUint32}, {0, 4, kSint32}, {1, 4, kSint32}, {2, 2, kUint16},
                                        {3, 1, kUint8},    {4, 1, kUint8},  {5, 4, kUint32}, {6, 2, kUint16},
                                        {7, 2, kUint16},   {13, 1, kSint8}};
  RideTruth truth;
  const Ride ride = deviceRide(std::vector<uint32_t>(300, 1), kGps, truth, 0);
  for (size_t lap = 0; lap < 3; ++lap) {
    b.define(0, 20, record);
    for (size_t i = lap * 100; i < (lap + 1) * 100 && i < ride.samples.size(); ++i) {
      const Sample& s = ride.samples[i];
      b.message(0, {s.timestamp, static_cast<uint32_t>(s.lat), static_cast<uint32_t>(s.lon), s.altitude, 120, 88,
                    s.distance, s.speed, 0xFFFF, 21});
    }
    b.define(0, 19, {{25, 1, kEnum}, {7, 4, kUint32}});
    b.message(0, {2, 100000});
  }
  b.define(0, 18, {{5, 1, kEnum}, {7, 4, kUint32}, {9, 4, kUint32}});
  b.message(0, {2, 300000, ride.samples.back().distance});
  b.define(0, 34, {{0, 4, kUint32}});
  b.message(0, {300000});
  ASSERT_EQ(load(write(b)), 0u);
  const std::string text = pane();
  EXPECT_TRUE(contains(text, "\tlatitude\t\t\t: existing, start")) << text;
  EXPECT_TRUE(contains(text, "\theart rate\t\t\t: existing")) << text;
  EXPECT_TRUE(contains(text, "\tcadence\t\t\t: existing")) << text;
  EXPECT_TRUE(contains(text, "\tpower\t\t\t\t: none\n")) << text;  // defined, never valid
  EXPECT_FALSE(contains(text, "prediction is impossible")) << text;
  EXPECT_EQ(activityModel().analysisMode, kAnalysisPossible);
  ASSERT_EQ(express(), 0u);
  EXPECT_NEAR(analysedDistance(), truth.distance, 0.05 * truth.distance);
}

TEST_F(DeviceRides, InvalidSessionValuesAndMissingFirstFix) {
  RideTruth truth;
  Ride ride = deviceRide(std::vector<uint32_t>(120, 1), kGps | kHeartRate, truth, 0);
  const int32_t firstLat = ride.samples[3].lat, firstLon = ride.samples[3].lon;
  for (size_t i = 0; i < 3; ++i) ride.samples[i].lat = ride.samples[i].lon = 0x7FFFFFFF;
  ride.samples.back().lat = ride.samples.back().lon = 0x7FFFFFFF;
  const int32_t lastLat = ride.samples[ride.samples.size() - 2].lat;
  SessionValues& session = ride.sessions[0];
  session.maxSpeed = 0xFFFF;
  session.avgHeartRate = session.maxHeartRate = 0xFF;
  session.avgAltitude = session.maxAltitude = 0xFFFF;
  ASSERT_EQ(load(write(buildRide(ride))), 0u);
  const std::string text = pane();
  char line[260];
  std::snprintf(line, sizeof line, "\tlatitude\t\t\t: existing, start %11.6lf, end %11.6lf\n",
                firstLat * 180.0 / 2147483648.0, lastLat * 180.0 / 2147483648.0);
  EXPECT_TRUE(contains(text, line)) << text;
  std::snprintf(line, sizeof line, "\tlongitude\t\t\t: existing, start %11.6lf", firstLon * 180.0 / 2147483648.0);
  EXPECT_TRUE(contains(text, line)) << text;
  std::snprintf(line, sizeof line, "\tspeed\t\t\t\t: existing, average %5.2lf kph\n",
                activityModel().summary.avgSpeed * 3.6 / 1000.0);
  EXPECT_TRUE(contains(text, line)) << text;
  EXPECT_TRUE(contains(text, "\theart rate\t\t\t: existing\n")) << text;
  EXPECT_TRUE(contains(text, "\taltitude\t\t\t: existing\n")) << text;
  EXPECT_FALSE(contains(text, "235.93")) << text;
  EXPECT_FALSE(contains(text, "180.000000")) << text;
}

}  // namespace
}  // namespace velkora
