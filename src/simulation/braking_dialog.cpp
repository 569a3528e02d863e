// Dialog 2024 "pattern braking".

#include "simulation/braking_dialog.h"

#include <string>
#include <vector>

#include "base/settings.h"
#include "base/settings_record.h"

namespace velkora {
namespace {

// The index in both arrays is the BrakingPattern value stored in simulationVariant, so the order
// must follow that enum.
const char* const kPatternItems[] = {"force", "critical", "velocity", "intermittent"};
const char* const kDescriptions[] = {"-- constant force braking", "-- critical full braking",
                                     "-- constant velocity braking", "-- intermittent braking"};

// The short list is a prefix of the full one, so a selection index equals the pattern number in
// either list.
std::vector<std::string> patternItems(bool braking) {
  return braking ? std::vector<std::string>(kPatternItems, kPatternItems + 4)
                 : std::vector<std::string>(kPatternItems, kPatternItems + 2);
}

}  // namespace

PatternBrakingDialog::PatternBrakingDialog() : DialogModel("pattern braking") {
  using platform::ButtonRole;
  // The code below reads, sets and enables each number field by the first of its two ids, 5431 to
  // 5436.
  addCombo(5411, "pattern braking", patternItems(true));
  addHeading(kDescriptions[0], 5421);
  addReal(5431, 5441, "constant force", "kgf", "%5.1lf", 1.0, -100, 0, "a force");
  addReal(5432, 5442, "starting velocity", "kph", "%5.1lf", 1.0, 0, 200, "a starting velocity");
  addReal(5433, 5443, "braking velocity", "kph", "%5.1lf", 1.0, 0, 200, "a ending velocity");
  addReal(5434, 5444, "interval distance", "m", "%5.1lf", 1.0, 0, 100000, "an interval distance");
  addReal(5435, 5445, "total distance", "m", "%5.1lf", 1.0, 0, 100000, "a total distance");
  addReal(5436, 5446, "inclination (+asc, -des)", "per", "%5.1lf", 1.0, -100, 100, "an inclination");
  addCheckBox(3024, "save as default");
  addButton(1, "Calculate", ButtonRole::Check, 1).isDefault = true;
  addButton(2, "Cancel", ButtonRole::Close, 2);
}

// The pattern indexes the arrays unchecked, so callers must pass 0 to 3. An inclination typed for
// the previous pattern is replaced by the stored one of the new pattern.
void PatternBrakingDialog::showPattern(int pattern) {
  pattern_ = pattern;
  setSelection(5411, pattern);
  setText(5421, kDescriptions[pattern]);
  setValue(5436, initialSettings().brakingPatternValue[pattern]);
}

void PatternBrakingDialog::onCreate() {
  const SettingsRecord& from = initialSettings();
  const SettingsRecord& working = workingSettings();
  int pattern = working.simulationVariant;
  // Other simulation kinds use simulationVariant too, with values up to 8 for acceleration, so a
  // leftover 6 opens as pattern 0.
  if (pattern < 0 || pattern > 3) pattern = 0;
  setValue(5431, from.simForce[3]);
  setValue(5432, from.simStartVelocity[3] * 3.6);
  setValue(5433, from.simEndVelocity[3] * 3.6);
  setValue(5434, from.brakingIntervalDistance);
  setValue(5435, from.brakingTotalDistance);
  // Needs the force set above, and must precede showPattern, which selects from the list built
  // here.
  braking_ = value(5431) < 0;
  setItems(5411, patternItems(braking_));
  // Without a braking force only the first two patterns are offered.
  if (!braking_ && pattern > 1) pattern = 0;
  showPattern(pattern);
  setChecked(3024, working.saveAsDefaultSimulation[3] != 0);
}

void PatternBrakingDialog::onRefresh() {
  const bool braking = value(5431) < 0;
  // The list is rebuilt only when the force changes sign. Patterns 2 and 3 are then missing from
  // the short list, so the dialog moves to 1.
  if (braking != braking_) {
    braking_ = braking;
    setItems(5411, patternItems(braking));
    if (!braking && pattern_ > 1) showPattern(1);
  }
  const int pattern = pattern_;
  // Critical braking searches its own force, so the field is off there. Braking velocity and
  // inclination stay enabled for every pattern.
  setEnabled(5431, pattern == 0 || pattern == 3);
  setEnabled(5432, pattern == 0 || pattern == 1);
  setEnabled(5434, pattern == 3);
  setEnabled(5435, pattern == 2 || pattern == 3);
}

void PatternBrakingDialog::onCommand(int id) {
  if (id != 5411) return;
  const int chosen = selection(5411);
  // Choosing the current pattern again does nothing, which keeps an inclination already typed.
  if (chosen >= 0 && chosen <= 3 && chosen != pattern_) showPattern(chosen);
}

bool PatternBrakingDialog::accept(int) {
  SettingsRecord& w = workingSettings();
  w.simulationVariant = pattern_;
  w.simForce[3] = value(5431);
  w.simStartVelocity[3] = value(5432) / 3.6;
  w.simEndVelocity[3] = value(5433) / 3.6;
  w.brakingIntervalDistance = value(5434);
  w.brakingTotalDistance = value(5435);
  // Only the chosen pattern's inclination is written; the other three keep their values.
  w.brakingPatternValue[pattern_] = value(5436);
  w.saveAsDefaultSimulation[3] = checked(3024) ? 1u : 0u;
  return true;
}

int preparePatternBrakingCommand(int commandId) {
  // A command other than 804 returns 2, the same number the Cancel button carries.
  if (commandId != 804) return 2;
  PatternBrakingDialog dialog;
  return platform::runModalDialog(dialog);
}

}  // namespace velkora
