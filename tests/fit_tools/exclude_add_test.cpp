// Exclude messages (909) and add messages (907): dialogs and their checks,
// the copy and build walks, and the round trip exclude-then-add.

#include "fit_tools/add_messages.h"
#include "fit_tools/exclude_messages.h"
#include "interop/fit_sdk.h"
#include "tool_fixture.h"

namespace velkora {
namespace {

using namespace tool_testing;
using fit_tools::AddMessagesDialog;
using fit_tools::ExcludeMessagesDialog;
using platform::DialogDriver;

// The definitions of a file by global number, in file order.
std::vector<LocalDefinition> definitionsOf(const FitFileBuffer& buffer, uint16_t global) {
  std::vector<LocalDefinition> out;
  // Starts with no definitions; the walk is handed this table to resolve local types as it goes.
  LocalDefinitionTable table{};
  walkFitMessages(buffer, table, [&](const FitMessage& m) {
    // Stores a copy, so the result does not depend on the local table after the return. A local
    // type defined again later in the file adds a second entry.
    if (m.isDefinition() && m.globalMessage() == global) out.push_back(*m.definition);
  });
  return out;
}

// A ride with three laps and a session, its records split by the laps.
FitImage threeLapRide() {
  // Only the base ride's definitions are wanted. The types added here are 3 for laps, 4 for the
  // session and 5 for the activity, while records use the ride's type 2.
  FitImage image = ride({.records = 0, .summaries = false});
  image.define(3, 19, {f32(253), f32(8), e8(25)});
  image.define(4, 18, {f32(253), f32(8), e8(5)});
  image.define(5, 34, {f32(253), f32(0), f16(1)});
  for (uint32_t lap = 0; lap < 3; ++lap) {
    for (uint32_t i = 0; i < 4; ++i) {
      // Four records a second apart per lap: lap 0 covers 1000 to 1003, lap 1 1004 to 1007, lap 2
      // 1008 to 1011. Each lap message carries the time of its last record, and the session's
      // 12000 ms is three times 4000.
      const uint32_t t = 1000 + lap * 4 + i;
      image.data(2, {t, 0, 0, 2600, t * 100, 5000});
    }
    image.data(3, {1003 + lap * 4, 4000, 2});
  }
  image.data(4, {1011, 12000, 2}).data(5, {1011, 12000, 1});
  return image;
}

class ExcludeTest : public ToolTest {};

TEST_F(ExcludeTest, DialogRules) {
  ExcludeMessagesDialog dialog;
  DialogDriver d(dialog);
  // With no kind chosen there is nothing to exclude, so the rest of the dialog is locked.
  for (int id : {ExcludeMessagesDialog::kExclude, ExcludeMessagesDialog::kSource, ExcludeMessagesDialog::kConvertFormat,
                 ExcludeMessagesDialog::kSpecifySport}) {
    EXPECT_FALSE(d.enabled(id)) << id;
  }
  d.click(ExcludeMessagesDialog::kActivity).click(ExcludeMessagesDialog::kSpecifySport);
  EXPECT_TRUE(d.enabled(ExcludeMessagesDialog::kSport));
  // Laps and sessions are the messages that carry a sport. With both excluded there is none left
  // to set it in, so the sport box is cleared and locked.
  d.click(ExcludeMessagesDialog::kLap).click(ExcludeMessagesDialog::kSession);
  EXPECT_FALSE(d.checked(ExcludeMessagesDialog::kSpecifySport));
  EXPECT_FALSE(d.enabled(ExcludeMessagesDialog::kSpecifySport));
  EXPECT_FALSE(d.enabled(ExcludeMessagesDialog::kSport));
  d.click(ExcludeMessagesDialog::kLap);  // a sport carrier is back: the box as it was
  EXPECT_TRUE(d.checked(ExcludeMessagesDialog::kSpecifySport));

  // A kind the source lacks: warned, unchecked, the dialog stays open.
  const std::string source = put("plain.fit", ride({.summaries = false}).file());
  d.type(ExcludeMessagesDialog::kSource, source).type(ExcludeMessagesDialog::kDestination, tmp.file("out.fit"));
  // One press reports and unchecks only the missing session; the activity box stays as it was.
  EXPECT_EQ(d.press(ExcludeMessagesDialog::kExclude), std::nullopt);
  EXPECT_EQ(messageTexts(), std::vector<std::string>{"warning: session message is not existing in a source file"});
  EXPECT_FALSE(d.checked(ExcludeMessagesDialog::kSession));
  EXPECT_TRUE(d.checked(ExcludeMessagesDialog::kActivity));
  // A settings file is no activity.
  FitImage settings;
  // File id type 2 is a settings file, while activities have type 4.
  settings.define(0, 0, {e8(0)}).data(0, {2});
  d.type(ExcludeMessagesDialog::kSource, put("settings.fit", settings.file()));
  EXPECT_EQ(d.press(ExcludeMessagesDialog::kExclude), std::nullopt);
  EXPECT_EQ(messageTexts().back(), "error: found an invalid file id type of a source file");
}

TEST_F(ExcludeTest, DropsTheKindsAndKeepsEverythingElse) {
  const std::vector<uint8_t> sourceBytes = threeLapRide().file(14);
  const std::string source = put("laps.fit", sourceBytes);
  int32_t* o = workingSettings().excludeOptions;
  // Slots 0, 1 and 2 of these options select laps, sessions and the activity.
  o[0] = 1;  // laps
  o[3] = 0;
  slots({source, tmp.file("nolaps.fit")});
  ASSERT_EQ(fit_tools::ExcludeMessages(), 0u);
  EXPECT_EQ(headless.statusText(), "status : success to add messages to 'nolaps.fit'");
  const std::vector<uint8_t> out = fixture::readFile(tmp.file("nolaps.fit"));
  // The lap definition goes along with its messages: 6 bytes plus three 3-byte fields, then three
  // messages of 10 bytes (header 1, time 4, timer 4, sport 1).
  EXPECT_EQ(out.size(), sourceBytes.size() - (6 + 9) - 3 * 10);
  const std::vector<Decoded> all = decodeFile(tmp.file("nolaps.fit"));
  EXPECT_TRUE(only(all, 19).empty());
  EXPECT_EQ(only(all, 20).size(), 12u);
  // Dropping laps must leave the activity's session count at 1.
  EXPECT_EQ(only(all, 34).at(0).get(1), 1u);

  // Sessions excluded: the activity says 0 sessions.
  o[0] = 0;
  o[1] = 1;
  slots({source, tmp.file("nosessions.fit")});
  ASSERT_EQ(fit_tools::ExcludeMessages(), 0u);
  const std::vector<Decoded> rest = decodeFile(tmp.file("nosessions.fit"));
  EXPECT_TRUE(only(rest, 18).empty());
  EXPECT_EQ(only(rest, 19).size(), 3u);
  // The source says 1 session, so the activity message is rewritten here and not just copied.
  EXPECT_EQ(only(rest, 34).at(0).get(1), 0u);

  VELKORA_REQUIRE_FIT_SDK();
  for (const char* name : {"nolaps.fit", "nosessions.fit"}) {
    const interop::SdkDecode sdk = interop::decodeWithSdk(tmp.file(name));
    EXPECT_SDK_READS_CLEANLY(sdk);
    EXPECT_EQ(sdk.count("recordMesgs"), 12u);
  }
}

// Drives the add command with all three kinds selected and a speed threshold. Tests that want
// fewer kinds change the options after this setup and before calling add.
class AddTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    // 5 km/h is 1.3888 m/s, so records at 5000 mm/s count and one at 1000 mm/s does not.
    workingSettings().gpsThresholdSpeed = 5.0;  // 1388 mm/s
    int32_t* o = workingSettings().addOptions;
    o[0] = o[1] = o[2] = 1;
    o[3] = 0;
    // This value reappears as the sport field of the new laps.
    o[6] = 2;  // cycling
  }
  // Runs 907 from slot 0 to out.fit; its code.
  uint32_t add(const std::vector<uint8_t>& sourceBytes) {
    slots({put("source.fit", sourceBytes), tmp.file("out.fit")});
    return fit_tools::AddMessages();
  }
};

