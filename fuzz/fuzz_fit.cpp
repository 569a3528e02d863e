// fuzz-runs: 150000
// Fuzz target of the FIT codec. Every input goes two ways:
// - as a file: CheckFitFile, ReadFitFile (and readFitImage, which must agree),
//   then, when the data section was read (also with a CRC mismatch, so the
//   passes see mutated data), every pass of the activity load;
// - as a bare data section: every pass, whatever the header would say.
// The passes: ScanFitFile, CheckFitCoherence, DecodeLapsAndSessions,
// SummariseActivity, SetFieldFlags (both rules), SetAnalysisMode,
// DecodeTrackPoints (both readings of invalid values), ScanSourceInfo, the
// speed conversion over every field, header and CRC of a copy, and
// ReportFitStatus of every code met.
//
// With VELKORA_FUZZ_WRITE_SEEDS naming a directory, the target first writes
// its seed files (small fixtures built in code) there.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../tests/fit/fit_fixture.h"
#include "fit/fit_file.h"
#include "fit/fit_walk.h"
#include "fit/fit_writer.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"
#include "ride/activity_model.h"
#include "ride/fit_status.h"
#include "ride/track_points.h"

namespace velkora::fuzz {
namespace {

using namespace velkora::fixture;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_fit invariant broken: %s\n", what);
  __builtin_trap();
}

platform::HeadlessPlatform& headless() {
  static platform::HeadlessPlatform instance;
  return instance;
}

// The scratch file that carries each input through the file calls.
const std::string& inputPath() {
  static const std::string path = [] {
    char dir[] = "/tmp/velkora-fuzz-fit-XXXXXX";
    std::string result = ::mkdtemp(dir) ? std::string(dir) + "/input.fit" : std::string();
    if (!result.empty()) {
      static std::string directory = dir;
      std::atexit([] {
        std::remove((directory + "/input.fit").c_str());
        ::rmdir(directory.c_str());
      });
    }
    return result;
  }();
  return path;
}

void runPasses(const FitFileBuffer& buffer) {
  clearActivityModel();
  LocalDefinition definitions[kRecordDefinitionCopies];
  const uint32_t scan = ScanFitFile(buffer, definitions);
  if (scan != 0 && scan != ResultFitReadFailed) fail("scan code");
  const uint32_t coherence = CheckFitCoherence(definitions);
  if (coherence != 0 && (coherence & ~7u) != ResultFitIncoherent) fail("coherence code");
  LapSessionArrays arrays = allocateLapSessionArrays();
  const uint32_t laps = DecodeLapsAndSessions(buffer, arrays.sessions, arrays.laps);
  if (laps != scan) fail("walks disagree");
  SummariseActivity(arrays.sessions, arrays.laps);
  SetFieldFlags(RecordedFieldRule::Defined);
  SetAnalysisMode();
  SetFieldFlags(RecordedFieldRule::ValidValue);
  SetAnalysisMode();
  if (activityModel().analysisMode > 2) fail("analysis mode");

  const uint32_t records = activityModel().counts.recordCount;
  if (records > static_cast<uint32_t>(buffer.dataSize)) fail("more records than bytes");
  std::vector<TrackPoint> points(records);
  if (DecodeTrackPoints(buffer, points) != scan) fail("decode code");
  std::vector<TrackPoint> fewer(records / 2);
  DecodeTrackPoints(buffer, fewer, FitInvalidValues::NoValue);

  SourceInfo info;
  if (ScanSourceInfo(buffer, info) != scan) fail("source scan code");

  // The speed conversion and the field routines over every field.
  uint8_t field[256];
  walkFitMessages(buffer, [&](const FitMessage& m) {
    if (m.isDefinition()) return;
    for (unsigned i = 0; i < m.definition->fieldCount; ++i) convertSpeedUnit(m, i, field);
  });

  // The activity load in one call gives the same code as its steps.
  const uint32_t load = runActivityLoad(buffer);
  if (load != (scan != 0 ? scan : coherence)) fail("load code");
  ReportFitStatus("/fuzz/input.fit", load);
}

}  // namespace

