// Combine (905) and divide (908): checks, order, the joined and the divided
// files, divide-then-combine, and the multisport file that needs dividing.

#include <filesystem>
#include <set>
#include <utility>

#include "activity/activity_load.h"
#include "activity/express_source_data.h"
#include "app/command_executor.h"
#include "fit_tools/combine_fit_files.h"
#include "fit_tools/divide_fit_file.h"
#include "interop/fit_sdk.h"
#include "tool_fixture.h"

namespace velkora {
namespace {

using namespace tool_testing;

// A ride whose activity says `timer` ms.
std::vector<uint8_t> rideAt(uint32_t t0, int records, uint32_t timer) {
  // The records are one second apart, so rideAt(1000, 10, ...) covers 1000 to 1009. The ride's own
  // summaries are switched off because the two messages added here take their place: one session
  // (18) and one activity (34), both stamped with the last record's time and both holding the
  // given timer. That lets a test set the timer apart from the record count.
  FitImage image = ride({.t0 = t0, .records = records, .summaries = false});
  image.define(4, 18, {f32(253), f32(8), e8(5)}).data(4, {t0 + records - 1, timer, 2});
  image.define(5, 34, {f32(253), f32(0), f16(1)}).data(5, {t0 + records - 1, timer, 1});
  return image.file(14);
}

class CombineTest : public ToolTest {
 protected:
  // Fills the slots the way the dialog would and returns the check's code, 0 when accepted. A
  // source's index is its slot number, so an empty string leaves a gap in the middle. The slots
  // are cleared first because a shorter list would otherwise leave paths of the previous call
  // behind, and the records are cleared so that messageTexts() holds the messages of this call
  // alone.
  uint32_t check(const std::vector<std::string>& sources, const std::string& destination) {
    fit_tools::clearToolSlotPaths();
    for (size_t i = 0; i < sources.size(); ++i) fit_tools::setToolSlotPath(static_cast<int>(i), sources[i]);
    fit_tools::setToolSlotPath(fit_tools::kCombineDestinationSlot, destination);
    headless.clearRecords();
    return fit_tools::CheckCombineSources();
  }
};

TEST_F(CombineTest, SourceChecks) {
  // The spans decide the overlap cases: morning covers 1000 to 1009 and afternoon 5000 to 5009, so
  // these two can be joined. The other files each break one rule against morning.
  const std::string morning = put("morning.fit", rideAt(1000, 10, 10000));
  const std::string afternoon = put("afternoon.fit", rideAt(5000, 10, 10000));
  const std::string inside = put("inside.fit", rideAt(1002, 3, 3000));  // wholly inside morning
  // Covers 1009 to 1011. It shares just the second 1009 with morning, which shows that the ends of
  // the spans count as part of them.
  const std::string touching = put("touching.fit", rideAt(1009, 3, 3000));
  // Records with a time and a distance but no speed (field 6), which the rides have. The times,
  // 9100 and 9101, stay clear of morning and keep its one-second step, so the missing fields are
  // the difference that is reported.
  FitImage noSpeed;
  noSpeed.define(0, 0, {e8(0)}).data(0, {4});
  noSpeed.define(2, 20, {f32(253), f32(5)}).data(2, {9100, 0}).data(2, {9101, 5});
  const std::string otherFields = put("fields.fit", noSpeed.file());
  // Has position, altitude, distance and speed like a ride, but its records stand at 20000, 20002
  // and so on up to 20008. With the fields alike and no overlap, the two-second step is what the
  // check reports.
  FitImage slow;
  slow.define(0, 0, {e8(0)}).data(0, {4});
  slow.define(2, 20, {f32(253), fixture::s32(0), fixture::s32(1), f16(2), f32(5), f16(6)});
  for (uint32_t i = 0; i < 5; ++i) slow.data(2, {20000 + 2 * i, 0, 0, 0, 0, 0});
  const std::string twoSeconds = put("slow.fit", slow.file());
  struct Case {
    std::vector<std::string> sources;
    std::string message;
  } cases[] = {
      {{morning, morning}, "too few source file for combine fit files"},
      {{morning, tmp.file("none.fit")}, "found an invalid fullpath of a source file"},
      {{morning, inside}, "found timestamp duplication between source files"},
      {{inside, morning}, "found timestamp duplication between source files"},
      {{morning, touching}, "found timestamp duplication between source files"},
      {{morning, otherFields}, "found different condition about existings of remarkable fields between source files"},
      {{morning, twoSeconds}, "found different recording time-intervals between source files"},
      {{afternoon, "", morning}, ""},
  };
  // The accepted case has to stay last in the table: the combineOrder() check after the loop reads
  // the state that the last call to check() left behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(check(c.sources, tmp.file("both.fit")), c.message.empty() ? 0u : 1u);
    if (c.message.empty()) {
      EXPECT_TRUE(messageTexts().empty());
    } else {
      EXPECT_EQ(messageTexts(), std::vector<std::string>{"error: " + c.message});
    }
  }
  // The order lists slot numbers, not positions among the filled slots. With afternoon in slot 0,
  // nothing in slot 1 and morning in slot 2, sorting by time gives 2, then 0.
  EXPECT_EQ(fit_tools::combineOrder(), (std::vector<int>{2, 0}));  // morning first
}

TEST_F(CombineTest, TheLowerPaneTellsTheLastRun) {
  const std::string a = put("a.fit", rideAt(1000, 10, 3600000));
  const std::string b = put("b.fit", rideAt(2000, 10, 1800000));
  // The destination is given without an extension. The pane texts below show that it became
  // all.fit.
  ASSERT_EQ(check({a, b}, tmp.file("all")), 0u);
  // The fault hits the first run alone. The second run succeeds without another check, so a failed
  // run must leave the checked slots and their order usable, and its success text must replace the
  // failure text in the pane.
  injectWriteFault(WriteFault::Write);
  ASSERT_NE(fit_tools::CombineFitFiles(), 0u);
  EXPECT_EQ(headless.paneText(platform::kLowerPane), "\n\tfailed to combine fit files to 'all.fit'");
  ASSERT_EQ(fit_tools::CombineFitFiles(), 0u);
  EXPECT_EQ(headless.paneText(platform::kLowerPane), "\n\tsuccess to combine source fit files to 'all.fit'\n");
  // A pane that holds a report (here: text of another command) keeps it.
  platform::clearPane(platform::kLowerPane);
  // The pane now holds text that is not one of this command's own results, so the next run may
  // report success but must not overwrite it.
  platform::appendToPane(platform::kLowerPane, "a report");
  ASSERT_EQ(fit_tools::CombineFitFiles(), 0u);
  EXPECT_EQ(headless.paneText(platform::kLowerPane), "a report");
}

TEST_F(CombineTest, OneFileIdAndOneActivityWithTheTotals) {
  const std::string a = put("a.fit", rideAt(1000, 10, 3600000));
  const std::string b = put("b.fit", rideAt(2000, 10, 1800000));
  const std::string c = put("c.fit", rideAt(3000, 10, 900000));
  // The sources are given out of time order (3000, 1000, 2000), so the rising timestamps checked
  // below come from the sorting in the tool and not from the order of the slots.
  ASSERT_EQ(check({c, a, b}, tmp.file("all")), 0u);
  workingSettings().combineOptions[0] = 0;
  ASSERT_EQ(fit_tools::CombineFitFiles(), 0u);
  EXPECT_EQ(headless.statusText(), "status : success to combine source fit files to 'all.fit'");
  const std::vector<Decoded> all = decodeFile(tmp.file("all.fit"));
  ASSERT_EQ(only(all, 0).size(), 1u);
  // The joined file does not pass as a file of the original device: the manufacturer in its
  // file_id (field 1) is 255.
  EXPECT_EQ(only(all, 0)[0].get(1), 255u);
  ASSERT_EQ(only(all, 34).size(), 1u);
  // The timers of the three activities are added: 3600000 + 1800000 + 900000 = 6300000. The
  // session count is added in the same way, 1 + 1 + 1 = 3.
  EXPECT_EQ(only(all, 34)[0].get(0), 6300000u);
  EXPECT_EQ(only(all, 34)[0].get(1), 3u);
  const std::vector<Decoded> records = only(all, 20);
  ASSERT_EQ(records.size(), 30u);
  // Strictly rising times prove two things at once: the sources were joined in order, and no
  // record was written twice.
  for (size_t i = 1; i < records.size(); ++i) EXPECT_LT(records[i - 1].get(253), records[i].get(253));
  // The one activity has to close the file, after the messages of the last source, since its
  // totals cover all of them.
  EXPECT_EQ(all.back().global, 34);

  VELKORA_REQUIRE_FIT_SDK();
  const interop::SdkDecode sdk = interop::decodeWithSdk(tmp.file("all.fit"), {"activityMesgs"});
  EXPECT_SDK_READS_CLEANLY(sdk);
  // Sessions are kept one per source; it is the activity messages that are merged into one.
  EXPECT_EQ(sdk.count("sessionMesgs"), 3u);
  EXPECT_EQ(sdk.messages("activityMesgs")[0]["numSessions"], 3);
}

// Three sessions; session 0 also holds 40 events under one definition (each
// would re-write its definition before it and outgrow the source).
FitImage multisport() {
  // The sessions cover 1000 to 1004, 1105 to 1109 and 1210 to 1214. Each session message follows
  // its records and bears the time of the last one, and its sport field (5) holds the session's
  // index, so a test can tell from a part which session it came from.
  FitImage image;
  image.define(0, 0, {e8(0), f16(1)}).data(0, {4, 1});
  image.define(1, 21, {f32(253), e8(0), e8(1)});
  image.define(2, 20, {f32(253), f32(5), f16(6)});
  image.define(4, 18, {f32(253), f32(8), e8(5)});
  uint32_t t = 1000;
  for (uint32_t s = 0; s < 3; ++s) {
    if (s == 0) {
      for (int e = 0; e < 40; ++e) image.data(1, {t, 0, 0});
    }
    // The distance is t * 100 and runs on through the whole file, so session 1 starts at 110500. A
    // part that merely copied its records would not start at 0.
    for (uint32_t i = 0; i < 5; ++i, ++t) image.data(2, {t, t * 100, 4000});
    image.data(4, {t - 1, 5000, s});
    t += 100;
  }
  // The activity carries the totals of the whole file, a timer of 3 * 5000 = 15000 and 3 sessions.
  // Both values are wrong for a single part, so the division has to rewrite them.
  image.define(5, 34, {f32(253), f32(0), f16(1), f32(5)}).data(5, {t, 15000, 3, t});
  return image;
}

class DivideTest : public ToolTest {};

TEST_F(DivideTest, PartsBySessionsAndBackByCombine) {
  const std::vector<uint8_t> sourceBytes = multisport().file(14);
  const std::string source = put("multi.fit", sourceBytes);
  slots({source, tmp.file("part.fit")});
  ASSERT_EQ(fit_tools::CheckDivideSource(), 0u);
  ASSERT_EQ(fit_tools::DivideFitFile(), 0u);
  EXPECT_EQ(headless.statusText(),
            "status : success to divide a fit file to 'part_000.fit, part_001.fit, part_002.fit'");
  // The pane names the parts one a line, however many there are.
  EXPECT_EQ(headless.paneText(platform::kLowerPane),
            "\n\tsuccess to divide a fit file to\n\t\tpart_000.fit\n\t\tpart_001.fit\n\t\tpart_002.fit\n");
  // Part k must hold session k and nothing of the other two: five records, one session, one
  // activity, and the 40 events in part 0 alone.
  for (uint32_t k = 0; k < 3; ++k) {
    const std::string path = tmp.file("part_00" + std::to_string(k) + ".fit");
    // Guards against repeating a definition before each message: with 40 short events under one
    // definition, part 0 would grow beyond its source.
    EXPECT_LE(fixture::readFile(path).size(), sourceBytes.size());
    const std::vector<Decoded> part = decodeFile(path);
    const std::vector<Decoded> records = only(part, 20);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].get(5), 0u);  // distance from the part's start
    // The fifth record is four steps of 100 after the first, so the distances within a part run
    // from 0 to 400.
    EXPECT_EQ(records[4].get(5), 400u);
    ASSERT_EQ(only(part, 18).size(), 1u);
    EXPECT_EQ(only(part, 18)[0].get(5), k);
    ASSERT_EQ(only(part, 34).size(), 1u);
    // The source says 3 sessions and 15000 ms. The part's activity has to describe the part, with
    // 1 session and 5000 ms.
    EXPECT_EQ(only(part, 34)[0].get(1), 1u);
    EXPECT_EQ(only(part, 34)[0].get(0), 5000u);  // the part's session timer
    EXPECT_EQ(only(part, 21).size(), k == 0 ? 40u : 0u);
    if (interop::sdkMissing().empty()) {
      EXPECT_SDK_READS_CLEANLY(interop::decodeWithSdk(path));
    }
  }
  // Combined again: the records in order, one activity.
  fit_tools::clearToolSlotPaths();
  // The parts go into the slots backwards, part_002 in slot 0 and part_000 in slot 2, so the
  // combine step has to find the time order by itself.
  for (int k = 2; k >= 0; --k) {
    fit_tools::setToolSlotPath(2 - k, tmp.file("part_00" + std::to_string(k) + ".fit"));
  }
  fit_tools::setToolSlotPath(fit_tools::kCombineDestinationSlot, tmp.file("joined.fit"));
  ASSERT_EQ(fit_tools::CheckCombineSources(), 0u) << messageTexts().size();
  ASSERT_EQ(fit_tools::CombineFitFiles(), 0u);
  const std::vector<Decoded> joined = only(decodeFile(tmp.file("joined.fit")), 20);
  const std::vector<Decoded> original = only(decodeFile(source), 20);
  ASSERT_EQ(joined.size(), original.size());
  // The times are compared and the distances are not, because the division has already made each
  // part's distances start from 0.
  for (size_t i = 0; i < joined.size(); ++i) EXPECT_EQ(joined[i].get(253), original[i].get(253));
}