TEST_F(AddTest, NewSummariesMirrorTheRecordDefinition) {
  // 20 records at 1 s, a pause of 60 s after the 10th; one slow record that
  // is copied but not counted.
  FitImage image = ride({.records = 0, .summaries = false});
  for (uint32_t i = 0; i < 21; ++i) {
    // Records 0 to 9 run from 1000 to 1009 and records 10 to 19 from 1070 to 1079. The slow record
    // 20 lies at 1080, so any use of it would shift the end time, distance, altitude and position
    // checked below.
    const uint32_t t = 1000 + i + (i >= 10 ? 60 : 0);
    const uint32_t speed = i == 20 ? 1000 : 5000;
    image.data(2, {t, 0x20000000u + i, 0x10000000u, 2500 + i * 10, i * 500, speed});
  }
  ASSERT_EQ(add(image.file()), 0u);
  EXPECT_EQ(headless.statusText(), "status : success to add messages to 'out.fit'");
  const FitFileBuffer out = readBack(tmp.file("out.fit"));
  const std::vector<LocalDefinition> laps = definitionsOf(out, 19);
  const std::vector<LocalDefinition> sessions = definitionsOf(out, 18);
  const std::vector<LocalDefinition> activities = definitionsOf(out, 34);
  ASSERT_EQ(laps.size(), 1u);
  ASSERT_EQ(sessions.size(), 1u);
  ASSERT_EQ(activities.size(), 1u);
  EXPECT_EQ(laps[0].fieldCount, 15);
  EXPECT_EQ(sessions[0].fieldCount, 13);
  // Three kinds, three local types of their own, none of the source's (0..2).
  EXPECT_EQ(laps[0].localType, 3);
  EXPECT_EQ(sessions[0].localType, 4);
  EXPECT_EQ(activities[0].localType, 5);
  // FIT marks base types of more than one byte with bit 0x80, so a wide field without it would be
  // a malformed definition.
  for (const LocalDefinition& d : {laps[0], sessions[0], activities[0]}) {
    for (unsigned i = 0; i < d.fieldCount; ++i) {
      const FitFieldDefinition& f = d.fields[i];
      if (f.size > 1) {
        EXPECT_TRUE(f.baseType & 0x80) << int(f.number);
      }
    }
  }

  const std::vector<Decoded> all = decodeFile(tmp.file("out.fit"));
  EXPECT_EQ(only(all, 20).size(), 21u);
  const Decoded lap = only(all, 19).at(0);
  EXPECT_EQ(lap.get(2), 1000u);
  EXPECT_EQ(lap.get(253), 1079u);  // the last counted record
  EXPECT_EQ(lap.get(8), 18000u);   // 18 one-second steps; the pause left out
  // Elapsed time includes the pause: 1079 - 1000 = 79 s, against 18 s (9 + 9 steps) on the timer.
  EXPECT_EQ(lap.get(7), 79000u);
  EXPECT_EQ(lap.get(9), 9500u);
  // Average speed uses timer time, not elapsed time: 9500 cm in 18000 ms is 5277.7 mm/s, cut to
  // 5277.
  EXPECT_EQ(lap.get(13), static_cast<uint32_t>(9500.0 * 1e6 / (18000.0 * 100)));
  EXPECT_EQ(lap.get(14), 5000u);
  EXPECT_EQ(lap.get(62), 2500u);
  EXPECT_EQ(lap.get(43), 2690u);
  // The mean of 2500 to 2690 over the 20 counted records; the slow record's 2700 would raise it to
  // 2600.
  EXPECT_EQ(lap.get(42), 2595u);
  EXPECT_EQ(lap.get(3), 0x20000000u);
  EXPECT_EQ(lap.get(5), 0x20000000u + 19);
  EXPECT_EQ(lap.get(25), 2u);
  const Decoded activity = only(all, 34).at(0);
  EXPECT_EQ(activity.get(0), 18000u);
  EXPECT_EQ(activity.get(1), 1u);
  EXPECT_EQ(activity.get(253), 1079u);

  VELKORA_REQUIRE_FIT_SDK();
  const interop::SdkDecode sdk =
      interop::decodeWithSdk(tmp.file("out.fit"), {"lapMesgs", "sessionMesgs", "activityMesgs"});
  EXPECT_SDK_READS_CLEANLY(sdk);
  EXPECT_EQ(sdk.count("lapMesgs"), 1u);
  EXPECT_EQ(sdk.count("sessionMesgs"), 1u);
  // The SDK applies the profile's scales, so 18000 ms reads as 18.0 s and 9500 cm as 95.0 m.
  EXPECT_DOUBLE_EQ(sdk.messages("lapMesgs")[0]["totalTimerTime"].get<double>(), 18.0);
  EXPECT_DOUBLE_EQ(sdk.messages("sessionMesgs")[0]["totalDistance"].get<double>(), 95.0);
  EXPECT_EQ(sdk.messages("sessionMesgs")[0]["sport"], "cycling");
  EXPECT_EQ(sdk.messages("activityMesgs")[0]["numSessions"], 1);
}

