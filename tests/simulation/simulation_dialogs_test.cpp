/*
 * Drives the simulation dialogs by control id through DialogDriver: typing, selecting, spinning,
 * and pressing OK (1) or Cancel (2). Opening fills the fields from the settings records, the
 * chosen target and options decide which fields are enabled, and OK checks the values before
 * writing them to the working settings in stored units, such as m/s for a velocity shown in kph.
 * The last tests start whole commands: a script answers the dialog, the worker runs the
 * simulation, and waitUntilIdle has to return before the results are read.
 */
#include "simulation/simulation_dialogs.h"

#include <atomic>
#include <cstring>

#include "app/command_executor.h"
#include "platform/headless/dialog_driver.h"
#include "simulation/simulation_commands.h"
#include "simulation_fixture.h"

namespace velkora {
namespace {

using platform::DialogDriver;

class DialogTest : public testing::SimulationTest {
 protected:
  std::vector<std::string> warnings() const {
    std::vector<std::string> texts;
    for (const auto& m : sink.messages()) {
      // A message box with another title fails the test even when its text is the expected one.
      EXPECT_EQ(m.title, "warning");
      texts.push_back(m.text);
    }
    return texts;
  }
  std::string lastWarning() const {
    const auto texts = warnings();
    // With no message shown the result is empty, so a missing warning appears as a text mismatch
    // instead of a read from an empty vector.
    return texts.empty() ? std::string() : texts.back();
  }
};

// --- 2021 power and velocity -------------------------------------------------------

TEST_F(DialogTest, PowerVelocityOpensFromTheInitialRecord) {
  savedSettings().simPower[0] = 250;
  workingSettings().simPower[0] = 310;
  workingSettings().simulationVariant = 1;
  {
    PowerVelocityDialog dialog;
    DialogDriver d(dialog);
    EXPECT_EQ(d.selection(5111), 1);     // target: always the working one
    EXPECT_EQ(d.text(5131), "  250.0");  // initialValuesMode 0: the saved record
    EXPECT_EQ(d.text(5132), "   40.0");  // 40/3.6 m/s shown in kph
    EXPECT_EQ(d.text(5134), "60");       // time case: 60 min
    EXPECT_EQ(d.text(5151), "time based");
  }
  // Mode 1 takes the values from the working record. They are read when a dialog opens, so a
  // second dialog is needed to see 310 instead of 250.
  workingSettings().initialValuesMode = 1;
  PowerVelocityDialog dialog;
  DialogDriver d(dialog);
  EXPECT_EQ(d.text(5131), "  310.0");
}

TEST_F(DialogTest, PowerVelocityEnablingFollowsTheTarget) {
  PowerVelocityDialog dialog;
  DialogDriver d(dialog);
  EXPECT_FALSE(d.enabled(5112));  // target power: no power base
  EXPECT_FALSE(d.enabled(5131));
  EXPECT_TRUE(d.enabled(5132));
  d.select(5111, 1);
  EXPECT_TRUE(d.enabled(5112));
  EXPECT_TRUE(d.enabled(5131));
  EXPECT_FALSE(d.enabled(5132));
  for (int id : {5133, 5121, 5122, 5134, 5135}) EXPECT_TRUE(d.enabled(id)) << id;
}

TEST_F(DialogTest, PowerVelocityCaseSwapsLabelsAndIntegers) {
  PowerVelocityDialog dialog;
  DialogDriver d(dialog);
  // Each case keeps its own pair of integers. The 45 min 30 s typed here must survive the switch
  // to distance and back, and so must the 250 m typed later.
  d.type(5134, "45").type(5135, "30");
  d.click(5122);
  EXPECT_EQ(d.text(5151), "distance based");
  EXPECT_EQ(dialog.find(5134)->unit, "km");
  EXPECT_EQ(dialog.find(5135)->unit, "m");
  EXPECT_EQ(d.text(5134), "50");  // first-run distance case: 50 km 0 m
  EXPECT_EQ(d.text(5135), "0");
  d.type(5135, "250");
  d.click(5121);
  EXPECT_EQ(d.text(5151), "time based");
  EXPECT_EQ(dialog.find(5134)->unit, "min");
  EXPECT_EQ(d.text(5134), "45");
  EXPECT_EQ(d.text(5135), "30");
  d.click(5122);
  EXPECT_EQ(d.text(5135), "250");
  EXPECT_EQ(d.press(1), 1);
  const SettingsRecord& w = workingSettings();
  // The record keeps both pairs whichever case is chosen: first the case, then minutes and
  // kilometres, then seconds and metres.
  EXPECT_EQ(w.powerVelocityOptions[0], 1);
  EXPECT_EQ(w.powerVelocityOptions[1], 45);
  EXPECT_EQ(w.powerVelocityOptions[2], 50);
  EXPECT_EQ(w.powerVelocityOptions[3], 30);
  EXPECT_EQ(w.powerVelocityOptions[4], 250);
}

TEST_F(DialogTest, PowerVelocitySpinsStayInsideTheirLimits) {
  PowerVelocityDialog dialog;
  DialogDriver d(dialog);
  d.select(5111, 1);
  // The limit is tested before the step, not after it: the first step takes 2999.5 to 3000.5, and
  // the second finds the value past the maximum and leaves it.
  d.type(5131, "2999.5").up(5141).up(5141);
  EXPECT_EQ(d.text(5131), " 3000.5");  // one step while below the maximum
  // A value already at its lower limit is not moved by a down step, be it -100 or 0.
  d.type(5133, "-100").down(5143);
  EXPECT_EQ(d.text(5133), " -100.0");
  d.type(5135, "0").down(5145);
  EXPECT_EQ(d.text(5135), "0");
  // Only the first of the three steps counts: 999 becomes 1000, and the other two change nothing.
  d.type(5134, "999").up(5144, 3);
  EXPECT_EQ(d.text(5134), "1000");
}

TEST_F(DialogTest, PowerVelocityValidationOrderAndMessages) {
  struct Row {
    const char* setup;  // which field gets which text
    int id;
    const char* text;
    int caseIndex;
    const char* message;
  };
  const Row rows[] = {
      {"power", 5131, "3000.1", 0, "found too large value of a power"},
      {"velocity", 5132, "200.5", 0, "found too large value of a velocity"},
      {"velocity", 5132, "-1", 0, "found too small value of a velocity"},
      {"inclination", 5133, "-101", 0, "found too small value of an inclination"},
      {"minutes", 5134, "-1", 0, "found too small value of a time"},
      {"seconds", 5135, "1001", 0, "found too large value of a time"},
      {"metres", 5135, "1001", 1, "found too large value of a distance"},
      {"km", 5134, "-3", 1, "found too small value of a distance"},
  };
  for (const Row& row : rows) {
    sink.clearRecords();
    // A refused OK must not write even the fields that passed their checks, so the whole record is
    // compared with this copy.
    const SettingsRecord before = workingSettings();
    PowerVelocityDialog dialog;
    DialogDriver d(dialog);
    d.select(5111, 1);  // the velocity field is disabled but still checked
    if (row.caseIndex == 1) d.click(5122);
    // The velocity field is enabled only while power is the target, so the target is switched for
    // the typing and then set back.
    if (row.id == 5132) d.select(5111, 0);
    d.type(row.id, row.text);
    if (row.id == 5132) d.select(5111, 1);
    // An empty result means the dialog stayed open; an accepted OK returns 1.
    EXPECT_EQ(d.press(1), std::nullopt) << row.setup;
    EXPECT_EQ(lastWarning(), row.message) << row.setup;
    EXPECT_EQ(std::memcmp(&before, &workingSettings(), sizeof before), 0) << row.setup;
  }
  // Power is checked before velocity.
  sink.clearRecords();
  PowerVelocityDialog dialog;
  DialogDriver d(dialog);
  // Both fields now hold bad values. If checking went on after the first one, the last warning
  // would be about the velocity, so this also shows that it stops there.
  d.select(5111, 1).type(5131, "-1").select(5111, 0).type(5132, "500");
  d.press(1);
  EXPECT_EQ(lastWarning(), "found too small value of a power");
}

TEST_F(DialogTest, PowerVelocityAcceptWritesTheWorkingSettingsOnly) {
  const SettingsRecord saved = savedSettings();
  PowerVelocityDialog dialog;
  DialogDriver d(dialog);
  // Ticking 3021 only sets the save-as-default flag in the working record; OK itself leaves the
  // saved record as it was.
  d.select(5111, 1).select(5112, 2).type(5131, "275.5").type(5133, "-3.5").click(3021);
  EXPECT_EQ(d.press(1), 1);
  const SettingsRecord& w = workingSettings();
  EXPECT_EQ(w.simulationVariant, 1);
  EXPECT_EQ(w.simOption[0], 2);
  EXPECT_EQ(w.simPower[0], 275.5);
  EXPECT_EQ(w.simInclination[0], -3.5);
  EXPECT_DOUBLE_EQ(w.simVelocity[0], 40.0 / 3.6);
  EXPECT_EQ(w.saveAsDefaultSimulation[0], 1u);
  EXPECT_EQ(std::memcmp(&saved, &savedSettings(), sizeof saved), 0);

  const SettingsRecord before = workingSettings();
  PowerVelocityDialog other;
  DialogDriver c(other);
  // The typed 1 W is dropped on Cancel, and the working record stays equal byte for byte.
  c.type(5131, "1");
  EXPECT_EQ(c.press(2), 2);
  EXPECT_EQ(std::memcmp(&before, &workingSettings(), sizeof before), 0);
}

// --- 2011, 2012, 2013 ----------------------------------------------------------------

TEST_F(DialogTest, CadenceTheoryDisablesTheTargetAndChecksPowerAgainstMaximum) {
  CadenceTheoryDialog dialog;
  DialogDriver d(dialog);
  // The order matters: edits[i] is the field that target i computes, and so the one that is
  // disabled.
  const int edits[4] = {4121, 4122, 4123, 4124};
  for (int target = 0; target < 4; ++target) {
    d.select(4111, target);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d.enabled(edits[i]), i != target) << target;
    EXPECT_TRUE(d.enabled(4125));
  }
  d.select(4111, 3).type(4122, "950");  // above 900 W: allowed for targets power and maximum
  d.select(4111, 0);
  EXPECT_EQ(d.press(1), std::nullopt);
  EXPECT_EQ(lastWarning(), "found power tried to input over the maximal power");
  d.select(4111, 2);
  EXPECT_EQ(d.press(1), std::nullopt);
  // Here the maximal power is the result, so the 900 W in its field no longer limits the 950 W and
  // OK goes through.
  d.select(4111, 3);
  EXPECT_EQ(d.press(1), 1);
  EXPECT_EQ(workingSettings().theoryVariant, 3);
  EXPECT_EQ(workingSettings().theoryPower[0], 950);
}

TEST_F(DialogTest, CadenceTheoryLimitsInOrder) {
  struct Row {
    int id;
    const char* text;
    const char* message;
  };
  const Row rows[] = {
      {4121, "29.9", "found too small value of a cadence"},
      {4122, "3001", "found too large value of a power"},
      {4123, "301", "found too large value of a cadence powered maximum"},
      {4124, "-1", "found too small value of a maximum power"},
      {4125, "100.1", "found too large value of an inclination"},
  };
  for (const Row& row : rows) {
    // Each row gets a new dialog, so the bad value of one row can't trigger the warning of the
    // next.
    CadenceTheoryDialog dialog;
    DialogDriver d(dialog);
    // Field 4124 is the result of target 3 and disabled there, so its row needs another target for
    // the typing.
    d.select(4111, row.id == 4124 ? 0 : 3);  // type into an enabled field
    d.type(row.id, row.text);
    // The 3001 W row ends on target 0, where the power is also compared with the 900 W maximum.
    // The expected text is that of the field limit, so the range check comes first.
    d.select(4111, row.id == 4121 ? 1 : 0);  // every value is checked whatever the target
    EXPECT_EQ(d.press(1), std::nullopt) << row.id;
    EXPECT_EQ(lastWarning(), row.message) << row.id;
  }
}

TEST_F(DialogTest, PedalingDynamicsRadioAndTargetEnabling) {
  PedalingDynamicsDialog dialog;
  DialogDriver d(dialog);
  EXPECT_FALSE(d.enabled(4221));  // target cadence
  EXPECT_TRUE(d.enabled(4223));   // torque entered
  EXPECT_FALSE(d.enabled(4224));
  d.click(4213);
  EXPECT_FALSE(d.enabled(4223));
  EXPECT_TRUE(d.enabled(4224));
  // Torque and force are the result of this target, so the radio pair and both of their fields are
  // turned off together, whichever radio is chosen.
  d.select(4211, 2);
  for (int id : {4212, 4213, 4223, 4224}) EXPECT_FALSE(d.enabled(id)) << id;
  EXPECT_TRUE(d.enabled(4221));
  EXPECT_TRUE(d.enabled(4222));
  // Leaving target 2 brings back the earlier radio choice: 4213 is still selected, so the force
  // field is enabled again.
  d.select(4211, 1);
  EXPECT_FALSE(d.enabled(4222));
  EXPECT_TRUE(d.enabled(4224));
  d.type(4224, "301");
  EXPECT_EQ(d.press(1), std::nullopt);
  EXPECT_EQ(lastWarning(), "found too large value of a force");
  d.type(4224, "30");
  EXPECT_EQ(d.press(1), 1);
  EXPECT_EQ(workingSettings().pedalingInput, 1);
  EXPECT_EQ(workingSettings().theoryForce[1], 30);
  EXPECT_EQ(workingSettings().theoryVariant, 1);
}

TEST_F(DialogTest, GearCombinationProfileTeethOrTypedTeeth) {
  GearCombinationDialog dialog;
  DialogDriver d(dialog);
  // First run: "use current mission profile" on, 52 x 14 is not a profile
  // gear, so the lists start at their first entries.
  EXPECT_TRUE(d.checked(4341));
  EXPECT_TRUE(d.enabled(4351));
  EXPECT_FALSE(d.enabled(4324));
  EXPECT_EQ(dialog.find(4351)->items, (std::vector<std::string>{"51", "42"}));
  EXPECT_EQ(dialog.find(4352)->items.size(), 11u);
  EXPECT_EQ(d.text(4322), "   40.0");
  // The record receives tooth counts, not list positions: entry 1 of the front list is 42, and
  // entry 3 of the rear list is 14.
  d.select(4351, 1).select(4352, 3);
  EXPECT_EQ(d.press(1), 1);
  EXPECT_EQ(workingSettings().gearFrontTooth, 42);
  EXPECT_EQ(workingSettings().gearRearTooth, 14);
  EXPECT_EQ(workingSettings().gearCombinationInput, 1);

  GearCombinationDialog typed;
  DialogDriver t(typed);
  t.click(4341);
  EXPECT_FALSE(t.enabled(4351));
  EXPECT_TRUE(t.enabled(4324));
  t.type(4324, "53").type(4325, "16").type(4322, "36");
  t.select(4311, 2);  // gear tooth: teeth are the result, cadence and velocity the inputs
  EXPECT_FALSE(t.enabled(4324));
  EXPECT_FALSE(t.enabled(4351));
  EXPECT_TRUE(t.enabled(4321));
  EXPECT_TRUE(t.enabled(4322));
  // The typed 53 x 16 is stored although its fields are disabled for this target.
  EXPECT_EQ(t.press(1), 1);
  EXPECT_EQ(workingSettings().gearFrontTooth, 53);
  EXPECT_EQ(workingSettings().gearRearTooth, 16);
  EXPECT_EQ(workingSettings().gearCombinationInput, 0);
  // The 36 kph typed above, divided by 3.6.
  EXPECT_DOUBLE_EQ(workingSettings().theoryVelocity[2], 10.0);

  GearCombinationDialog bad;
  DialogDriver b(bad);
  // The dialog before this one was accepted with target 2, which disables the typed teeth, so
  // another target is chosen first.
  b.select(4311, 0).click(4341).type(4325, "7");
  EXPECT_EQ(b.press(1), std::nullopt);
  EXPECT_EQ(lastWarning(), "found too small value of a rear tooth");
}

// --- end to end through the command executor ------------------------------------------

std::atomic<int> g_opened{0};
// Takes the place of opening a graph window. The counter is atomic, so the worker thread may raise
// it while the test reads it.
void countOpen() { ++g_opened; }
void noClose() {}

class CommandTest : public DialogTest {
 protected:
  void SetUp() override {
    // The base step resets the process-wide state and installs the sink, so the registrations and
    // the worker start come after it.
    DialogTest::SetUp();
    registerSimulationCommands();
    registerGraphWindow(countOpen, noClose);
    g_opened = 0;
    startWorker(nullptr);
  }
  void TearDown() override {
    // The worker must be done before the base step uninstalls the sink and resets the state that a
    // running command uses.
    waitUntilIdle();
    requestClose();
    DialogTest::TearDown();
  }
};

TEST_F(CommandTest, PowerAndVelocityFromTheDialogToTheReportAndGraph) {
  sink.dialogScript = [](platform::DialogModel& model) {
    DialogDriver d(model);
    d.select(5111, 1).type(5131, "300");
    // A refused OK is turned into Cancel, so the script always gives the command an answer and a
    // bad input shows up in the checks below.
    return d.press(1).value_or(2);
  };
  workingSettings().frequencyBandPowerVelocity = 1;
  selectCommand(801);
  waitUntilIdle();
  // The mask drops the bits from 0x10000 up, which include warnings such as 0x20000 for an
  // inaccurate result, so a run with such a warning still passes.
  EXPECT_EQ(workerControl().lastResult & 0xFFFF, 0u);
  EXPECT_EQ(pane().rfind("\n power and velocity which calculation target is 'velocity'\n", 0), 0u);
  EXPECT_NEAR(simulationState().pedalingPower, 300, 3);
  EXPECT_EQ(g_opened, 1);
  EXPECT_NE(loadedGraphStore(), nullptr);
}

TEST_F(CommandTest, TheoryCommandsRunTheirDialogTarget) {
  struct Row {
    int id;
    int target;
    const char* title;
  };
  const Row rows[] = {
      {701, 3, "cadence theory which calculation target is 'maximal power'"},
      {702, 2, "pedaling dynamics which calculation target is 'torque, forca'"},
      {703, 2, "gear combination which calculation target is 'gear teeth'"},
  };
  for (const Row& row : rows) {
    const int target = row.target;
    const int combo = row.id == 701 ? 4111 : row.id == 702 ? 4211 : 4311;
    // The sink keeps the script beyond this statement, so target and combo are captured by value.
    sink.dialogScript = [target, combo](platform::DialogModel& model) {
      DialogDriver d(model);
      d.select(combo, target);
      return d.press(1).value_or(2);
    };
    selectCommand(row.id);
    waitUntilIdle();
    // Unlike the power and velocity run, no bit at all is accepted here, warnings included.
    EXPECT_EQ(workerControl().lastResult, 0u) << row.id;
    EXPECT_EQ(status(), std::string("status : ") + row.title);
    EXPECT_NE(pane().find("\treal performance with inclination"), std::string::npos) << row.id;
  }
  EXPECT_EQ(g_opened, 0);

  // Cancelled: nothing runs.
  const std::string before = pane();
  // Returning 2 without touching the model acts as Cancel. The pane keeps the last report, so the
  // command has not even cleared it.
  sink.dialogScript = [](platform::DialogModel&) { return 2; };
  selectCommand(701);
  waitUntilIdle();
  EXPECT_EQ(pane(), before);
}

}  // namespace
}  // namespace velkora
