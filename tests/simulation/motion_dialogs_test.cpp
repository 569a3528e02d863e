// Dialogs 2022 (acceleration) and 2025 (inclination and velocity), and the
// two commands from their dialogs through the command executor.
#include <atomic>
#include <cstring>

#include "app/command_executor.h"
#include "platform/headless/dialog_driver.h"
#include "simulation/coasting_dialog.h"
#include "simulation/motion_dialog.h"
#include "simulation/simulation_commands.h"
#include "simulation_fixture.h"

namespace velkora {
namespace {

using platform::DialogDriver;

// Adds access to the last warning shown; the command tests at the end of the file build on this
// fixture as well.
class MotionDialogTest : public testing::SimulationTest {
 protected:
  std::string lastWarning() const {
    const auto& messages = sink.messages();
    // Without a message the result is empty, so a comparison with an expected warning fails
    // instead of reading from an empty list.
    if (messages.empty()) return std::string();
    EXPECT_EQ(messages.back().title, "warning");
    return messages.back().text;
  }
};

// --- 2022 acceleration ---------------------------------------------------------------

TEST_F(MotionDialogTest, AccelerationReferenceFieldFollowsTheFactor) {
  struct Row {
    int factor;
    const char* unit;
    const char* text;  // first-run value in the factor's format
    bool enabled;
  };
  // Factors 2 and 3 need no reference value, so their field is disabled, blank and without a unit.
  // Factors 0, 1 and 8 show the same stored power.
  const Row rows[] = {
      {0, "W", "  800.0", true},    {1, "W", "  800.0", true},   {2, "", "", false},
      {3, "", "", false},           {4, "sec", " 15.000", true}, {5, "m", "  100.0", true},
      {6, "mpss", "  0.800", true}, {7, "G", "  0.100", true},   {8, "W", "  800.0", true},
  };
  MotionDialog dialog(accelerationDialogSpec());
  DialogDriver d(dialog);
  EXPECT_EQ(dialog.title(), "acceleration");
  for (const Row& row : rows) {
    d.select(5211, row.factor);
    EXPECT_EQ(d.enabled(5241), row.enabled) << row.factor;
    EXPECT_EQ(d.text(5241), row.text) << row.factor;
    EXPECT_EQ(dialog.find(5241)->unit, row.unit) << row.factor;
  }
  // Spin steps and limits of the factor: gravity moves by 0.01 up to 1.2.
  d.select(5211, 7).type(5241, "1.195").up(5251);
  EXPECT_EQ(d.text(5241), "  1.205");
  d.up(5251);
  EXPECT_EQ(d.text(5241), "  1.205");
  // A value typed for one factor is kept while another is shown.
  d.select(5211, 0).type(5241, "650");
  d.select(5211, 4).select(5211, 8);
  // The 650 was typed under factor 0 and appears under factor 8, because both edit the same power.
  EXPECT_EQ(d.text(5241), "  650.0");
}

TEST_F(MotionDialogTest, AccelerationKickTimeAndGearEnabling) {
  MotionDialog dialog(accelerationDialogSpec());
  DialogDriver d(dialog);
  EXPECT_TRUE(d.enabled(5244));  // from rest
  d.type(5242, "0.9");
  // The kick time depends on the integer part of the starting velocity in kph: 0.9 still counts as
  // a start from rest, 1.0 does not.
  EXPECT_TRUE(d.enabled(5244));  // integer part 0
  d.type(5242, "1.0");
  EXPECT_FALSE(d.enabled(5244));
  // The gear combo lists every gear-table row and is enabled in "select".
  const platform::Control* gears = dialog.find(5212);
  ASSERT_NE(gears, nullptr);
  EXPECT_EQ(static_cast<int>(gears->items.size()), profile().gearCount);
  // An entry reads chainring teeth, "x", sprocket teeth. The gear table holds indices, so the
  // teeth are looked up in the profile.
  EXPECT_EQ(gears->items.front(), std::to_string(profile().chainringTeeth[gearTable().gears[0].chainringIndex]) +
                                      " x " +
                                      std::to_string(profile().sprocketTeeth[gearTable().gears[0].sprocketIndex]));
  EXPECT_FALSE(d.enabled(5212));
  d.click(5222);
  EXPECT_TRUE(d.enabled(5212));
}

TEST_F(MotionDialogTest, AccelerationChecksInOrder) {
  struct Row {
    int factor;
    int id;
    const char* text;
    const char* message;
  };
  const Row rows[] = {
      {0, 5241, "3001", "found too large value of a power"},
      {4, 5241, "-1", "found too small value of a leg time"},
      {5, 5241, "100001", "found too large value of a distance"},
      {6, 5241, "10.5", "found too large value of an accele"},
      {7, 5241, "1.3", "found too large value of a gravity"},
      {0, 5242, "201", "found too large value of a starting velocity"},
      {0, 5243, "-1", "found too small value of a ending velocity"},
      {0, 5244, "0.05", "found too small value of an initial kick time"},
      {0, 5245, "100.5", "found too large value of an inclination"},
      {2, 5242, "-5", "found too small value of a starting velocity"},  // PEV: no value to check
  };
  for (const Row& row : rows) {
    sink.clearRecords();
    // A copy of the working settings, compared byte by byte after the refused press: a failed
    // check must not leave part of the input stored.
    const SettingsRecord before = workingSettings();
    // A new dialog for each row, so that the wrong text of the row before cannot raise its warning
    // first.
    MotionDialog dialog(accelerationDialogSpec());
    DialogDriver d(dialog);
    // Selecting the factor first matters for the reference field 5241, whose meaning and limits
    // depend on it.
    d.select(5211, row.factor).type(row.id, row.text);
    EXPECT_EQ(d.press(1), std::nullopt) << row.id;
    EXPECT_EQ(lastWarning(), row.message) << row.id;
    EXPECT_EQ(std::memcmp(&before, &workingSettings(), sizeof before), 0) << row.id;
  }
  // The reference value is checked first.
  sink.clearRecords();
  MotionDialog dialog(accelerationDialogSpec());
  DialogDriver d(dialog);
  // Two wrong values at once; the warning about the power shows that the reference value is looked
  // at before the inclination, whatever the typing order.
  d.type(5245, "500").type(5241, "-1");
  d.press(1);
  EXPECT_EQ(lastWarning(), "found too small value of a power");
}

// A kick time that is not used (the run does not start from rest) is not
// checked: its field is disabled and may hold the stored 0.
TEST_F(MotionDialogTest, AccelerationAcceptsADisabledKickTimeOfZero) {
  // Both values go into the saved settings before the dialog is built, because it takes its
  // opening values from there.
  savedSettings().initialKickTime = 0;
  savedSettings().simStartVelocity[1] = 20 / 3.6;
  MotionDialog dialog(accelerationDialogSpec());
  DialogDriver d(dialog);
  EXPECT_FALSE(d.enabled(5244));
  EXPECT_EQ(d.press(1), 1);
  EXPECT_EQ(workingSettings().initialKickTime, 0.0);
}

TEST_F(MotionDialogTest, AccelerationStoresItsValues) {
  // Kept to show at the end that accepting the dialog changes the working settings and leaves the
  // saved ones alone.
  const SettingsRecord saved = savedSettings();
  MotionDialog dialog(accelerationDialogSpec());
  DialogDriver d(dialog);
  d.select(5211, 4).type(5241, "12.5").type(5242, "0").type(5243, "36").type(5244, "0.05").type(5245, "2.5");
  // Replaces the 0.05 typed just before, which the dialog would refuse as too small; the check
  // applies to the text present when the button is pressed.
  d.type(5244, "0.3").click(5222).select(5212, 3).click(3022);
  ASSERT_EQ(d.press(1), 1);
  const SettingsRecord& w = workingSettings();
  EXPECT_EQ(w.simulationVariant, 4);
  EXPECT_EQ(w.simLegTime[1], 12.5);
  EXPECT_EQ(w.simPower[1], 800.0);  // other factors' values unchanged
  EXPECT_EQ(w.simStartVelocity[1], 0.0);
  // 36 kph is stored as 10 m/s; the conversion can round, hence the comparison that allows for it.
  EXPECT_DOUBLE_EQ(w.simEndVelocity[1], 10.0);
  EXPECT_EQ(w.simInclination[1], 2.5);
  EXPECT_EQ(w.initialKickTime, 0.3);
  // Index 0 holds the choice between a default and a selected starting gear, index 2 the row
  // picked in the gear combo.
  EXPECT_EQ(w.gearSelection[0], 1);
  EXPECT_EQ(w.gearSelection[2], 3);
  EXPECT_EQ(w.saveAsDefaultSimulation[1], 1u);
  EXPECT_EQ(std::memcmp(&saved, &savedSettings(), sizeof saved), 0);

  // From a start above rest the kick time is stored as 0.
  MotionDialog moving(accelerationDialogSpec());
  DialogDriver m(moving);
  m.type(5242, "10");
  ASSERT_EQ(m.press(1), 1);
  // The field still showed a kick time, but with a start at 10 kph it has no use and 0 is stored.
  EXPECT_EQ(workingSettings().initialKickTime, 0.0);
}

TEST_F(MotionDialogTest, AccelerationOpensFromTheInitialRecord) {
  savedSettings().simStartVelocity[1] = 30 / 3.6;
  // The two records get different gears, 2 and 5, so the selection shown tells which source the
  // dialog used.
  savedSettings().gearSelection[2] = 2;
  workingSettings().gearSelection[2] = 5;
  workingSettings().simulationVariant = 6;
  {
    MotionDialog dialog(accelerationDialogSpec());
    DialogDriver d(dialog);
    EXPECT_EQ(d.selection(5211), 6);
    EXPECT_EQ(d.text(5242), "   30.0");
    // Defaults: the gear that gives the usual cadence at the saved start.
    EXPECT_EQ(d.selection(5212),
              findNearestGear(30 / 3.6 * 60000 / (profile().cadenceUsual * profile().wheelCircumference[1])));
  }
  // In this mode the dialog opens from the working settings: gear 5 as set above, and a start of 0
  // where the saved record has 30 kph.
  workingSettings().initialValuesMode = 1;
  MotionDialog dialog(accelerationDialogSpec());
  DialogDriver d(dialog);
  EXPECT_EQ(d.selection(5212), 5);
  EXPECT_EQ(d.text(5242), "    0.0");
}

// --- 2025 inclination and velocity ----------------------------------------------------

TEST_F(MotionDialogTest, CoastingEnablingFollowsTargetAndLimitation) {
  struct Row {
    int target, limitation;
    bool velocity, inclination, start, distance, time;
  };
  // The target decides between velocity (1) and inclination (0). Limitation 0 needs no further
  // input, 1 needs a start and a distance, and 2 needs a start and a time.
  const Row rows[] = {
      {0, 0, false, true, false, false, false}, {0, 1, false, true, true, true, false},
      {0, 2, false, true, true, false, true},   {1, 0, true, false, false, false, false},
      {1, 1, true, false, true, true, false},   {1, 2, true, false, true, false, true},
  };
  CoastingDialog dialog;
  DialogDriver d(dialog);
  EXPECT_EQ(dialog.title(), "inclination and final velocity powered zero");
  for (const Row& row : rows) {
    // The three limitation buttons have consecutive numbers, so limitation 2 is button 5523.
    d.select(5511, row.target).click(5521 + row.limitation);
    EXPECT_EQ(d.enabled(5531), row.velocity);
    EXPECT_EQ(d.enabled(5532), row.inclination);
    EXPECT_EQ(d.enabled(5533), row.start);
    EXPECT_EQ(d.enabled(5534), row.distance);
    EXPECT_EQ(d.enabled(5535), row.time);
  }
}

TEST_F(MotionDialogTest, CoastingChecksInOrderAndStores) {
  struct Row {
    int id;
    const char* text;
    const char* message;
  };
  const Row rows[] = {
      {5531, "201", "found too large value of a velocity"},
      {5532, "-100.5", "found too small value of an inclination"},
      {5533, "-1", "found too small value of a velocity"},
      {5534, "100001", "found too large value of a distance"},
      {5535, "1001", "found too large value of a leg time"},
  };
  for (const Row& row : rows) {
    sink.clearRecords();
    CoastingDialog dialog;
    DialogDriver d(dialog);
    d.select(5511, 1).click(5523);  // every field enabled once
    d.click(5522).select(5511, 0);
    d.select(5511, 1).click(5522);
    // The two adjustments enable the field that is about to be typed into: the time needs the time
    // limitation and the inclination needs target 0.
    if (row.id == 5535) d.click(5523);
    if (row.id == 5532) d.select(5511, 0);
    d.type(row.id, row.text);
    EXPECT_EQ(d.press(1), std::nullopt) << row.id;
    EXPECT_EQ(lastWarning(), row.message) << row.id;
  }
  CoastingDialog dialog;
  DialogDriver d(dialog);
  // The order counts: target 1 enables the velocity, and button 5523 enables the start and the
  // time before they are typed.
  d.select(5511, 1).type(5531, "45").click(5523).type(5533, "10").type(5535, "30").click(3025);
  ASSERT_EQ(d.press(1), 1);
  const SettingsRecord& w = workingSettings();
  EXPECT_EQ(w.simulationVariant, 1);
  EXPECT_EQ(w.inclinationOption, 2);
  EXPECT_DOUBLE_EQ(w.simVelocity[4], 12.5);
  EXPECT_DOUBLE_EQ(w.simStartVelocity[4], 10 / 3.6);
  EXPECT_EQ(w.simLegTime[4], 30.0);
  // The inclination field is disabled for target 1, so the first-run value stays as it was.
  EXPECT_EQ(w.simInclination[4], -7.0);
  EXPECT_EQ(w.saveAsDefaultSimulation[4], 1u);
}

// --- end to end through the command executor ------------------------------------------

std::atomic<int> g_opened{0};
void countOpen() { ++g_opened; }
void noClose() {}

// Runs commands the way the program does: a command is selected, the worker shows the dialog
// through the script and calculates, and the test waits before it reads results.
class MotionCommandTest : public MotionDialogTest {
 protected:
  void SetUp() override {
    MotionDialogTest::SetUp();
    registerSimulationCommands();
    registerGraphWindow(countOpen, noClose);
    // The counter outlives a single test, so it is set back before the worker starts and can open
    // anything.
    g_opened = 0;
    startWorker(nullptr);
  }
  void TearDown() override {
    // The worker must have finished before the closing request and the base clean-up, or it could
    // still use what is being taken down.
    waitUntilIdle();
    requestClose();
    MotionDialogTest::TearDown();
  }
};

TEST_F(MotionCommandTest, AccelerationAndCoastingFromTheirDialogs) {
  sink.dialogScript = [](platform::DialogModel& model) {
    DialogDriver d(model);
    d.select(5211, 5).type(5241, "120");
    // A refused input yields no value; 2 is then returned in its place, so the script still ends
    // the dialog.
    return d.press(1).value_or(2);
  };
  selectCommand(802);
  // The result, the pane and the store are written by the worker and may be read once it is idle.
  waitUntilIdle();
  EXPECT_EQ(workerControl().lastResult & 0xFFFF, 0u);
  // A search backwards that is limited to position 0 tests whether the pane starts with this text.
  EXPECT_EQ(pane().rfind("\n acceleration which calculation referer is 'distance' 1", 0), 0u) << pane();
  EXPECT_NEAR(simulationState().distance, 120, 0.2);
  EXPECT_EQ(g_opened, 1);
  ASSERT_NE(loadedGraphStore(), nullptr);
  // Seven series are what the motion graph has, so the graph belongs to the acceleration run.
  EXPECT_EQ(loadedGraphStore()->nseries, 7);

  sink.dialogScript = [](platform::DialogModel& model) {
    DialogDriver d(model);
    d.click(5523);
    return d.press(1).value_or(2);
  };
  selectCommand(805);
  waitUntilIdle();
  EXPECT_EQ(workerControl().lastResult, 0u);
  EXPECT_NE(pane().find("limitted 60.000 sec"), std::string::npos) << pane();
  EXPECT_EQ(g_opened, 2);
  // The coasting run has replaced the earlier graph: four series instead of seven.
  ASSERT_NE(loadedGraphStore(), nullptr);
  EXPECT_EQ(loadedGraphStore()->nseries, 4);

  // A fatal run opens no graph.
  sink.dialogScript = [](platform::DialogModel& model) {
    DialogDriver d(model);
    // A flat road with no limitation gives the bike nothing to roll on, so the run ends with the
    // gradient error below.
    d.type(5532, "0").click(5521);
    return d.press(1).value_or(2);
  };
  selectCommand(805);
  waitUntilIdle();
  EXPECT_EQ(workerControl().lastResult, ResultGradientTooSmall);
  // Still 2 from the two successful runs, so the failed one opened no window.
  EXPECT_EQ(g_opened, 2);
}

}  // namespace
}  // namespace velkora
