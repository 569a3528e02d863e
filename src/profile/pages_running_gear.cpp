/*
 * Profile pages for wheels, tyres, brakes, losses and the e-Assist, and the modal dialog that
 * predicts a wheel's resistance. A page constructor creates the controls under fixed ids, load
 * fills them from a SettingsRecord and storeFields writes them back, so these three must agree on
 * the ids. Two pages also work on workingSettings directly: the wheel page, whose dialog stores
 * its inputs there before any apply, and the brake page, which fetches the other system's entries
 * from it. The e-Assist page keeps its enabled states and captions current in onRefresh and
 * refuses inconsistent ranges in check.
 */
#include "profile/pages_running_gear.h"

#include <cstdio>

#include "physics/resistances.h"

namespace velkora::profile {
namespace {

// Wheel page ids by side: [0] front, [1] rear.
constexpr int kWheelSize[2] = {1421, 1422};
constexpr int kWheelWeight[2] = {1423, 1426};
constexpr int kWheelResist[2] = {1424, 1427};
constexpr int kWheelVelocity[2] = {1425, 1428};

// Brake page ids by side.
constexpr int kBrakeRim[2] = {1611, 1613};
constexpr int kBrakeDisc[2] = {1612, 1614};
constexpr int kBrakeMaterial[2] = {1621, 1622};
constexpr int kBrakeWeight[2] = {1641, 1643};
constexpr int kBrakeSize[2] = {1642, 1644};
constexpr int kBrakeWeightCaption[2] = {1631, 1632};
constexpr int kBrakeSizeCaption[2] = {1633, 1634};
// Group 1 is the front and group 2 the rear, so choosing a system on one side leaves the other
// side's choice alone.
int brakeGroup(int side) { return side + 1; }
// Entry of the brake arrays; a system value other than 0 or 1 (a damaged
// record) is read as the rim brake so that the index stays inside the array.
int brakeEntry(int system, int side) { return (system == 1 ? 2 : 0) + side; }

// e-Assist radio groups: 1 motor, 2..4 the type of range 1..3.
constexpr int kMotorGroup = 1;
int rangeGroup(int range) { return 2 + range; }
constexpr int kRangeEnd[3] = {1832, 1834, 1836};
constexpr int kRangeRatio[3] = {1833, 1835, 1837};

// The format must hold exactly one %d. snprintf cuts a longer result to 95 characters plus the
// closing zero.
std::string numbered(const char* format, int i) {
  char text[96];
  std::snprintf(text, sizeof text, format, i);
  return text;
}

}  // namespace

// --- dialog 1450 ---------------------------------------------------------------------

WheelPredictionDialog::WheelPredictionDialog(int side) : DialogModel("predict wheel resist"), side_(side == 1 ? 1 : 0) {
  addInteger(1451, 1461, "rim depth", "mm", "%d", 1, 10, 300, "a rim depth");
  addInteger(1452, 1462, "spoke count", "", "%d", 1, 3, 36, "a spoke count");
  addInteger(1453, 1463, "model year", "A.D.", "%d", 1, 1970, 2100, "a model year");
  addButton(1, "Predict", platform::ButtonRole::Check, 1);
  addButton(2, "Cancel", platform::ButtonRole::Close, 2);
}

// Starts from workingSettings, so inputs accepted by an earlier "Predict" show up again when the
// dialog is reopened.
void WheelPredictionDialog::onCreate() {
  const SettingsRecord& s = workingSettings();
  setValue(1451, s.rimDepth[side_]);
  setValue(1452, s.spokeCount[side_]);
  setValue(1453, s.modelYear[side_]);
}

// Writes straight into workingSettings, before the wheel page is applied, because
// runWheelPrediction reads the inputs from there once the dialog has closed.
// WheelPage::onApplyFailed can take them back.
bool WheelPredictionDialog::accept(int) {
  SettingsRecord& s = workingSettings();
  s.rimDepth[side_] = intValue(1451);
  s.spokeCount[side_] = intValue(1452);
  s.modelYear[side_] = intValue(1453);
  return true;
}

// --- wheel ---------------------------------------------------------------------------

WheelPage::WheelPage() : SettingsPage("wheel", "wheel specifications", PageGroup::Profile, 3) {
  static const char* const kGroups[2] = {"front wheel", "rear wheel"};
  for (int side = 0; side < 2; ++side) {
    beginGroup(kGroups[side], 1, side == 1);
    addInteger(kWheelSize[side], kWheelSize[side] + 10, "size", "inch", "%d", 1, 10, 30, "");
    setMessages(kWheelSize[side], "found too small inches of a wheel", "found too large inches of a wheel");
    addReal(kWheelWeight[side], kWheelWeight[side] + 10, "weight", "g", "%5.1lf", 1, 250, 2500, "a wheel weight");
    addReal(kWheelResist[side], kWheelResist[side] + 10, "resist", "W(*)", "%5.1lf", 1, 10, 70,
            "a case of wheel regist");
    addReal(kWheelVelocity[side], kWheelVelocity[side] + 10, "-- in case of velocity", "kph", "%5.1lf", 1, 40, 50,
            "a case of velocity");
    // The front button is 1411 and the rear one 1412; onCommand subtracts 1411 to get the side
    // again.
    addButton(1411 + side, "predict", platform::ButtonRole::Action);
    endGroup();
  }
  addHeading("(*) : in case tyre size 23C");
  addSaveAsDefaultBox(1004);
}

void WheelPage::load(const SettingsRecord& s) {
  for (int side = 0; side < 2; ++side) {
    setValue(kWheelSize[side], s.wheelSizeInch[side]);
    setValue(kWheelResist[side], s.wheelResist[side]);
    setValue(kWheelVelocity[side], s.wheelResistVelocity[side]);
    // Snapshot of the prediction inputs for onApplyFailed, needed because the dialog overwrites
    // them in workingSettings.
    createdRimDepth_[side] = s.rimDepth[side];
    createdSpokeCount_[side] = s.spokeCount[side];
    createdModelYear_[side] = s.modelYear[side];
  }
  setValue(kWheelWeight[0], s.frontWheelWeight);
  setValue(kWheelWeight[1], s.rearWheelWeight);
  predictionPending_ = false;
}

void WheelPage::onCommand(int id) {
  if (id == 1411 || id == 1412) runWheelPrediction(id - 1411);
}

// Turns the dialog's inputs into the resistance and velocity fields of one wheel. A side other
// than 1 counts as the front, which keeps the array indexes inside 0..1.
void WheelPage::runWheelPrediction(int side) {
  side = side == 1 ? 1 : 0;
  SettingsRecord& s = workingSettings();
  s.wheelPredictTarget = side;
  WheelPredictionDialog dialog(side);
  // Any result but "Predict" (1) ends here, with the page's fields, its changed mark and
  // predictionPending_ as they were.
  if (platform::runModalDialog(dialog) != 1) return;

  const WheelResistPrediction p = predictWheelResist(s.rimDepth[side], s.spokeCount[side], s.modelYear[side]);
  double resist = p.resist;
  // The rear wheel is given 60% of the predicted resistance. A prediction of 30 W for a 26 inch
  // rear wheel becomes 30 x 0.6 = 18, then 18 x 26 / 28, about 16.7 W.
  if (side == 1) resist *= 0.6;
  // Scales linearly from a 28 inch wheel, using the size now in the field even if it has not been
  // applied. The divisor must stay a floating-point number: in integers 26 / 28 would be 0.
  resist *= intValue(kWheelSize[side]) / 28.0;
  setValue(kWheelResist[side], resist);
  setValue(kWheelVelocity[side], p.velocityKph);
  // Both wheels' fields are rewritten from the staging copy.
  const int other = 1 - side;
  setValue(kWheelResist[other], value(kWheelResist[other]));
  setValue(kWheelVelocity[other], value(kWheelVelocity[other]));
  markChanged();
  // From here until storeFields runs, workingSettings holds prediction inputs that a failed apply
  // has to undo.
  predictionPending_ = true;
}

// Puts back both sides, since the flag does not tell which wheel was predicted. With a rim depth
// of 30 at load and 50 entered in the dialog, a failed apply returns it to 30. The fields on the
// page are not touched, so the predicted resistance can still be corrected and applied.
void WheelPage::onApplyFailed() {
  if (!predictionPending_) return;
  SettingsRecord& s = workingSettings();
  for (int side = 0; side < 2; ++side) {
    s.rimDepth[side] = createdRimDepth_[side];
    s.spokeCount[side] = createdSpokeCount_[side];
    s.modelYear[side] = createdModelYear_[side];
  }
  predictionPending_ = false;
}

// The prediction inputs are not written here, as the dialog has already put them into
// workingSettings. Clearing the flag at the end lets them stand: a later onApplyFailed leaves them
// alone.
void WheelPage::storeFields(SettingsRecord& s) {
  for (int side = 0; side < 2; ++side) {
    s.wheelSizeInch[side] = intValue(kWheelSize[side]);
    s.wheelResist[side] = value(kWheelResist[side]);
    s.wheelResistVelocity[side] = value(kWheelVelocity[side]);
  }
  s.frontWheelWeight = value(kWheelWeight[0]);
  s.rearWheelWeight = value(kWheelWeight[1]);
  predictionPending_ = false;
}

// --- tyre ----------------------------------------------------------------------------

TyrePage::TyrePage() : SettingsPage("tyre", "tyre specifications", PageGroup::Profile, 4) {
  static const char* const kGroups[2] = {"front tyre", "rear tyre"};
  for (int side = 0; side < 2; ++side) {
    // Four consecutive ids per side: 1511 to 1514 for the front and 1515 to 1518 for the rear.
    // load and storeFields repeat this arithmetic, so the order of the fields must be changed in
    // all three places.
    const int base = 1511 + 4 * side;
    beginGroup(kGroups[side], 1, side == 1);
    addReal(base, base + 10, "size", "mm", "%5.1lf", 1, 18, 50, "a tyre size");
    addReal(base + 1, base + 11, "weight", "g", "%5.1lf", 1, 100, 700, "a tyre weight");
    // Needs three decimals: with the "%5.1lf" of the size and weight, a coefficient of 0.005 would
    // lose its digits.
    addReal(base + 2, base + 12, "rolling coefficient (*)", "", "%5.3lf", 0.001, 0.001, 0.01,
            "a tyre rolling coefficient");
    addReal(base + 3, base + 13, "friction coefficient (*)", "", "%5.3lf", 0.1, 0.4, 1.1,
            "a tyre friction coefficient");
    endGroup();
  }
  addHeading("(*) : in case BPN is 75");
  addSaveAsDefaultBox(1005);
}

void TyrePage::load(const SettingsRecord& s) {
  for (int side = 0; side < 2; ++side) {
    const int base = 1511 + 4 * side;
    setValue(base, s.tyreSize[side]);
    setValue(base + 1, s.tyreWeight[side]);
    setValue(base + 2, s.rollingCoefficient[side]);
    setValue(base + 3, s.frictionCoefficient[side]);
  }
}

void TyrePage::storeFields(SettingsRecord& s) {
  for (int side = 0; side < 2; ++side) {
    const int base = 1511 + 4 * side;
    s.tyreSize[side] = value(base);
    s.tyreWeight[side] = value(base + 1);
    s.rollingCoefficient[side] = value(base + 2);
    s.frictionCoefficient[side] = value(base + 3);
  }
}

// --- brake ---------------------------------------------------------------------------

BrakePage::BrakePage() : SettingsPage("brake", "brake (rim / rotor) specifications", PageGroup::Profile, 5) {
  static const char* const kGroups[2] = {"front brake", "rear brake"};
  for (int side = 0; side < 2; ++side) {
    beginGroup(kGroups[side], 1, side == 1);
    addRadio(kBrakeRim[side], "rim brake", brakeGroup(side), 0);
    addRadio(kBrakeDisc[side], "disc brake", brakeGroup(side), 1);
    // brakeMaterial holds the position in this list, through setSelection and selection.
    // Reordering the entries would change the meaning of settings already stored.
    addCombo(kBrakeMaterial[side], "material", {"carbon", "aluminum", "stainless"});
    // The weight and size captions get ids of their own because loadSide rewrites them for a rim
    // or a rotor; the texts given here are only the first ones.
    addReal(kBrakeWeight[side], kBrakeWeight[side] + 10, "rim weight", "g", "%5.1lf", 1, 50, 700, "a brake weight")
        .captionId = kBrakeWeightCaption[side];
    addReal(kBrakeSize[side], kBrakeSize[side] + 10, "rim depth", "mm", "%5.1lf", 1, 10, 300, "a brake surface size")
        .captionId = kBrakeSizeCaption[side];
    endGroup();
  }
  addSaveAsDefaultBox(1006);
}

// Fills one side for the system chosen in its radio group, not for the one in the record, so the
// radio has to be set before the call. A rear disc brake reads entry 2 + 1 = 3, a front rim brake
// entry 0.
void BrakePage::loadSide(int side, const SettingsRecord& s) {
  const int system = radioValue(brakeGroup(side));
  const int entry = brakeEntry(system, side);
  // Remembers whose entries the fields now show; onCommand compares the radio with it to tell a
  // real change from a click on the button already chosen.
  shownSystem_[side] = system;
  setSelection(kBrakeMaterial[side], s.brakeMaterial[entry]);
  setValue(kBrakeWeight[side], s.brakePartWeight[entry]);
  setValue(kBrakeSize[side], s.brakePartSize[entry]);
  setText(kBrakeWeightCaption[side], system == 1 ? "rotor weight" : "rim weight");
  setText(kBrakeSizeCaption[side], system == 1 ? "rotor diameter" : "rim depth");
}

void BrakePage::load(const SettingsRecord& s) {
  for (int side = 0; side < 2; ++side) {
    // Must come before loadSide, which takes the system from the radio group.
    setRadioValue(brakeGroup(side), s.brakeSystem[side]);
    loadSide(side, s);
  }
}

// A click on the system already shown keeps what has been typed. A change replaces the fields with
// the stored entries of the new system, so numbers typed for the old one and not yet applied are
// gone from the page.
void BrakePage::onCommand(int id) {
  for (int side = 0; side < 2; ++side) {
    if (id != kBrakeRim[side] && id != kBrakeDisc[side]) continue;
    // Only a change of system loads the other system's entries.
    if (radioValue(brakeGroup(side)) != shownSystem_[side]) loadSide(side, workingSettings());
  }
}

// Writes only the entries of the chosen system, so the other system's numbers survive. With a
// front disc brake entry 2 is written and entry 0, the front rim, keeps its values.
void BrakePage::storeFields(SettingsRecord& s) {
  for (int side = 0; side < 2; ++side) {
    const int system = radioValue(brakeGroup(side));
    const int entry = brakeEntry(system, side);
    s.brakeSystem[side] = system;
    s.brakeMaterial[entry] = selection(kBrakeMaterial[side]);
    s.brakePartWeight[entry] = value(kBrakeWeight[side]);
    s.brakePartSize[entry] = value(kBrakeSize[side]);
  }
}

// --- loss ----------------------------------------------------------------------------

LossPage::LossPage() : SettingsPage("loss", "power loss of equipment", PageGroup::Profile, 6) {
  beginGroup("shell loss");
  addReal(1711, 1721, "percentage of power", "%", "%5.1lf", 0.1, 0, 15, "loss of a shell");
  addReal(1712, 1722, "in case of torque", "Nm", "%5.1lf", 1, 10, 300, "torque of a case for a shell");
  beginGroup("mission loss");
  // Unlike the shell and wheel losses, this percentage has no reference torque beside it, because
  // it is taken as linear to power.
  addReal(1713, 1723, "percentage of power", "%", "%5.1lf", 0.1, 0, 15, "loss of a mission");
  addHeading("mission loss is known linear to power");
  beginGroup("wheel loss");
  addReal(1714, 1724, "percentage of power", "%", "%5.1lf", 0.1, 0, 15, "loss of a wheel");
  addReal(1715, 1725, "in case of torque", "Nm", "%5.1lf", 1, 10, 300, "torque of a case for a wheel");
  endGroup();
  addSaveAsDefaultBox(1007);
}

void LossPage::load(const SettingsRecord& s) {
  setValue(1711, s.shellLoss);
  setValue(1712, s.shellLossTorque);
  setValue(1713, s.missionLoss);
  setValue(1714, s.wheelLoss);
  setValue(1715, s.wheelLossTorque);
}

void LossPage::storeFields(SettingsRecord& s) {
  s.shellLoss = value(1711);
  s.shellLossTorque = value(1712);
  s.missionLoss = value(1713);
  s.wheelLoss = value(1714);
  s.wheelLossTorque = value(1715);
}

// --- e-Assist ------------------------------------------------------------------------

AssistPage::AssistPage() : SettingsPage("e-Assist", "e-Assist, ratio is e-power / human-power", PageGroup::Profile, 7) {
  beginGroup("motor location");
  addRadio(1811, "none", kMotorGroup, 0);
  addRadio(1812, "crank", kMotorGroup, 1);
  addRadio(1813, "hub", kMotorGroup, 2);
  addReal(1831, 1841, "max e-Power", "watts", "%5.1lf", 1, 0, 9999, "");

  beginGroup("1st range");
  // The first range offers no "linear"; the value 2 exists only for the later two, where onRefresh
  // adds a text for it.
  addRadio(1821, "none", rangeGroup(0), 0);
  addRadio(1822, "constant", rangeGroup(0), 1);
  addReal(kRangeEnd[0], 1842, "0.0 kph   ~ ", "kph", "%5.1lf", 1, 0, 100, "");
  addReal(kRangeRatio[0], 1843, "assist ratio", "", "%5.1lf", 0.1, 0, 10, "");

  beginGroup("2nd range");
  addRadio(1824, "none", rangeGroup(1), 0);
  addRadio(1825, "constant", rangeGroup(1), 1);
  addRadio(1826, "linear", rangeGroup(1), 2);
  // The caption is created blank under its own id, since its text, the speed at which the range
  // starts, depends on the end of the range before and is written by onRefresh. The same holds for
  // 1852 in the third range.
  addReal(kRangeEnd[1], 1844, "", "kph", "%5.1lf", 1, 0, 100, "").captionId = 1851;
  addHeading("", 1853);
  addReal(kRangeRatio[1], 1845, "assist ratio", "", "%5.1lf", 0.1, 0, 10, "");

  beginGroup("3rd range");
  addRadio(1827, "none", rangeGroup(2), 0);
  addRadio(1828, "constant", rangeGroup(2), 1);
  addRadio(1829, "linear", rangeGroup(2), 2);
  addReal(kRangeEnd[2], 1846, "", "kph", "%5.1lf", 1, 0, 100, "").captionId = 1852;
  addHeading("", 1854);
  addReal(kRangeRatio[2], 1847, "assist ratio", "", "%5.1lf", 0.1, 0, 10, "");
  endGroup();
  addSaveAsDefaultBox(1008);
}

void AssistPage::load(const SettingsRecord& s) {
  setRadioValue(kMotorGroup, s.motorLocation);
  setValue(1831, s.maxAssistPower);
  for (int i = 0; i < 3; ++i) {
    setRadioValue(rangeGroup(i), s.assistRangeType[i]);
    setValue(kRangeEnd[i], s.assistRangeEnd[i]);
    setValue(kRangeRatio[i], s.assistRatio[i]);
  }
}

// Derives everything on the page that depends on other fields: the enabled states from the radios,
// and the captions from the speeds.
void AssistPage::onRefresh() {
  setEnabled(1831, radioValue(kMotorGroup) != 0);
  for (int i = 0; i < 3; ++i) {
    const bool used = radioValue(rangeGroup(i)) != 0;
    setEnabled(kRangeEnd[i], used);
    setEnabled(kRangeRatio[i], used);
  }
  // A range begins where the one before ends, so a first range ending at 15 makes the second one's
  // caption read "15.0 kph   ~ ".
  setText(1851, platform::formatReal("%5.1lf kph   ~ ", value(kRangeEnd[0])));
  setText(1852, platform::formatReal("%5.1lf kph   ~ ", value(kRangeEnd[1])));
  // For a linear range the ratio belongs to the range's own end speed, hence the "at" text; with
  // another type the text is cleared.
  setText(1853, radioValue(rangeGroup(1)) == 2 ? platform::formatReal("at %5.1lf kph   ~ ", value(kRangeEnd[1]))
                                               : std::string());
  setText(1854, radioValue(rangeGroup(2)) == 2 ? platform::formatReal("at %5.1lf kph   ~ ", value(kRangeEnd[2]))
                                               : std::string());
}

// Returns the message of the first rule broken, or an empty string when all hold, so the order of
// the tests decides what the user sees first.
std::string AssistPage::check() {
  const int motor = radioValue(kMotorGroup);
  int type[3];
  double end[3];
  double ratio[3];
  for (int i = 0; i < 3; ++i) {
    type[i] = radioValue(rangeGroup(i));
    end[i] = value(kRangeEnd[i]);
    ratio[i] = value(kRangeRatio[i]);
  }
  // Testing the first range is enough: the loop below refuses a used range after a void one, so
  // without a motor none of the three can be used.
  if (motor == 0 && type[0] != 0) return "found illegal motor location";
  const double power = value(1831);
  // Written as a negated comparison so that NaN is refused too; power < 0.0 would let it through.
  if (!(power >= 0.0) || power > 9999.0) return "found illegal maximum e-Power value";
  for (int i = 1; i < 3; ++i) {
    if (type[i] != 0 && type[i - 1] == 0) return numbered("found illegal void range %d", i);
    // Applies to void ranges as well. Ends of 15, 25 and 20 fail at i = 2 because 25 > 20, while
    // equal ends pass.
    if (end[i - 1] > end[i]) return numbered("found illegal speed order of a range %d", i);
    // A constant ratio of 0 would give no assistance, which is what "none" is for; a linear range
    // may have 0 at its end.
    if (type[i] == 1 && ratio[i] == 0.0) return numbered("found non-sense ratio for constant range %d", i);
  }
  // The limits are the ones given to addReal for these fields, 0 to 100 kph and 0 to 10, and are
  // tested for void ranges too.
  for (int i = 0; i < 3; ++i) {
    if (!(end[i] >= 0.0)) return numbered("found too small speed of range %d", i);
    if (end[i] > 100.0) return numbered("found too large speed of range %d", i);
    if (!(ratio[i] >= 0.0)) return numbered("found too small ratio of range %d", i);
    if (ratio[i] > 10.0) return numbered("found too large ratio of range %d", i);
  }
  return std::string();
}

// The end and ratio of a void range are stored as well, so they are still there when the range is
// switched on again.
void AssistPage::storeFields(SettingsRecord& s) {
  s.motorLocation = radioValue(kMotorGroup);
  s.maxAssistPower = value(1831);
  for (int i = 0; i < 3; ++i) {
    s.assistRangeType[i] = radioValue(rangeGroup(i));
    s.assistRangeEnd[i] = value(kRangeEnd[i]);
    s.assistRatio[i] = value(kRangeRatio[i]);
  }
}

}  // namespace velkora::profile
