/*
 * Builds the two condition pages and carries their values between the controls and the settings
 * record. Constructors, load, onRefresh and storeFields refer to a control by the same number, so
 * a changed id must be changed in all of them. In both pages onRefresh enables the fields that the
 * chosen mode uses and recalculates the derived one, and typing leads there through onTextChanged.
 */
#include "profile/pages_condition.h"

#include "physics/environment.h"

namespace velkora::profile {
namespace {

// Radio group numbers count within one page, which is why the course and peloton pages can both
// use 1 and 2.
constexpr int kDensityGroup = 1;
constexpr int kWetnessGroup = 2;
constexpr int kModeGroup = 1;
constexpr int kRotateGroup = 2;

}  // namespace

// --- course --------------------------------------------------------------------------

CoursePage::CoursePage() : SettingsPage("course", "course condition", PageGroup::Condition, 0) {
  // The limits lie on both sides of zero because the sign tells head wind from tail wind.
  addReal(1921, 1931, "wind speed (+head -tail)", "m/s", "%5.1lf", 0.1, -30, 30, "a wind speed");
  beginGroup("air density");
  addRadio(1911, "altitude + temp", kDensityGroup, 0);
  addRadio(1912, "hecto pascal", kDensityGroup, 1);
  addReal(1922, 1932, "altitude", "m", "%5.1lf", 1, -100, 10000, "altitude");
  addReal(1923, 1933, "temperature", "Cel", "%5.1lf", 1, -50, 50, "temperature");
  addReal(1924, 1934, "hecto pascal", "hPa", "%5.1lf", 1, 0, 1500, "hecto pascal");
  beginGroup("road surface");
  addRadio(1913, "dry", kWetnessGroup, 0);
  addRadio(1914, "damp", kWetnessGroup, 1);
  addRadio(1915, "rain", kWetnessGroup, 2);
  addInteger(1925, 1935, "BPN", "", "%d", 1, 40, 100, "");
  setMessages(1925, "found too small value of the BPN", "found too large value of the BPN");
  endGroup();
  addSaveAsDefaultBox(1011);
}

void CoursePage::load(const SettingsRecord& s) {
  setValue(1921, s.windSpeed);
  setRadioValue(kDensityGroup, s.airDensityMode);
  setValue(1922, s.altitude);
  setValue(1923, s.temperature);
  // In mode 0 onRefresh replaces it by the computed pressure.
  setValue(1924, s.airPressure);
  setRadioValue(kWetnessGroup, s.roadWetness);
  setValue(1925, s.roadBpn);
}

// Mode 0 opens altitude and temperature and locks the pressure; mode 1 does the reverse. The
// pressure is overwritten only in mode 0, so a typed one survives a refresh in mode 1.
void CoursePage::onRefresh() {
  const bool computed = radioValue(kDensityGroup) == 0;
  setEnabled(1922, computed);
  setEnabled(1923, computed);
  setEnabled(1924, !computed);
  // The temperature is passed first, the altitude second, the reverse of their order on the page.
  if (computed) setValue(1924, airPressureFromAltitude(value(1923), value(1922)));
}

void CoursePage::onTextChanged(int id) {
  // Only these two fields feed the computed pressure.
  if (id != 1922 && id != 1923) return;
  // The typed text must be parsed first, since onRefresh works on value() and would otherwise
  // calculate from the previous numbers.
  parseFields();
  onRefresh();
}

// Fields of the mode not chosen are stored as well, so altitude and temperature are kept while the
// pressure is typed.
void CoursePage::storeFields(SettingsRecord& s) {
  s.airDensityMode = radioValue(kDensityGroup);
  s.windSpeed = value(1921);
  s.altitude = value(1922);
  s.temperature = value(1923);
  s.roadWetness = radioValue(kWetnessGroup);
  s.roadBpn = intValue(1925);
  s.airPressure = value(1924);
}

// --- peloton -------------------------------------------------------------------------

PelotonPage::PelotonPage() : SettingsPage("peloton", "air drag ratio under peloton / train", PageGroup::Condition, 1) {
  beginGroup("input ratio (1.000 : alone)");
  addRadio(11941, "input ratio", kModeGroup, 0);
  addReal(11951, 11961, "air drag ratio", "", "%5.3lf", 0.01, 0.3, 1, "air ratio in a peloton");
  addReal(11952, 11962, "in case of velocity", "kph", "%5.1lf", 1, 30, 100, "velocity of a peloton");
  beginGroup("calculate");
  addRadio(11942, "calculate", kModeGroup, 1);
  addInteger(11953, 11963, "number", "", "%d", 1, 2, 100, "a number of a peloton");
  addInteger(11954, 11964, "wheel distance", "cm", "%d", 1, 5, 300, "a distance of wheels");
  beginGroup("rotate top of train");
  addRadio(11943, "not", kRotateGroup, 0);
  addRadio(11944, "rotate", kRotateGroup, 1);
  endGroup();
  addReadOnly(11955, "air drag ratio");
  // The velocity is checked after the number, although it was added before it. The read-only ratio
  // 11955 takes no input and is not in the list.
  setCheckOrder({11951, 11953, 11952, 11954});
  addSaveAsDefaultBox(1012);
}

void PelotonPage::load(const SettingsRecord& s) {
  setRadioValue(kModeGroup, s.pelotonMode);
  setValue(11951, s.pelotonDragRatio);
  setValue(11952, s.pelotonVelocity);
  setRadioValue(kRotateGroup, s.pelotonRotate);
  setValue(11953, s.pelotonNumber);
  setValue(11954, s.pelotonWheelDistance);
}

void PelotonPage::onRefresh() {
  const int mode = radioValue(kModeGroup);
  const bool calculate = mode == 1;
  setEnabled(11951, !calculate);
  setEnabled(11953, calculate);
  setEnabled(11954, calculate);
  setEnabled(11943, calculate);
  setEnabled(11944, calculate);
  // Riding alone (ratio 1.0) needs no velocity.
  setEnabled(11952, calculate || value(11951) < 1.0);
  const double ratio = draftingRatioForPage(value(11951), value(11952), intValue(11953), intValue(11954),
                                            radioValue(kRotateGroup), mode);
  // Three decimals, so 0.85 shows as "0.850".
  setEditText(11955, platform::formatReal("%5.3lf", ratio));
}

void PelotonPage::onTextChanged(int) {
  parseFields();
  onRefresh();
}

void PelotonPage::storeFields(SettingsRecord& s) {
  s.pelotonMode = radioValue(kModeGroup);
  s.pelotonDragRatio = value(11951);
  s.pelotonVelocity = value(11952);
  s.pelotonRotate = radioValue(kRotateGroup);
  s.pelotonNumber = intValue(11953);
  s.pelotonWheelDistance = intValue(11954);
}

}  // namespace velkora::profile
