/*
 * Drives the braking dialog through a headless driver and checks its texts, enabled fields,
 * pattern list and stored results. The tests write workingSettings() and savedSettings() first,
 * then construct the dialog and its driver, because the opening state comes from those records.
 * Choosing a pattern or editing the force can change the other controls at once. Pressing button 1
 * checks the fields and, if they pass, leaves the values in workingSettings().
 */
#include "simulation/braking_dialog.h"

#include "platform/headless/dialog_driver.h"
#include "simulation_fixture.h"

namespace velkora {
namespace {

using platform::DialogDriver;

class BrakingDialogTest : public testing::SimulationTest {
 protected:
  std::vector<std::string> items(const platform::DialogModel& dialog) const { return dialog.find(5411)->items; }
};

// The chosen pattern comes from the working settings, but its inclination comes from the saved
// ones, so the two records are set separately here.
TEST_F(BrakingDialogTest, OpensWithThePatternAndItsInclination) {
  workingSettings().simulationVariant = 2;
  savedSettings().brakingPatternValue[2] = -9;
  PatternBrakingDialog dialog;
  DialogDriver d(dialog);
  EXPECT_EQ(d.selection(5411), 2);
  EXPECT_EQ(d.text(5421), "-- constant velocity braking");
  EXPECT_EQ(d.text(5431), "-30.0");
  EXPECT_EQ(d.text(5432), " 70.0");
  EXPECT_EQ(d.text(5433), " 30.0");
  EXPECT_EQ(d.text(5434), "300.0");
  EXPECT_EQ(d.text(5435), "5000.0");
  EXPECT_EQ(d.text(5436), " -9.0");
  EXPECT_EQ(items(dialog).size(), 4u);
  // The inclination follows the pattern.
  savedSettings().brakingPatternValue[0] = 2;
  // The saved value was changed after opening, so showing 2.0 proves that a selection reads the
  // record again.
  d.select(5411, 0);
  EXPECT_EQ(d.text(5436), "  2.0");
  EXPECT_EQ(d.text(5421), "-- constant force braking");
}

TEST_F(BrakingDialogTest, EnablingFollowsThePattern) {
  struct Case {
    int pattern;
    bool force, start, interval, total;
  };
  const Case cases[] = {
      {0, true, true, false, false},
      {1, false, true, false, false},
      {2, false, false, false, true},
      {3, true, false, true, true},
  };
  // The default force of -30 keeps all four patterns in the list, so a list index equals the
  // pattern number.
  PatternBrakingDialog dialog;
  DialogDriver d(dialog);
  for (const Case& c : cases) {
    d.select(5411, c.pattern);
    EXPECT_EQ(d.enabled(5431), c.force) << c.pattern;
    EXPECT_EQ(d.enabled(5432), c.start) << c.pattern;
    EXPECT_TRUE(d.enabled(5433));
    EXPECT_EQ(d.enabled(5434), c.interval) << c.pattern;
    EXPECT_EQ(d.enabled(5435), c.total) << c.pattern;
    EXPECT_TRUE(d.enabled(5436));
  }
}

TEST_F(BrakingDialogTest, PatternsThatNeedAForceLeaveWithoutOne) {
  // Opening with no braking force: "velocity" and "intermittent" are gone
  // and a pattern above 1 falls back to "force".
  savedSettings().simForce[3] = 0;
  workingSettings().simulationVariant = 3;
  {
    // The inner scope ends this dialog before the saved force changes and a second one opens.
    PatternBrakingDialog dialog;
    DialogDriver d(dialog);
    EXPECT_EQ(items(dialog), (std::vector<std::string>{"force", "critical"}));
    EXPECT_EQ(d.selection(5411), 0);
  }
  // An edit to 0 while "intermittent" is chosen falls back to "critical";
  // a negative force brings both patterns back.
  savedSettings().simForce[3] = -20;
  PatternBrakingDialog dialog;
  DialogDriver d(dialog);
  EXPECT_EQ(d.selection(5411), 3);
  // The fallback differs from opening: there pattern 3 became 0, while an edit moves it to 1, the
  // last entry left.
  d.type(5431, "0");
  EXPECT_EQ(items(dialog).size(), 2u);
  EXPECT_EQ(d.selection(5411), 1);
  EXPECT_EQ(d.text(5421), "-- critical full braking");
  // The critical pattern disables the force field, so pattern 0 is chosen before the force is
  // stepped from 0 to -1.
  d.select(5411, 0);
  d.down(5441);
  EXPECT_EQ(d.text(5431), " -1.0");
  EXPECT_EQ(items(dialog), (std::vector<std::string>{"force", "critical", "velocity", "intermittent"}));
  d.select(5411, 3);
  EXPECT_EQ(d.selection(5411), 3);
}

TEST_F(BrakingDialogTest, CalculateChecksInOrderThenStores) {
  struct Case {
    int id;
    const char* text;
    const char* message;
  };
  // Each text lies one unit outside its range: force -100 to 0, velocities 0 to 200, distances 0
  // to 100000, inclination -100 to 100.
  const Case cases[] = {
      {5431, "-101", "found too small value of a force"},
      {5431, "1", "found too large value of a force"},
      {5432, "-1", "found too small value of a starting velocity"},
      {5432, "201", "found too large value of a starting velocity"},
      {5433, "-1", "found too small value of a ending velocity"},
      {5433, "201", "found too large value of a ending velocity"},
      {5434, "-1", "found too small value of an interval distance"},
      {5434, "100001", "found too large value of an interval distance"},
      {5435, "-1", "found too small value of a total distance"},
      {5435, "100001", "found too large value of a total distance"},
      {5436, "-101", "found too small value of an inclination"},
      {5436, "101", "found too large value of an inclination"},
  };
  for (const Case& c : cases) {
    sink.clearRecords();
    workingSettings().simulationVariant = 3;  // every field enabled but the starting velocity
    PatternBrakingDialog dialog;
    DialogDriver d(dialog);
    if (c.id == 5432) d.select(5411, 0);
    // Since only the first message is compared, this shows that each other field is checked before
    // the inclination. In the two inclination rows the next line overwrites it.
    d.type(5436, "101");  // a later field is wrong too
    d.type(c.id, c.text);
    EXPECT_EQ(d.press(1), std::nullopt) << c.message;
    ASSERT_FALSE(sink.messages().empty());
    EXPECT_EQ(sink.messages()[0].title, "warning");
    EXPECT_EQ(sink.messages()[0].text, c.message);
  }
  sink.clearRecords();
  workingSettings().simulationVariant = 3;
  PatternBrakingDialog dialog;
  DialogDriver d(dialog);
  d.type(5431, "-25").type(5433, "35").type(5434, "250").type(5435, "4000").type(5436, "-8");
  d.click(3024);
  EXPECT_EQ(d.press(1), 1);
  EXPECT_TRUE(sink.messages().empty());
  const SettingsRecord& w = workingSettings();
  EXPECT_EQ(w.simulationVariant, 3);
  // Index 3 here is the simulation kind, shared by the braking patterns; only brakingPatternValue
  // is indexed by pattern.
  EXPECT_EQ(w.simForce[3], -25);
  // Fields show kph and the record holds m/s, so 35 is stored as about 9.722.
  EXPECT_NEAR(w.simEndVelocity[3], 35 / 3.6, 1e-12);
  EXPECT_NEAR(w.simStartVelocity[3], 70 / 3.6, 1e-12);
  EXPECT_EQ(w.brakingIntervalDistance, 250);
  EXPECT_EQ(w.brakingTotalDistance, 4000);
  EXPECT_EQ(w.brakingPatternValue[3], -8);
  EXPECT_EQ(w.brakingPatternValue[2], -7);  // other patterns keep theirs
  EXPECT_EQ(w.saveAsDefaultSimulation[3], 1u);
}

}  // namespace
}  // namespace velkora
