// Command 902 on rides recorded at a constant interval: the whole lower pane
// is held byte for byte, so any change to the track analysis that reaches
// such a ride shows here. Rides built in code (noise, stops, short and long
// gaps and a repeated timestamp) keep their whole pane in
// tests/activity/golden/ (VELKORA_UPDATE_GOLDEN=1 writes them anew); the
// files of the FIT corpus (when present) are not ours to copy, so their
// panes are held as an FNV-1a hash and length, and a failing case writes its
// pane to build/artifacts/express-golden for a diff against the text of the
// last good build.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "activity/activity_commands.h"
#include "app/command_executor.h"
#include "base/process_state.h"
#include "base/settings.h"
#include "base/settings_record.h"
#include "common/first_run.h"
#include "common/golden.h"
#include "common/temp_dir.h"
#include "platform/headless/dialog_driver.h"
#include "platform/headless/headless_platform.h"
#include "ride/activity_model.h"
#include "ride_fixture.h"

namespace velkora {
namespace {

namespace fs = std::filesystem;
using namespace ride_fixture;

const fs::path kCorpus = VELKORA_FIT_CORPUS_DIR;

uint64_t fnv1a(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// Deterministic noise in [-1, 1].
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed) {}
  double next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 23) - 1.0;
  }

 private:
  uint32_t state_;
};

// A ride at a constant interval (s) with what real recordings have: a start
// from standstill, speed and GPS noise, a turn through north, hills with an
// altitude spike, a stop at lights, a gap of three intervals while moving, a
// repeated timestamp and a long pause. Heart rate, cadence and temperature.
Ride noisyRide(size_t count, uint32_t interval, uint32_t fields, uint32_t seed) {
  Noise noise(seed);
  Ride ride;
  ride.fields = fields;
  ride.samples.resize(count);
  const double metresPerDegree = 111195.0;
  double lat = 45.0, lon = 7.0, distance = 0, heading = 300.0;
  uint32_t t = 1000000000;
  for (size_t i = 0; i < count; ++i) {
    const double x = static_cast<double>(i) / static_cast<double>(count);
    double v = std::min(1.0, static_cast<double>(i) / 20.0) * (8.0 + 2.5 * std::sin(x * 17.0));
    const bool stopped = x > 0.40 && x < 0.43;
    if (stopped) v = 0.3 * std::fabs(noise.next());
    if (i > 0) {
      t += interval;
      if (i == count * 6 / 10) t += 2 * interval;  // a short gap while moving
      if (i == count * 7 / 10) t -= interval;      // two records of one second
      if (i == count * 8 / 10) t += 40;            // a pause
      const double step = v * interval;
      heading = std::fmod(heading + 0.9 * interval + 360.0, 360.0);
      const double h = heading * 3.14159265358979 / 180.0;
      lat += step * std::cos(h) / metresPerDegree;
      lon += step * std::sin(h) / (metresPerDegree * std::cos(lat * 3.14159265358979 / 180.0));
      distance += step;
    }
    Sample& s = ride.samples[i];
    s.timestamp = t;
    s.lat = semicircles(lat + 1.5 * noise.next() / metresPerDegree);
    s.lon = semicircles(lon + 1.5 * noise.next() / metresPerDegree);
    double altitude = 300.0 + 40.0 * std::sin(x * 9.0) + 0.8 * noise.next();
    if (i == count / 3) altitude += 6.0;  // a barometric jump
    s.altitude = rawAltitude(altitude);
    s.distance = static_cast<uint32_t>(std::lround(distance * 100.0));
    s.speed = static_cast<uint16_t>(std::lround(std::max(0.0, v + 0.2 * noise.next()) * 1000.0));
    s.heartRate = static_cast<uint8_t>(120 + 30 * x + 3 * noise.next());
    s.cadence = stopped ? 0 : static_cast<uint8_t>(85 + 6 * noise.next());
    s.temperature = static_cast<int8_t>(17 + 3 * x);
  }
  SessionValues& session = ride.sessions[0];
  session.elapsed = session.timer = (ride.samples.back().timestamp - ride.samples.front().timestamp) * 1000;
  session.distance = ride.samples.back().distance;
  session.avgSpeed = static_cast<uint16_t>(std::lround(distance * 1000.0 / (session.timer / 1000.0)));
  session.maxSpeed = 10600;
  session.avgHeartRate = 135;
  session.maxHeartRate = 155;
  session.avgAltitude = rawAltitude(300.0);
  session.maxAltitude = rawAltitude(346.0);
  session.avgTemperature = 18;
  return ride;
}

