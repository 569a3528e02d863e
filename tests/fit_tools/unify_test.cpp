// Unify record definitions (912): one record definition with the union of
// the ride's record fields, every record's values kept, everything else
// copied; the load takes the result as a coherent ride.

#include <filesystem>
#include <map>

#include "common/cli_run.h"
#include "fit/fit_result.h"
#include "fit/unify_records.h"
#include "fit_tools/unify_record_definitions.h"
#include "interop/fit_sdk.h"
#include "ride/unifying_load.h"
#include "tool_fixture.h"

namespace velkora {
namespace {

using namespace tool_testing;
using fit_tools::UnifyDialog;
using platform::DialogDriver;

// One record as its fields read: number -> (valid, value in the record's
// byte order, at most 4 bytes).
using RecordValues = std::map<uint8_t, std::pair<bool, uint32_t>>;

struct Walked {
  std::vector<RecordValues> records;
  std::vector<uint16_t> others;  // global numbers of the other data messages, in order
  uint32_t recordDefinitions = 0;
  uint32_t compressedRecords = 0;
};

Walked walk(const FitFileBuffer& buffer) {
  Walked w;
  LocalDefinitionTable table{};
  const uint32_t code = walkFitMessages(buffer, table, [&](const FitMessage& m) {
    if (m.isDefinition()) {
      if (m.globalMessage() == kFitRecordMessage) ++w.recordDefinitions;
      return;
    }
    if (m.globalMessage() != kFitRecordMessage) {
      w.others.push_back(m.globalMessage());
      return;
    }
    if (m.isCompressed()) ++w.compressedRecords;
    RecordValues values;
    for (unsigned i = 0; i < m.definition->fieldCount; ++i) {
      const FitFieldDefinition& f = m.definition->fields[i];
      const unsigned width = f.size >= 4 ? 4 : f.size >= 2 ? 2 : 1;
      values[f.number] = {m.isValid(f.number), m.read(f.number, width)};
    }
    w.records.push_back(values);
  });
  EXPECT_EQ(code, 0u);
  return w;
}

// Every value of every source record is in its unified record; every other
// field of the unified record is invalid.
void expectValuesKept(const Walked& source, const Walked& unified) {
  ASSERT_EQ(unified.records.size(), source.records.size());
  for (size_t r = 0; r < source.records.size(); ++r) {
    SCOPED_TRACE(r);
    for (const auto& [number, value] : unified.records[r]) {
      const auto own = source.records[r].find(number);
      if (own == source.records[r].end()) {
        EXPECT_FALSE(value.first) << "field " << int(number);
      } else {
        EXPECT_EQ(value, own->second) << "field " << int(number);
      }
    }
    for (const auto& [number, value] : source.records[r]) EXPECT_TRUE(unified.records[r].count(number));
  }
}

FitFileBuffer fromBytes(const std::vector<uint8_t>& bytes) {
  FitFileBuffer buffer;
  EXPECT_EQ(readFitImage(buffer, bytes.data(), bytes.size()), 0u);
  return buffer;
}

// A ride whose device redefines its record three times: the GPS drops (no
// position), heart rate comes in big-endian, local type 0 is taken over by
// an event in between, and two records carry compressed timestamps.
FitImage redefiningRide() {
  FitImage image;
  image.define(0, 0, {e8(0), f16(1), f16(2), f32(4)}).data(0, {4, 1, 7, 999});
  image.define(0, 20, {f32(253), fixture::s32(0), fixture::s32(1), f32(5)});
  image.data(0, {1000, 100, 200, 0}).data(0, {1001, 101, 201, 500});
  image.define(1, 20, {f32(253), f32(5), f16(6), f8(3)}, true);
  image.data(1, {1002, 1000, 5200, 140}).compressed(1, 1003 & 31, {0, 1500, 5300, 141});
  image.define(0, 21, {f32(253), e8(0), e8(1)}).data(0, {1003, 0, 4});
  image.data(1, {1004, 2000, 5400, 142});
  image.define(2, 20, {f32(253), fixture::s32(0), fixture::s32(1), f32(5), f16(6), f8(3), f16(2)});
  image.data(2, {1005, 105, 205, 2500, 5500, 143, 2600}).compressed(2, 1006 & 31, {0, 106, 206, 3000, 5600, 144, 2605});
  image.define(3, 18, {f32(253), f32(2), f32(8), e8(5)}).data(3, {1006, 1000, 6000, 2});
  image.define(4, 34, {f32(253), f32(0), f16(1)}).data(4, {1006, 6000, 1});
  return image;
}

class UnifyTest : public ToolTest {};

TEST_F(UnifyTest, OneDefinitionHoldsTheUnionAndEveryValue) {
  const FitFileBuffer source = fromBytes(redefiningRide().file(14));
  FitFileBuffer unified;
  UnifyResult result;
  ASSERT_EQ(UnifyRecordDefinitions(source, unified, result), 0u);
  EXPECT_EQ(result.records, 7u);
  EXPECT_EQ(result.recordDefinitions, 3u);
  EXPECT_EQ(result.fields, 7u);  // 253, 0, 1, 5, 6, 3, 2
  const Walked before = walk(source);
  const Walked after = walk(unified);
  expectValuesKept(before, after);
  EXPECT_EQ(after.others, before.others);
  EXPECT_EQ(after.compressedRecords, 2u);
  // The unified definition went to local type 1 (0 is taken by file_id and
  // event), so it is written once.
  EXPECT_EQ(after.recordDefinitions, 1u);

  // The load refuses the source as incoherent and takes the unified ride.
  ASSERT_EQ(runActivityLoad(source), ResultFitIncoherent | ResultFitIncoherentRecords);
  ASSERT_EQ(runActivityLoad(unified), 0u);
  EXPECT_EQ(activityModel().counts.recordCount, 7u);
}

TEST_F(UnifyTest, TheSourceDefinitionOfTheUnifiedTypeIsWrittenBack) {
  // Every one of the types 0..3 is also used by other messages: the unified
  // definition shares type 0 with the events, which get theirs back.
  FitImage image;
  for (uint8_t t = 1; t < 4; ++t) image.define(t, 23, {f8(0)}).data(t, {t});
  image.define(0, 21, {f32(253), e8(0)}).data(0, {1, 0});
  image.define(0, 20, {f32(253), f16(6)}).data(0, {1000, 5000});
  image.define(5, 20, {f32(253), f8(3)}).data(5, {1001, 140});
  image.define(0, 21, {f32(253), e8(0)}).data(0, {1002, 4}).data(5, {1003, 141}).data(0, {1004, 5});
  const FitFileBuffer source = fromBytes(image.file(12));
  FitFileBuffer unified;
  UnifyResult result;
  ASSERT_EQ(UnifyRecordDefinitions(source, unified, result), 0u);
  const Walked before = walk(source);
  const Walked after = walk(unified);
  expectValuesKept(before, after);
  EXPECT_EQ(after.others, before.others);
  EXPECT_EQ(fitHeaderSize(unified), 12);
}

TEST_F(UnifyTest, TheLoadBeyondTheRidePanesUnifiesOnlyAnIncoherentRide) {
  FitFileBuffer plain = fromBytes(redefiningRide().file(14));
  // The single-ride commands keep their refusal...
  EXPECT_EQ(runActivityLoad(plain, RecordedFieldRule::ValidValue), ResultFitIncoherent | ResultFitIncoherentRecords);
  // ...the summary and the calibration load the unified image.
  FitFileBuffer buffer = fromBytes(redefiningRide().file(14));
  bool unified = false;
  EXPECT_EQ(runActivityLoadUnifying(buffer, RecordedFieldRule::ValidValue, unified), 0u);
  EXPECT_TRUE(unified);
  EXPECT_EQ(activityModel().counts.recordCount, 7u);
  EXPECT_EQ(walk(buffer).recordDefinitions, 1u);

  // A coherent ride is loaded as it is.
  FitImage coherent;
  coherent.define(0, 0, {e8(0)}).data(0, {4});
  coherent.define(1, 20, {f32(253), f32(5)}).data(1, {1000, 0}).data(1, {1001, 500});
  FitFileBuffer same = fromBytes(coherent.file(14));
  const std::vector<uint8_t> before(same.data.get(), same.data.get() + same.dataSize);
  EXPECT_EQ(runActivityLoadUnifying(same, RecordedFieldRule::ValidValue, unified), 0u);
  EXPECT_FALSE(unified);
  EXPECT_EQ(std::vector<uint8_t>(same.data.get(), same.data.get() + same.dataSize), before);
}

TEST_F(UnifyTest, RefusesABrokenStream) {
  const std::vector<uint8_t> whole = redefiningRide().dataSection();
  const std::vector<uint8_t> data(whole.begin(), whole.end() - 3);  // the last message cut short
  FitFileBuffer source;
  allocateFitData(source, static_cast<int32_t>(data.size()));
  std::memcpy(source.data.get(), data.data(), data.size());
  source.dataSize = static_cast<int32_t>(data.size());
  FitFileBuffer unified;
  UnifyResult result;
  EXPECT_EQ(UnifyRecordDefinitions(source, unified, result), ResultFitReadFailed);

  // A data message of a local type never defined (a lenient walk steps over
  // its header byte): under the unified definition it would read as a record.
  // Types 0..2 hold other messages, so the records would go to type 3.
  FitImage undefined;
  undefined.define(0, 0, {e8(0)}).data(0, {4});
  undefined.define(1, 21, {f32(253), e8(0)}).data(1, {1000, 0});
  undefined.define(2, 19, {f32(253)}).data(2, {1002});
  undefined.define(4, 20, {f32(253), f32(5)}).data(4, {1000, 0});
  undefined.define(5, 20, {f32(253), f16(2)}).data(5, {1001, 7});
  undefined.raw({0x03});
  FitFileBuffer withUndefined = fromBytes(undefined.file(14));
  EXPECT_EQ(UnifyRecordDefinitions(withUndefined, unified, result), ResultFitReadFailed);
}

TEST_F(UnifyTest, ToolWritesTheFileAndChecksItsPaths) {
  const std::string source = put("ride.fit", redefiningRide().file(14));
  struct Case {
    std::string source, destination, message;
  } cases[] = {
      {tmp.file("none.fit"), tmp.file("out.fit"), "error: not existing a source file"},
      {source, source, "error: not existing filename for a destination file"},
      {source, tmp.file("nodir/out.fit"), "error: not existing directory for a destination file"},
      {source, tmp.file("out"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    headless.clearRecords();
    UnifyDialog dialog;
    DialogDriver d(dialog);
    d.type(UnifyDialog::kSource, c.source).type(UnifyDialog::kDestination, c.destination);
    const std::optional<int> accepted = d.press(UnifyDialog::kUnify);
    if (!c.message.empty()) {
      EXPECT_FALSE(accepted.has_value());
      EXPECT_EQ(messageTexts(), std::vector<std::string>{c.message});
      continue;
    }
    ASSERT_EQ(accepted, std::optional<int>(1));
    ASSERT_EQ(fit_tools::UnifyRecordDefinitionsTool(), 0u);
    EXPECT_EQ(headless.statusText(), "status : unified the record definitions to 'out.fit'");
    EXPECT_EQ(headless.paneText(platform::kLowerPane),
              "\n\tunified the record definitions of 'ride.fit' to 'out.fit'\n"
              "\t7 records under one record definition of 7 fields (3 record definitions before)\n");
    expectValuesKept(walk(readBack(source)), walk(readBack(tmp.file("out.fit"))));
  }
}

TEST_F(UnifyTest, CommandLine) {
  const std::string binary = VELKORA_BINARY_DIR "/src/velkora-cli";
  if (!std::filesystem::exists(binary)) GTEST_SKIP() << "velkora-cli is not built";
  put("ride.fit", redefiningRide().file(14));
  const test_support::CliOutcome o = test_support::runCli(
      binary, tmp, {"run", "unify-record-definitions", "--settings", tmp.file("none.par"), "ride.fit", "one.fit"});
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_NE(o.out.find("7 records under one record definition"), std::string::npos) << o.out;
  EXPECT_EQ(walk(readBack(tmp.file("one.fit"))).recordDefinitions, 1u);
}

// The corpus ride that redefines its record 14 times.
TEST_F(UnifyTest, CorosRideIsValidForTheSdkWithEveryValueKept) {
  const std::string path = VELKORA_FIT_CORPUS_DIR "/coros-pace-2-cycling-misaligned-fields.fit";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fit corpus";
  VELKORA_REQUIRE_FIT_SDK();
  slots({path, tmp.file("unified.fit")});
  ASSERT_EQ(fit_tools::CheckUnifySource(), 0u);
  ASSERT_EQ(fit_tools::UnifyRecordDefinitionsTool(), 0u);
  const FitFileBuffer source = readBack(path);
  const FitFileBuffer unified = readBack(tmp.file("unified.fit"));
  const Walked before = walk(source);
  const Walked after = walk(unified);
  EXPECT_EQ(before.recordDefinitions, 14u);
  EXPECT_EQ(after.recordDefinitions, 1u);
  EXPECT_EQ(after.records.size(), 11272u);
  expectValuesKept(before, after);
  EXPECT_EQ(after.others, before.others);
  const interop::SdkDecode d = interop::decodeWithSdk(tmp.file("unified.fit"));
  EXPECT_SDK_READS_CLEANLY(d);
  EXPECT_EQ(d.count("recordMesgs"), 11272u);
  EXPECT_EQ(runActivityLoad(unified), 0u);
}

}  // namespace
}  // namespace velkora
