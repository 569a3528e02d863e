// fuzz-runs: 400000
// Fuzz target of the prediction and the analysed-file builder. Every input
// goes as a file image (header and CRC checked) and as a bare data section
// through the activity load, the track analysis and the prediction (with
// braking detection), then through the sizing and build walks; the written
// file is read again by our reader. Settings vary with the input's last
// byte: smoothing, flat course, the two predictions, the power base, the
// power limit, a wind.
//
// Invariants: every point value is a finite number; the builder succeeds on
// every source the analysis accepted and fills exactly the size it gave; the
// file it wrote passes the reader's checks and holds one record per effective
// point.
//
// With VELKORA_FUZZ_WRITE_SEEDS naming a directory, the target first writes
// its seed files (rides built in code) there.

#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "../tests/activity/ride_fixture.h"
#include "../tests/common/first_run.h"
#include "activity/analysed_fit_builder.h"
#include "activity/prediction.h"
#include "base/settings.h"
#include "fit/fit_file.h"
#include "fit/fit_walk.h"
#include "fit/fit_writer.h"
#include "physics/gear_table.h"
#include "physics/profile_derivation.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"
#include "ride/activity_model.h"

namespace velkora::fuzz {
namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_analysed_fit invariant broken: %s\n", what);
  __builtin_trap();
}

platform::HeadlessPlatform& headless() {
  static platform::HeadlessPlatform instance;
  return instance;
}

// The first-run program, for every input (cheap), so that no input depends
// on what an earlier one left.
void setUp() {
  platform::install(&headless());
  test_support::setFirstRunSettings();
  test_support::setFirstRunProfile(workingSettings());
  deriveProfileValues();
  buildGearTable();
}

void chooseSettings(uint8_t selector) {
  SettingsRecord& s = workingSettings();
  s.analyseOptions[0] = selector & 1;
  s.analyseOptions[1] = (selector >> 1) & 1;
  s.analyseIntOptions[1] = (selector >> 2) & 1;
  s.analyseIntOptions[2] = ((selector >> 3) & 1) ? 1 : ((selector & 4) ? 0 : 1);
  s.analyseIntOptions[3] = (selector >> 4) & 3;
  s.gpsLimitPowerPrediction = (selector >> 6) & 1;
  s.analyseWindSpeed = (selector & 0x80) ? 6.5 : 0.0;
  s.analyseIntOptions[0] = selector;
  s.gpsDetectBraking = 1;
}

bool finitePoints(std::span<const TrackPoint> points) {
  for (const TrackPoint& p : points) {
    const double* values = &p.latitude;
    for (int k = 0; k < 21; ++k)
      if (!std::isfinite(values[k])) return false;
  }
  return true;
}

void predictAndBuild(FitFileBuffer& source) {
  clearActivityModel();
  const uint32_t load = runActivityLoad(source, RecordedFieldRule::ValidValue);
  if (load != 0 && (load & ResultFitIncoherent) == 0) return;
  const AnalysisOptions options = buildAnalysisOptions(workingSettings(), activityModel().flags);
  std::unique_ptr<TrackPoint[]> storage;
  std::span<TrackPoint> points;
  if (analyseAndPredictSource(source, options, storage, points) != 0) return;
  if (!finitePoints(points)) fail("a point value is not finite");
  size_t effective = 0;
  for (const TrackPoint& p : points) effective += p.effective != 0;

  const AnalysedFieldSet fields = analysedFieldSetOf(options);
  FitFileBuffer out;
  if (SizeAnalysedFit(out, source, points, fields) != 0) fail("sizing refused an analysed source");
  if (allocateFitData(out) != 0) return;
  const SportOverride sport{(options & 2) != 0, static_cast<int>(options % 9)};
  if (BuildAnalysedFit(out, source, points, fields, sport, 1000) != 0) fail("build failed");
  BuildFitHeader(out, source, FitLayout::Modern);
  computeFitFileCrc(out);

  std::vector<uint8_t> file(out.header, out.header + 14);
  file.insert(file.end(), out.data.get(), out.data.get() + out.dataSize);
  file.push_back(static_cast<uint8_t>(out.fileCrc));
  file.push_back(static_cast<uint8_t>(out.fileCrc >> 8));
  FitFileBuffer reread;
  if (readFitImage(reread, file.data(), file.size()) != 0) fail("written file not read back");
  size_t records = 0;
  const uint32_t walk = walkFitMessages(reread, [&](const FitMessage& m) {
    if (m.isData() && m.globalMessage() == kFitRecordMessage) ++records;
  });
  if (walk != 0) fail("written file does not walk");
  if (records != effective) fail("records lost or added");
}

}  // namespace

void writeSeeds(const char* dir) {
  using namespace ride_fixture;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
  seeds.push_back({"gps", buildRide(straightRide(40, 8.0)).file()});
  seeds.push_back({"gps12", buildRide(straightRide(30, 6.0, kGps | kTemperature)).file(12)});
  seeds.push_back({"distance", buildRide(straightRide(30, 7.0, kTime | kLat | kLong | kDistance)).file()});
  seeds.push_back({"positions", buildRide(straightRide(30, 7.0, kTime | kLat | kLong | kAltitude)).file()});
  Ride declared = straightRide(30, 9.0, kGps | kCadence | kPower);
  for (Sample& s : declared.samples) s.cadence = 0xFF, s.power = 0xFFFF;
  seeds.push_back({"declared", buildRide(declared).file()});
  for (const auto& [name, bytes] : seeds) {
    const std::string path = std::string(dir) + "/seed-" + name + ".fit";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
}

}  // namespace velkora::fuzz

namespace velkora::fuzz {

// One input (the replay test calls it too).
void RunAnalysedFitInput(const uint8_t* data, size_t size) {
  setUp();
  headless().clearRecords();
  chooseSettings(size > 0 ? data[size - 1] : 0);

  // As a file.
  FitFileBuffer image;
  if (readFitImage(image, data, size) == 0) predictAndBuild(image);

  // As a bare data section.
  if (size > 0 && size < (1u << 20)) {
    FitFileBuffer bare;
    if (allocateFitData(bare, static_cast<int32_t>(size)) == 0) {
      bare.dataSize = static_cast<int32_t>(size);
      std::memcpy(bare.data.get(), data, size);
      bare.header[0] = 14;
      std::memcpy(bare.header + 8, ".FIT", 4);
      predictAndBuild(bare);
    }
  }
}

}  // namespace velkora::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool seeded = false;
  if (!seeded) {
    seeded = true;
    if (const char* dir = std::getenv("VELKORA_FUZZ_WRITE_SEEDS")) velkora::fuzz::writeSeeds(dir);
  }
  velkora::fuzz::RunAnalysedFitInput(data, size);
  return 0;
}
