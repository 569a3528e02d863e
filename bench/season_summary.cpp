// The season summary over 300 generated rides of 2 to 4 hours at 1 s (a
// third with a power meter, the others predicted, braking detection on),
// with 1, 2 and every core's worth of workers. The rides are written once
// into a scratch folder (VELKORA_SEASON_DIR keeps them in a folder of one's
// own, for velkora-cli summary); the time is the whole summary: reading,
// load, analysis, prediction and the rows.
//
//   taskset -c 0,1 build/bench/bench/velkora_bench_season_summary

#include "activity/season_summary.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/activity/ride_fixture.h"
#include "../tests/common/first_run.h"
#include "base/settings.h"
#include "physics/gear_table.h"
#include "physics/profile_derivation.h"
#include "platform/headless/headless_platform.h"

namespace {

using namespace velkora;

constexpr int kRides = 300;

// A rolling ride of `seconds` records: hills, GPS scatter, speed from the
// grade; heart rate and cadence, power only with a meter.
ride_fixture::Ride seasonRide(int index, size_t seconds, bool meter) {
  using namespace ride_fixture;
  const uint32_t fields = kGps | kHeartRate | kCadence | (meter ? kPower : 0u);
  const uint32_t start = 1041379200u + static_cast<uint32_t>(index) * 86400u + 7u * 3600u;  // one ride a day
  Ride ride = straightRide(seconds, 8.0, fields, start);
  uint32_t seed = 977u * static_cast<uint32_t>(index) + 1u;
  auto noise = [&seed](int span) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(2 * span + 1)) - span;
  };
  double distance = 0;
  for (size_t i = 0; i < ride.samples.size(); ++i) {
    Sample& s = ride.samples[i];
    const double t = static_cast<double>(i);
    // Climbs and descents of up to 7 %; the rider holds 40 kph on the way
    // down (and brakes for it).
    const double grade = 0.07 * std::sin(t / 500.0 + index);
    const double speed = std::clamp(9.0 - 60.0 * grade + 0.3 * std::sin(t / 37.0), 2.5, 11.1);
    distance += speed;
    s.distance = static_cast<uint32_t>(distance * 100.0);
    s.speed = static_cast<uint16_t>(speed * 1000.0 + noise(150));
    s.altitude = rawAltitude(400.0 - 500.0 * 0.07 * std::cos(t / 500.0 + index));
    s.lat += noise(80);
    s.lon += noise(80);
    s.heartRate = static_cast<uint8_t>(135 + noise(10));
    s.cadence = static_cast<uint8_t>(85 + noise(8));
    if (meter) s.power = static_cast<uint16_t>(std::max(0.0, 200.0 + 1500.0 * grade + noise(40)));
  }
  SessionValues& session = ride.sessions[0];
  session.distance = ride.samples.back().distance;
  session.avgSpeed = static_cast<uint16_t>(distance / static_cast<double>(seconds) * 1000.0);
  return ride;
}

struct Season {
  std::string dir;
  bool own = false;
  std::vector<std::string> files;

  Season() {
    if (const char* kept = std::getenv("VELKORA_SEASON_DIR")) {
      dir = kept;
      own = true;
    } else {
      dir = (std::filesystem::temp_directory_path() / "velkora-bench-season").string();
    }
    std::filesystem::create_directories(dir);
    for (int i = 0; i < kRides; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "/ride-%03d.fit", i);
      const std::string path = dir + name;
      if (!std::filesystem::exists(path)) {
        const size_t seconds = 7200 + static_cast<size_t>(i * 7919 % 7201);  // 2 to 4 hours
        ride_fixture::buildRide(seasonRide(i, seconds, i % 3 == 0)).write(path);
      }
      files.push_back(path);
    }
  }
  ~Season() {
    if (!own) std::filesystem::remove_all(dir);
  }
};

Season& season() {
  static Season instance;
  return instance;
}

void BM_SeasonSummary(benchmark::State& state) {
  Season& s = season();
  platform::HeadlessPlatform headless;
  platform::install(&headless);
  test_support::setFirstRunSettings();
  workingSettings().gpsDetectBraking = 1;
  test_support::setFirstRunProfile(workingSettings());
  deriveProfileValues();
  buildGearTable();
  SeasonRun run;
  run.jobs = state.range(0) > 0 ? static_cast<unsigned>(state.range(0)) : availableCores();
  size_t refused = 0;
  for (auto _ : state) {
    const std::vector<RideSummary> rows = summariseSeason(s.files, run);
    refused = 0;
    for (const RideSummary& r : rows) refused += r.result != 0;
    benchmark::DoNotOptimize(rows.data());
  }
  if (refused != 0) state.SkipWithError("a ride was refused");
  state.counters["rides"] = kRides;
  state.counters["jobs"] = run.jobs;
  platform::install(nullptr);
}
BENCHMARK(BM_SeasonSummary)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