TEST_F(DivideTest, ModesAndRefusals) {
  struct Case {
    FitImage image;
    fit_tools::DivideMode mode;
    uint32_t parts;
  };
  // Two laps but one session, so the laps are what the file can be divided by, and they give two
  // parts.
  FitImage laps = ride({.records = 4, .summaries = false});
  laps.define(3, 19, {f32(253), e8(25)}).data(3, {1, 2}).data(3, {2, 2});
  laps.define(4, 18, {f32(253), e8(5)}).data(4, {3, 2});
  // The ride's own record definition is followed by two others, one with the time alone and one
  // with time and speed. Each run of records under one definition becomes a part, which makes
  // three.
  FitImage definitions = ride({.records = 2, .summaries = false});
  definitions.define(2, 20, {f32(253)}).data(2, {5}).define(2, 20, {f32(253), f16(6)}).data(2, {6, 1});
  FitImage plain = ride();
  const Case cases[] = {{laps, fit_tools::DivideMode::Laps, 2},
                        {definitions, fit_tools::DivideMode::RecordDefinitions, 3},
                        {plain, fit_tools::DivideMode::None, 0}};
  for (const Case& c : cases) {
    slots({put("s.fit", c.image.file()), tmp.file("p")});
    headless.clearRecords();
    const uint32_t result = fit_tools::CheckDivideSource();
    uint32_t parts = 0;
    // divideModeOf() reads the slot's info, which CheckDivideSource() has to fill first. For the
    // plain ride it still answers, with None and 0 parts, and that answer is the reason for the
    // refusal.
    EXPECT_EQ(fit_tools::divideModeOf(fit_tools::toolSlot(0).info, parts), c.mode);
    EXPECT_EQ(parts, c.parts);
    if (c.mode == fit_tools::DivideMode::None) {
      EXPECT_EQ(result, 1u);
      EXPECT_EQ(messageTexts(), std::vector<std::string>{"error: found no condition for divide a source file"});
    } else {
      EXPECT_EQ(result, 0u);
      EXPECT_STREQ(fit_tools::toolSlotPath(1), tmp.file("p.fit").c_str());
    }
  }
  // Numbered parts beside a named pipe make no sense: refused, nothing made.
  ASSERT_EQ(::mkfifo(tmp.file("pipe").c_str(), 0600), 0);
  slots({put("multi.fit", multisport().file()), tmp.file("pipe")});
  headless.clearRecords();
  EXPECT_EQ(fit_tools::CheckDivideSource(), 1u);
  EXPECT_EQ(messageTexts(),
            std::vector<std::string>{"error: a base-filename of destination files must not be a pipe or a device"});
  EXPECT_TRUE(std::filesystem::is_fifo(tmp.file("pipe")));
  // The refusal has to come before an extension is added and a file opened; otherwise a regular
  // pipe.fit would appear beside the pipe.
  EXPECT_FALSE(std::filesystem::exists(tmp.file("pipe.fit")));
  std::filesystem::remove(tmp.file("pipe"));
  // A part that cannot be written stops the command with the divide texts.
  slots({put("multi.fit", multisport().file()), tmp.file("q.fit")});
  // The fault strikes at the rename, after the part's content has been written, so a failure at
  // that late step must still reach the caller as a code and a status text.
  injectWriteFault(WriteFault::Rename);
  EXPECT_EQ(fit_tools::DivideFitFile(), 2048u);
  EXPECT_EQ(headless.statusText(), "status : failed to divide a fit file 'multi.fit'");
}