TEST_F(AddTest, ExcludeThenAddRebuildsTotalsThatMatchTheRecords) {
  // Two record definitions: two segments, two laps and two sessions.
  FitImage image = ride({.records = 6, .summaries = false});
  // A second definition of the record message under another local type begins a new segment, with
  // a heart rate field the first one lacks.
  image.define(6, 20, {f32(253), f32(5), f16(6), f8(3)});
  for (uint32_t i = 0; i < 4; ++i) image.data(6, {1000000010 + i, 3000 + i * 600, 6000, 120 + i});
  const std::string source = put("ride.fit", image.file());
  int32_t* o = workingSettings().excludeOptions;
  o[0] = o[1] = 0;
  o[2] = 0;
  ASSERT_EQ(add(image.file()), 0u);
  const std::vector<Decoded> all = decodeFile(tmp.file("out.fit"));
  const std::vector<Decoded> laps = only(all, 19);
  ASSERT_EQ(laps.size(), 2u);
  EXPECT_EQ(laps[0].get(9), 2500u);  // 5 steps of 500
  // From 3000 to 4800. The step from 2500 to 3000 lies between the segments and belongs to neither
  // lap, which is why the sessions together give 43 m and not 48.
  EXPECT_EQ(laps[1].get(9), 1800u);
  // The mean is 121.5 and the fraction is cut off.
  EXPECT_EQ(laps[1].get(15), 121u);  // average heart rate (120..123)
  EXPECT_EQ(laps[1].get(16), 123u);
  EXPECT_EQ(only(all, 18).size(), 2u);
  // The 5 s between the last record of one segment and the first of the next are not timer time.
  EXPECT_EQ(only(all, 34).at(0).get(0), 8000u);  // 5 + 3 s
  EXPECT_EQ(only(all, 34).at(0).get(1), 2u);

  // Now strip them again and add them back: the same summaries.
  workingSettings().excludeOptions[0] = workingSettings().excludeOptions[1] = 1;
  workingSettings().excludeOptions[2] = 1;
  slots({tmp.file("out.fit"), tmp.file("stripped.fit")});
  ASSERT_EQ(fit_tools::ExcludeMessages(), 0u);
  slots({tmp.file("stripped.fit"), tmp.file("again.fit")});
  ASSERT_EQ(fit_tools::AddMessages(), 0u);
  const std::vector<Decoded> again = decodeFile(tmp.file("again.fit"));
  ASSERT_EQ(only(again, 19).size(), 2u);
  // Equal field maps show that the totals depend on the records alone and that the strip left
  // those intact.
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(only(again, 19)[i].fields, laps[i].fields);

  VELKORA_REQUIRE_FIT_SDK();
  const interop::SdkDecode sdk = interop::decodeWithSdk(tmp.file("again.fit"), {"sessionMesgs"});
  EXPECT_SDK_READS_CLEANLY(sdk);
  EXPECT_EQ(sdk.count("recordMesgs"), 10u);
  double distance = 0;
  for (const auto& s : sdk.messages("sessionMesgs")) distance += s["totalDistance"].get<double>();
  EXPECT_DOUBLE_EQ(distance, 43.0);
}

