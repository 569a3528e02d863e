// The track analysis per point (a ride at 1 s and one recorded at uneven
// steps of 1 to 9 s), and a 10-hour ride at 1 s (36,000 records)
// through commands 901 and 902 with the headless platform, the
// remarkable-fields table included.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/activity/ride_fixture.h"
#include "../tests/common/first_run.h"
#include "activity/activity_commands.h"
#include "activity/track_analysis.h"
#include "app/command_executor.h"
#include "base/settings.h"
#include "base/settings_record.h"
#include "platform/headless/headless_platform.h"
#include "ride/activity_model.h"

namespace {

using namespace velkora;

// Times the track analysis on its own, then the commands for a whole ride. Both benchmarks start
// from noisyRide, whose fixed seed gives the same scatter in each run. The first decodes the
// samples in memory and calls the analysis functions directly. The second writes the ride to a
// file and drives the command executor: it selects a command, waits until the worker is idle, then
// reads the result.
constexpr size_t kTenHours = 36000;

// A ride with GPS noise: positions scatter by about a metre, altitude by a
// few decimetres, speed by a few per cent.
ride_fixture::Ride noisyRide(size_t count) {
  ride_fixture::Ride ride = ride_fixture::straightRide(count, 8.0, ride_fixture::kGps | ride_fixture::kHeartRate);
  uint32_t seed = 12345;
  // The upper 16 bits of the seed modulo 2 * span + 1, less span, give a whole number from -span
  // to span: noise(2) takes a remainder of 0 to 4 and returns -2 to 2.
  auto noise = [&seed](int span) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(2 * span + 1)) - span;
  };
  for (ride_fixture::Sample& s : ride.samples) {
    s.lat += noise(100);
    s.lon += noise(100);
    s.altitude = static_cast<uint16_t>(s.altitude + noise(2));
    s.speed = static_cast<uint16_t>(s.speed + noise(300));
  }
  return ride;
}

std::vector<TrackPoint> decodedTrack(size_t count) {
  const ride_fixture::Ride ride = noisyRide(count);
  std::vector<TrackPoint> points(count, TrackPoint{});
  for (size_t i = 0; i < count; ++i) {
    const ride_fixture::Sample& s = ride.samples[i];
    points[i].timestamp = s.timestamp;
    // Raw units become degrees, metres and metres per second: a raw latitude of 2^30 gives 90
    // degrees, a raw altitude of 3500 gives 3500 / 5 - 500 = 200 m.
    points[i].latitude = s.lat * 180.0 / 2147483648.0;
    points[i].longitude = s.lon * 180.0 / 2147483648.0;
    points[i].altitude = s.altitude / 5.0 - 500.0;
    points[i].distance = s.distance / 100.0;
    points[i].speed = s.speed / 1000.0;
  }
  return points;
}

// range(0) points; range(1) 1: recorded at uneven steps (smart recording).
void BM_AnalysisPerPoint(benchmark::State& state) {
  std::vector<TrackPoint> decoded = decodedTrack(static_cast<size_t>(state.range(0)));
  if (state.range(1) != 0) {
    uint32_t seed = 777, t = decoded.empty() ? 0 : decoded[0].timestamp;
    for (size_t i = 1; i < decoded.size(); ++i) {
      seed = seed * 1103515245u + 12345u;
      // The remainder is 0 to 8, so each step is at least 1 s and the times keep rising strictly.
      t += 1 + (seed >> 16) % 9;
      decoded[i].timestamp = t;
    }
  }
  std::vector<TrackPoint> points;
  const AnalysisOptions options = kAnalyseSmoothing | kAnalysePositions;
  for (auto _ : state) {
    // A fresh copy lets each iteration analyse the decoded values, whatever the one before left in
    // points. The copy is part of the measured time.
    points = decoded;
    markEffectiveSectors(points, 5.0 / 3.6, options);
    refineTrack(points, 25.0, 1.5, options);
    benchmark::DoNotOptimize(points.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnalysisPerPoint)->Args({kTenHours, 0})->Args({kTenHours, 1})->Unit(benchmark::kMillisecond);

void BM_LoadAndExpressTenHours(benchmark::State& state) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "velkora-bench-activity";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "ten-hours.fit").string();
  ride_fixture::buildRide(noisyRide(kTenHours)).write(path);

  resetCommandExecutor();
  test_support::setFirstRunSettings();
  platform::HeadlessPlatform headless;
  platform::install(&headless);
  registerActivityCommands();
  startWorker(nullptr);
  headless.dialogScript = [](platform::DialogModel&) { return 1; };
  size_t paneBytes = 0;
  for (auto _ : state) {
    // One answer is queued for each 901, which asks for the file anew in every iteration.
    headless.fileAnswers.push_back({true, path});
    selectCommand(901);
    waitUntilIdle();
    selectCommand(902);
    waitUntilIdle();
    if (workerControl().lastResult != 0) state.SkipWithError("902 failed");
    paneBytes = headless.paneText(platform::kLowerPane).size();
    state.PauseTiming();
    headless.clearRecords();
    state.ResumeTiming();
  }
  state.counters["pane_bytes"] = static_cast<double>(paneBytes);
  // The executor is shut down before the platform is taken away, because headless is a local
  // object that the worker may still be using.
  requestClose();
  resetCommandExecutor();
  platform::install(nullptr);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadAndExpressTenHours)->Unit(benchmark::kMillisecond);

}  // namespace
