/*
 * Builds the human, equip and shift pages and carries their values between the controls and the
 * settings record. Controls are known by number, and a page's constructor, load, onRefresh and
 * storeFields must agree on it. Some fields depend on others: the position sets the torso angle,
 * the shell type opens the aero ratio, and the two counts on the shift page decide which tooth
 * fields are open and which are checked.
 */
#include "profile/pages_profile.h"

#include "physics/resistances.h"

namespace velkora::profile {
namespace {

// Number of entries in the position list. Entry 0 means a typed angle, 1 to 5 are positions with
// an angle of their own.
constexpr int kPositionCount = 6;

// Chainrings use edits 1322 to 1324 and sprockets 1326 to 1340; 1325 between them is the sprocket
// count.
int chainringEdit(int i) { return 1322 + i; }
int sprocketEdit(int i) { return 1326 + i; }

}  // namespace

// --- human -----------------------------------------------------------------------

HumanPage::HumanPage() : SettingsPage("human", "human build and abilities", PageGroup::Profile, 0) {
  addReal(1111, 1121, "human height", "cm", "%5.1lf", 1, 100, 250, "a human height");
  addReal(1112, 1122, "human weight", "kg", "%5.1lf", 1, 30, 200, "a human weight");
  // The index in this list is what the record stores and what torsoAngleForPosition receives, so
  // the order must not change without converting saved values.
  addCombo(1131, "position", {"-- torso angle --", "aerobar", "drop position", "bracket", "top position", "dancing"});
  addReal(1113, 1123, "torso angle", "deg", "%5.1lf", 1, 0, 90, "a torso angle");
  addReal(1114, 1124, "cadence usual", "rpm", "%5.1lf", 1, 30, 300, "a usual cadence");
  addReal(1115, 1125, "cadence powered max", "rpm", "%5.1lf", 1, 30, 300, "a maximum cadence");
  addReal(1116, 1126, "cadence shift up", "rpm", "%5.1lf", 1, 30, 300, "a shift-up cadence");
  addReal(1117, 1127, "cadence shift down", "rpm", "%5.1lf", 1, 30, 300, "a shift-down cadence");
  addReal(1118, 1128, "FTP", "W", "%5.1lf", 1, 100, 700, "a FTP");
  addHeading("-- can be enabled in preference for traning level");
  addSaveAsDefaultBox(1001);
}

void HumanPage::load(const SettingsRecord& s) {
  setValue(1111, s.bodyHeight);
  setValue(1112, s.bodyWeight);
  setSelection(1131, s.ridingPosition);
  // A chosen position shows its own angle instead of the stored one.
  const bool typed = s.ridingPosition <= 0 || s.ridingPosition >= kPositionCount;
  // An index outside 1 to 5, such as 6, is treated like 0 and shows the stored angle.
  setValue(1113, typed ? s.torsoAngle : torsoAngleForPosition(s.ridingPosition));
  setValue(1114, s.cadenceUsual);
  setValue(1115, s.cadencePoweredMax);
  setValue(1116, s.cadenceShiftUp);
  setValue(1117, s.cadenceShiftDown);
  setValue(1118, s.ftp);
  // The switch belongs to the physiology preferences. It is copied when the page loads, and
  // onRefresh goes by this copy.
  ftpEnabled_ = s.useFtpForTraining != 0;
}

void HumanPage::onRefresh() {
  setEnabled(1113, selection(1131) == 0);
  setEnabled(1118, ftpEnabled_);
}

void HumanPage::onCommand(int id) {
  if (id != 1131) return;
  const int position = selection(1131);
  // Going back to entry 0 leaves the last angle in the field as a starting point for typing.
  if (position > 0 && position < kPositionCount) setValue(1113, torsoAngleForPosition(position));
}

void HumanPage::storeFields(SettingsRecord& s) {
  s.bodyHeight = value(1111);
  s.bodyWeight = value(1112);
  // Takes the angle shown, so choosing a position also replaces the torso angle that was typed
  // before.
  s.torsoAngle = value(1113);
  s.cadenceUsual = value(1114);
  s.cadencePoweredMax = value(1115);
  s.cadenceShiftUp = value(1116);
  s.cadenceShiftDown = value(1117);
  s.ftp = value(1118);
  s.ridingPosition = selection(1131);
}

// --- equip -----------------------------------------------------------------------

EquipPage::EquipPage() : SettingsPage("equip", "principal equipment", PageGroup::Profile, 1) {
  // The lists on this page are stored by index as well, so new entries belong at the end.
  addCombo(1211, "wear", {"skin suit", "bike summer", "bike winter", "casual summer", "casual winter"});
  addCombo(1212, "helmet", {"none", "normal", "aero"});
  addReal(1241, 1251, "bike weight", "kg", "%7.3lf", 0.1, 5, 30, "an equipment weight");
  addCheckBox(1221, "except wheels");
  beginGroup("shell");
  addRadio(1231, "normal", 1, 0);
  addRadio(1232, "aero", 1, 1);
  addReal(1242, 1252, "aero ratio of shell", "", "%7.3lf", 0.1, 0.3, 1, "a shell air ratio");
  endGroup();
  addSaveAsDefaultBox(1002);
}

void EquipPage::load(const SettingsRecord& s) {
  setSelection(1211, s.wear);
  setSelection(1212, s.helmet);
  setChecked(1221, s.weightExceptWheels != 0);
  setRadioValue(1, s.shellType);
  // One field serves two stored weights; the flag selects the one to show.
  setValue(1241, s.weightExceptWheels != 0 ? s.equipmentWeightExceptWheels : s.equipmentWeight);
  setValue(1242, s.shellAeroRatio);
}

// The aero ratio can be edited only for shell type 1, "aero"; it is stored for either type.
void EquipPage::onRefresh() { setEnabled(1242, radioValue(1) == 1); }

void EquipPage::storeFields(SettingsRecord& s) {
  s.wear = selection(1211);
  s.helmet = selection(1212);
  s.shellType = radioValue(1);
  // Which weight the field holds follows the stored state, not the box.
  if (s.weightExceptWheels != 0) {
    s.equipmentWeightExceptWheels = value(1241);
  } else {
    s.equipmentWeight = value(1241);
  }
  s.shellAeroRatio = value(1242);
  // Written last because the choice of weight above reads the flag as it was. With a stored 0 and
  // the box newly ticked, 8.5 goes into equipmentWeight, and only then does the flag become 1.
  s.weightExceptWheels = checked(1221) ? 1 : 0;
}

// --- shift -----------------------------------------------------------------------

ShiftPage::ShiftPage() : SettingsPage("shift", "shifting profile", PageGroup::Profile, 2) {
  addReal(1311, 1351, "time loss of shifting", "sec", "%5.3lf", 0.1, 0, 1, "a shifting time loss");
  addReal(1312, 1352, "clank length", "mm", "%5.1lf", 1, 100, 200, "a crank length");

  static const char* const kRings[3] = {"outer", "middle", "inner"};
  beginGroup("chainring");
  addInteger(1321, 1361, "count", "", "%d", 1, 1, 3, "");
  setMessages(1321, "found too small value of chainring count", "found too large value of chainring count");
  for (int i = 0; i < 3; ++i) {
    // The spin ids run on from the count's 1361: 1362 to 1364 here, and 1366 to 1380 for the
    // sprockets after 1365.
    addInteger(chainringEdit(i), 1362 + i, kRings[i], "", "%d", 1, 28, 70, "");
    setMessages(chainringEdit(i), "found too small tooth of chainring", "found too large tooth of chainring");
  }
  endGroup();

  static const char* const kSprockets[15] = {"top", "2nd",  "3rd",  "4th",  "5th",  "6th",  "7th", "8th",
                                             "9th", "10th", "11th", "12th", "13th", "14th", "15th"};
  beginGroup("sprocket", 3);
  addInteger(1325, 1365, "count", "", "%d", 1, 1, 15, "");
  setMessages(1325, "found too small value of sprockets count", "found too large value of sprockets count");
  for (int i = 0; i < 15; ++i) {
    addInteger(sprocketEdit(i), 1366 + i, kSprockets[i], "", "%d", 1, 8, 40, "");
    setMessages(sprocketEdit(i), "found too small tooth of sprockets", "found too large tooth of sprockets");
  }
  endGroup();
  addSaveAsDefaultBox(1003);
}

void ShiftPage::load(const SettingsRecord& s) {
  setValue(1311, s.shiftingTimeLoss);
  setValue(1312, s.crankLength);
  setValue(1321, s.chainringCount);
  for (int i = 0; i < 3; ++i) setValue(chainringEdit(i), s.chainringTeeth[i]);
  setValue(1325, s.sprocketCount);
  for (int i = 0; i < 15; ++i) setValue(sprocketEdit(i), s.sprocketTeeth[i]);
}

// With a count of 2, outer and middle are open and inner is locked. Sprockets work alike: a count
// of 11 opens "top" to "11th".
void ShiftPage::onRefresh() {
  const int rings = intValue(1321);
  for (int i = 0; i < 3; ++i) setEnabled(chainringEdit(i), i < rings);
  const int sprockets = intValue(1325);
  for (int i = 0; i < 15; ++i) setEnabled(sprocketEdit(i), i < sprockets);
}

// Checks only the tooth fields in use, so a number left out of range in a locked one does not
// block the page. The first message found is returned; an empty string means that all checks
// passed.
std::string ShiftPage::check() {
  // The chainring count is checked before it bounds the next loop. Unchecked, a 4 would reach
  // chainringEdit(3) = 1325, the sprocket count.
  for (int id : {1311, 1312, 1321}) {
    std::string message = rangeMessage(id);
    if (!message.empty()) return message;
  }
  for (int i = 0; i < intValue(1321); ++i) {
    std::string message = rangeMessage(chainringEdit(i));
    if (!message.empty()) return message;
  }
  // The same order for sprockets: the count must be within 1 to 15 before the loop relies on it.
  std::string message = rangeMessage(1325);
  if (!message.empty()) return message;
  for (int i = 0; i < intValue(1325); ++i) {
    message = rangeMessage(sprocketEdit(i));
    if (!message.empty()) return message;
  }
  return std::string();
}

void ShiftPage::storeFields(SettingsRecord& s) {
  s.shiftingTimeLoss = value(1311);
  s.crankLength = value(1312);
  s.chainringCount = intValue(1321);
  // All three chainrings, and below all fifteen sprockets, are stored whatever the counts say, so
  // raising a count later brings the earlier teeth back.
  for (int i = 0; i < 3; ++i) s.chainringTeeth[i] = intValue(chainringEdit(i));
  s.sprocketCount = intValue(1325);
  for (int i = 0; i < 15; ++i) s.sprocketTeeth[i] = intValue(sprocketEdit(i));
}

}  // namespace velkora::profile