// Three sessions whose records carry a developer field described once, at
// the start of the file, by a developer_data_id and a field_description.
FitImage multisportWithDeveloperData() {
  FitImage image;
  image.define(0, 0, {e8(0), f16(1)}).data(0, {4, 1});
  // The three numbers that tie the developer field together must agree. This message declares
  // developer index 0 in field 3, the field_description below names index 0 and field number 4,
  // and the record definition lists developer field 4, one byte long, of index 0.
  image.define(6, 207, {fixture::Field{1, 16, fixture::kByte}, e8(3)}).data(6, {0, 0});
  image.define(7, 206, {e8(0), e8(1), e8(2), fixture::Field{3, 8, 0x07}, e8(8)}).data(7, {0, 4, 2, 0x5A, 0});
  // The records of all three sessions use this one definition, and the descriptions stand before
  // session 0. Parts 1 and 2 therefore have to be given copies of messages that lie outside their
  // own stretch of the file.
  image.define(2, 20, {f32(253), f32(5), f16(6)}, false, {{4, 1, 0}});
  image.define(4, 18, {f32(253), f32(8), e8(5)});
  uint32_t t = 1000;
  for (uint32_t s = 0; s < 3; ++s) {
    // The last argument is the value of the developer byte, which follows the normal fields of the
    // record.
    for (uint32_t i = 0; i < 5; ++i, ++t) image.data(2, {t, t * 100, 4000}, static_cast<uint8_t>(i));
    image.data(4, {t - 1, 5000, s});
    t += 100;
  }
  image.define(5, 34, {f32(253), f32(0), f16(1), f32(5)}).data(5, {t, 15000, 3, t});
  return image;
}

