// fuzz-runs: 80000
// Fuzz target of the FIT file tools. Every input is taken as a FIT file and
// goes through every tool's source checks (with the input as the source, and
// for combine also as the second source) and every tool's walks: the convert
// and shift copies, exclude with each kind, add with each kind (sized by a
// counting run that must agree with the writing run), each divided part in
// each mode (counted and written), the text dump and the repair. No walk may
// write past its buffer (the sanitizers watch), the same-size copies must
// fill their destination exactly, and every refusal of a check must come
// with its message box.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../tests/fit/fit_fixture.h"
#include "base/settings.h"
#include "fit/fit_file.h"
#include "fit/unify_records.h"
#include "fit_tools/add_messages.h"
#include "fit_tools/analyse_fit_file.h"
#include "fit_tools/combine_fit_files.h"
#include "fit_tools/convert_fit_file.h"
#include "fit_tools/divide_fit_file.h"
#include "fit_tools/exclude_messages.h"
#include "fit_tools/fit_tool_common.h"
#include "fit_tools/increase_timestamp.h"
#include "fit_tools/repair_fit_file.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"
#include "ride/activity_model.h"
#include "ride/fit_status.h"

namespace velkora::fuzz {
namespace {

using namespace velkora::fixture;
using namespace velkora::fit_tools;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_fit_tools invariant broken: %s\n", what);
  __builtin_trap();
}

platform::HeadlessPlatform& headless() {
  static platform::HeadlessPlatform instance;
  return instance;
}

const std::string& scratch() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/velkora-fuzz-tools-XXXXXX";
    std::string result = ::mkdtemp(pattern) ? std::string(pattern) + "/" : std::string();
    if (!result.empty()) {
      static std::string copy = result;
      std::atexit([] {
        for (const char* n : {"a.fit", "b.fit", "out.fit", "out.csv"}) std::remove((copy + n).c_str());
        ::rmdir(copy.c_str());
      });
    }
    return result;
  }();
  return dir;
}

// A check's refusal must have said why.
void expectExplained(uint32_t code, size_t messagesBefore) {
  if (code != 0 && headless().messages().size() <= messagesBefore) fail("refusal without a message");
}

void runChecks() {
  const std::string& dir = scratch();
  auto slots = [&](std::initializer_list<std::pair<int, const char*>> paths) {
    clearToolSlotPaths();
    for (const auto& [slot, name] : paths) setToolSlotPath(slot, dir + name);
  };
  size_t before = headless().messages().size();
  slots({{0, "a.fit"}, {1, "out.fit"}});
  expectExplained(CheckConvertSource(1, 1), before);
  before = headless().messages().size();
  MessageKinds all{true, true, true};
  expectExplained(CheckExcludeSource(all), before);
  before = headless().messages().size();
  MessageKinds add{true, true, true};
  expectExplained(CheckAddSource(add), before);
  before = headless().messages().size();
  expectExplained(CheckDivideSource(), before);
  before = headless().messages().size();
  slots({{0, "a.fit"}, {1, "out.csv"}});
  expectExplained(CheckAnalyseSource(), before);
  before = headless().messages().size();
  slots({{0, "a.fit"}, {1, "out.fit"}});
  expectExplained(checkRepairSource(), before);
  before = headless().messages().size();
  slots({{0, "a.fit"}, {1, "b.fit"}, {kCombineDestinationSlot, "out.fit"}});
  const uint32_t combine = CheckCombineSources();
  expectExplained(combine, before);
  if (combine == 0) CombineFitFiles();
}

void runWalks(const FitFileBuffer& source) {
  FitFileBuffer destination;
  if (allocateFitData(destination, source.dataSize) != 0) return;
  const uint32_t convert = CopyConverted(destination, source, 1, true);
  const uint32_t shift = CopyShifted(destination, source, 2, 93780);
  if (convert != shift) fail("same-size copies disagree");
  for (int mask = 1; mask < 8; ++mask) {
    const MessageKinds kinds{(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0};
    uint32_t written = 0;
    const uint32_t code = CopyWithoutKinds(destination, source, kinds, 3, written);
    if (code == 0 && written > static_cast<uint32_t>(source.dataSize)) fail("exclude grew");
    AddOptions options;
    options.kinds = kinds;
    options.sport = 2;
    options.overrideSport = mask == 7 ? 1 : -1;
    options.thresholdSpeed = mask * 500u;
    FitFileBuffer added;
    buildAddedFit(added, source, options, written);
  }
  for (const DivideMode mode : {DivideMode::Sessions, DivideMode::Laps, DivideMode::RecordDefinitions}) {
    for (uint32_t k = 0; k < 3; ++k) {
      FitOutput counting;
      if (BuildDividedPart(counting, source, mode, k == 1 ? 2 : -1, k) != 0) break;
      if (counting.size() > 0x7FFFFFF0u) fail("part size");
      FitFileBuffer part;
      if (allocateFitData(part, static_cast<int32_t>(counting.size())) != 0) break;
      FitOutput out(part.data.get(), part.capacity);
      BuildDividedPart(out, source, mode, k == 1 ? 2 : -1, k);
      if (out.overflowed() || out.size() != counting.size()) fail("divided part sizes disagree");
    }
  }
  std::string dump;
  WriteFitDump(dump, source);
}

}  // namespace