TEST_F(AddTest, DefinedOutcomesForOddSources) {
  // All 16 local types in use: refused, no file.
  FitImage crowded = ride({.summaries = false});
  // A local type is a 4-bit number. The ride uses 0 to 2 and this loop takes 3 to 15, so no number
  // is free for a new definition.
  for (uint8_t t = 3; t < 16; ++t) crowded.define(t, 23, {f8(0)});
  EXPECT_EQ(add(crowded.file()), 1024u);
  EXPECT_EQ(headless.statusText(), "status : failed to add messages to a fit file 'source.fit'");
  EXPECT_FALSE(std::filesystem::exists(tmp.file("out.fit")));

  // A source with its own activity, no activity added: kept at the end with
  // the sessions the file now holds.
  FitImage withActivity = ride({.summaries = false});
  // The source's activity claims 0 sessions. The output adds one, so the copied message must say 1
  // and must come after the new lap and session.
  withActivity.define(5, 34, {f32(253), f32(0), f16(1)}).data(5, {1000000009, 10000, 0});
  workingSettings().addOptions[2] = 0;
  ASSERT_EQ(add(withActivity.file()), 0u);
  std::vector<Decoded> all = decodeFile(tmp.file("out.fit"));
  ASSERT_EQ(only(all, 34).size(), 1u);
  EXPECT_EQ(only(all, 34)[0].get(1), 1u);
  EXPECT_EQ(all.back().global, 34);

  // Records without a speed field count (no threshold can apply) and the
  // new laps have no speed fields.
  FitImage noSpeed;
  noSpeed.define(0, 0, {e8(0)}).data(0, {4});
  // Field 18 is a one-byte uint8 here, and the records have no speed field.
  noSpeed.define(1, 20, {f32(253), f32(5), {18, 1, 2}});
  for (uint32_t i = 0; i < 5; ++i) noSpeed.data(1, {100 + i, i * 100, 2});
  workingSettings().addOptions[2] = 1;
  ASSERT_EQ(add(noSpeed.file()), 0u);
  all = decodeFile(tmp.file("out.fit"));
  EXPECT_EQ(only(all, 19).at(0).get(9), 400u);
  // Five records of 2 cycles each are summed. The definition check below expects the sum in 4
  // bytes, wider than the one-byte source field.
  EXPECT_EQ(only(all, 19).at(0).get(10), 10u);  // cycles, written as uint32
  // Field 13 is the average speed, which the new lap does not have; get answers with this marker
  // for a missing field.
  EXPECT_EQ(only(all, 19).at(0).get(13), 0xDEADBEEFu);
  const FitFileBuffer out = readBack(tmp.file("out.fit"));
  const LocalDefinition lap = definitionsOf(out, 19).at(0);
  bool cycles = false;
  for (unsigned i = 0; i < lap.fieldCount; ++i) {
    if (lap.fields[i].number == 10) {
      cycles = true;
      EXPECT_EQ(lap.fields[i].size, 4);
      EXPECT_EQ(lap.fields[i].baseType, 0x86);
    }
  }
  EXPECT_TRUE(cycles);
  if (interop::sdkMissing().empty()) {
    EXPECT_SDK_READS_CLEANLY(interop::decodeWithSdk(tmp.file("out.fit")));
  }
}

