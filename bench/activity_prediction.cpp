// The prediction commands on long rides with the headless platform: 903 on a
// 10-hour ride at 1 s (36,000 records) with its report and table, 910 on a
// 12-hour ride (43,200 records) from reading the source to the written file,
// and the analysed-file builder alone (sizing and build walks) in bytes of
// source per second.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "../tests/activity/ride_fixture.h"
#include "../tests/common/first_run.h"
#include "activity/activity_commands.h"
#include "activity/analysed_fit_builder.h"
#include "activity/analysed_fit_commands.h"
#include "activity/prediction.h"
#include "app/command_executor.h"
#include "app/file_dialogs.h"
#include "base/settings.h"
#include "fit/fit_file.h"
#include "physics/gear_table.h"
#include "physics/profile_derivation.h"
#include "platform/headless/headless_platform.h"
#include "ride/activity_model.h"

namespace {

using namespace velkora;

// Times the prediction at three depths that share noisyRide and setUpProgram. The first benchmark
// runs commands through the worker, so it has to wait until idle before it reads a result. The
// second calls the command's function directly on the benchmark's own thread and gets the code as
// a return value. The third keeps the ride in memory, does loading and analysis once before the
// loop, and repeats only the sizing and building of the output.
constexpr size_t kTenHours = 36000;
constexpr size_t kTwelveHours = 43200;

// A rolling ride with GPS noise: positions scatter by about a metre,
// altitude by a few decimetres, speed by a few per cent; no cadence or power.
ride_fixture::Ride noisyRide(size_t count) {
  ride_fixture::Ride ride = ride_fixture::straightRide(count, 8.0, ride_fixture::kGps | ride_fixture::kHeartRate);
  uint32_t seed = 12345;
  // Returns -span to span. For positions, 100 raw units are 100 * 180 / 2^31, or about 0.0000084
  // degrees, which is some 0.9 m along a meridian.
  auto noise = [&seed](int span) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(2 * span + 1)) - span;
  };
  for (size_t i = 0; i < ride.samples.size(); ++i) {
    ride_fixture::Sample& s = ride.samples[i];
    s.lat += noise(100);
    s.lon += noise(100);
    // The altitude swings between 160 and 240 m. One full wave takes 2 * pi * 400, or about 2,513
    // records, and the steepest part changes by 40 / 400 = 0.1 m per record. The noise is added
    // after the conversion to raw units, so it counts in raw steps.
    const double hill = 40.0 * std::sin(static_cast<double>(i) / 400.0);
    s.altitude = static_cast<uint16_t>(ride_fixture::rawAltitude(200.0 + hill) + noise(2));
    s.speed = static_cast<uint16_t>(s.speed + noise(300));
  }
  return ride;
}

// Brings the shared program state to a known start, so that nothing carries over from the
// benchmark before. The order matters: the profile is filled from the working settings, and the
// derived values and the gear table come after it. Braking detection is switched on last, over the
// first-run settings. The caller owns the platform and must keep it alive while it is installed.
void setUpProgram(platform::HeadlessPlatform& headless) {
  resetCommandExecutor();
  clearActivityModel();
  test_support::setFirstRunSettings();
  test_support::setFirstRunProfile(workingSettings());
  deriveProfileValues();
  buildGearTable();
  workingSettings().gpsDetectBraking = 1;
  platform::install(&headless);
  registerActivityCommands();
}

void BM_AnalyseAndPredictTenHours(benchmark::State& state) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "velkora-bench-predict";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "ten-hours.fit").string();
  ride_fixture::buildRide(noisyRide(kTenHours)).write(path);
  platform::HeadlessPlatform headless;
  setUpProgram(headless);
  startWorker(nullptr);
  headless.dialogScript = [](platform::DialogModel&) { return 1; };
  headless.fileAnswers.push_back({true, path});
  // The ride is loaded once, outside the timing; each 903 then works on the same loaded activity,
  // so one file answer is enough.
  selectCommand(901);
  waitUntilIdle();
  size_t paneBytes = 0;
  for (auto _ : state) {
    selectCommand(903);
    waitUntilIdle();
    if (workerControl().lastResult != 0) state.SkipWithError("903 failed");
    paneBytes = headless.paneText(platform::kLowerPane).size();
    state.PauseTiming();
    headless.clearRecords();
    state.ResumeTiming();
  }
  state.counters["pane_bytes"] = static_cast<double>(paneBytes);
  // The worker is stopped while the headless platform is still installed and alive.
  requestClose();
  resetCommandExecutor();
  platform::install(nullptr);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AnalyseAndPredictTenHours)->Unit(benchmark::kMillisecond);

void BM_AtOneStrokeTwelveHours(benchmark::State& state) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "velkora-bench-stroke";
  std::filesystem::create_directories(dir);
  const std::string source = (dir / "twelve-hours.fit").string();
  const std::string destination = (dir / "analysed.fit").string();
  ride_fixture::buildRide(noisyRide(kTwelveHours)).write(source);
  platform::HeadlessPlatform headless;
  setUpProgram(headless);
  workingSettings().createOptions[0] = 1;  // with the table
  for (auto _ : state) {
    // The paths are set again for each run, so that every iteration starts with the same source
    // and destination, whatever the last run left in the slots.
    ToolFileSlot* slots = activityModel().toolFileSlots;
    copyPath(slots[0].path, sizeof slots[0].path, source.c_str());
    copyPath(slots[1].path, sizeof slots[1].path, destination.c_str());
    if (AnalyseAndCreateAtOneStroke() != 0) state.SkipWithError("910 failed");
    state.PauseTiming();
    headless.clearRecords();
    state.ResumeTiming();
  }
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(destination));
  platform::install(nullptr);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AtOneStrokeTwelveHours)->Unit(benchmark::kMillisecond);

void BM_BuilderTwelveHours(benchmark::State& state) {
  platform::HeadlessPlatform headless;
  setUpProgram(headless);
  const std::vector<uint8_t> bytes = ride_fixture::buildRide(noisyRide(kTwelveHours)).file();
  FitFileBuffer source;
  // The load runs only when the image was read without an error. It has to come before the options
  // are built, as those take the flags of the activity model.
  if (readFitImage(source, bytes.data(), bytes.size()) != 0 ||
      runActivityLoad(source, RecordedFieldRule::ValidValue) != 0) {
    state.SkipWithError("ride not loaded");
    return;
  }
  const AnalysisOptions options = buildAnalysisOptions(workingSettings(), activityModel().flags);
  // storage owns the points that the span refers to, so it has to live as long as points is used.
  std::unique_ptr<TrackPoint[]> storage;
  std::span<TrackPoint> points;
  if (analyseAndPredictSource(source, options, storage, points) != 0) {
    state.SkipWithError("ride not analysed");
    return;
  }
  const AnalysedFieldSet fields = analysedFieldSetOf(options);
  FitFileBuffer out;
  for (auto _ : state) {
    SizeAnalysedFit(out, source, points, fields);
    // The sizing walk has just set dataSize. The buffer is allocated only when it is too small, so
    // later iterations reuse the memory and mostly measure the two walks. Both walks must get the
    // same points and fields, or the size would not fit what is built.
    if (out.capacity < static_cast<uint32_t>(out.dataSize)) allocateFitData(out);
    if (BuildAnalysedFit(out, source, points, fields, {}, 0) != 0) state.SkipWithError("build failed");
    benchmark::DoNotOptimize(out.data.get());
  }
  state.SetBytesProcessed(state.iterations() * source.dataSize);
  platform::install(nullptr);
}
BENCHMARK(BM_BuilderTwelveHours)->Unit(benchmark::kMillisecond);

}  // namespace
