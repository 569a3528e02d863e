// Loading a large activity: a 100,000-record ride built in code, written to a
// file, then check + read (with CRC) + scan + coherence + laps/sessions +
// summary + flags + DecodeTrackPoints, with progress reporting on. The
// figure is bytes of the file per second. The stages are also timed alone.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../tests/fit/fit_fixture.h"
#include "fit/fit_crc.h"
#include "fit/fit_file.h"
#include "fit/fit_walk.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"
#include "ride/activity_model.h"
#include "ride/track_points.h"

namespace {

using namespace velkora;
using namespace velkora::fixture;

constexpr uint32_t kRecords = 100000;

// A ride like a head unit writes it: a record every second with time,
// position, distance, altitude, speed, power, heart rate, cadence and
// temperature; a lap every 10,000 records; one session and one activity.
std::vector<uint8_t> buildRide() {
  FitImage image;
  image.define(0, 0, {{0, 1, kEnum}, {1, 2, kUint16}, {4, 4, kUint32}}).data(0, {4, 1, 900000000});
  image.define(1, 21, {f32(253), {0, 1, kEnum}, {1, 1, kEnum}}).data(1, {900000000, 0, 0});
  image.define(5, 20, {f32(253), s32(0), s32(1), f32(5), f16(2), f16(6), f16(7), f8(3), f8(4), {13, 1, kSint8}});
  image.define(2, 19, {f32(253), f8(25), f32(7), f32(8), f32(9), f16(13), f16(14), f8(15), f8(16)});
  uint32_t distance = 0;
  for (uint32_t i = 0; i < kRecords; ++i) {
    distance += 800 + i % 300;
    image.data(5, {900000000 + i, 0x20000000 + i * 37, 0x08000000 + i * 53, distance, 2500 + (i % 400), 8000 + i % 3000,
                   150 + i % 200, 120 + i % 40, 80 + i % 20, static_cast<uint8_t>(15 + i % 10)});
    if (i % 10000 == 9999) image.data(2, {900000000 + i, 2, 10000000, 10000000, 8000000, 8000, 11000, 140, 170});
  }
  image.define(3, 18, {f32(253), f8(5), f32(7), f32(8), f32(9), f16(14), f16(15), f8(16), f8(17)});
  image.data(3, {900000000 + kRecords, 2, 100000000, 100000000, 80000000, 8000, 11000, 140, 170});
  image.define(4, 34, {f32(253), f32(0), f16(1)}).data(4, {900000000 + kRecords, 100000000, 1});
  return image.file(14);
}

struct Ride {
  Ride() {
    bytes = buildRide();
    char name[] = "/tmp/velkora-bench-XXXXXX.fit";
    const int fd = ::mkstemps(name, 4);
    if (fd >= 0) {
      ::close(fd);
      path = name;
      writeFile(path, bytes);
    }
    platform::install(&headless);
  }
  ~Ride() {
    if (!path.empty()) std::remove(path.c_str());
    platform::install(nullptr);
  }
  std::vector<uint8_t> bytes;
  std::string path;
  platform::HeadlessPlatform headless;
};

Ride& ride() {
  static Ride r;
  return r;
}

// Argument 0: invalid values decoded as numbers and fields counted as
// recorded when defined; 1: invalid values read as no value and fields
// counted only when a record holds a valid value.
void BM_LoadActivity(benchmark::State& state) {
  Ride& r = ride();
  const bool noValue = state.range(0) != 0;
  for (auto _ : state) {
    FitFileBuffer buffer;
    uint32_t code = CheckFitFile(buffer, r.path.c_str());
    if (code == 0) code = allocateFitData(buffer);
    if (code == 0) code = ReadFitFile(buffer, r.path.c_str());
    platform::showProgress();
    if (code == 0) {
      code = runActivityLoad(buffer, noValue ? RecordedFieldRule::ValidValue : RecordedFieldRule::Defined);
    }
    std::vector<TrackPoint> points;
    if (code == 0) {
      points.resize(activityModel().counts.recordCount);  // zero-filled
      code = DecodeTrackPoints(buffer, points, noValue ? FitInvalidValues::NoValue : FitInvalidValues::Decode);
    }
    platform::hideProgress();
    if (code != 0 || points.size() != kRecords) {
      state.SkipWithError("load failed");
      break;
    }
    benchmark::DoNotOptimize(points.data());
    r.headless.clearRecords();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(r.bytes.size()));
  state.counters["records"] = kRecords;
}
BENCHMARK(BM_LoadActivity)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Crc(benchmark::State& state) {
  Ride& r = ride();
  for (auto _ : state) {
    benchmark::DoNotOptimize(FitCrc16(nullptr, 0, r.bytes.data(), r.bytes.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(r.bytes.size()));
}
BENCHMARK(BM_Crc)->Unit(benchmark::kMicrosecond);

FitFileBuffer& loadedRide() {
  static FitFileBuffer buffer = [] {
    FitFileBuffer b;
    readFitImage(b, ride().bytes.data(), ride().bytes.size());
    return b;
  }();
  return buffer;
}

void BM_ScanFitFile(benchmark::State& state) {
  const FitFileBuffer& buffer = loadedRide();
  LocalDefinition definitions[kRecordDefinitionCopies];
  for (auto _ : state) {
    ResetActivity();
    benchmark::DoNotOptimize(ScanFitFile(buffer, definitions));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * buffer.dataSize);
}
BENCHMARK(BM_ScanFitFile)->Unit(benchmark::kMicrosecond);

void BM_DecodeTrackPoints(benchmark::State& state) {
  const FitFileBuffer& buffer = loadedRide();
  std::vector<TrackPoint> points(kRecords);
  for (auto _ : state) {
    benchmark::DoNotOptimize(DecodeTrackPoints(buffer, points));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * buffer.dataSize);
}
BENCHMARK(BM_DecodeTrackPoints)->Unit(benchmark::kMicrosecond);

void BM_DecodeTrackPointsNoValue(benchmark::State& state) {
  const FitFileBuffer& buffer = loadedRide();
  std::vector<TrackPoint> points(kRecords);
  for (auto _ : state) {
    benchmark::DoNotOptimize(DecodeTrackPoints(buffer, points, FitInvalidValues::NoValue));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * buffer.dataSize);
}
BENCHMARK(BM_DecodeTrackPointsNoValue)->Unit(benchmark::kMicrosecond);

// The walk alone, with a pass that does nothing.
void BM_EmptyWalk(benchmark::State& state) {
  const FitFileBuffer& buffer = loadedRide();
  for (auto _ : state) benchmark::DoNotOptimize(walkFitMessages(buffer, [](const FitMessage&) {}));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * buffer.dataSize);
}
BENCHMARK(BM_EmptyWalk)->Unit(benchmark::kMicrosecond);

// CheckFitFile, allocation, ReadFitFile with its CRC.
void BM_ReadFile(benchmark::State& state) {
  for (auto _ : state) {
    FitFileBuffer buffer;
    CheckFitFile(buffer, ride().path.c_str());
    allocateFitData(buffer);
    benchmark::DoNotOptimize(ReadFitFile(buffer, ride().path.c_str()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(ride().bytes.size()));
}
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMicrosecond);

}  // namespace