TEST_F(AddTest, SegmentTimersTakeOnlyTheTimersTheSourceStates) {
  // Segment 1 ends with a lap, segment 2 with a lap and a session without a
  // timer field. The source has a session definition, so no lap timer
  // counts, and a session without field 8 leaves the records' timer alone.
  FitImage image = ride({.records = 0, .summaries = false});
  for (uint32_t i = 0; i < 5; ++i) image.data(2, {1000 + i, 0, 0, 2600, i * 500, 5000});
  // The lap timers of 99 s and 77 s are far from what the records give (4 s and 3 s), so using
  // either would show at once in the activity total.
  image.define(3, 19, {f32(253), f32(8), e8(25)}).data(3, {1004, 99000, 2});
  image.define(6, 20, {f32(253), f32(5), f16(6)});
  for (uint32_t i = 0; i < 4; ++i) image.data(6, {1010 + i, i * 500, 5000});
  image.data(3, {1013, 77000, 2});
  // The session definition follows both laps, yet it must keep the first lap's timer from counting
  // as well.
  image.define(4, 18, {f32(253), e8(5)}).data(4, {1013, 2});
  int32_t* o = workingSettings().addOptions;
  // Only the activity is added, so its session count of 1 comes from the source's own session.
  o[0] = o[1] = 0;
  ASSERT_EQ(add(image.file()), 0u);
  const Decoded activity = only(decodeFile(tmp.file("out.fit")), 34).at(0);
  EXPECT_EQ(activity.get(0), 4000u + 3000u);
  EXPECT_EQ(activity.get(1), 1u);
  EXPECT_EQ(activity.get(253), 1013u);
}

