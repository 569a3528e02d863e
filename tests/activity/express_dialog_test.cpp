// Dialog 2052 "express source data": initial values, enabling, arrows,
// checks in order and what "Express" stores.

#include <gtest/gtest.h>

#include <vector>

#include "activity/express_source_data.h"
#include "base/settings.h"
#include "base/settings_record.h"
#include "common/first_run.h"
#include "platform/headless/dialog_driver.h"
#include "platform/headless/headless_platform.h"

namespace velkora {
namespace {

using D = ExpressSourceDataDialog;

// Drives the dialog object directly, with no command or worker. The settings records are
// process-wide and handed out by reference, so SetUp puts the first-run values back before each
// test; otherwise values stored by one test would reach the next.
class ExpressDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::setFirstRunSettings();
    platform::install(&headless);
  }
  // gtest runs this before the fixture's members are destroyed, so the platform pointer is
  // withdrawn while headless still exists.
  void TearDown() override { platform::install(nullptr); }

  // Gathers the texts in the order shown. The title check is non-fatal, so a wrong title fails the
  // test but the list still comes back complete.
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& m : headless.messages()) {
      EXPECT_EQ(m.title, "warning");
      out.push_back(m.text);
    }
    return out;
  }

  platform::HeadlessPlatform headless;
};

TEST_F(ExpressDialog, OpensWithTheInitialValues) {
  SettingsRecord& saved = savedSettings();
  SettingsRecord& working = workingSettings();
  // Saved and working values differ on purpose, so each text below reveals which record it came
  // from. The saved acceleration and smoothing keep their first-run values, 1.5 and on.
  saved.expressUnrealInclination = 12.5;
  working.expressUnrealInclination = 30;
  working.expressUnrealAcceleration = 2.25;
  working.expressOption = 0;
  working.saveAsDefaultGps[0] = 1;

  // Both records get the same mode, so the outcome does not depend on which of them is asked.
  saved.initialValuesMode = working.initialValuesMode = 0;  // from the saved settings
  {
    D dialog(initialSettings(), working, 1);
    platform::DialogDriver d(dialog);
    EXPECT_EQ(d.text(D::kInclination), " 12.5");
    EXPECT_EQ(d.text(D::kAcceleration), "  1.5");
    EXPECT_TRUE(d.checked(D::kSmoothing));
    EXPECT_TRUE(d.checked(D::kSaveAsDefault));  // always the working flag
  }
  working.initialValuesMode = 1;  // from the working settings
  {
    // initialSettings() is called again because the mode has changed since the first dialog was
    // built.
    D dialog(initialSettings(), working, 1);
    platform::DialogDriver d(dialog);
    EXPECT_EQ(d.text(D::kInclination), " 30.0");
    // 2.25 is exact in binary and lies midway between 2.2 and 2.3; the expected text takes the
    // even digit.
    EXPECT_EQ(d.text(D::kAcceleration), "  2.2");
    EXPECT_FALSE(d.checked(D::kSmoothing));
  }
}

TEST_F(ExpressDialog, EnablingFollowsSmoothingAndAltitude) {
  // One record serves as both the source of the initial values and the target of the store.
  SettingsRecord& w = workingSettings();
  {
    D dialog(w, w, 1);
    platform::DialogDriver d(dialog);
    EXPECT_TRUE(d.enabled(D::kInclination));
    EXPECT_TRUE(d.enabled(D::kAcceleration));
    d.click(D::kSmoothing);
    EXPECT_FALSE(d.enabled(D::kInclination));
    EXPECT_FALSE(d.enabled(D::kAcceleration));
    d.click(D::kSmoothing);
    EXPECT_TRUE(d.enabled(D::kInclination));
  }
  {
    D dialog(w, w, 0);  // the file records no altitude
    platform::DialogDriver d(dialog);
    EXPECT_FALSE(d.enabled(D::kInclination));
    EXPECT_TRUE(d.enabled(D::kAcceleration));
  }
}

TEST_F(ExpressDialog, ArrowsStopAtTheLimits) {
  SettingsRecord& w = workingSettings();
  w.expressUnrealInclination = 100.0;
  w.expressUnrealAcceleration = 0.5;
  D dialog(w, w, 1);
  platform::DialogDriver d(dialog);
  d.up(D::kInclinationSpin);
  EXPECT_EQ(d.text(D::kInclination), "100.0");
  d.down(D::kInclinationSpin);
  EXPECT_EQ(d.text(D::kInclination), " 99.9");
  d.down(D::kAccelerationSpin);
  EXPECT_EQ(d.text(D::kAcceleration), "  0.5");
  // Three steps of 0.1 from 0.5 give 0.8.
  d.up(D::kAccelerationSpin, 3);
  EXPECT_EQ(d.text(D::kAcceleration), "  0.8");
  // A value typed beyond a limit stays until corrected; the outward arrow
  // does not move it.
  d.type(D::kAcceleration, "7");
  d.up(D::kAccelerationSpin);
  EXPECT_EQ(d.text(D::kAcceleration), "  7.0");
}