struct GoldenCase {
  const char* name;
  const char* corpusFile;  // nullptr: the built ride below
  size_t count;
  uint32_t interval;
  uint32_t fields;
  int32_t smoothing;  // expressOption
  double threshold;   // gpsThresholdSpeed, kph
  uint32_t result;    // of 902
  uint64_t hash;      // of the lower pane of a corpus ride
  size_t size;        // (a built ride's pane is in its golden file)
};

const uint32_t kAllFields = kGps | kHeartRate | kCadence | kTemperature;

const GoldenCase kCases[] = {
    {"edge500", "garmin-edge-500-activity.fit", 0, 0, 0, 1, 5.0, 0, 0x2b1aa3ffcbb7949f, 946019},
    {"edge500-raw", "garmin-edge-500-activity.fit", 0, 0, 0, 0, 5.0, 0, 0xfebbd851a1c89007, 945959},
    {"edge500-slow", "garmin-edge-500-activity.fit", 0, 0, 0, 1, 12.0, 0, 0x57df1d5f7524a01c, 910331},
    {"protocol-example", "Activity.fit", 0, 0, 0, 1, 1.0, 0, 0x85c968b0b108e4e2, 1332},
    {"no-timestamps", "DeveloperData.fit", 0, 0, 0, 1, 5.0, 0, 0xd28171ad4f638b1e, 1084},
    {"built-1s", nullptr, 900, 1, kAllFields, 1, 5.0, 0, 0, 0},
    {"built-1s-raw", nullptr, 900, 1, kAllFields, 0, 5.0, 0, 0, 0},
    {"built-1s-flat", nullptr, 400, 1, kTime | kLat | kLong | kDistance | kSpeed, 1, 5.0, 0, 0, 0},
    // Its repeated timestamp comes before any 2-s step, so the file's minimum
    // interval is 0: the moving time counts the track's 2-s steps (it was 0,
    // with the mean speed and the last distance in its place).
    {"built-2s", nullptr, 500, 2, kAllFields, 1, 5.0, 0, 0, 0},
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class ExpressGolden : public ::testing::TestWithParam<GoldenCase> {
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

  uint32_t run(int id, const std::string& path = "") {
    if (id == 901) headless.fileAnswers.push_back({true, path});
    selectCommand(id);
    waitUntilIdle();
    return workerControl().lastResult;
  }

  test_support::TempDir tmp;
  platform::HeadlessPlatform headless;
};

TEST_P(ExpressGolden, PaneIsUnchanged) {
  const GoldenCase& c = GetParam();
  std::string path;
  if (c.corpusFile) {
    path = (kCorpus / c.corpusFile).string();
    if (!fs::exists(path)) GTEST_SKIP() << c.corpusFile << " is not in the corpus";
  } else {
    path = tmp.file(std::string(c.name) + ".fit");
    ASSERT_TRUE(buildRide(noisyRide(c.count, c.interval, c.fields, 7)).write(path));
  }
  savedSettings().expressOption = c.smoothing;
  savedSettings().gpsThresholdSpeed = c.threshold;
  workingSettings() = savedSettings();
  ASSERT_EQ(run(901, path), 0u);
  ASSERT_TRUE(menuItemEnabled(902));
  EXPECT_EQ(run(902), c.result);
  const std::string text = headless.paneText(platform::kLowerPane);
  if (!c.corpusFile) {
    test_support::expectGoldenFile(
        std::string(VELKORA_SOURCE_DIR) + "/tests/activity/golden/express_" + c.name + ".txt", text);
    return;
  }
  const uint64_t hash = fnv1a(text);
  EXPECT_EQ(hash, c.hash) << std::hex << "0x" << hash << std::dec << ", " << text.size();
  EXPECT_EQ(text.size(), c.size);
  if (hash != c.hash) {
    const fs::path dir = fs::path(VELKORA_BINARY_DIR) / "artifacts" / "express-golden";
    fs::create_directories(dir);
    std::ofstream(dir / (std::string(c.name) + ".txt"), std::ios::binary) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(ConstantInterval, ExpressGolden, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (ch == '-') ch = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace velkora
