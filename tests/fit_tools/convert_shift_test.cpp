// Convert (906) and increase timestamp (991): dialogs, checks, the copy walks
// and their files as the FIT SDK reads them.

#include "fit_tools/convert_fit_file.h"
#include "fit_tools/increase_timestamp.h"
#include "interop/fit_sdk.h"
#include "tool_fixture.h"

namespace velkora {
namespace {

using namespace tool_testing;
using fit_tools::ConvertDialog;
using fit_tools::IncreaseTimestampDialog;
using platform::DialogDriver;

class ConvertTest : public ToolTest {
 protected:
  // The base class sets up first, and the options are cleared afterwards in both the saved and the
  // working settings, so that neither copy can bring an option back into a dialog or a run.
  void SetUp() override {
    ToolTest::SetUp();
    // Every option off (the first-run default has the layout option on).
    for (SettingsRecord* s : {&savedSettings(), &workingSettings()}) {
      for (int32_t& o : s->convertOptions) o = 0;
    }
  }
};

TEST_F(ConvertTest, DialogEnablesPathsOnlyWithAnOption) {
  ConvertDialog dialog;
  DialogDriver d(dialog);
  EXPECT_FALSE(d.enabled(ConvertDialog::kConvert));
  EXPECT_FALSE(d.enabled(ConvertDialog::kSource));
  EXPECT_FALSE(d.enabled(ConvertDialog::kBrowseDestination));
  EXPECT_FALSE(d.enabled(ConvertDialog::kToModern));
  // Each option is clicked on and then off again, so it is shown to enable the button and the
  // source path by itself, without help from the one before.
  for (int option : {ConvertDialog::kConvertFormat, ConvertDialog::kSpecifySport, ConvertDialog::kConvertSpeed}) {
    d.click(option);
    EXPECT_TRUE(d.enabled(ConvertDialog::kConvert)) << option;
    EXPECT_TRUE(d.enabled(ConvertDialog::kSource)) << option;
    d.click(option);
  }
  d.click(ConvertDialog::kConvertFormat);
  EXPECT_TRUE(d.enabled(ConvertDialog::kToModern));
  // The choices follow their own option: with the format option on, the layout buttons are enabled
  // while the sport list stays disabled.
  EXPECT_FALSE(d.enabled(ConvertDialog::kSport));
}

TEST_F(ConvertTest, SourceChecksRefuseWithTheirMessages) {
  const std::string legacy = put("legacy.fit", ride().file(12));
  const std::string modern = put("modern.fit", ride().file(14));
  std::vector<uint8_t> odd = ride().file(14);
  // The first byte of a FIT file is the size of its header. 13 is neither the 12 of the legacy
  // layout nor the 14 of the modern one, so the file must be refused and not taken for one of
  // them.
  odd[0] = 13;
  const std::string oddHeader = put("odd.fit", odd);
  // Three bytes cannot hold even the shortest header, so this file fails at the structure check,
  // whatever its name.
  const std::string notFit = put("notes.txt", {1, 2, 3});
  struct Case {
    std::string source;
    bool toModern;
    std::string destination;
    std::string message;  // "" accepted
  } cases[] = {
      {tmp.file("none.fit"), true, tmp.file("o.fit"), "error: not existing a source file"},
      {notFit, true, tmp.file("o.fit"), "error: detect an invalid source file structure"},
      {legacy, false, tmp.file("o.fit"),
       "warning: no need to convert cause the source file is formated as legacy format"},
      {modern, true, tmp.file("o.fit"),
       "warning: no need to convert cause the source file is formated as modern format"},
      {oddHeader, true, tmp.file("o.fit"), "error: detected an invalid source file structure"},
      {legacy, true, tmp.file("missing/o.fit"), "error: not existing directory for a destination file"},
      {legacy, true, tmp.file("o.fit"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + " " + c.message);
    headless.clearRecords();
    ConvertDialog dialog;
    DialogDriver d(dialog);
    // The format option has to be clicked first, because the layout buttons are disabled without
    // it.
    d.click(ConvertDialog::kConvertFormat).click(c.toModern ? ConvertDialog::kToModern : ConvertDialog::kToLegacy);
    d.type(ConvertDialog::kSource, c.source).type(ConvertDialog::kDestination, c.destination);
    // A refused press returns no result and the dialog stays open with its message. An accepted
    // press ends it with 1, and the choices are then in the working settings.
    const std::optional<int> result = d.press(ConvertDialog::kConvert);
    if (c.message.empty()) {
      EXPECT_EQ(result, std::optional<int>(1));
      EXPECT_TRUE(messageTexts().empty());
      EXPECT_EQ(workingSettings().convertOptions[0], 1);
      // 1 stands for the modern layout; the round trip test below writes 0 into the same place to
      // get the legacy one.
      EXPECT_EQ(workingSettings().convertOptions[1], 1);
    } else {
      EXPECT_EQ(result, std::nullopt);
      EXPECT_EQ(messageTexts(), std::vector<std::string>{c.message});
    }
  }
}

TEST_F(ConvertTest, LegacyToModernAndBackKeepsTheDataApartFromTheManufacturer) {
  const std::vector<uint8_t> sourceBytes = ride().file(12);
  const std::string source = put("ride.fit", sourceBytes);
  slots({source, tmp.file("modern.fit")});
  int32_t* o = workingSettings().convertOptions;
  o[0] = 1;
  o[1] = 1;
  ASSERT_EQ(fit_tools::ConvertFitFile(), 0u);
  EXPECT_EQ(headless.statusText(), "status : success to convert a fit file to 'modern.fit'");
  const std::vector<uint8_t> modern = fixture::readFile(tmp.file("modern.fit"));
  // The modern header has 14 bytes and the legacy one 12, so the file grows by exactly 2 and the
  // messages keep their length.
  ASSERT_EQ(modern.size(), sourceBytes.size() + 2);
  EXPECT_EQ(modern[0], 14);

  slots({tmp.file("modern.fit"), tmp.file("back.fit")});
  // The second run takes the output of the first as its source and asks for the legacy layout,
  // which must take away the same two bytes.
  o[1] = 0;
  ASSERT_EQ(fit_tools::ConvertFitFile(), 0u);
  std::vector<uint8_t> back = fixture::readFile(tmp.file("back.fit"));
  ASSERT_EQ(back.size(), sourceBytes.size());
  // file_id content starts after the header (12), its definition (6 + 12)
  // and the data header byte: manufacturer is the uint16 after the file type.
  const size_t manufacturer = 12 + 18 + 1 + 1;
  // The offset is 12 + 18 + 1 + 1 = 32. The ride is little endian here, so 255 is stored with its
  // low byte first: 255 at 32 and 0 at 33.
  EXPECT_EQ(back[manufacturer], 255);
  EXPECT_EQ(back[manufacturer + 1], 0);
  // The expected file is the original with just the manufacturer replaced, so the comparison finds
  // a change in any other byte before the CRC.
  std::vector<uint8_t> expected = sourceBytes;
  expected[manufacturer] = 255;
  expected[manufacturer + 1] = 0;
  // Equal up to the file CRC, which covers the changed byte.
  EXPECT_TRUE(std::equal(expected.begin(), expected.end() - 2, back.begin()));

  VELKORA_REQUIRE_FIT_SDK();
  for (const char* name : {"modern.fit", "back.fit"}) {
    const interop::SdkDecode sdk = interop::decodeWithSdk(tmp.file(name), {"fileIdMesgs"}, true);
    EXPECT_SDK_READS_CLEANLY(sdk);
    EXPECT_EQ(sdk.count("recordMesgs"), 10u);
    EXPECT_EQ(sdk.messages("fileIdMesgs")[0]["manufacturer"], 255);
  }
}

TEST_F(ConvertTest, SpeedAndSportRewritesInBothByteOrders) {
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian);
    RideSpec spec;
    spec.bigEndian = bigEndian;
    // 36000 is 36 km/h in the format's thousandths. In metres per second that is 36 / 3.6 = 10, so
    // the speeds below become 10000.
    spec.speed = 36000;
    const std::string source = put("kph.fit", ride(spec).file(14));
    slots({source, tmp.file("mps.fit")});
    int32_t* o = workingSettings().convertOptions;
    // The layout stays as it is, while sport and speed are rewritten in one run. The tool has to
    // do both in a single copy and follow the byte order of the source.
    o[0] = 0;
    o[2] = 1;
    o[3] = 1;  // running
    o[4] = 1;
    ASSERT_EQ(fit_tools::ConvertFitFile(), 0u);
    const std::vector<Decoded> all = decodeFile(tmp.file("mps.fit"));
    for (const Decoded& r : only(all, 20)) {
      EXPECT_EQ(r.get(6), 10000u);
      // The distances of the ride are multiples of 500. Had the conversion touched them as well,
      // dividing by 3.6 would break that.
      EXPECT_EQ(r.get(5) % 500, 0u);  // other fields unchanged
    }
    const Decoded lap = only(all, 19).at(0);
    // Fields 13 and 14 of a lap are its average and maximum speed. In a session the maximum is
    // field 15 and the average 14, so the fields to convert depend on the kind of message and not
    // on the number alone.
    EXPECT_EQ(lap.get(13), 10000u);
    EXPECT_EQ(lap.get(14), 10000u);
    EXPECT_EQ(lap.get(25), 1u);
    // The timer already holds 10000 in the source. Treated as a speed it would have come out near
    // 2778, so an unchanged value shows that it was left alone.
    EXPECT_EQ(lap.get(8), 10000u);  // the timer is no speed
    const Decoded session = only(all, 18).at(0);
    EXPECT_EQ(session.get(14), 10000u);
    EXPECT_EQ(session.get(5), 1u);
    EXPECT_EQ(only(all, 0).at(0).get(1), 255u);

    if (interop::sdkMissing().empty()) {
      const interop::SdkDecode sdk =
          interop::decodeWithSdk(tmp.file("mps.fit"), {"recordMesgs", "sessionMesgs", "lapMesgs"});
      EXPECT_SDK_READS_CLEANLY(sdk);
      // The SDK divides the stored 10000 by the scale of 1000 and gives 10.0, which confirms the
      // unit independently of this project's own decoder.
      EXPECT_DOUBLE_EQ(sdk.messages("recordMesgs")[0]["speed"].get<double>(), 10.0);
      EXPECT_EQ(sdk.messages("sessionMesgs")[0]["sport"], "running");
      EXPECT_EQ(sdk.messages("lapMesgs")[0]["sport"], "running");
    }
  }
}

TEST_F(ConvertTest, FailuresLeaveNoFile) {
  const std::string source = put("ride.fit", ride().file(14));
  workingSettings().convertOptions[4] = 1;
  // The destination cannot be written.
  slots({source, tmp.file("out.fit")});
  injectWriteFault(WriteFault::Write, 2);
  EXPECT_EQ(fit_tools::ConvertFitFile(), 512u);
  EXPECT_EQ(headless.paneText(1), "\n\tfailed to convert a fit file 'ride.fit'");
  // The source is the one file left in the folder: neither a partial output nor a temporary file
  // may remain after the failed write.
  EXPECT_EQ(tmp.entries(), std::vector<std::string>{"ride.fit"});
  // The destination is the source itself.
  slots({source, source});
  // The source must not be opened for writing here. The same code as for a failed write is
  // returned, and the file still has its original bytes.
  EXPECT_EQ(fit_tools::ConvertFitFile(), 512u);
  EXPECT_EQ(fixture::readFile(source), ride().file(14));
  // A source that went bad after the dialog: the reader's code and text.
  std::vector<uint8_t> broken = ride().file(14);
  // The last byte belongs to the file CRC. Flipping one bit there leaves the messages intact, so
  // the failure can come from the CRC comparison alone.
  broken.back() ^= 1;
  put("ride.fit", broken);
  slots({source, tmp.file("out.fit")});
  // A reading failure keeps its own code, 8, instead of the 512 of a failed conversion, so the two
  // can be told apart.
  EXPECT_EQ(fit_tools::ConvertFitFile(), 8u);
  EXPECT_EQ(headless.statusText(), "status : found invalid CRC. the file 'ride.fit' might be broken");
  EXPECT_EQ(tmp.entries(), std::vector<std::string>{"ride.fit"});
}

class ShiftTest : public ToolTest {};

TEST_F(ShiftTest, DialogSplitsTheShiftAndKeepsItsFieldsInRange) {
  // 93780 seconds are one day (86400), two hours (7200) and three minutes (180). The 59 seconds
  // have no field in the dialog.
  savedSettings().timestampOptions[5] = 93780 + 59;  // leftover seconds are dropped
  workingSettings() = savedSettings();
  IncreaseTimestampDialog dialog;
  DialogDriver d(dialog);
  EXPECT_EQ(d.text(IncreaseTimestampDialog::kDays), "   1");
  EXPECT_EQ(d.value(IncreaseTimestampDialog::kHours), 2);
  EXPECT_EQ(d.value(IncreaseTimestampDialog::kMinutes), 3);
  // Thirty steps up from 2 would give 32; the value stops at 23 and does not wrap round or carry
  // into the days. The minutes below stop at 0 in the same way.
  d.up(IncreaseTimestampDialog::kHoursSpin, 30);
  EXPECT_EQ(d.value(IncreaseTimestampDialog::kHours), 23);
  EXPECT_EQ(d.text(IncreaseTimestampDialog::kHours), "23");  // "%d" after a step
  EXPECT_EQ(d.text(IncreaseTimestampDialog::kMinutes), "   3");
  d.down(IncreaseTimestampDialog::kMinutesSpin, 70);
  EXPECT_EQ(d.value(IncreaseTimestampDialog::kMinutes), 0);
  // Days and minutes are 0 and the hours hold no number, so there is no shift to apply and the
  // button is disabled. One step of the minutes is enough to enable it, although the hours still
  // hold the bad text.
  d.type(IncreaseTimestampDialog::kDays, "0").type(IncreaseTimestampDialog::kHours, "x");
  EXPECT_FALSE(d.enabled(IncreaseTimestampDialog::kConvert));
  d.up(IncreaseTimestampDialog::kMinutesSpin);
  EXPECT_TRUE(d.enabled(IncreaseTimestampDialog::kConvert));

  // Accepted with the convert tool's checks and this dialog's layout pair.
  const std::string modern = put("m.fit", ride().file(14));
  d.type(IncreaseTimestampDialog::kSource, modern).type(IncreaseTimestampDialog::kDestination, tmp.file("out"));
  d.click(IncreaseTimestampDialog::kConvertFormat).click(IncreaseTimestampDialog::kModern);
  // The hours still hold "x": refused by name, not read as 0.
  EXPECT_EQ(d.press(IncreaseTimestampDialog::kConvert), std::nullopt);
  EXPECT_EQ(messageTexts().back(), "warning: found a text that is not a number for hours");
  // With a number in the hours, the press gets as far as the layout check. The wrong layout was
  // already chosen at the press before, which shows that the texts of the shift are checked first.
  d.type(IncreaseTimestampDialog::kHours, "0");
  EXPECT_EQ(d.press(IncreaseTimestampDialog::kConvert), std::nullopt);
  EXPECT_EQ(messageTexts().back(), "warning: no need to convert cause the source file is formated as modern format");
  d.click(IncreaseTimestampDialog::kLegacy);
  EXPECT_EQ(d.press(IncreaseTimestampDialog::kConvert), std::optional<int>(1));
  // Zero days, zero hours and one minute give 60. The stored 59 seconds are gone because the user
  // changed the fields.
  EXPECT_EQ(workingSettings().timestampOptions[5], 60);
  EXPECT_STREQ(fit_tools::toolSlotPath(1), tmp.file("out.fit").c_str());
}

TEST_F(ShiftTest, AStoredShiftIsKeptToTheSecondUntilTheUserChangesIt) {
  const std::string source = put("s.fit", ride().file(12));
  // The fields show whole minutes without a sign: -3600 appears as one hour and 90 as one minute.
  // Calculated back from the fields these would be 3600 and 60, so an untouched dialog has to hand
  // on the stored value itself.
  struct Case {
    int32_t stored;
    int days, hours, minutes;
    int32_t accepted;
  } cases[] = {{-3600, 0, 1, 0, -3600}, {90, 0, 0, 1, 90}, {-93780 - 59, 1, 2, 3, -93780 - 59}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // Both copies of the settings are given the value before the dialog is made, because its
    // fields are filled from them at that point.
    savedSettings().timestampOptions[5] = c.stored;
    workingSettings() = savedSettings();
    IncreaseTimestampDialog dialog;
    DialogDriver d(dialog);
    EXPECT_EQ(d.value(IncreaseTimestampDialog::kDays), c.days);
    EXPECT_EQ(d.value(IncreaseTimestampDialog::kHours), c.hours);
    EXPECT_EQ(d.value(IncreaseTimestampDialog::kMinutes), c.minutes);
    EXPECT_TRUE(d.enabled(IncreaseTimestampDialog::kConvert));
    d.type(IncreaseTimestampDialog::kSource, source).type(IncreaseTimestampDialog::kDestination, tmp.file("o.fit"));
    ASSERT_EQ(d.press(IncreaseTimestampDialog::kConvert), std::optional<int>(1));
    EXPECT_EQ(workingSettings().timestampOptions[5], c.accepted);
  }
  // Changed, the shift is what the three values give; beyond their limits
  // it is refused.
  IncreaseTimestampDialog dialog;
  // This dialog starts from the shift the last case accepted, -93839, shown as 1, 2 and 3.
  DialogDriver d(dialog);
  d.type(IncreaseTimestampDialog::kSource, source).type(IncreaseTimestampDialog::kDestination, tmp.file("o.fit"));
  d.up(IncreaseTimestampDialog::kMinutesSpin);
  ASSERT_EQ(d.press(IncreaseTimestampDialog::kConvert), std::optional<int>(1));
  // One step makes the minutes 4, so the fields give 93840. The old sign and the 59 seconds are
  // dropped together, and the result is a shift forward.
  EXPECT_EQ(workingSettings().timestampOptions[5], 93780 + 60);
  d.type(IncreaseTimestampDialog::kDays, "366");
  EXPECT_EQ(d.press(IncreaseTimestampDialog::kConvert), std::nullopt);
  EXPECT_EQ(messageTexts().back(), "warning: found too large value of days");
}

TEST_F(ShiftTest, EveryTimeFieldMovesByTheShift) {
  for (const bool bigEndian : {false, true}) {
    for (const bool truncate : {false, true}) {
      SCOPED_TRACE(std::to_string(bigEndian) + std::to_string(truncate));
      RideSpec spec;
      spec.bigEndian = bigEndian;
      const std::string source = put("ride.fit", ride(spec).file(12));
      slots({source, tmp.file("later.fit")});
      int32_t* o = workingSettings().timestampOptions;
      o[4] = truncate ? 1 : 0;
      // 1, 2 and 3 are days, hours and minutes: 86400 + 7200 + 180 = 93780.
      o[5] = static_cast<int32_t>(fit_tools::shiftSeconds(1, 2, 3));
      ASSERT_EQ(o[5], 93780);
      ASSERT_EQ(fit_tools::IncreaseTimestamp(), 0u);
      // Truncation rounds the shift down to a multiple of 256: 93780 = 366 * 256 + 84, which
      // leaves 93696.
      const uint32_t shift = truncate ? 93696 : 93780;
      // The run writes the shift it really used back to the settings, so the option has to be set
      // again before each pass of the loop.
      EXPECT_EQ(static_cast<uint32_t>(o[5]), shift);
      EXPECT_EQ(headless.statusText(), "status : success to convert a fit file to 'later.fit'");
      const std::vector<Decoded> before = decodeFile(source);
      const std::vector<Decoded> after = decodeFile(tmp.file("later.fit"));
      // Shifting adds and removes no messages, so message i and field k can be compared with their
      // counterparts directly.
      ASSERT_EQ(before.size(), after.size());
      for (size_t i = 0; i < before.size(); ++i) {
        for (size_t k = 0; k < before[i].fields.size(); ++k) {
          const auto [n, v] = before[i].fields[k];
          const uint16_t g = before[i].global;
          // Besides the timestamp (253) of any message, the times that move are the creation time
          // of the file_id (0), the start time of sessions (18) and laps (19), and the local time
          // of the activity (34). Those numbers mean something else in other messages, so both the
          // message and the field have to match.
          const bool moved = n == 253 || (g == 0 && n == 4) || ((g == 18 || g == 19) && n == 2) || (g == 34 && n == 5);
          uint32_t expected = moved ? v + shift : v;
          if (g == 0 && n == 1) expected = 255;
          EXPECT_EQ(after[i].fields[k].second, expected) << g << ":" << int(n);
        }
      }
      EXPECT_EQ(only(after, 20).at(0).get(253), 1000000000u + shift);
    }
  }
  // A source that fails to read leaves the stored shift as it was.
  std::vector<uint8_t> broken = ride().file(14);
  broken.back() ^= 1;
  slots({put("broken.fit", broken), tmp.file("never.fit")});
  int32_t* o = workingSettings().timestampOptions;
  // Truncation is on so that a change would show: had the run stored its shift before reading the
  // source, the setting would now be 93696.
  o[4] = 1;
  o[5] = 93780;
  EXPECT_EQ(fit_tools::IncreaseTimestamp(), 8u);
  EXPECT_EQ(o[5], 93780);

  VELKORA_REQUIRE_FIT_SDK();
  const interop::SdkDecode sdk = interop::decodeWithSdk(tmp.file("later.fit"), {"recordMesgs"}, true);
  EXPECT_SDK_READS_CLEANLY(sdk);
  // later.fit is still the output of the last pass, big endian and truncated, since the failed run
  // above was pointed at another name. The tenth record was at 1000000009, hence the 93696 and not
  // 93780.
  EXPECT_EQ(sdk.messages("recordMesgs")[9]["timestamp"], 1000000009 + 93696);
}

}  // namespace
}  // namespace velkora
