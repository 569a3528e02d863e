/*
 * Carries the coasting inputs between the settings and the dialog's edits. The constructor creates
 * the controls, onCreate fills them, onRefresh greys the edits that the chosen target and
 * limitation leave unused, and accept writes the working settings. The control ids link these
 * methods, so an id changed in one must change in the others. Velocities are m/s in the settings
 * and kph on screen.
 */
#include "simulation/coasting_dialog.h"

#include "base/settings.h"
#include "base/settings_record.h"

namespace velkora {

using platform::ButtonRole;

CoastingDialog::CoastingDialog() : DialogModel("inclination and final velocity powered zero") {
  addCombo(5511, "calculation target", {"final velocity", "inclination"});
  addReal(5531, 5541, "final poised velocity", "kph", "%5.1lf", 1.0, 0, 200, "a velocity");
  addReal(5532, 5542, "inclination (+asc, -des)", "per", "%5.1lf", 1.0, -100, 100, "an inclination");
  beginGroup("limitation, i.e. acceleration powered zero");
  // The last argument is the value radioValue(1) yields; it must match CoastLimitation: none 0,
  // distance 1, time 2.
  addRadio(5521, "none", 1, 0);
  addRadio(5522, "distance", 1, 1);
  addRadio(5523, "time", 1, 2);
  endGroup();
  addReal(5533, 5543, "starting velocity", "kph", "%5.1lf", 1.0, 0, 200, "a velocity");
  addReal(5534, 5544, "distance", "m", "%5.1lf", 1.0, 0, 100000, "a distance");
  addReal(5535, 5545, "time", "sec", "%5.1lf", 1.0, 0, 1000, "a leg time");
  addCheckBox(3025, "save as default");
  addButton(1, "Calculate", ButtonRole::Check, 1).isDefault = true;
  addButton(2, "Cancel", ButtonRole::Close, 2);
}

void CoastingDialog::onCreate() {
  const SettingsRecord& from = initialSettings();
  const SettingsRecord& working = workingSettings();
  const int target = working.simulationVariant;
  // Other simulation kinds keep their targets in simulationVariant too, deceleration up to 7, so a
  // value without an entry in this combo selects 0.
  setSelection(5511, target == 0 || target == 1 ? target : 0);
  setValue(5531, from.simVelocity[4] * 3.6);
  setValue(5532, from.simInclination[4]);
  setValue(5533, from.simStartVelocity[4] * 3.6);
  setValue(5534, from.simDistance[4]);
  setValue(5535, from.simLegTime[4]);
  const int limitation = from.inclinationOption;
  setRadioValue(1, limitation >= 0 && limitation <= 2 ? limitation : 0);
  setChecked(3025, working.saveAsDefaultSimulation[4] != 0);
}

void CoastingDialog::onRefresh() {
  const int target = selection(5511);
  const int limitation = radioValue(1);
  // Target 0 calculates the velocity and target 1 the inclination, so the edit of the result is
  // the one greyed.
  setEnabled(5531, target != 0);
  setEnabled(5532, target != 1);
  setEnabled(5533, limitation == 1 || limitation == 2);
  setEnabled(5534, limitation == 1);
  setEnabled(5535, limitation == 2);
}

bool CoastingDialog::accept(int) {
  SettingsRecord& w = workingSettings();
  w.simulationVariant = selection(5511);
  w.inclinationOption = radioValue(1);
  // All five values are stored, including those of greyed edits. 36.0 kph becomes 10 m/s.
  w.simVelocity[4] = value(5531) / 3.6;
  w.simStartVelocity[4] = value(5533) / 3.6;
  w.simInclination[4] = value(5532);
  w.simDistance[4] = value(5534);
  w.simLegTime[4] = value(5535);
  w.saveAsDefaultSimulation[4] = checked(3025) ? 1u : 0u;
  return true;
}

int prepareCoastingCommand(int commandId) {
  if (commandId != 805) return 2;
  CoastingDialog dialog;
  return platform::runModalDialog(dialog);
}

}  // namespace velkora