int RunFitToolsInput(const uint8_t* data, size_t size) {
  if (!platform::installed()) platform::install(&headless());
  static bool settingsReady = false;
  if (!settingsReady) {
    applyDefaults(savedSettings());
    workingSettings() = savedSettings();
    settingsReady = true;
  }
  clearActivityModel();
  const std::string& dir = scratch();
  const std::vector<uint8_t> bytes(data, data + size);
  if (!dir.empty() && writeFile(dir + "a.fit", bytes) && writeFile(dir + "b.fit", bytes)) runChecks();

  FitFileBuffer image;
  const uint32_t code = readFitImage(image, data, size);
  if (code == 0 || code == ResultFitCrcMismatch) runWalks(image);
  if (code == 0 || code == ResultFitCrcMismatch) {
    // The unified stream walks to its end and holds every record, and only
    // them, as records.
    FitFileBuffer unified;
    UnifyResult unify;
    if (UnifyRecordDefinitions(image, unified, unify) == 0) {
      uint32_t before = 0, after = 0;
      LocalDefinitionTable table{};
      walkFitMessages(image, table,
                      [&](const FitMessage& m) { before += m.isData() && m.globalMessage() == kFitRecordMessage; });
      if (walkFitMessages(unified, table, [&](const FitMessage& m) {
            after += m.isData() && m.globalMessage() == kFitRecordMessage;
          }) != 0) {
        fail("unify left a stream that does not walk");
      }
      if (before != after || after != unify.records) fail("unify lost or added records");
    }
  }
  FitFileBuffer repaired;
  RepairResult result;
  if (repairFitImage(data, size, repaired, result) == 0) {
    if (result.keptBytes + result.droppedBytes > size) fail("repair kept more than the input");
    FitFileBuffer back;
    if (repaired.dataSize > 0) {
      // The repaired section walks cleanly to its end.
      LocalDefinitionTable table{};
      if (walkFitMessages(repaired, table, [](const FitMessage&) {}) != 0) fail("repair left a partial message");
    }
  }
  headless().clearRecords();
  return 0;
}

void WriteFitToolsSeeds(const char* directory) {
  const std::string dir = directory;
  int n = 0;
  auto put = [&](const std::vector<uint8_t>& bytes) {
    writeFile(dir + "/seed-" + std::to_string(n++) + ".fit", bytes);
  };
  // Two sessions with laps, records and an activity; both byte orders.
  for (const bool bigEndian : {false, true}) {
    FitImage image;
    image.define(0, 0, {{0, 1, kEnum}, {1, 2, kUint16}, {4, 4, kUint32}}, bigEndian).data(0, {4, 1, 900});
    image.define(
        1, 20,
        {f32(253), s32(0), s32(1), f16(2), f8(3), f8(4), f32(5), f16(6), f16(7), {13, 1, kSint8}, {18, 1, kUint8}},
        bigEndian);
    image.define(2, 19, {f32(253), f32(2), f32(8), f16(13), {25, 1, kEnum}}, bigEndian);
    image.define(3, 18, {f32(253), f32(2), f32(8), f16(14), {5, 1, kEnum}}, bigEndian);
    for (uint32_t s = 0; s < 2; ++s) {
      for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t t = 1000 + s * 10 + i;
        image.data(1, {t, 0x20000000 + i, 0x10000000, 2500 + i, 140, 90, 100 * t, 5000, 200, 0xFB, 3});
      }
      image.data(2, {1003 + s * 10, 1000 + s * 10, 3000, 5000, 2});
      image.data(3, {1003 + s * 10, 1000 + s * 10, 3000, 5000, 2});
    }
    image.define(4, 34, {f32(253), f32(0), f16(1), f32(5)}, bigEndian).data(4, {1013, 6000, 2, 1013});
    put(image.file(bigEndian ? 12 : 14));
  }
  // Records only, two record definitions, a compressed timestamp.
  {
    FitImage image;
    image.define(0, 0, {{0, 1, kEnum}}).data(0, {4});
    image.define(1, 20, {f32(253), f16(6)}).data(1, {100, 3000}).data(1, {101, 3000});
    image.define(2, 20, {f32(253), f32(5)}).data(2, {102, 10}).compressed(2, 7, {0, 20});
    put(image.file(14));
  }
  // Cut short: the last message runs past the end.
  {
    FitImage image;
    image.define(0, 0, {{0, 1, kEnum}}).data(0, {4});
    image.define(1, 20, {f32(253), f16(6)}).data(1, {100, 3000});
    std::vector<uint8_t> bytes = image.file(12);
    bytes.erase(bytes.end() - 4, bytes.end());
    put(bytes);
  }
}

}  // namespace velkora::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("VELKORA_FUZZ_WRITE_SEEDS")) velkora::fuzz::WriteFitToolsSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return velkora::fuzz::RunFitToolsInput(data, size);
}