// Checks that every developer field of the file is described before its
// message: its developer index by a developer_data_id (field 3) and its field
// number by a field_description (fields 0 and 1) earlier in the file.
// Returns the number of data messages with developer fields.
int developerFieldsDescribedBeforeUse(const FitFileBuffer& buffer) {
  std::set<uint32_t> ids;
  std::set<std::pair<uint32_t, uint32_t>> described;
  int uses = 0;
  LocalDefinitionTable table{};
  // The file is walked once from front to back, and the sets hold just what has been seen so far.
  // A description that comes after its first use therefore fails, although it is in the file.
  const uint32_t code = walkFitMessages(buffer, table, [&](const FitMessage& m) {
    if (m.isDefinition()) return;
    if (m.globalMessage() == 207) ids.insert(m.u8(3));
    if (m.globalMessage() == 206) described.insert({m.u8(0), m.u8(1)});
    if (m.definition->devFieldCount == 0) return;
    ++uses;
    for (unsigned i = 0; i < m.definition->devFieldCount; ++i) {
      // In a developer field the third byte of the definition is the developer data index, not a
      // base type, so baseType is compared with the ids here.
      const FitFieldDefinition& f = m.definition->devFields[i];
      EXPECT_TRUE(ids.contains(f.baseType)) << "developer index " << int(f.baseType) << " at " << m.position;
      EXPECT_TRUE(described.contains({f.baseType, f.number})) << "developer field " << int(f.number);
    }
  });
  EXPECT_EQ(code, 0u);
  // The caller has to compare this count: a file that lost its developer fields altogether would
  // return 0 without a failed expectation above.
  return uses;
}

