/*
 * Builds four modal input dialogs on DialogModel and moves their values between the settings
 * records and the controls. A constructor lays out the controls, onCreate fills them, onRefresh
 * enables the inputs that suit the chosen target, and accept stores the result in the working
 * record. The control ids tie these steps together, so an id must be the same in each of them. The
 * theory dialogs use slots 0, 1 and 2 of the shared theory arrays, and the power and velocity
 * dialog uses slot 0 of the simulation arrays. The records hold velocities in m/s while the edits
 * show km/h.
 */
#include "simulation/simulation_dialogs.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/profile_record.h"
#include "base/settings.h"
#include "base/settings_record.h"

namespace velkora {
namespace {

using platform::ButtonRole;

// The count is forced into 1..limit, so a profile with count 0 still yields one entry and a count
// of 20 with limit 15 yields 15. The limit must not exceed the length of the array.
std::vector<std::string> teethItems(const int32_t* teeth, int count, int limit) {
  if (count < 1) count = 1;
  if (count > limit) count = limit;
  std::vector<std::string> items;
  for (int i = 0; i < count; ++i) items.push_back(std::to_string(teeth[i]));
  return items;
}

// Clamps the count exactly as teethItems does, so the result is a valid position in the list built
// there. With teeth 50 and 34, a wanted 34 gives 1, and a wanted 39, which is not in the list,
// gives 0.
int indexOfTeeth(const int32_t* teeth, int count, int limit, int wanted) {
  if (count < 1) count = 1;
  if (count > limit) count = limit;
  for (int i = 0; i < count; ++i)
    if (teeth[i] == wanted) return i;
  return 0;
}

// The theory dialogs share one stored variant but offer 4, 3 and 3 targets. A variant 3 left by
// the cadence dialog therefore opens the other two at target 0.
int clampedTarget(int variant, int targets) { return variant >= 0 && variant < targets ? variant : 0; }

}  // namespace

// --- 2011 cadence theory --------------------------------------------------------

CadenceTheoryDialog::CadenceTheoryDialog() : DialogModel("cadence theory") {
  // The position in this list is what accept stores as the variant, and cadenceTheory switches on
  // that number, so the order of the entries must not change alone.
  addCombo(4111, "calculation target", {"cadence", "power", "cadence powered max", "maximum power"});
  addReal(4121, 4131, "cadence", "rpm", "%7.1lf", 1.0, 30, 300, "a cadence");
  addReal(4122, 4132, "power", "W", "%7.1lf", 1.0, 0, 3000, "a power");
  addReal(4123, 4133, "cadence powered maximal", "rpm", "%7.1lf", 1.0, 30, 300, "a cadence powered maximum");
  addReal(4124, 4134, "maximal power", "W", "%7.1lf", 1.0, 0, 3000, "a maximum power");
  addReal(4125, 4135, "inclination (+asc, -des)", "per", "%7.1lf", 1.0, -100, 100, "an inclination");
  addCheckBox(3011, "save as default");
  addButton(1, "Calculate", ButtonRole::Check, 1).isDefault = true;
  addButton(2, "Cancel", ButtonRole::Close, 2);
}

void CadenceTheoryDialog::onCreate() {
  const SettingsRecord& from = initialSettings();
  const SettingsRecord& working = workingSettings();
  setSelection(4111, clampedTarget(working.theoryVariant, 4));
  setValue(4121, from.theoryCadence[0]);
  setValue(4122, from.theoryPower[0]);
  setValue(4123, from.theoryCadencePoweredMax[0]);
  setValue(4124, from.theoryMaxPower[0]);
  setValue(4125, from.theoryInclination[0]);
  // The check box follows the working record, like the target, and not the initial values.
  setChecked(3011, working.saveAsDefaultTheory[0] != 0);
}

// The edit of the chosen target is locked because the calculation produces that value.
void CadenceTheoryDialog::onRefresh() {
  const int target = selection(4111);
  setEnabled(4121, target != 0);
  setEnabled(4122, target != 1);
  setEnabled(4123, target != 2);
  setEnabled(4124, target != 3);
}

std::string CadenceTheoryDialog::check() {
  std::string message = DialogModel::check();
  if (!message.empty()) return message;
  const int target = selection(4111);
  // Power and maximal power are both inputs only for targets 0 and 2; the other targets compute
  // one of them, so their edits may disagree. Equal values pass: 400 W against a maximum of 400 W
  // is accepted, 401 W is refused.
  if ((target == 0 || target == 2) && value(4122) > value(4124))
    return "found power tried to input over the maximal power";
  return std::string();
}

bool CadenceTheoryDialog::accept(int) {
  SettingsRecord& w = workingSettings();
  // The value of the locked target edit is stored along with the inputs.
  w.theoryVariant = selection(4111);
  w.theoryCadence[0] = value(4121);
  w.theoryPower[0] = value(4122);
  w.theoryCadencePoweredMax[0] = value(4123);
  w.theoryMaxPower[0] = value(4124);
  w.theoryInclination[0] = value(4125);
  w.saveAsDefaultTheory[0] = checked(3011) ? 1u : 0u;
  return true;
}

// --- 2012 pedaling dynamics -----------------------------------------------------

PedalingDynamicsDialog::PedalingDynamicsDialog() : DialogModel("pedaling dynamics") {
  addCombo(4211, "calculation target", {"cadence", "power", "torque, force"});
  addReal(4221, 4231, "cadence", "rpm", "%7.1lf", 1.0, 30, 300, "a cadence");
  addReal(4222, 4232, "power", "W", "%7.1lf", 1.0, 0, 3000, "a power");
  // The two radio buttons form group 1 with the values 0 for torque and 1 for force. These values
  // are stored as pedalingInput, and pedalingDynamics tests the same numbers.
  addRadio(4212, "torque", 1, 0);
  addReal(4223, 4233, "torque", "Nm", "%7.1lf", 1.0, 0, 300, "a torque");
  addRadio(4213, "force", 1, 1);
  addReal(4224, 4234, "force", "kgf", "%7.1lf", 1.0, 0, 300, "a force");
  addReal(4225, 4235, "inclination (+asc, -des)", "per", "%7.1lf", 1.0, -100, 100, "an inclination");
  addCheckBox(3012, "save as default");
  addButton(1, "Calculate", ButtonRole::Check, 1).isDefault = true;
  addButton(2, "Cancel", ButtonRole::Close, 2);
}

void PedalingDynamicsDialog::onCreate() {
  const SettingsRecord& from = initialSettings();
  const SettingsRecord& working = workingSettings();
  setSelection(4211, clampedTarget(working.theoryVariant, 3));
  setValue(4221, from.theoryCadence[1]);
  setValue(4222, from.theoryPower[1]);
  setValue(4223, from.theoryTorque[1]);
  setValue(4224, from.theoryForce[1]);
  setValue(4225, from.theoryInclination[1]);
  // A stored value other than 1 opens the dialog with torque chosen.
  setRadioValue(1, from.pedalingInput == 1 ? 1 : 0);
  setChecked(3012, working.saveAsDefaultTheory[1] != 0);
}

// Target 2 computes torque and force together, so both edits and their radio buttons are locked.
// For the other targets only the edit of the chosen radio button is open.
void PedalingDynamicsDialog::onRefresh() {
  const int target = selection(4211);
  const int input = radioValue(1);
  setEnabled(4221, target != 0);
  setEnabled(4222, target != 1);
  setEnabled(4212, target != 2);
  setEnabled(4213, target != 2);
  setEnabled(4223, target != 2 && input == 0);
  setEnabled(4224, target != 2 && input == 1);
}

bool PedalingDynamicsDialog::accept(int) {
  SettingsRecord& w = workingSettings();
  w.theoryVariant = selection(4211);
  w.theoryCadence[1] = value(4221);
  w.theoryPower[1] = value(4222);
  // Both numbers are stored, though only the one named by pedalingInput counts; the calculation
  // derives the other from it.
  w.theoryTorque[1] = value(4223);
  w.theoryForce[1] = value(4224);
  w.theoryInclination[1] = value(4225);
  w.pedalingInput = radioValue(1);
  w.saveAsDefaultTheory[1] = checked(3012) ? 1u : 0u;
  return true;
}

// --- 2013 gear combination ------------------------------------------------------

GearCombinationDialog::GearCombinationDialog() : DialogModel("gear combination") {
  const ProfileRecord& profile = profileRecord();
  addCombo(4311, "calculation target", {"cadence", "velocity", "gear tooth"});
  addReal(4321, 4331, "cadence", "rpm", "%7.1lf", 1.0, 30, 300, "a cadence");
  addReal(4322, 4332, "velocity", "kph", "%7.1lf", 1.0, 0, 200, "a velocity");
  addReal(4323, 4333, "inclination (+asc, -des)", "per", "%7.1lf", 1.0, -100, 100, "an inclination");
  addCheckBox(4341, "use current mission profile");
  // The lists are filled once, from the profile as it is when the dialog is constructed. The
  // limits 3 and 15 must agree with those in onCreate and accept, since positions in the lists are
  // used as array indexes.
  addCombo(4351, "chainring", teethItems(profile.chainringTeeth, profile.chainringCount, 3));
  addCombo(4352, "cluster", teethItems(profile.sprocketTeeth, profile.sprocketCount, 15));
  addInteger(4324, 4334, "front tooth", "", "%d", 1.0, 28, 70, "a front tooth");
  addInteger(4325, 4335, "rear tooth", "", "%d", 1.0, 8, 40, "a rear tooth");
  addCheckBox(3013, "save as default");
  addButton(1, "Calculate", ButtonRole::Check, 1).isDefault = true;
  addButton(2, "Cancel", ButtonRole::Close, 2);
}

void GearCombinationDialog::onCreate() {
  const SettingsRecord& from = initialSettings();
  const SettingsRecord& working = workingSettings();
  const ProfileRecord& profile = profileRecord();
  setSelection(4311, clampedTarget(working.theoryVariant, 3));
  setValue(4321, from.theoryCadence[2]);
  // A stored 10 m/s is shown as 36 km/h, and accept divides by 3.6 again.
  setValue(4322, from.theoryVelocity[2] * 3.6);
  setValue(4323, from.theoryInclination[2]);
  setValue(4324, from.gearFrontTooth);
  setValue(4325, from.gearRearTooth);
  setChecked(4341, from.gearCombinationInput == 1);
  setSelection(4351, indexOfTeeth(profile.chainringTeeth, profile.chainringCount, 3, from.gearFrontTooth));
  setSelection(4352, indexOfTeeth(profile.sprocketTeeth, profile.sprocketCount, 15, from.gearRearTooth));
  setChecked(3013, working.saveAsDefaultTheory[2] != 0);
}

// Teeth come either from the profile lists or from the two integer edits, so one pair is locked
// while the other is open. With the gear as the target, both pairs are locked.
void GearCombinationDialog::onRefresh() {
  const int target = selection(4311);
  const bool profileGears = checked(4341);
  setEnabled(4321, target != 0);
  setEnabled(4322, target != 1);
  setEnabled(4351, profileGears && target != 2);
  setEnabled(4352, profileGears && target != 2);
  setEnabled(4324, !profileGears && target != 2);
  setEnabled(4325, !profileGears && target != 2);
}

bool GearCombinationDialog::accept(int) {
  SettingsRecord& w = workingSettings();
  const ProfileRecord& profile = profileRecord();
  w.theoryVariant = selection(4311);
  w.theoryCadence[2] = value(4321);
  w.theoryVelocity[2] = value(4322) / 3.6;
  w.theoryInclination[2] = value(4323);
  w.gearCombinationInput = checked(4341) ? 1 : 0;
  // The list position is turned into a tooth count: with chainrings 50 and 34, position 1 stores
  // 34. A position outside the array falls back to the number in the integer edit.
  if (checked(4341)) {
    const int front = selection(4351), rear = selection(4352);
    w.gearFrontTooth = front >= 0 && front < 3 ? profile.chainringTeeth[front] : intValue(4324);
    w.gearRearTooth = rear >= 0 && rear < 15 ? profile.sprocketTeeth[rear] : intValue(4325);
  } else {
    w.gearFrontTooth = intValue(4324);
    w.gearRearTooth = intValue(4325);
  }
  w.saveAsDefaultTheory[2] = checked(3013) ? 1u : 0u;
  return true;
}

// --- 2021 power and velocity ----------------------------------------------------

PowerVelocityDialog::PowerVelocityDialog() : DialogModel("power and velocity") {
  addCombo(5111, "calculation target", {"power", "velocity"});
  addCombo(5112, "power base", {"pedaling", "crank", "hub", "thrust"});
  addReal(5131, 5141, "power", "W", "%7.1lf", 1.0, 0, 3000, "a power");
  addReal(5132, 5142, "velocity", "kph", "%7.1lf", 1.0, 0, 200, "a velocity");
  addReal(5133, 5143, "inclination (+asc, -des)", "per", "%7.1lf", 1.0, -100, 100, "an inclination");
  beginGroup("case for physical intension");
  addRadio(5121, "time", 1, 0);
  addRadio(5122, "distance", 1, 1);
  addHeading("time based", 5151);
  addInteger(5134, 5144, "", "min", "%d", 1.0, 0, 1000, "a time");
  addInteger(5135, 5145, "", "sec", "%d", 1.0, 0, 1000, "a time");
  endGroup();
  addCheckBox(3021, "save as default");
  addButton(1, "Calculate", ButtonRole::Check, 1).isDefault = true;
  addButton(2, "Cancel", ButtonRole::Close, 2);
}

void PowerVelocityDialog::onCreate() {
  const SettingsRecord& from = initialSettings();
  const SettingsRecord& working = workingSettings();
  setSelection(5111, clampedTarget(working.simulationVariant, 2));
  // A stored power base outside the four entries of the list opens as the first one.
  const int base = from.simOption[0];
  setSelection(5112, base >= 0 && base <= 3 ? base : 0);
  setValue(5131, from.simPower[0]);
  setValue(5132, from.simVelocity[0] * 3.6);
  setValue(5133, from.simInclination[0]);
  // The options interleave the two cases: after the case in [0] come minutes, kilometres, seconds
  // and metres. The options 1, 5, 20, 30, 500 mean 5 min 30 sec and 20 km 500 m, with the distance
  // case shown.
  time_[0] = from.powerVelocityOptions[1];
  time_[1] = from.powerVelocityOptions[3];
  distance_[0] = from.powerVelocityOptions[2];
  distance_[1] = from.powerVelocityOptions[4];
  case_ = from.powerVelocityOptions[0] == 1 ? 1 : 0;
  setRadioValue(1, case_);
  showCase(case_);
  setChecked(3021, working.saveAsDefaultSimulation[0] != 0);
}

// Relabels the two shared edits and loads them with the integers of the given case. It does not
// change case_, so callers set that first; otherwise the next onRefresh would store these numbers
// under the other case.
void PowerVelocityDialog::showCase(int caseIndex) {
  const int* values = caseIndex == 1 ? distance_ : time_;
  setText(5151, caseIndex == 1 ? "distance based" : "time based");
  setUnit(5134, caseIndex == 1 ? "km" : "min");
  setUnit(5135, caseIndex == 1 ? "m" : "sec");
  setValue(5134, values[0]);
  setValue(5135, values[1]);
}

void PowerVelocityDialog::onRefresh() {
  // The two integer edits belong to the case shown.
  int* values = case_ == 1 ? distance_ : time_;
  // Keeping the arrays in step with the edits here lets a switch of case, check and accept work
  // from the arrays alone.
  values[0] = intValue(5134);
  values[1] = intValue(5135);
  const int target = selection(5111);
  // The base matters only when power is an input, which is when velocity is the target.
  setEnabled(5112, target == 1);
  setEnabled(5131, target != 0);
  setEnabled(5132, target != 1);
}

void PowerVelocityDialog::onCommand(int id) {
  if (id != 5121 && id != 5122) return;
  const int chosen = radioValue(1);
  // Choosing the case already shown must not reload the edits.
  if (chosen == case_) return;
  case_ = chosen;
  showCase(case_);
}

// Replaces the base class check, since the two integer edits show only one case at a time while
// accept stores both. The real values are tested first, then the time pair, then the distance
// pair. A distance of 1200 m is thus refused even while the time case is shown.
std::string PowerVelocityDialog::check() {
  for (int id : {5131, 5132, 5133}) {
    std::string message = rangeMessage(id);
    if (!message.empty()) return message;
  }
  struct Pair {
    const int* values;
    const char* label;
  };
  for (const Pair& pair : {Pair{time_, "a time"}, Pair{distance_, "a distance"}}) {
    if (pair.values[0] < 0 || pair.values[1] < 0) return platform::tooSmallText(pair.label);
    if (pair.values[0] > 1000 || pair.values[1] > 1000) return platform::tooLargeText(pair.label);
  }
  return std::string();
}

bool PowerVelocityDialog::accept(int) {
  SettingsRecord& w = workingSettings();
  w.simulationVariant = selection(5111);
  w.simVelocity[0] = value(5132) / 3.6;
  w.simPower[0] = value(5131);
  w.simOption[0] = selection(5112);
  w.simInclination[0] = value(5133);
  w.powerVelocityOptions[0] = case_;
  // Same interleaved order as onCreate reads: the first parts of both cases, then their second
  // parts.
  w.powerVelocityOptions[1] = time_[0];
  w.powerVelocityOptions[2] = distance_[0];
  w.powerVelocityOptions[3] = time_[1];
  w.powerVelocityOptions[4] = distance_[1];
  w.saveAsDefaultSimulation[0] = checked(3021) ? 1u : 0u;
  return true;
}

// --- preparation steps ------------------------------------------------------------

int prepareTheoryCommand(int commandId) {
  switch (commandId) {
    case 701: {
      CadenceTheoryDialog dialog;
      return platform::runModalDialog(dialog);
    }
    case 702: {
      PedalingDynamicsDialog dialog;
      return platform::runModalDialog(dialog);
    }
    case 703: {
      GearCombinationDialog dialog;
      return platform::runModalDialog(dialog);
    }
    default:
      // An id this step does not know gives 2, the number the Cancel button carries, and opens no
      // dialog.
      return 2;
  }
}

int preparePowerVelocityCommand(int commandId) {
  if (commandId != 801) return 2;
  PowerVelocityDialog dialog;
  return platform::runModalDialog(dialog);
}

}  // namespace velkora