TEST_F(ExpressDialog, ChecksInOrderEvenWhenGreyed) {
  struct Case {
    const char* inclination;
    const char* acceleration;
    const char* message;
  };
  // The first two rows have both values wrong yet expect only the inclination message: inclination
  // is checked first and the first failure ends the checks.
  const Case cases[] = {
      {"0.9", "0.4", "found too small value of unreal inclination"},
      {"100.5", "0.4", "found too large value of unreal inclination"},
      {"25", "0.4", "found too small value of unreal acceleration"},
      {"25", "5.1", "found too large value of unreal acceleration"},
      // A text that is not a number is refused as such, never read as 0.
      {"abc", "1.5", "found a text that is not a number for unreal inclination"},
      {"25", "1.5abc", "found a text that is not a number for unreal acceleration"},
  };
  SettingsRecord& w = workingSettings();
  for (const Case& c : cases) {
    // Drops the previous row's message, since the comparison below wants exactly one.
    headless.clearRecords();
    // A copy, not a reference: w itself is what the dialog would change.
    const SettingsRecord before = w;
    D dialog(w, w, 1);
    platform::DialogDriver d(dialog);
    d.type(D::kInclination, c.inclination).type(D::kAcceleration, c.acceleration);
    d.click(D::kSmoothing);  // smoothing off: the edits are greyed, still checked
    // An empty result means the press did not end the dialog.
    EXPECT_FALSE(d.press(D::kExpress).has_value()) << c.message;
    EXPECT_EQ(messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(w.expressUnrealAcceleration, before.expressUnrealAcceleration);
    // Smoothing was switched off above, so a premature store would show here as a changed option.
    EXPECT_EQ(w.expressOption, before.expressOption);
  }
}

TEST_F(ExpressDialog, ExpressStoresAndCancelDoesNot) {
  SettingsRecord& w = workingSettings();
  {
    D dialog(w, w, 1);
    platform::DialogDriver d(dialog);
    d.type(D::kInclination, "40").type(D::kAcceleration, "2.5").click(D::kSmoothing).click(D::kSaveAsDefault);
    EXPECT_EQ(d.press(D::kCancel), 2);
  }
  EXPECT_EQ(w.expressUnrealInclination, 25.0);
  EXPECT_EQ(w.expressOption, 1);
  EXPECT_EQ(w.saveAsDefaultGps[0], 0u);
  {
    // Cancel left w untouched, so the new dialog opens with the same check marks and the same
    // clicks lead to the same states.
    D dialog(w, w, 1);
    platform::DialogDriver d(dialog);
    d.type(D::kInclination, "40").type(D::kAcceleration, "2.5").click(D::kSmoothing).click(D::kSaveAsDefault);
    EXPECT_EQ(d.press(D::kExpress), 1);
  }
  EXPECT_EQ(w.expressUnrealInclination, 40.0);
  EXPECT_EQ(w.expressUnrealAcceleration, 2.5);
  EXPECT_EQ(w.expressOption, 0);
  EXPECT_EQ(w.saveAsDefaultGps[0], 1u);
  EXPECT_EQ(savedSettings().expressUnrealInclination, 25.0);  // the copy step's business
  EXPECT_TRUE(messages().empty());
}

TEST_F(ExpressDialog, OptionsOfTheExpressAnalysis) {
  SettingsRecord& w = workingSettings();
  // The flags carry over from one check to the next, so the order of the assignments matters. In
  // both bytes the low digit stands for the first quantity (latitude, distance) and the high digit
  // for the second (longitude, speed).
  FieldFlags f{};
  f.timestampFlags = 1;
  f.positionFlags = 0x11;
  f.distanceSpeedFlags = 0x11;
  EXPECT_EQ(expressAnalysisOptions(w, f), kAnalyseSmoothing | kAnalysePositions);
  // Removes the smoothing bit from all the results that follow.
  w.expressOption = 0;
  f.positionFlags = 0x01;  // latitude alone: no headings
  EXPECT_EQ(expressAnalysisOptions(w, f), 0u);
  // Distance without speed: the speed has to be rebuilt. The next case, 0x10, is the reverse.
  f.distanceSpeedFlags = 0x01;
  EXPECT_EQ(expressAnalysisOptions(w, f), kAnalyseRebuildSpeed);
  f.distanceSpeedFlags = 0x10;
  EXPECT_EQ(expressAnalysisOptions(w, f), kAnalyseDistanceFromSpeed);
  f.distanceSpeedFlags = 0;
  EXPECT_EQ(expressAnalysisOptions(w, f), kAnalyseRebuildDistance);
  // Distance and speed are both back, so the missing timestamp alone accounts for the last option.
  f.distanceSpeedFlags = 0x11;
  f.timestampFlags = 0;
  EXPECT_EQ(expressAnalysisOptions(w, f), kAnalyseAccelerationOverDistance);
}

}  // namespace
}  // namespace velkora