int RunFitInput(const uint8_t* data, size_t size) {
  if (!platform::installed()) platform::install(&headless());
  // As a file.
  const std::string& path = inputPath();
  if (!path.empty() && writeFile(path, std::vector<uint8_t>(data, data + size))) {
    FitFileBuffer file;
    uint32_t code = CheckFitFile(file, path.c_str());
    if (code == 0) code = allocateFitData(file);
    if (code == 0) code = ReadFitFile(file, path.c_str());
    FitFileBuffer image;
    const uint32_t imageCode = readFitImage(image, data, size);
    if (code != imageCode) fail("file and image reads disagree");
    ReportFitStatus(path.c_str(), code);
    if (code == 0 || code == ResultFitCrcMismatch) {
      const uint64_t needed = static_cast<uint64_t>(file.dataSize) + static_cast<uint64_t>(fitHeaderSize(file)) + 2;
      if (needed > size) fail("data size past the input");
      runPasses(file);
      // A copy in the other layout with its header and CRC.
      FitFileBuffer copy;
      copy.dataSize = file.dataSize;
      BuildFitHeader(copy, file, fitHeaderSize(file) == 14 ? FitLayout::Legacy : FitLayout::Modern);
      copy.data = std::move(file.data);
      copy.capacity = file.capacity;
      computeFitFileCrc(copy);
    }
  }
  // As a bare data section.
  FitFileBuffer bare;
  if (allocateFitData(bare, static_cast<int32_t>(size)) == 0) {
    bare.dataSize = static_cast<int32_t>(size);
    for (size_t i = 0; i < size; ++i) bare.data[i] = data[i];
    runPasses(bare);
  }
  headless().clearRecords();
  return 0;
}

void WriteFitSeeds(const char* directory) {
  const std::string dir = directory;
  int n = 0;
  auto put = [&](const std::vector<uint8_t>& bytes) {
    writeFile(dir + "/seed-" + std::to_string(n++) + ".fit", bytes);
  };
  // A small ride: file_id, records, laps, session, activity.
  {
    FitImage image;
    image.define(0, 0, {{0, 1, kEnum}, {1, 2, kUint16}}).data(0, {4, 1});
    image.define(1, 20, {f32(253), s32(0), s32(1), f16(2), f8(3), f8(4), f32(5), f16(6), f16(7), {13, 1, kSint8}});
    for (uint32_t i = 0; i < 6; ++i) {
      image.data(1, {1000 + i, 0x20000000 + i, 0x10000000, 2500 + i, 140, 0xFF, 100 * i, 5000, 0xFFFF, 0xFB});
    }
    image.define(2, 19, {f8(25), f32(7), f32(8), f32(9), f16(13), f16(14), f8(15)});
    image.data(2, {2, 6000, 6000, 500, 5000, 5100, 140});
    image.define(3, 18, {f8(5), f32(7), f32(8), f32(9), f16(14), f16(15), f8(16)});
    image.data(3, {2, 6000, 6000, 500, 5000, 5100, 140});
    image.define(4, 34, {f32(0), f16(1)}).data(4, {6000, 1});
    put(image.file(14));
    put(image.file(12));
  }
  // Compressed timestamps, big-endian definitions, developer fields.
  {
    FitImage image;
    image.define(0, 20, {f32(253), f16(6)}, true).data(0, {1000, 5000});
    image.define(2, 20, {f16(6), f8(3)}, false, {{0, 4, 0}, {1, 1, 0}});
    image.compressed(2, 3, {5000, 100}).compressed(2, 12, {5001, 101});
    image.define(3, 21, {f8(0)}).compressed(3, 20, {1});
    image.raw({0x07});  // a type never defined
    put(image.file(14));
  }
  // A content over 255 bytes and fields read wider than declared.
  {
    std::vector<Field> fields;
    for (uint8_t k = 0; k < 70; ++k) fields.push_back({static_cast<uint8_t>(k + 20), 4, kUint32});
    fields.push_back({253, 1, kUint32});
    FitImage image;
    image.define(5, 20, fields).data(5, {});
    image.define(6, 18, {{5, 1, kEnum}, {7, 2, kUint32}}).data(6, {1, 2});
    put(image.file(14));
  }
  // Two record definitions that differ; sessions of different sports.
  {
    FitImage image;
    image.define(0, 20, {f32(253), f32(5)}).data(0, {1, 2});
    image.define(1, 20, {f32(253), f16(7)}).data(1, {3, 4});
    image.define(2, 18, {f8(5)}).data(2, {2}).data(2, {1});
    put(image.file(14));
  }
  // Empty data section.
  put(FitImage().file(12));
}

}  // namespace velkora::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("VELKORA_FUZZ_WRITE_SEEDS")) velkora::fuzz::WriteFitSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return velkora::fuzz::RunFitInput(data, size);
}
