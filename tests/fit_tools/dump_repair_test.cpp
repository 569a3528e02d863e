// The text dump (992) and the repair of damaged rides (911).

#include <filesystem>
#include <functional>

#include "activity/activity_load.h"
#include "app/command_executor.h"
#include "fit_tools/analyse_fit_file.h"
#include "fit_tools/repair_fit_file.h"
#include "interop/fit_sdk.h"
#include "tool_fixture.h"

namespace velkora {
namespace {

using namespace tool_testing;
using fit_tools::AnalyseFitDialog;
using platform::DialogDriver;

class DumpTest : public ToolTest {};

// The whole output is compared as one string, so separators, trailing commas and blank lines are
// part of the expected format. The header's size bytes 2B, 00, 00, 00 are the 43 data bytes:
// definitions of 18 and 9 bytes plus messages of 14 and 2.
TEST_F(DumpTest, LinesForHeaderDefinitionsDataAndCrc) {
  FitImage image;
  // 0xFFFFFFFF sits in a signed 32-bit field, so the value row shows -1. Field 3 has no known
  // label: its name unknown-3-1 (number, then size) stands in the value row too, and its 140
  // appears only as 8C among the raw bytes.
  image.define(0, 20, {f32(253), fixture::s32(0), fixture::s32(1), f8(3)}).data(0, {1000, 0xFFFFFFFF, 5, 140});
  image.define(1, 23, {f8(0)}).data(1, {7});  // device_info: no labels, no values
  const std::vector<uint8_t> bytes = image.file(14);
  const std::string source = put("ride.fit", bytes);
  // The full comparison below would catch leftover x bytes, so the dump has to replace the old
  // contents and not just overwrite their start.
  put("dump.csv", std::vector<uint8_t>(5000, 'x'));  // an older, longer dump
  slots({source, tmp.file("dump.csv")});
  ASSERT_EQ(fit_tools::AnalyseFitFile(), 0u);
  const std::vector<uint8_t> out = fixture::readFile(tmp.file("dump.csv"));
  const std::string text(out.begin(), out.end());
  char crc[16];
  // The expected CRC is taken from the image itself, in file order, so a change to the messages
  // above needs no new CRC here.
  std::snprintf(crc, sizeof crc, "%02X, %02X, \n", bytes[bytes.size() - 2], bytes[bytes.size() - 1]);
  const std::string expected =
      "-- file header --\n"
      "0E, 10, 2D, 08, 2B, 00, 00, 00, 2E, 46, 49, 54, " +
      std::string(1, "0123456789ABCDEF"[bytes[12] >> 4]) + std::string(1, "0123456789ABCDEF"[bytes[12] & 15]) + ", " +
      std::string(1, "0123456789ABCDEF"[bytes[13] >> 4]) + std::string(1, "0123456789ABCDEF"[bytes[13] & 15]) +
      ", \n"
      "-- record --\n"
      "40, 00, 00, 14, 00, 04, FD, 04, 86, 00, 04, 85, 01, 04, 85, 03, 01, 02, \n"
      "timestamp-4, latitude-4, longitude-4, unknown-3-1, \n"
      "1000, -1, 5, unknown-3-1, \n"
      "00, E8, 03, 00, 00, FF, FF, FF, FF, 05, 00, 00, 00, 8C, \n"
      "-- unknown --\n"
      "41, 00, 00, 17, 00, 01, 00, 01, 02, \n"
      "\n"
      "\n"
      "01, 07, \n"
      "-- crc --\n" +
      std::string(crc);
  EXPECT_EQ(text, expected);
}

TEST_F(DumpTest, DialogChecksAndWriteFailures) {
  // An empty message means the dialog must close with 1 and leave the accepted path in slot 1;
  // otherwise it must stay open and show exactly that message. The list is initialised in order,
  // so ok.fit is on disk before the loop starts. The accepted cases show that .csv is appended to
  // another extension and that .CSV counts as already right.
  struct Case {
    std::string source;
    std::string destination;
    std::string message;
    std::string accepted;
  } cases[] = {
      {tmp.file("none.fit"), tmp.file("d.csv"), "error: not existing a source file", ""},
      {put("bad.fit", {1, 2, 3}), tmp.file("d.csv"), "error: detected an invalid source file structure", ""},
      {put("ok.fit", ride().file()), tmp.file("out.txt"), "", tmp.file("out.txt.csv")},
      {tmp.file("ok.fit"), tmp.file("OUT.CSV"), "", tmp.file("OUT.CSV")},
      {tmp.file("ok.fit"), tmp.file("nodir/x.csv"), "error: not existing directory for a destination file", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    // Clears the messages of the previous case, since the refused cases compare the entire message
    // list.
    headless.clearRecords();
    AnalyseFitDialog dialog;
    DialogDriver d(dialog);
    d.type(AnalyseFitDialog::kSource, c.source).type(AnalyseFitDialog::kDestination, c.destination);
    const std::optional<int> result = d.press(AnalyseFitDialog::kAnalyse);
    if (c.message.empty()) {
      EXPECT_EQ(result, std::optional<int>(1));
      EXPECT_EQ(fit_tools::toolSlotPath(1), c.accepted);
    } else {
      EXPECT_EQ(result, std::nullopt);
      EXPECT_EQ(messageTexts(), std::vector<std::string>{c.message});
    }
  }
  // A failed write leaves no dump and says so.
  slots({tmp.file("ok.fit"), tmp.file("dump.csv")});
  // The list must be empty again, because the failed write is expected to produce a single
  // message.
  headless.clearRecords();
  injectWriteFault(WriteFault::Write);
  EXPECT_EQ(fit_tools::AnalyseFitFile(), 1u);
  EXPECT_EQ(messageTexts(), std::vector<std::string>{"error: failed to create a file"});
  EXPECT_FALSE(std::filesystem::exists(tmp.file("dump.csv")));
}

class RepairTest : public ToolTest {};

TEST_F(RepairTest, KeepsTheCompleteMessagesOfDamagedFiles) {
  const std::vector<uint8_t> good = ride().file(12);
  // The 5 bytes removed are the 2 CRC bytes and 3 of the activity message's 15. That leaves 12
  // bytes of an incomplete message, which is the dropped count expected below.
  std::vector<uint8_t> truncated(good.begin(), good.end() - 5);  // into the activity message
  std::vector<uint8_t> badCrc = good;
  // Flips one bit of the stored CRC only. The messages are intact, so repair has to keep the whole
  // data section and drop 0 bytes.
  badCrc.back() ^= 0x40;
  const FitImage whole = ride();
  const uint32_t dataSize = static_cast<uint32_t>(whole.dataSection().size());
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    uint32_t kept;
    uint32_t dropped;
  } cases[] = {
      {"cut.fit", truncated, dataSize - 15, 12},  // the activity message (15 bytes) loses 5
      {"crc.fit", badCrc, dataSize, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    slots({put(c.name, c.bytes), tmp.file("fixed.fit")});
    ASSERT_EQ(fit_tools::checkRepairSource(), 0u);
    ASSERT_EQ(fit_tools::repairFitFile(), 0u);
    EXPECT_EQ(headless.statusText(), "status : repaired a fit file to 'fixed.fit'");
    char line[200];
    // The count follows from the size: 21 messages when the data section survives whole, 20 when
    // the cut activity message is gone.
    std::snprintf(line, sizeof line, "\tkept %u complete messages (%u bytes), dropped %u bytes\n",
                  c.kept == dataSize ? 21u : 20u, c.kept, c.dropped);
    EXPECT_NE(headless.paneText(1).find(line), std::string::npos) << headless.paneText(1) << line;
    FitFileBuffer fixed = readBack(tmp.file("fixed.fit"));  // header and CRC right
    EXPECT_EQ(static_cast<uint32_t>(fixed.dataSize), c.kept);
    // A repaired file must also pass the application's own load, which reads its path from this
    // buffer.
    std::strcpy(activityFilePath(), tmp.file("fixed.fit").c_str());
    EXPECT_EQ(LoadActivity(), 0u) << headless.statusText();
    // The SDK step is conditional here so that the remaining case and the refusal below are still
    // tested without the SDK.
    if (interop::sdkMissing().empty()) {
      EXPECT_SDK_READS_CLEANLY(interop::decodeWithSdk(tmp.file("fixed.fit")));
    }
  }
  // Twenty zero bytes carry no .FIT signature, so the check refuses them with 1, whereas the cut
  // file and the wrong CRC above pass it.
  slots({put("notfit.fit", std::vector<uint8_t>(20, 0)), tmp.file("x.fit")});
  EXPECT_EQ(fit_tools::checkRepairSource(), 1u);
  EXPECT_EQ(messageTexts().back(), "error: detect an invalid source file structure");
}

// A ride of 4 records followed by what a strict reader refuses (or a sound
// developer field), then 2 more records and the summaries.
struct StrictCase {
  std::string name;
  // Appends the questionable bytes to the image, between the first 4 records and the last 2.
  std::function<void(FitImage&)> insert;
  // True when the inserted messages are sound and the data section must survive whole; false when
  // the output must end just before them.
  bool keepsAll;
};

TEST_F(RepairTest, StopsAtTheFirstMessageAStrictReaderRefuses) {
  // Local type 2 is the ride's record definition; from continues the seconds after the records
  // already in the image.
  const auto records = [](FitImage& image, uint32_t from, int n) {
    for (int i = 0; i < n; ++i) image.data(2, {1000000000u + from + i, 0, 0, 2600, 0, 5000});
  };
  // The raw header 0x09 is a data message of local type 9. 0xE3 has bit 7 set, so it is a
  // compressed-timestamp header whose bits 5 and 6 give local type 3. The ride defines neither
  // type.
  const StrictCase cases[] = {
      {"undefined local type", [](FitImage& image) { image.raw({0x09}); }, false},
      {"compressed header of an undefined type", [](FitImage& image) { image.raw({0xE3}); }, false},
      {"field size that is no whole element",
       [](FitImage& image) {
         // Three bytes cannot hold a whole number of 2-byte elements. The definition is already
         // refused, so it must not reach the output either.
         image.define(9, 21, {fixture::Field{0, 3, fixture::kUint16}}).data(9, {1});
       },
       false},
      {"unknown base type",
       [](FitImage& image) {
         image.define(9, 21, {fixture::Field{0, 1, 0x1F}}).data(9, {1});
       },
       false},
      {"developer field without its developer data",
       [](FitImage& image) {
         image.define(9, 21, {e8(0)}, false, {{0, 1, 0}}).data(9, {1});
       },
       false},
      {"developer field described before",
       [](FitImage& image) {
         // Messages 207 and 206 announce developer data index 0 and describe its field 0 with base
         // type 2 (uint8). After that, the same definition 9 that the previous case refuses is
         // acceptable.
         image.define(10, 207, {e8(3)}).data(10, {0});
         image.define(11, 206, {e8(0), e8(1), e8(2)}).data(11, {0, 0, 2});
         image.define(9, 21, {e8(0)}, false, {{0, 1, 0}}).data(9, {1});
       },
       true},
  };
  for (const StrictCase& c : cases) {
    SCOPED_TRACE(c.name);
    FitImage image = ride({.records = 4, .summaries = false});
    // Measured before the insert, this is the exact size a refused case must keep. Repair does not
    // resume behind the bad message, so the 2 good records appended next are lost with it: 4
    // remain, not 6.
    const uint32_t before = static_cast<uint32_t>(image.dataSection().size());
    c.insert(image);
    records(image, 4, 2);
    const uint32_t total = static_cast<uint32_t>(image.dataSection().size());
    slots({put("damaged.fit", image.file(14)), tmp.file("fixed.fit")});
    ASSERT_EQ(fit_tools::checkRepairSource(), 0u);
    ASSERT_EQ(fit_tools::repairFitFile(), 0u);
    const FitFileBuffer fixed = readBack(tmp.file("fixed.fit"));
    // The ride's 3 definitions and 2 + 4 data messages before the insert.
    EXPECT_EQ(static_cast<uint32_t>(fixed.dataSize), c.keepsAll ? total : before);
    EXPECT_EQ(only(decode(fixed), 20).size(), c.keepsAll ? 6u : 4u);
    if (interop::sdkMissing().empty()) {
      const interop::SdkDecode sdk = interop::decodeWithSdk(tmp.file("fixed.fit"));
      EXPECT_SDK_READS_CLEANLY(sdk);
      EXPECT_EQ(sdk.count("recordMesgs"), c.keepsAll ? 6u : 4u);
    }
  }
  // Nothing a strict reader takes: no file, and the command fails.
  for (const std::vector<uint8_t>& data : {std::vector<uint8_t>{0x01, 0x00}, std::vector<uint8_t>{}}) {
    // The cases above wrote fixed.fit. Without removing it, the check that no file exists would
    // fail even when repair writes nothing.
    std::filesystem::remove(tmp.file("fixed.fit"));
    headless.clearRecords();
    // The bytes 01, 00 start with a data header of local type 1, which has no definition, so
    // nothing precedes the first refusal. The source check still passes; it is the repair that
    // answers 4.
    slots({put("empty.fit", FitImage().raw(data).file(14)), tmp.file("fixed.fit")});
    ASSERT_EQ(fit_tools::checkRepairSource(), 0u);
    EXPECT_EQ(fit_tools::repairFitFile(), 4u);
    EXPECT_EQ(headless.statusText(), "status : nothing to repair in the fit file 'empty.fit'");
    EXPECT_NE(headless.paneText(1).find("nothing to repair"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(tmp.file("fixed.fit")));
  }
}

TEST_F(RepairTest, CorpusFilesTheLoadRefuses) {
  for (const char* name : {"activity-unexpected-eof.fit", "activity-filecrc.fit"}) {
    const std::string path = std::string(VELKORA_FIT_CORPUS_DIR) + "/" + name;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no FIT corpus";
    SCOPED_TRACE(name);
    std::strcpy(activityFilePath(), path.c_str());
    // The load has to fail first, otherwise its success after the repair would prove nothing.
    EXPECT_NE(LoadActivity(), 0u);
    slots({path, tmp.file("fixed.fit")});
    ASSERT_EQ(fit_tools::checkRepairSource(), 0u);
    ASSERT_EQ(fit_tools::repairFitFile(), 0u);
    std::strcpy(activityFilePath(), tmp.file("fixed.fit").c_str());
    EXPECT_EQ(LoadActivity(), 0u) << headless.statusText();
    VELKORA_REQUIRE_FIT_SDK();
    const interop::SdkDecode sdk = interop::decodeWithSdk(tmp.file("fixed.fit"));
    EXPECT_SDK_READS_CLEANLY(sdk);
    EXPECT_EQ(sdk.count("recordMesgs"), 14u);
  }
}

}  // namespace
}  // namespace velkora
