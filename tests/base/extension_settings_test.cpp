/*
 * Checks the key = value settings file from end to end: options are registered with a default and
 * a validator, a file is loaded over them, and the typed getters, the warnings and the saved file
 * are compared with what was put in. Values and warnings are process-wide, so the tests reset them
 * between runs and between table cases. One test stores a calibration as settings and follows it
 * into the likely power range. The last one feeds seed and regression inputs to the fuzz harness,
 * whose source is included here directly.
 */
#include "base/extension_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "../../fuzz/fuzz_extension_settings.cpp"
#include "activity/activity_options.h"
#include "activity/likely_range.h"
#include "base/file_io.h"
#include "base/process_state.h"
#include "base/profile_record.h"
#include "common/cli_run.h"
#include "common/temp_dir.h"

namespace velkora {
namespace {

using test_support::TempDir;

void writeText(const std::string& path, const std::string& text) {
  test_support::writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

class ExtensionSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProcessState();
    keepActivityOptions();
    // A text option of the tests' own; the list, join and line-length checks below use it.
    registerExtensionOption({"test.list", "", "a list", extensionTextValidator(200)});
  }
  void TearDown() override { resetProcessState(); }
  TempDir dir;
};

TEST_F(ExtensionSettings, DefaultsWithoutAFileAndTheFileBesideTheParameterFile) {
  EXPECT_TRUE(loadExtensionSettings(dir.file("Velkora.opt")));
  EXPECT_TRUE(extensionSettingsWarnings().empty());
  EXPECT_FALSE(extensionBool("robustGradient"));
  EXPECT_EQ(extensionDouble("altitudeLag"), 0.0);
  // An unregistered key reads as empty text and is not an error.
  EXPECT_EQ(extensionValue("no.such"), "");
  EXPECT_EQ(extensionSettingsPathFor("/a/b/Velkora.par"), "/a/b/Velkora.opt");
  EXPECT_EQ(extensionSettingsPathFor("x/my.par"), "x/my.opt");
  EXPECT_EQ(extensionSettingsPathFor("x/settings"), "x/settings.opt");
  // The dot that begins .par starts the name, not an extension, so .opt is appended, as it is for
  // the bare name settings.
  EXPECT_EQ(extensionSettingsPathFor("x/.par"), "x/.par.opt");
}

// Each hostile line is ignored and told; the good lines around it count.
TEST_F(ExtensionSettings, HostileLinesAreIgnoredAndTold) {
  struct Case {
    std::string line;
    std::string warning;  // part of the one warning the line gives
  };
  // Values fail on type, range, a number that is not finite, or trailing text; lines fail on their
  // form, key, control bytes or length. The escape \x01 ends at the G only because G is no hex
  // digit; a letter from a to f there would become part of it. The last line is 12 characters over
  // the limit, the length of "test.list = ".
  const std::vector<Case> cases = {
      {"robustGradient = 2", "bad value '2' for 'robustGradient'"},
      {"altitudeLag = 1e400", "bad value"},
      {"altitudeLag = nan", "bad value"},
      {"altitudeLag = 31", "bad value"},
      {"altitudeLag = 3x", "bad value"},
      {"unknown.key = 1", "unknown key 'unknown.key'"},
      {"no equals sign", "not 'key = value'"},
      {"= 1", "bad key ''"},
      {"bad key = 1", "bad key 'bad key'"},
      {"robust\x01Gradient = 1", "control characters"},
      {"test.list = " + std::string(kExtensionLineLimit, 'x'), "longer than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // SetUp() does not run between table cases, so this drops the previous case's values and
    // warnings. The registered options stay: test.list is still accepted afterwards.
    resetExtensionSettings();
    // The comment and the blank line count too, which makes the case's line the fourth, as the
    // warning must say. A good line stands on either side, to show that reading goes on after the
    // bad one.
    writeText(dir.file("Velkora.opt"), "# comment\n\naltitudeLag = -6.5\n" + c.line + "\ntest.list = a|b\n");
    ASSERT_TRUE(loadExtensionSettings(dir.file("Velkora.opt")));
    const std::vector<std::string> warnings = extensionSettingsWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Velkora.opt line 4: "), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
    EXPECT_EQ(extensionSettingsNotice(), "status : " + warnings[0]);
    EXPECT_EQ(extensionList("test.list"), (std::vector<std::string>{"a", "b"}));
    // When the bad line names altitudeLag itself, the value that results is left unchecked; in the
    // other cases the -6.5 from the third line must hold.
    if (c.line.rfind("altitudeLag", 0) != 0) {
      EXPECT_EQ(extensionDouble("altitudeLag"), -6.5);
    }
  }
}

TEST_F(ExtensionSettings, FileBeyondItsLimitAndRepeatedKeys) {
  // The second line ends in \r\n and must still read as the number 2.
  std::string text = "altitudeLag = 1\naltitudeLag = 2\r\n";
  while (text.size() < kExtensionFileLimit + 100) text += "# padding padding padding padding\n";
  // The padding has already passed the limit by at least 100 bytes, so this whole line lies in the
  // part that is cut off.
  text += "robustGradient = 1\n";
  writeText(dir.file("Velkora.opt"), text);
  ASSERT_TRUE(loadExtensionSettings(dir.file("Velkora.opt")));
  EXPECT_EQ(extensionDouble("altitudeLag"), 2.0);  // the last one counts
  EXPECT_FALSE(extensionBool("robustGradient"));   // beyond the limit: not read
  const std::vector<std::string> warnings = extensionSettingsWarnings();
  // The order is fixed: the file's length is told first, then the repeated key.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("longer than"), std::string::npos);
  EXPECT_NE(warnings[1].find("given again later"), std::string::npos);
}

TEST_F(ExtensionSettings, AKeyReadBeforeItsOptionRegistersIsTakenThen) {
  writeText(dir.file("Velkora.opt"), "late.option = 7\n");
  loadExtensionSettings(dir.file("Velkora.opt"));
  // The key is unknown while loading and so gives a warning, but its value is held back rather
  // than lost.
  EXPECT_EQ(extensionSettingsWarnings().size(), 1u);
  ASSERT_TRUE(registerExtensionOption({"late.option", "1", "late", extensionNumberValidator(0, 10)}));
  // Registration takes the held 7 instead of the default 1 and withdraws the warning.
  EXPECT_EQ(extensionDouble("late.option"), 7.0);
  EXPECT_TRUE(extensionSettingsWarnings().empty());
  EXPECT_FALSE(registerExtensionOption({"bad key", "1", "", {}}));
  // A default has to pass the option's own validator, and x is no bool.
  EXPECT_FALSE(registerExtensionOption({"bad.default", "x", "", extensionBoolValidator()}));
}

TEST_F(ExtensionSettings, OverridesHoldForTheRunAndStoredValuesAreWritten) {
  EXPECT_FALSE(setExtensionValue("robustGradient", "yes"));
  EXPECT_FALSE(setExtensionValue("nope", "1"));
  EXPECT_FALSE(storeExtensionValue("test.list", " a"));  // would not read back
  ASSERT_TRUE(setExtensionValue("robustGradient", "1"));
  ASSERT_TRUE(storeExtensionValue("altitudeLag", "4.5"));
  // The empty middle entry does not survive the round trip: three go in, two names come back.
  ASSERT_TRUE(storeExtensionValue("test.list", joinExtensionList({"a b.fit", "", "c.fit"})));
  EXPECT_TRUE(extensionBool("robustGradient"));
  ASSERT_TRUE(saveExtensionSettings(dir.file("Velkora.opt")));

  // Forgets the values in memory, so the checks after the load show what the file holds.
  resetExtensionSettings();
  EXPECT_FALSE(extensionBool("robustGradient"));
  ASSERT_TRUE(loadExtensionSettings(dir.file("Velkora.opt")));
  EXPECT_TRUE(extensionSettingsWarnings().empty());
  EXPECT_FALSE(extensionBool("robustGradient"));  // an override is never written
  EXPECT_EQ(extensionDouble("altitudeLag"), 4.5);
  EXPECT_EQ(extensionList("test.list"), (std::vector<std::string>{"a b.fit", "c.fit"}));

  // A failed write leaves the file as it was.
  const std::vector<uint8_t> before = test_support::readBytes(dir.file("Velkora.opt"));
  // Differs from the saved 4.5, so a write that went through by mistake would change the bytes
  // compared below.
  storeExtensionValue("altitudeLag", "1");
  injectWriteFault(WriteFault::Rename);
  EXPECT_FALSE(saveExtensionSettings(dir.file("Velkora.opt")));
  EXPECT_EQ(test_support::readBytes(dir.file("Velkora.opt")), before);
  // The settings file stands alone: the failed save left no temporary beside it.
  EXPECT_EQ(dir.entries().size(), 1u);
}

TEST_F(ExtensionSettings, UnreadableFileGivesTheDefaultsAndSaysSo) {
  // A folder in the file's place exists but cannot be read, so loading fails; a file that is
  // merely missing loads as true with no warning.
  ASSERT_TRUE(makeDirectories(dir.file("Velkora.opt")));
  EXPECT_FALSE(loadExtensionSettings(dir.file("Velkora.opt")));
  ASSERT_EQ(extensionSettingsWarnings().size(), 1u);
  EXPECT_NE(extensionSettingsWarnings()[0].find("cannot be read"), std::string::npos);
  EXPECT_FALSE(saveExtensionSettings(dir.file("Velkora.opt")));  // a directory is never replaced
}

TEST_F(ExtensionSettings, LikelyRangeFromAssumptionsAndFromTheCalibration) {
  ProfileRecord profile{};
  profile.bodyWeight = 70;
  profile.torsoAngle = 30;
  const PowerRange assumed = likelyAveragePowerRange(200, profile, PowerShares{});
  EXPECT_NEAR(assumed.low, 200 * (1 - kRangeZ * 0.1143), 0.5);
  EXPECT_NEAR(assumed.high, 200 * (1 + kRangeZ * 0.1143), 0.5);
  // Climbing: the mass matters most, and it is the best known.
  const PowerRange climb = likelyAveragePowerRange(200, profile, PowerShares{0.1, 0.1, 0.8});
  EXPECT_LT(climb.high - climb.low, assumed.high - assumed.low);

  // The calibration is tied to a fingerprint of the profile it was made with, so a change from 70
  // to 71 in the body weight is enough to make it no longer apply.
  ASSERT_TRUE(storeExtensionValue(kCalibrationProfileKey, calibrationFingerprint(profile)));
  ASSERT_TRUE(storeExtensionValue(kCalibrationBiasKey, "-3"));
  EXPECT_TRUE(profileIsCalibrated(profile));
  const PowerRange calibrated = likelyAveragePowerRange(200, profile, PowerShares{});
  // The stored bias of -3 enters as its square, 9, and is joined with the conditions' spread as a
  // root of squares. It therefore widens the range evenly on both sides of 200 and its sign does
  // not matter.
  const double spread = std::sqrt(9 + kConditionsSpreadPct * kConditionsSpreadPct) / 100;
  EXPECT_NEAR(calibrated.low, 200 * (1 - kRangeZ * spread), 1e-9);
  EXPECT_NEAR(calibrated.high, 200 * (1 + kRangeZ * spread), 1e-9);
  EXPECT_EQ(formatPowerWithRange(200, calibrated), "200 W (likely 185..215 W)");
  profile.bodyWeight = 71;  // another profile: back to the assumptions
  EXPECT_FALSE(profileIsCalibrated(profile));
}

// Every file of the folder through the fuzz target's harness; the count.
int replayFolder(const std::string& folder) {
  int count = 0;
  // With an error code, a folder that cannot be opened gives an empty walk instead of an
  // exception, and the count stays 0.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().string());
    const std::vector<uint8_t> bytes = test_support::readBytes(entry.path().string());
    fuzz::RunExtensionSettingsInput(bytes.data(), bytes.size());
    ++count;
  }
  return count;
}

// Has no fixture, so it resets the process state itself before and after the harness runs.
TEST(ExtensionSettingsFuzzReplay, SeedsAndRegressionsRunCleanly) {
  resetProcessState();
  TempDir seeds;
  fuzz::WriteExtensionSettingsSeeds(seeds.path().c_str());
  // The lower bound makes sure that seeds were really written and replayed. The count for the
  // regressions folder is not checked, so that one may be empty.
  EXPECT_GE(replayFolder(seeds.path()), 5);
  replayFolder(std::string(VELKORA_SOURCE_DIR) + "/fuzz/regressions/fuzz_extension_settings");
  resetProcessState();
}

}  // namespace
}  // namespace velkora