TEST_F(DivideTest, EveryPartCarriesTheDeveloperDataItsFieldsReferTo) {
  const std::string source = put("dev.fit", multisportWithDeveloperData().file(14));
  slots({source, tmp.file("part.fit")});
  ASSERT_EQ(fit_tools::CheckDivideSource(), 0u);
  ASSERT_EQ(fit_tools::DivideFitFile(), 0u);
  for (uint32_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const std::string path = tmp.file("part_00" + std::to_string(k) + ".fit");
    const FitFileBuffer part = readBack(path);
    // Five uses for five records: no record of the part lost its developer field.
    EXPECT_EQ(developerFieldsDescribedBeforeUse(part), 5);
    EXPECT_EQ(only(decode(part), 20).size(), 5u);
    if (!interop::sdkMissing().empty()) continue;
    // The SDK decodes a part without its developer data without complaint:
    // the messages themselves are what counts.
    const interop::SdkDecode sdk =
        interop::decodeWithSdk(path, {"developerDataIdMesgs", "fieldDescriptionMesgs", "recordMesgs"}, true);
    EXPECT_SDK_READS_CLEANLY(sdk);
    ASSERT_EQ(sdk.messages("developerDataIdMesgs").size(), 1u) << interop::describe(sdk);
    EXPECT_EQ(sdk.messages("developerDataIdMesgs")[0]["developerDataIndex"], 0);
    ASSERT_EQ(sdk.messages("fieldDescriptionMesgs").size(), 1u);
    EXPECT_EQ(sdk.messages("fieldDescriptionMesgs")[0]["developerDataIndex"], 0);
    EXPECT_EQ(sdk.messages("fieldDescriptionMesgs")[0]["fieldDefinitionNumber"], 4);
    ASSERT_EQ(sdk.messages("recordMesgs").size(), 5u);
    EXPECT_TRUE(sdk.messages("recordMesgs")[0].contains("developerFields")) << sdk.messages("recordMesgs")[0].dump();
  }
}

