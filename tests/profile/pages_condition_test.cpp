// Condition pages "course" and "peloton".

#include "profile/pages_condition.h"

#include <gtest/gtest.h>

#include <cmath>

#include "page_fixture.h"
#include "physics/environment.h"

namespace velkora::profile {
namespace {

using platform::DialogDriver;
using testing::PageTest;

using CoursePageTest = PageTest;

TEST_F(CoursePageTest, PressureFollowsAltitudeAndTemperatureInModeZero) {
  // A value far from the formula's result, so that showing the stored pressure by mistake would be
  // noticed.
  working().airPressure = 500;  // stale: mode 0 shows the computed pressure
  CoursePage page;
  DialogDriver driver(page);
  // The expected text comes from the first-run settings, 20 degrees and 50 metres; the temperature
  // is the first argument.
  EXPECT_EQ(driver.text(1924), platform::formatReal("%5.1lf", airPressureFromAltitude(20, 50)));
  EXPECT_FALSE(driver.enabled(1924));
  EXPECT_TRUE(driver.enabled(1922));

  // Typing is a notification too: the pressure follows at once.
  driver.type(1922, "1000").type(1923, "15");
  // At 1000 m the air is 6.5 degrees colder than at the ground, where 15 degrees is 288.15 K. The
  // base is 1 - 6.5 / 288.15, about 0.9774, and 1013.25 times its power gives about 898.7.
  const double expected = 1013.25 * std::pow(1 - 6.5 / 288.15, 5.2559);
  EXPECT_NEAR(expected, 898.7, 0.05);
  EXPECT_EQ(driver.text(1924), "898.7");
  driver.type(1923, "abc");  // reads as 0 degrees
  EXPECT_EQ(driver.text(1924), platform::formatReal("%5.1lf", airPressureFromAltitude(0, 1000)));
  // Puts a number back, since apply() refuses a text that is not one even though the pressure was
  // computed from it as 0.
  driver.type(1923, "15");
  ASSERT_TRUE(page.apply());
  // Storing the shown "898.7" would lose the further digits and fail this comparison.
  EXPECT_DOUBLE_EQ(working().airPressure, expected);  // the computed value, not the text
  EXPECT_DOUBLE_EQ(working().altitude, 1000);
  EXPECT_TRUE(conditionChanged());
  EXPECT_FALSE(profileChanged());
}

TEST_F(CoursePageTest, HectoPascalModeKeepsAndEditsThePressure) {
  CoursePage page;
  DialogDriver driver(page);
  driver.type(1922, "1000").type(1923, "15").up(1933).down(1933);
  // Mode 1 swaps the editable fields: the pressure opens with the value last computed, and the
  // altitude closes.
  driver.click(1912);
  EXPECT_EQ(driver.text(1924), "898.7");  // kept as shown
  EXPECT_TRUE(driver.enabled(1924));
  EXPECT_FALSE(driver.enabled(1922));
  driver.up(1934);
  EXPECT_EQ(driver.text(1924), "899.7");
  // Going back recomputes the pressure from altitude and temperature, so the step to 899.7 is
  // lost.
  driver.click(1911);  // back to the formula
  EXPECT_EQ(driver.text(1924), "898.7");
  // The mode is switched before 950 is typed, because in mode 0 the field shows the formula's
  // result.
  driver.click(1912).type(1924, "950").click(1915).type(1925, "60");
  driver.click(1011);
  ASSERT_TRUE(page.apply());
  const SettingsRecord& s = working();
  EXPECT_EQ(s.airDensityMode, 1);
  EXPECT_DOUBLE_EQ(s.airPressure, 950);
  EXPECT_EQ(s.roadWetness, 2);
  EXPECT_EQ(s.roadBpn, 60);
  EXPECT_EQ(s.saveAsDefaultCourse, 1u);
  EXPECT_EQ(s.saveAsDefaultPeloton, 0u);
}

TEST_F(CoursePageTest, ChecksInOrder) {
  struct Row {
    std::vector<std::pair<int, const char*>> typed;
    const char* message;
  };
  // Rows with two bad fields fix the order: the wind speed is reported before the BPN, although
  // the BPN is typed first, and the altitude before the temperature. Rows with one bad field show
  // that the later check is reached too.
  const Row rows[] = {
      {{{1925, "39"}}, "found too small value of the BPN"},
      {{{1925, "101"}}, "found too large value of the BPN"},
      {{{1925, "39"}, {1921, "30.1"}}, "found too large value of a wind speed"},
      {{{1922, "-101"}, {1923, "51"}}, "found too small value of altitude"},
      {{{1923, "51"}}, "found too large value of temperature"},
  };
  for (const Row& row : rows) {
    platform_.clearRecords();
    CoursePage page;
    DialogDriver driver(page);
    for (const auto& [id, text] : row.typed) driver.type(id, text);
    EXPECT_FALSE(page.apply());
    EXPECT_EQ(warnings(), std::vector<std::string>{row.message});
    // A refused page does not raise the change flag.
    EXPECT_FALSE(conditionChanged());
  }
  // A typed pressure is checked in mode 1.
  platform_.clearRecords();
  CoursePage page;
  DialogDriver driver(page);
  driver.click(1912).type(1924, "1500.1");
  EXPECT_FALSE(page.apply());
  EXPECT_EQ(warnings(), std::vector<std::string>{"found too large value of hecto pascal"});
}

using PelotonPageTest = PageTest;

// A ratio of exactly 1.000 switches off the velocity and the fields that go with it, and anything
// below switches them on. The rule is applied again after arrows, typing and apply(). In this mode
// 11955 repeats the entered ratio.
TEST_F(PelotonPageTest, RatioOfOneDisablesTheVelocity) {
  PelotonPage page;
  DialogDriver driver(page);
  EXPECT_EQ(driver.text(11951), "1.000");
  EXPECT_FALSE(driver.enabled(11952));
  EXPECT_FALSE(driver.enabled(11953));
  EXPECT_FALSE(driver.enabled(11944));
  driver.down(11961);
  EXPECT_EQ(driver.text(11951), "0.990");
  EXPECT_TRUE(driver.enabled(11952));
  EXPECT_EQ(driver.text(11955), "0.990");
  driver.up(11961);
  EXPECT_EQ(driver.text(11951), "1.000");
  EXPECT_FALSE(driver.enabled(11952));
  driver.type(11951, "0.999");
  EXPECT_TRUE(driver.enabled(11952));  // typing recomputes the rules at once
  ASSERT_TRUE(page.apply());
  EXPECT_TRUE(driver.enabled(11952));
  EXPECT_DOUBLE_EQ(working().pelotonDragRatio, 0.999);
  EXPECT_EQ(driver.text(11955), "0.999");
}

TEST_F(PelotonPageTest, CalculatedRatioFollowsEveryChange) {
  PelotonPage page;
  DialogDriver driver(page);
  // Switches to the calculated ratio: the entered one is disabled and the inputs of the
  // calculation are enabled.
  driver.click(11942);
  EXPECT_FALSE(driver.enabled(11951));
  EXPECT_TRUE(driver.enabled(11952));
  EXPECT_TRUE(driver.enabled(11954));
  EXPECT_TRUE(driver.enabled(11943));
  // Recomputes the expected text from what the fields hold at the moment of the call, so it has to
  // be called again after each change. The rotation is passed in by the test, as 1 before the
  // click on 11943 and 0 after it.
  auto shown = [&](int rotate) {
    return platform::formatReal("%5.3lf",
                                draftingRatioForPage(1.0, driver.value(11952), static_cast<int>(driver.value(11953)),
                                                     static_cast<int>(driver.value(11954)), rotate, 1));
  };
  EXPECT_EQ(driver.text(11955), shown(1));
  driver.click(11943);
  EXPECT_EQ(driver.text(11955), shown(0));
  driver.up(11963, 5).down(11964, 10);
  EXPECT_EQ(driver.text(11955), shown(0));
  // Kept so that the next check can prove the text really changed, not just that it matches the
  // formula.
  const std::string byArrows = driver.text(11955);
  driver.type(11953, "30");  // typed, not only by the arrows
  EXPECT_NE(driver.text(11955), byArrows);
  EXPECT_EQ(driver.text(11955), shown(0));
  driver.type(11953, "15");
  EXPECT_NE(driver.text(11955), "1.000");
  ASSERT_TRUE(page.apply());
  const SettingsRecord& s = working();
  EXPECT_EQ(s.pelotonMode, 1);
  EXPECT_EQ(s.pelotonRotate, 0);
  EXPECT_EQ(s.pelotonNumber, 15);
  EXPECT_EQ(s.pelotonWheelDistance, 20);
  // The entered ratio is stored unchanged; the calculated one shown in 11955 does not replace it.
  EXPECT_DOUBLE_EQ(s.pelotonDragRatio, 1.0);
  EXPECT_TRUE(conditionChanged());
}

TEST_F(PelotonPageTest, CheckOrderRatioNumberVelocityDistance) {
  struct Row {
    std::vector<std::pair<int, const char*>> typed;
    const char* message;
  };
  // Each of the first three rows leaves out the field the row before was refused for, so the next
  // check in line speaks up: ratio, number, velocity. The last row has a bad distance alone.
  const Row rows[] = {
      {{{11954, "4"}, {11952, "29"}, {11953, "1"}, {11951, "0.2"}}, "found too small value of air ratio in a peloton"},
      {{{11954, "4"}, {11952, "29"}, {11953, "1"}}, "found too small value of a number of a peloton"},
      {{{11954, "4"}, {11952, "101"}}, "found too large value of velocity of a peloton"},
      {{{11954, "301"}}, "found too large value of a distance of wheels"},
  };
  for (const Row& row : rows) {
    platform_.clearRecords();
    PelotonPage page;
    DialogDriver driver(page);
    // The ratio is typed in "input ratio" mode, the rest in "calculate".
    for (const auto& [id, text] : row.typed) {
      // The ratio is typed here while its field is enabled. The click on 11942 then disables it,
      // and the first row shows that it is checked all the same.
      if (id == 11951) driver.type(id, text);
    }
    driver.click(11942);
    for (const auto& [id, text] : row.typed) driver.type(id, text);
    EXPECT_FALSE(page.apply());
    EXPECT_EQ(warnings(), std::vector<std::string>{row.message});
  }
}

}  // namespace
}  // namespace velkora::profile
