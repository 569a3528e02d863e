// The FIT file tools on a generated 12-hour ride of one-second records
// (43,200 records, two sessions of six hours): each tool's worker command as
// it runs headless, from reading the source to the renamed destination
// (in the system's temporary directory).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/fit/fit_fixture.h"
#include "base/settings.h"
#include "fit_tools/add_messages.h"
#include "fit_tools/analyse_fit_file.h"
#include "fit_tools/combine_fit_files.h"
#include "fit_tools/convert_fit_file.h"
#include "fit_tools/divide_fit_file.h"
#include "fit_tools/exclude_messages.h"
#include "fit_tools/fit_tool_common.h"
#include "fit_tools/increase_timestamp.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"
#include "ride/activity_model.h"

namespace {

using namespace velkora;
using namespace velkora::fixture;

// Times each file tool by calling its driver function directly, without the worker. A single
// Scene, built on first use, holds the generated source files, the headless platform and the
// default settings for all benchmarks. Each benchmark names its files by slot, sets the options it
// needs in the working settings and hands the driver to run, which repeats it on the same slots.
// Settings last from one benchmark to the next, but each one writes only to its own tool's
// options.
constexpr uint32_t kRecords = 43200;
constexpr uint32_t kStart = 1000000000;

// Records from `first` to `last` (exclusive), each half closed by a lap and
// a session; an activity at the end when `activity`.
std::vector<uint8_t> buildRide(uint32_t first, uint32_t last, bool summaries) {
  FitImage image;
  image.define(0, 0, {{0, 1, kEnum}, {1, 2, kUint16}, {4, 4, kUint32}}).data(0, {4, 1, kStart + first});
  image.define(1, 21, {f32(253), {0, 1, kEnum}, {1, 1, kEnum}}).data(1, {kStart + first, 0, 0});
  image.define(5, 20, {f32(253), s32(0), s32(1), f32(5), f16(2), f16(6), f16(7), f8(3), f8(4), {13, 1, kSint8}});
  image.define(2, 19, {f32(253), f32(2), f32(8), f32(9), f16(13), f16(14), f8(25)});
  image.define(3, 18, {f32(253), f32(2), f32(8), f32(9), f16(14), f16(15), f8(5)});
  // Times, positions and distances follow from the absolute index, so separately built halves join
  // up: the first ends at distance 21,599 * 800 = 17,279,200 and the second begins at 17,280,000.
  for (uint32_t i = first; i < last; ++i) {
    image.data(5, {kStart + i, 0x20000000 + i * 37, 0x08000000 + i * 53, i * 800, 2500 + (i % 400), 8000 + i % 3000,
                   150 + i % 200, 120 + i % 40, 80 + i % 20, 15 + i % 10});
    // True at i = 21,599 and i = 43,199, which gives the starts 0 and 21,600. As the start is
    // worked out from i and not from first, a range should begin at a multiple of 21,600, or its
    // first lap would start before its first record. The elapsed time is 21,600 s in milliseconds,
    // and the distance is 21,600 * 800.
    if (summaries && (i + 1) % (kRecords / 2) == 0) {
      const uint32_t start = i + 1 - kRecords / 2;
      image.data(2, {kStart + i, kStart + start, 21600000, 17280000, 8000, 11000, 2});
      image.data(3, {kStart + i, kStart + start, 21600000, 17280000, 8000, 11000, 2});
    }
  }
  if (summaries) {
    image.define(4, 34, {f32(253), f32(0), f16(1)}).data(4, {kStart + last, (last - first) * 1000, 2});
  }
  return image.file(14);
}

struct Scene {
  Scene() {
    char pattern[] = "/tmp/velkora-bench-tools-XXXXXX";
    directory = ::mkdtemp(pattern) ? std::string(pattern) + "/" : std::string("/tmp/");
    put("ride.fit", buildRide(0, kRecords, true));
    put("plain.fit", buildRide(0, kRecords, false));
    put("first.fit", buildRide(0, kRecords / 2, true));
    put("second.fit", buildRide(kRecords / 2, kRecords, true));
    platform::install(&headless);
    savedSettings() = SettingsRecord{};
    applyDefaults(savedSettings());
    // The benchmarks change only the working copy; the saved settings keep the defaults.
    workingSettings() = savedSettings();
  }
  ~Scene() {
    platform::install(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }
  void put(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen((directory + name).c_str(), "wb");
    if (f) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  // Puts the scene's directory before each name. All slots are cleared first, so that a path set
  // by an earlier benchmark, such as the destination of the combining one, does not stay behind
  // for a tool that uses fewer slots.
  void slots(std::initializer_list<std::pair<int, std::string>> paths) {
    fit_tools::clearToolSlotPaths();
    for (const auto& [slot, name] : paths) fit_tools::setToolSlotPath(slot, directory + name);
  }
  platform::HeadlessPlatform headless;
  std::string directory;
};

// Building the rides is slow, so it happens once, on the first call. That call comes from the
// slots set-up of a benchmark, before its timed loop.
Scene& scene() {
  static Scene s;
  return s;
}

// Any code other than 0 marks the benchmark as failed. Clearing the platform's records is part of
// the measured time here.
void run(benchmark::State& state, uint32_t (*driver)()) {
  for (auto _ : state) {
    const uint32_t code = driver();
    if (code != 0) state.SkipWithError("the tool failed");
    scene().headless.clearRecords();
  }
}

void BM_Convert(benchmark::State& state) {
  scene().slots({{0, "ride.fit"}, {1, "out.fit"}});
  // Options that are not set here keep the defaults from Scene.
  int32_t* o = workingSettings().convertOptions;
  o[0] = 1, o[1] = 0, o[2] = 1, o[3] = 2, o[4] = 1;
  run(state, fit_tools::ConvertFitFile);
}
BENCHMARK(BM_Convert)->Unit(benchmark::kMillisecond);

void BM_IncreaseTimestamp(benchmark::State& state) {
  scene().slots({{0, "ride.fit"}, {1, "out.fit"}});
  workingSettings().timestampOptions[5] = 3600;
  run(state, fit_tools::IncreaseTimestamp);
}
BENCHMARK(BM_IncreaseTimestamp)->Unit(benchmark::kMillisecond);

void BM_Exclude(benchmark::State& state) {
  scene().slots({{0, "ride.fit"}, {1, "out.fit"}});
  int32_t* o = workingSettings().excludeOptions;
  o[0] = o[1] = o[2] = 1;
  run(state, fit_tools::ExcludeMessages);
}
BENCHMARK(BM_Exclude)->Unit(benchmark::kMillisecond);

void BM_Add(benchmark::State& state) {
  // The plain ride has records but no lap, session or activity messages, unlike the source of the
  // other tools.
  scene().slots({{0, "plain.fit"}, {1, "out.fit"}});
  int32_t* o = workingSettings().addOptions;
  o[0] = o[1] = o[2] = 1;
  run(state, fit_tools::AddMessages);
}
BENCHMARK(BM_Add)->Unit(benchmark::kMillisecond);

void BM_Divide(benchmark::State& state) {
  scene().slots({{0, "ride.fit"}, {1, "part.fit"}});
  run(state, fit_tools::DivideFitFile);
}
BENCHMARK(BM_Divide)->Unit(benchmark::kMillisecond);

void BM_CombineTwoHalves(benchmark::State& state) {
  scene().slots({{0, "first.fit"}, {1, "second.fit"}, {fit_tools::kCombineDestinationSlot, "both.fit"}});
  // The check runs once, outside the timing, and a refusal ends the benchmark before the tool is
  // called.
  if (fit_tools::CheckCombineSources() != 0) {
    state.SkipWithError("the halves were refused");
    return;
  }
  run(state, fit_tools::CombineFitFiles);
}
BENCHMARK(BM_CombineTwoHalves)->Unit(benchmark::kMillisecond);

void BM_TextDump(benchmark::State& state) {
  // The source is the full ride with its summaries; the output is text, not a FIT file.
  scene().slots({{0, "ride.fit"}, {1, "dump.csv"}});
  run(state, fit_tools::AnalyseFitFile);
}
BENCHMARK(BM_TextDump)->Unit(benchmark::kMillisecond);

}  // namespace