// The misaligned multi-lap ride of the corpus is refused by the load with
// the advice to divide it. Its laps are divided first; a lap whose records
// still change their definition is refused with the same advice and divided
// again (by record definitions). Every file then loads, and where it has an
// effective sector it expresses.
TEST_F(DivideTest, CorpusRideThatTheLoadRefusesLoadsOnceDivided) {
  const std::string ride = VELKORA_FIT_CORPUS_DIR "/coros-pace-2-cycling-misaligned-fields.fit";
  if (!std::filesystem::exists(ride)) GTEST_SKIP() << "no FIT corpus";
  const std::string advice = "status : detected lack coherence, please divide the fit file for analysis";
  std::strcpy(activityFilePath(), ride.c_str());
  // The code may carry other bits as well, so just the bit that goes with the advice to divide is
  // tested.
  EXPECT_NE(LoadActivity() & 0x8000u, 0u);
  EXPECT_EQ(headless.statusText(), advice);

  // Files still to be loaded, used as a stack: the last part pushed is tried first, and its own
  // parts are dealt with before its neighbours.
  std::vector<std::string> pending = {ride};
  int loaded = 0, expressed = 0, divisions = 0;
  // The limit of 20 divisions ends the loop if the parts keep being refused. Files are then left
  // in pending, and the check after the loop fails instead of the test running on forever.
  while (!pending.empty() && divisions < 20) {
    const std::string file = pending.back();
    pending.pop_back();
    std::strcpy(activityFilePath(), file.c_str());
    const uint32_t code = LoadActivity();
    if (code == 0) {
      ++loaded;
      if (interop::sdkMissing().empty()) {
        EXPECT_SDK_READS_CLEANLY(interop::decodeWithSdk(file));
      }
      // Bit 0 of analysisMode is tested first, so expressSourceData() is not called for a file
      // without an effective sector. Such a file counts as loaded but not as expressed.
      if ((activityModel().analysisMode & 1) == 0 && expressSourceData() == 0) ++expressed;
      continue;
    }
    // A load may fail for lack of coherence and for nothing else. Another error ends the test and
    // names the file, since dividing would not be the answer to it.
    ASSERT_EQ(headless.statusText(), advice) << file;
    // The counter gives each division its own base name, such as part0.fit and then part1.fit, so
    // that a later division does not overwrite parts that still wait in pending.
    const std::string base = tmp.file("part" + std::to_string(divisions++) + ".fit");
    slots({file, base});
    ASSERT_EQ(fit_tools::CheckDivideSource(), 0u) << file;
    ASSERT_EQ(fit_tools::DivideFitFile(), 0u) << file;
    uint32_t parts = 0;
    // Called for the number of parts; the mode it returns is not needed. The slot still describes
    // the file just divided, so this must happen before the slots are filled for the next one.
    fit_tools::divideModeOf(fit_tools::toolSlot(0).info, parts);
    for (uint32_t k = 0; k < parts; ++k) pending.push_back(NumberedFileName(base, k));
  }
  EXPECT_TRUE(pending.empty());
  EXPECT_GT(loaded, 4);
  EXPECT_GT(expressed, 0);
}

}  // namespace
}  // namespace velkora
