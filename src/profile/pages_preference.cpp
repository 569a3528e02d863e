/*
 * Builds the preference pages and carries their values between the controls and the settings
 * record. Each constructor adds controls under fixed ids, and load and storeFields use the same
 * ids, so a change in one place must be made in the others. Yes/no settings are numbers in the
 * record and check boxes on the page, while alternatives are radio groups whose value is stored as
 * the mode. The index given to the base class, 0 to 6, selects the page's element of
 * saveAsDefaultPreference.
 */
#include "profile/pages_preference.h"

namespace velkora::profile {
namespace {

// The initial values page may use 1 again because it is a separate page; the two interval groups
// share a page and need different numbers.
constexpr int kAccelGroup = 1;
constexpr int kDecelGroup = 2;
constexpr int kInitialGroup = 1;

}  // namespace

// --- PREF1 physiology --------------------------------------------------------------

PhysiologyPage::PhysiologyPage() : SettingsPage("physiology", "physiological factors", PageGroup::Preference, 0) {
  // This setting also decides whether the FTP field on the human page can be edited.
  addCheckBox(2111, "use FTP for traning level and score");
  addReal(2121, 2131, "energy effiency", "", "%5.3lf", 0.001, 0.1, 0.5, "");
  setMessages(2121, "found too small value of an energy efficiency", "found too large value of an energy efficiency");
  addHeading("-- of muscle, i.e. effective ratio for ingestion");
  addSaveAsDefaultBox(2001);
}

void PhysiologyPage::load(const SettingsRecord& s) {
  // A nonzero number in the record ticks the box, but storing writes exactly 1 or 0: a loaded 2
  // comes back as 1.
  setChecked(2111, s.useFtpForTraining != 0);
  setValue(2121, s.energyEfficiency);
}

void PhysiologyPage::storeFields(SettingsRecord& s) {
  s.useFtpForTraining = checked(2111) ? 1u : 0u;
  s.energyEfficiency = value(2121);
}

// --- PREF2 process interval ----------------------------------------------------------

ProcessIntervalPage::ProcessIntervalPage()
    : SettingsPage("process interval", "process interval of acceleration and deceleration", PageGroup::Preference, 1) {
  static const char* const kGroups[2] = {"acceleration", "deceleration"};
  const int groups[2] = {kAccelGroup, kDecelGroup};
  // Ids follow from i: the first pass makes radios 2211 and 2212 with edit 2221, the second makes
  // 2213 and 2214 with edit 2222. load, onRefresh and storeFields spell these numbers out, so the
  // formula and they must agree.
  for (int i = 0; i < 2; ++i) {
    beginGroup(kGroups[i], 1, i == 1);
    addRadio(2211 + 2 * i, "auto", groups[i], 0);
    addRadio(2212 + 2 * i, "input", groups[i], 1);
    // The limits run from 0.01 to 0.1 seconds, the same for both groups.
    addReal(2221 + i, 2231 + i, "recording interval", "sec", "%5.3lf", 0.01, 0.01, 0.1, "");
    setMessages(2221 + i, "found too small value of a recording interval",
                "found too large value of a recording interval");
    endGroup();
  }
  addSaveAsDefaultBox(2002);
}

void ProcessIntervalPage::load(const SettingsRecord& s) {
  setRadioValue(kAccelGroup, s.processIntervalMode[0]);
  setRadioValue(kDecelGroup, s.processIntervalMode[1]);
  setValue(2221, s.recordingInterval[0]);
  setValue(2222, s.recordingInterval[1]);
}

// An interval can be edited only while its own group stands on "input"; the two groups do not
// affect each other.
void ProcessIntervalPage::onRefresh() {
  setEnabled(2221, radioValue(kAccelGroup) == 1);
  setEnabled(2222, radioValue(kDecelGroup) == 1);
}

// Element 0 is acceleration, element 1 deceleration. The intervals are stored in "auto" as well,
// so a number entered earlier is still there after switching back to "input".
void ProcessIntervalPage::storeFields(SettingsRecord& s) {
  s.processIntervalMode[0] = radioValue(kAccelGroup);
  s.processIntervalMode[1] = radioValue(kDecelGroup);
  s.recordingInterval[0] = value(2221);
  s.recordingInterval[1] = value(2222);
}

// --- PREF3 specific heat, PREF4 emittance ---------------------------------------------

MaterialPage::MaterialPage(Property property)
    : SettingsPage(property == Property::SpecificHeat ? "specific heat" : "emittance",
                   property == Property::SpecificHeat ? "specific heats of each material as rim or rotor"
                                                      : "emittances of each material as rim or rotor",
                   PageGroup::Preference, property == Property::SpecificHeat ? 2 : 3),
      property_(property) {
  // One class serves two pages, and the property decides the texts, the ids and the array used.
  // The base class is constructed before property_ is set, so its arguments test the constructor
  // parameter instead of the member.
  const bool heat = property == Property::SpecificHeat;
  addHeading(heat ? "-- in case of material temperature is 25 Celsius" : "-- please care for surface treatment");
  // Specific heat takes edits 2311 to 2313 and spins 2321 to 2323, emittance 2411 to 2413 and 2421
  // to 2423. load and storeFields repeat the first edit number.
  const int edit = heat ? 2311 : 2411;
  const int spin = heat ? 2321 : 2421;
  // The order is the element order of the stored arrays: carbon 0, aluminum 1, stainless 2.
  // Reordering the names would attach saved values to the wrong material.
  static const char* const kMaterials[3] = {"carbon", "aluminum", "stainless"};
  for (int i = 0; i < 3; ++i) {
    addReal(edit + i, spin + i, kMaterials[i], heat ? "J/gK" : "", "%5.3lf", 0.001, 0.1, 1, "");
    if (heat) {
      setMessages(edit + i, "found too small value of a specific heat", "found too large value of a specific heat");
    } else {
      setMessages(edit + i, "found too small value of an emittance", "found too large value of an emittance");
    }
  }
  addSaveAsDefaultBox(heat ? 2003 : 2004);
}

void MaterialPage::load(const SettingsRecord& s) {
  const bool heat = property_ == Property::SpecificHeat;
  const double* values = heat ? s.specificHeat : s.emittance;
  for (int i = 0; i < 3; ++i) setValue((heat ? 2311 : 2411) + i, values[i]);
}

void MaterialPage::storeFields(SettingsRecord& s) {
  const bool heat = property_ == Property::SpecificHeat;
  // Points into the record itself, so the assignments in the loop change the settings directly.
  double* values = heat ? s.specificHeat : s.emittance;
  for (int i = 0; i < 3; ++i) values[i] = value((heat ? 2311 : 2411) + i);
}

// --- PREF5 graph -----------------------------------------------------------------------

GraphPage::GraphPage() : SettingsPage("graph", "graph", PageGroup::Preference, 4) {
  addCheckBox(3011, "express graph");
  addHeading("-- acceleration, deceleration, braking, inclination");
  beginGroup("express frequency band graph");
  addCheckBox(3012, "power and velocity");
  addCheckBox(3013, "critical cornering");
  endGroup();
  addSaveAsDefaultBox(2005);
}

void GraphPage::load(const SettingsRecord& s) {
  setChecked(3011, s.expressGraph != 0);
  setChecked(3012, s.frequencyBandPowerVelocity != 0);
  setChecked(3013, s.frequencyBandCornering != 0);
}

void GraphPage::storeFields(SettingsRecord& s) {
  s.expressGraph = checked(3011) ? 1u : 0u;
  s.frequencyBandPowerVelocity = checked(3012) ? 1u : 0u;
  s.frequencyBandCornering = checked(3013) ? 1u : 0u;
}

// --- PREF6 initial values ----------------------------------------------------------------

InitialValuesPage::InitialValuesPage()
    : SettingsPage("initial values", "initial values of simulation parameters", PageGroup::Preference, 5) {
  addRadio(2611, "always default values", kInitialGroup, 0);
  addRadio(2612, "reflect previous input", kInitialGroup, 1);
  addSaveAsDefaultBox(2006);
}

void InitialValuesPage::load(const SettingsRecord& s) {
  // The record holds the mode unsigned while radio values are int, hence the casts here and in
  // storeFields.
  setRadioValue(kInitialGroup, static_cast<int>(s.initialValuesMode));
}

void InitialValuesPage::storeFields(SettingsRecord& s) {
  s.initialValuesMode = static_cast<uint32_t>(radioValue(kInitialGroup));
}

// --- PREF7 GPS data ------------------------------------------------------------------------

GpsPage::GpsPage() : SettingsPage("GPS data", "GPS data", PageGroup::Preference, 6) {
  // The lower limit is 0, so a threshold of zero passes the range check.
  addReal(2721, 2731, "threshold speed", "kph", "%5.1lf", 0.1, 0, 20, "");
  setMessages(2721, "found too small value of the speed", "found too large value of the speed");
  addHeading("-- excludes records in case under the speed");
  addCheckBox(2711, "detect braking");
  addCheckBox(2712, "limit power prediction");
  addReal(2722, 2732, "threshold power", "watts", "%5.1lf", 0.1, 0, 5000, "");
  setMessages(2722, "found too small value as the threshold power", "found too large value as the threshold power");
  addHeading("-- as a limitation for prediction");
  addSaveAsDefaultBox(2007);
}

void GpsPage::load(const SettingsRecord& s) {
  setValue(2721, s.gpsThresholdSpeed);
  setChecked(2711, s.gpsDetectBraking != 0);
  setChecked(2712, s.gpsLimitPowerPrediction != 0);
  setValue(2722, s.gpsThresholdPower);
}

// The threshold power can be edited only while "limit power prediction" is ticked.
void GpsPage::onRefresh() { setEnabled(2722, checked(2712)); }

void GpsPage::storeFields(SettingsRecord& s) {
  s.gpsThresholdSpeed = value(2721);
  s.gpsDetectBraking = checked(2711) ? 1u : 0u;
  s.gpsLimitPowerPrediction = checked(2712) ? 1u : 0u;
  // Stored whether or not the limit is on, so unticking the box does not lose the number.
  s.gpsThresholdPower = value(2722);
}

}  // namespace velkora::profile
