// Preference pages PREF1..PREF7.

#include "profile/pages_preference.h"

#include <gtest/gtest.h>

#include "page_fixture.h"
#include "profile/sheets.h"

namespace velkora::profile {
namespace {

using platform::DialogDriver;
using platform::SheetDriver;
using testing::PageTest;

using PreferencePageTest = PageTest;

TEST_F(PreferencePageTest, EnergyEfficiencyLimits) {
  PhysiologyPage page;
  DialogDriver driver(page);
  EXPECT_EQ(driver.text(2121), "0.200");
  driver.type(2121, "0.099");
  EXPECT_FALSE(page.apply());
  EXPECT_EQ(warnings(), std::vector<std::string>{"found too small value of an energy efficiency"});
  // The arrow leaves 0.5 where it is, so that is the upper limit, and apply() accepts the limit
  // itself.
  driver.type(2121, "0.5").up(2131);
  EXPECT_EQ(driver.text(2121), "0.500");
  driver.click(2111);
  EXPECT_TRUE(page.apply());
  EXPECT_DOUBLE_EQ(working().energyEfficiency, 0.5);
  EXPECT_EQ(working().useFtpForTraining, 1u);
  // Preferences raise neither change flag, unlike the condition pages, which raise theirs.
  EXPECT_FALSE(profileChanged());
  EXPECT_FALSE(conditionChanged());
}

TEST_F(PreferencePageTest, BothIntervalsAreCheckedInEitherMode) {
  struct Row {
    int mode[2];
    double interval[2];
    bool accepted;
  };
  const Row rows[] = {
      {{0, 0}, {0.2, 0.05}, false},   {{0, 0}, {0.05, 0.009}, false}, {{1, 1}, {0.05, 0.2}, false},
      {{1, 0}, {0.005, 0.05}, false}, {{0, 1}, {0.01, 0.1}, true},    {{1, 1}, {0.1, 0.01}, true},
  };
  for (const Row& row : rows) {
    platform_.clearRecords();
    for (int i = 0; i < 2; ++i) {
      working().processIntervalMode[i] = row.mode[i];
      working().recordingInterval[i] = row.interval[i];
    }
    ProcessIntervalPage page;
    DialogDriver driver(page);
    EXPECT_EQ(driver.enabled(2221), row.mode[0] == 1);
    EXPECT_EQ(driver.enabled(2222), row.mode[1] == 1);
    EXPECT_EQ(page.apply(), row.accepted) << row.interval[0] << " " << row.interval[1];
    if (!row.accepted) {
      const std::string message = warnings().at(0);
      // The rows fail on different sides of the range, so either text will do here.
      EXPECT_TRUE(message == "found too small value of a recording interval" ||
                  message == "found too large value of a recording interval")
          << message;
    }
  }
  // A value typed in "input" mode is still checked after switching to "auto".
  platform_.clearRecords();
  working().processIntervalMode[0] = 1;
  working().recordingInterval[0] = 0.05;
  ProcessIntervalPage page;
  DialogDriver driver(page);
  // Typing 0.2 and then choosing "auto" greys the field but keeps its text, and the page is
  // refused for a value that can no longer be edited.
  driver.type(2221, "0.2").click(2211);
  EXPECT_FALSE(driver.enabled(2221));
  EXPECT_FALSE(page.apply());
  EXPECT_EQ(warnings(), std::vector<std::string>{"found too large value of a recording interval"});
  // The refusal leaves both the interval and the mode in the working settings as they were.
  EXPECT_DOUBLE_EQ(working().recordingInterval[0], 0.05);
  EXPECT_EQ(working().processIntervalMode[0], 1);
}

TEST_F(PreferencePageTest, IntervalArrowsStopAtTheLimits) {
  ProcessIntervalPage page;
  DialogDriver driver(page);
  driver.click(2212);
  // Twelve clicks are more than the range has room for, so the surplus ones must do nothing.
  driver.up(2231, 12);
  EXPECT_EQ(driver.text(2221), "0.100");
  driver.down(2231, 12);
  EXPECT_EQ(driver.text(2221), "0.010");
  // The value has been reached by repeated steps; if their rounding ended just below 0.01, the
  // check would refuse it.
  EXPECT_TRUE(page.apply());
  EXPECT_EQ(working().processIntervalMode[0], 1);
}

TEST_F(PreferencePageTest, GpsThresholds) {
  GpsPage page;
  DialogDriver driver(page);
  EXPECT_FALSE(driver.enabled(2722));
  // Opens the power threshold, which is disabled at first.
  driver.click(2712);
  EXPECT_TRUE(driver.enabled(2722));
  driver.type(2721, "25");
  EXPECT_FALSE(page.apply());
  driver.type(2721, "20").type(2722, "6000");
  EXPECT_FALSE(page.apply());
  driver.type(2722, "-0.1");
  EXPECT_FALSE(page.apply());
  // The records are not cleared between the attempts, so the three refusals are compared together,
  // in order.
  EXPECT_EQ(warnings(), (std::vector<std::string>{"found too large value of the speed",
                                                  "found too large value as the threshold power",
                                                  "found too small value as the threshold power"}));
  // 5000 is accepted where 6000 was refused, and 20 passes for the speed where 25 did not.
  driver.type(2722, "5000").click(2711);
  EXPECT_TRUE(page.apply());
  EXPECT_DOUBLE_EQ(working().gpsThresholdSpeed, 20);
  EXPECT_DOUBLE_EQ(working().gpsThresholdPower, 5000);
  EXPECT_EQ(working().gpsDetectBraking, 1u);
  EXPECT_EQ(working().gpsLimitPowerPrediction, 1u);
}

TEST_F(PreferencePageTest, MaterialsAndSwitches) {
  MaterialPage heat(MaterialPage::Property::SpecificHeat);
  DialogDriver h(heat);
  EXPECT_EQ(h.text(2312), "0.917");
  h.type(2313, "1.001");
  EXPECT_FALSE(heat.apply());
  // One click takes the first material from 0.917 to 0.909, a step of 0.008, while the third gets
  // its value by typing.
  h.type(2313, "0.5").down(2321);
  EXPECT_TRUE(heat.apply());
  EXPECT_DOUBLE_EQ(working().specificHeat[0], 0.909);
  EXPECT_DOUBLE_EQ(working().specificHeat[2], 0.5);

  // The same class serves the second property with its own control ids, limits and message texts.
  MaterialPage emit(MaterialPage::Property::Emittance);
  DialogDriver e(emit);
  e.type(2412, "0.05");
  EXPECT_FALSE(emit.apply());
  EXPECT_EQ(warnings(), (std::vector<std::string>{"found too large value of a specific heat",
                                                  "found too small value of an emittance"}));

  GraphPage graph;
  DialogDriver g(graph);
  EXPECT_TRUE(g.checked(3011));
  // 3011 starts checked, so this click clears it, while the one on 3013 sets a flag that was off.
  g.click(3011).click(3013);
  EXPECT_TRUE(graph.apply());
  EXPECT_EQ(working().expressGraph, 0u);
  EXPECT_EQ(working().frequencyBandCornering, 1u);
  EXPECT_EQ(working().frequencyBandPowerVelocity, 0u);

  InitialValuesPage initial;
  DialogDriver i(initial);
  EXPECT_TRUE(i.checked(2611));
  i.click(2612).click(2006);
  EXPECT_TRUE(initial.apply());
  EXPECT_EQ(working().initialValuesMode, 1u);
  EXPECT_EQ(working().saveAsDefaultPreference[5], 1u);
  // The neighbouring flag stays 0, which shows that box 2006 writes to index 5 and no other place
  // beside it.
  EXPECT_EQ(working().saveAsDefaultPreference[4], 0u);
  EXPECT_FALSE(profileChanged());
}

// Boxes at even positions are clicked, which makes the driver go to their page; the other pages
// are just visited. The visit matters, because a sheet does not store a page that was never
// created, and a 0 there would then prove nothing. The alternation would also show two
// neighbouring boxes with their flags swapped.
TEST_F(PreferencePageTest, SaveAsDefaultBoxesMapToTheirFlags) {
  auto sheet = makePreferenceSheet();
  SheetDriver driver(*sheet);
  const int boxes[7] = {2001, 2002, 2003, 2004, 2005, 2006, 2007};
  for (int i = 0; i < 7; ++i) {
    if (i % 2 == 0)
      driver.click(boxes[i]);
    else
      driver.page(i);
  }
  driver.ok();
  for (int i = 0; i < 7; ++i) EXPECT_EQ(working().saveAsDefaultPreference[i], i % 2 == 0 ? 1u : 0u) << i;
}

}  // namespace
}  // namespace velkora::profile