TEST_F(AddTest, DialogRefusesKindsTheSourceHas) {
  workingSettings().addOptions[0] = workingSettings().addOptions[1] = 0;
  // Both copies of the settings agree before the dialog is built, so its boxes start from these
  // values: activity on, lap and session off.
  savedSettings() = workingSettings();
  AddMessagesDialog dialog;
  DialogDriver d(dialog);
  EXPECT_TRUE(d.checked(AddMessagesDialog::kActivity));
  EXPECT_TRUE(d.enabled(AddMessagesDialog::kSpecifySport));
  // A new session needs a sport, so choosing it forces the sport box on and locks it.
  d.click(AddMessagesDialog::kSession);
  EXPECT_TRUE(d.checked(AddMessagesDialog::kSpecifySport));
  EXPECT_FALSE(d.enabled(AddMessagesDialog::kSpecifySport));
  d.type(AddMessagesDialog::kSource, put("full.fit", ride().file()))
      .type(AddMessagesDialog::kDestination, tmp.file("o.fit"));
  // Unlike the exclude dialog above, a single press here reports both conflicting kinds. Both get
  // unchecked, and with no kind left the add button is disabled.
  EXPECT_EQ(d.press(AddMessagesDialog::kAdd), std::nullopt);
  EXPECT_EQ(messageTexts(),
            (std::vector<std::string>{"warning: session message is already existing in a source file",
                                      "warning: activity message is already existing in a source file"}));
  EXPECT_FALSE(d.checked(AddMessagesDialog::kSession));
  EXPECT_FALSE(d.enabled(AddMessagesDialog::kAdd));

  FitImage noRecords;
  // A valid activity file id without any records passes the file type check, so the refusal
  // concerns the missing records.
  noRecords.define(0, 0, {e8(0)}).data(0, {4});
  d.click(AddMessagesDialog::kLap).type(AddMessagesDialog::kSource, put("empty.fit", noRecords.file()));
  EXPECT_EQ(d.press(AddMessagesDialog::kAdd), std::nullopt);
  EXPECT_EQ(messageTexts().back(), "error: not existing record message");
  d.type(AddMessagesDialog::kSource, put("plain.fit", ride({.summaries = false}).file()));
  EXPECT_EQ(d.press(AddMessagesDialog::kAdd), std::optional<int>(1));
  // An accepted dialog has stored its choice in the working settings, where the lap option was 0
  // before.
  EXPECT_EQ(workingSettings().addOptions[0], 1);
}

}  // namespace
}  // namespace velkora
