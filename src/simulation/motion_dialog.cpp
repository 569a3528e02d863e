/*
 * Runs the parameter dialog shared by acceleration and deceleration and writes the choices into
 * the working settings. A MotionDialogSpec holds what differs between the two: control ids,
 * settings slots, factors and ranges. One reference field serves several quantities, so values_
 * keeps the number entered for each while the user switches factors. onCreate loads the controls,
 * onCommand and onRefresh follow the user's changes, check reports the first value out of range
 * and accept stores the result. Velocities are kph in the fields and m/s in the settings.
 */
#include "simulation/motion_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/profile_record.h"
#include "base/settings.h"
#include "base/settings_record.h"
#include "physics/gear_table.h"
#include "simulation/motion_integration.h"

namespace velkora {
namespace {

using platform::ButtonRole;

// How the shared reference field looks and behaves for one quantity; min and max apply unless the
// dialog's spec brings its own limits.
struct QuantityField {
  const char* unit;
  const char* format;
  double step;
  double min;
  double max;
  const char* label;
};

// Units, formats, spin steps and ranges of the reference value by quantity.
const QuantityField kQuantityFields[] = {
    {"W", "%7.1lf", 1.0, 0, 3000, "a power"},      {"sec", "%7.3lf", 0.1, 0, 1000, "a leg time"},
    {"m", "%7.1lf", 1.0, 0, 100000, "a distance"}, {"mpss", "%7.3lf", 0.1, 0, 10, "an accele"},
    {"G", "%7.3lf", 0.01, 0, 1.2, "a gravity"},
};

// Returns a reference whose constness follows Record, so the same switch serves reading in
// onCreate and assigning in accept. The arrays are indexed by simulation kind, which keeps the
// values of the two dialogs apart. None would fall into the power case, so callers exclude it
// first.
template <typename Record>
auto& settingOf(Record& s, ReferenceQuantity q, int kind) {
  switch (q) {
    case ReferenceQuantity::SectorTime:
      return s.simLegTime[kind];
    case ReferenceQuantity::Distance:
      return s.simDistance[kind];
    case ReferenceQuantity::Accele:
      return s.simAccele[kind];
    case ReferenceQuantity::Gravity:
      return s.simGravity[kind];
    default:
      return s.simPower[kind];
  }
}

// The position in the list is the gear table index that accept stores, so no entry may be skipped
// or sorted. The count is limited to the table's capacity before indexing.
std::vector<std::string> gearItems() {
  std::vector<std::string> items;
  const int32_t count = std::clamp(profileRecord().gearCount, 0, kGearTableCapacity);
  for (int32_t i = 0; i < count; ++i) {
    const GearEntry& gear = gearTable().gears[i];
    char text[32];
    std::snprintf(text, sizeof text, "%d x %d", chainringTeethOf(gear), sprocketTeethOf(gear));
    items.emplace_back(text);
  }
  return items;
}

}  // namespace

// Sets only what departs from the defaults of MotionDialogSpec. factorNames and factors are
// parallel lists: entry 4 is "sector time" in one and SectorTime in the other.
MotionDialogSpec accelerationDialogSpec() {
  MotionDialogSpec spec;
  spec.title = "acceleration";
  spec.kind = 1;
  spec.gearModeIndex = 0;
  spec.gearIndex = 2;
  spec.factorNames = {"maxi power", "mean power", "PEV as maxi", "PEV as mean",   "sector time",
                      "distance",   "accele",     "gravity",     "constant power"};
  using Q = ReferenceQuantity;
  spec.factors = {Q::Power, Q::Power, Q::None, Q::None, Q::SectorTime, Q::Distance, Q::Accele, Q::Gravity, Q::Power};
  return spec;
}

// The base class is initialized before the members, so the title is read before spec is moved
// from. The body must use spec_, as the parameter is already emptied.
MotionDialog::MotionDialog(MotionDialogSpec spec) : DialogModel(spec.title), spec_(std::move(spec)) {
  const MotionDialogSpec& s = spec_;
  addCombo(s.factorCombo, "reference factor", s.factorNames);
  // Unit, format and range given here last only until onCreate calls showFactor.
  platform::Control& reference =
      addReal(s.referenceEdit, s.referenceSpin, "reference value", "W", "%7.1lf", 1.0, 0, 3000, "a power");
  reference.captionId = 0;
  addHeading("(PEV : Power for Ending Velocity)");
  addReal(s.startEdit, s.startSpin, "starting velocity", "kph", "%7.1lf", 1.0, 0, 200, "a starting velocity");
  addReal(s.endEdit, s.endSpin, "ending velocity", "kph", "%7.1lf", 1.0, 0, 200, "a ending velocity");
  // Without kickTime this control does not exist, so each later use of kickEdit tests the flag
  // first.
  if (s.kickTime)
    addReal(s.kickEdit, s.kickSpin, "initial kick time", "sec", "%7.3lf", 0.1, 0.1, 1.0, "an initial kick time");
  addReal(s.inclinationEdit, s.inclinationSpin, "inclination (+asc, -des)", "per", "%7.3lf", 0.1, -100, 100,
          "an inclination");
  beginGroup("starting gear");
  addRadio(s.automaticRadio, "automatic", 1, 0);
  addRadio(s.selectRadio, "select", 1, 1);
  addCombo(s.gearCombo, "gear combination", gearItems());
  endGroup();
  addCheckBox(s.saveCheck, "save as default");
  addButton(1, "Calculate", ButtonRole::Check, 1).isDefault = true;
  addButton(2, "Cancel", ButtonRole::Close, 2);
}

// An index outside the factor list counts as None, a factor that needs no reference value.
ReferenceQuantity MotionDialog::quantity(int factor) const {
  if (factor < 0 || factor >= static_cast<int>(spec_.factors.size())) return ReferenceQuantity::None;
  return spec_.factors[static_cast<size_t>(factor)];
}

void MotionDialog::onCreate() {
  const SettingsRecord& from = initialSettings();
  const SettingsRecord& working = workingSettings();
  const MotionDialogSpec& s = spec_;
  const int k = s.kind;
  const int factors = static_cast<int>(s.factorNames.size());
  // The variant is a single setting shared by all kinds and may come from another dialog.
  // Acceleration's "constant power" is 8, beyond the 8 entries of deceleration, and falls back to
  // 0.
  factor_ = working.simulationVariant >= 0 && working.simulationVariant < factors ? working.simulationVariant : 0;
  setSelection(s.factorCombo, factor_);
  // Loads all five quantities, not just the visible one, so that switching factors finds a value
  // ready. The loop relies on the enum numbering them from 0 to 4.
  for (int q = 0; q < 5; ++q) values_[q] = settingOf(from, static_cast<ReferenceQuantity>(q), k);
  setValue(s.startEdit, from.simStartVelocity[k] * 3.6);
  setValue(s.endEdit, from.simEndVelocity[k] * 3.6);
  if (s.kickTime) setValue(s.kickEdit, from.initialKickTime);
  setValue(s.inclinationEdit, from.simInclination[k]);
  setRadioValue(1, from.gearSelection[s.gearModeIndex] == 1 ? 1 : 0);
  int gear = from.gearSelection[s.gearIndex];
  // In mode 0 the stored gear is ignored and one is picked to suit the starting velocity, which is
  // passed in m/s as stored.
  if (from.initialValuesMode == 0) gear = findNearestGear(ratioForUsualCadence(from.simStartVelocity[k]));
  const int count = static_cast<int>(control(s.gearCombo).items.size());
  // A gear index can outlive a change of the gear table; one that no longer fits selects the first
  // entry.
  setSelection(s.gearCombo, gear >= 0 && gear < count ? gear : 0);
  setChecked(s.saveCheck, working.saveAsDefaultSimulation[k] != 0);
  showFactor(factor_);
}

void MotionDialog::showFactor(int factor) {
  const MotionDialogSpec& s = spec_;
  const ReferenceQuantity q = quantity(factor);
  platform::Control& field = control(s.referenceEdit);
  // Empties the field for a factor without a reference value; the numbers in values_ stay for the
  // next switch.
  if (q == ReferenceQuantity::None) {
    setUnit(s.referenceEdit, "");
    field.editText.clear();
    field.value = 0;
    return;
  }
  // The enum value is the row number, so the table must keep the order power, sector time,
  // distance, accele, gravity.
  const QuantityField& f = kQuantityFields[static_cast<int>(q)];
  field.format = f.format;
  field.step = f.step;
  const size_t qi = static_cast<size_t>(q);
  // Limits from the spec win where it has an entry: power runs from -15000 to 3000 in deceleration
  // but starts at 0 in the table.
  field.min = qi < s.limits.size() ? s.limits[qi].min : f.min;
  field.max = qi < s.limits.size() ? s.limits[qi].max : f.max;
  field.label = f.label;
  setUnit(s.referenceEdit, f.unit);
  setValue(s.referenceEdit, values_[static_cast<int>(q)]);
}

// Files the number under factor_, the factor the field was set up for, not under the current combo
// selection. It therefore has to run before factor_ changes.
void MotionDialog::keepReferenceValue() {
  const ReferenceQuantity q = quantity(factor_);
  if (q != ReferenceQuantity::None) values_[static_cast<int>(q)] = value(spec_.referenceEdit);
}

void MotionDialog::onRefresh() {
  const MotionDialogSpec& s = spec_;
  keepReferenceValue();
  const bool hasValue = quantity(selection(s.factorCombo)) != ReferenceQuantity::None;
  setEnabled(s.referenceEdit, hasValue);
  setEnabled(s.gearCombo, radioValue(1) == 1);
  if (s.kickTime) setEnabled(s.kickEdit, std::trunc(value(s.startEdit)) == 0);
}

void MotionDialog::onCommand(int id) {
  if (id != spec_.factorCombo) return;
  const int chosen = selection(spec_.factorCombo);
  // Choosing the same factor again must not reload the field from values_.
  if (chosen == factor_) return;
  // The order matters: save under the old factor, switch, then show the new one. Switching first
  // would store a power as, say, a distance.
  keepReferenceValue();
  factor_ = chosen;
  showFactor(factor_);
}

std::string MotionDialog::check() {
  const MotionDialogSpec& s = spec_;
  std::vector<int> order;
  // A factor without a reference value leaves the field blank, so its range is not checked; a
  // disabled kick time is passed over likewise.
  if (quantity(factor_) != ReferenceQuantity::None) order.push_back(s.referenceEdit);
  order.push_back(s.startEdit);
  order.push_back(s.endEdit);
  if (s.kickTime && enabled(s.kickEdit)) order.push_back(s.kickEdit);
  order.push_back(s.inclinationEdit);
  for (int id : order) {
    std::string message = rangeMessage(id);
    if (!message.empty()) return message;
  }
  return std::string();
}

// Writes to the working settings only. Of the five quantities just the chosen one is stored;
// numbers entered for other factors are lost with the dialog.
bool MotionDialog::accept(int) {
  SettingsRecord& w = workingSettings();
  const MotionDialogSpec& s = spec_;
  const int k = s.kind;
  w.simulationVariant = factor_;
  w.gearSelection[s.gearModeIndex] = radioValue(1);
  // A combo without a selection yields a negative index, which is stored as gear 0.
  w.gearSelection[s.gearIndex] = std::max(selection(s.gearCombo), 0);
  const ReferenceQuantity q = quantity(factor_);
  if (q != ReferenceQuantity::None) settingOf(w, q, k) = value(s.referenceEdit);
  const double start = value(s.startEdit);
  // 36 kph in the field is stored as 10 m/s, the reverse of the factor in onCreate.
  w.simStartVelocity[k] = start / 3.6;
  w.simEndVelocity[k] = value(s.endEdit) / 3.6;
  w.simInclination[k] = value(s.inclinationEdit);
  if (s.kickTime) w.initialKickTime = start == 0 ? std::max(value(s.kickEdit), 0.1) : 0.0;
  w.saveAsDefaultSimulation[k] = checked(s.saveCheck) ? 1u : 0u;
  return true;
}

// There is no "PEV as mean" here, so from "sector time" on the factor numbers are one lower than
// in acceleration. Gear mode and gear use slots 1 and 3 against 0 and 2, so neither dialog
// overwrites the other's choice.
MotionDialogSpec decelerationDialogSpec() {
  MotionDialogSpec spec;
  spec.title = "deceleration";
  spec.kind = 2;
  spec.gearModeIndex = 1;
  spec.gearIndex = 3;
  spec.kickTime = false;
  spec.factorNames = {"maxi power", "mean power", "PEV as maxi", "sector time",
                      "distance",   "accele",     "gravity",     "constant power"};
  using Q = ReferenceQuantity;
  spec.factors = {Q::Power, Q::Power, Q::None, Q::SectorTime, Q::Distance, Q::Accele, Q::Gravity, Q::Power};
  // A negative power brakes; accele and gravity are decelerations.
  spec.limits = {{-15000, 3000}, {0, 1000}, {0, 100000}, {-10, 10}, {-1.2, 1.2}};
  spec.factorCombo = 5311;
  spec.unitLabel = 5331;
  spec.gearCombo = 5312;
  spec.automaticRadio = 5321;
  spec.selectRadio = 5322;
  spec.referenceEdit = 5341;
  spec.referenceSpin = 5351;
  spec.startEdit = 5342;
  spec.startSpin = 5352;
  spec.endEdit = 5343;
  spec.endSpin = 5353;
  spec.inclinationEdit = 5344;
  spec.inclinationSpin = 5354;
  spec.saveCheck = 3023;
  return spec;
}

// Any other command returns 2, the number also given to the Cancel button, without opening a
// dialog.
int prepareDecelerationCommand(int commandId) {
  if (commandId != 803) return 2;
  MotionDialog dialog(decelerationDialogSpec());
  return platform::runModalDialog(dialog);
}

int prepareAccelerationCommand(int commandId) {
  if (commandId != 802) return 2;
  MotionDialog dialog(accelerationDialogSpec());
  return platform::runModalDialog(dialog);
}

}  // namespace velkora
