#include "profile/pages_common.h"

#include <algorithm>
#include <cmath>

namespace velkora::profile {
namespace {

bool g_profileChanged = false;
bool g_conditionChanged = false;

double defaultTorsoAngle(int position) {
  static const double kAngles[6] = {0.0, 24.0, 30.0, 41.0, 47.3, 72.5};
  return position >= 0 && position < 6 ? kAngles[position] : 0.0;
}

WheelResistPrediction defaultWheelResist(int rimDepth, int spokeCount, int modelYear) {
  const double y =
      modelYear < 2001 ? 0.0 : 9.0 * std::log10(static_cast<double>(std::min(modelYear, 2017) - 2000));
  const double resist = 38.572590548 * std::exp(0.008015186913 * spokeCount -
                                                0.00924480958 * rimDepth - 0.034550905509 * y);
  return {resist, 50.0};
}

double defaultAirPressure(double temperature, double altitude) {
  const double p = 1013.25 * std::pow(1.0 - 0.0065 * altitude / (temperature + 273.15), 5.2559);
  return p < 0.0 ? 0.0 : p;
}

double defaultDraftingRatio(double ratio, double velocity, int number, int wheelDistance, int rotate,
                            int mode) {
  if (mode == 0) return std::min(ratio, 1.0);
  if (number < 2) return 1.0;
  const double ne = number < 15 ? number : number / 10.0 + 15.0;
  double r = (1.0 / std::pow(ne, 0.2)) * (std::pow(40.0, 0.2) / std::pow(velocity, 0.2)) *
             std::pow(wheelDistance / 50.0, 0.2);
  if (rotate == 1) r = ((number - 1) * r + 1.0) / number;
  return std::min(r, 1.0);
}

const PagePhysics kDefaultPhysics = {defaultTorsoAngle, defaultWheelResist, defaultAirPressure,
                                     defaultDraftingRatio};
PagePhysics g_physics = kDefaultPhysics;

}  // namespace

uint32_t& saveAsDefaultFlag(SettingsRecord& settings, PageGroup group, int index) {
  switch (group) {
    case PageGroup::Profile:
      return settings.saveAsDefaultProfile[index];
    case PageGroup::Condition:
      return index == 0 ? settings.saveAsDefaultCourse : settings.saveAsDefaultPeloton;
    case PageGroup::Preference:
      break;
  }
  return settings.saveAsDefaultPreference[index];
}

bool& profileChanged() { return g_profileChanged; }
bool& conditionChanged() { return g_conditionChanged; }
void resetChangeFlags() {
  g_profileChanged = false;
  g_conditionChanged = false;
}

PagePhysics& pagePhysics() { return g_physics; }
void resetPagePhysics() { g_physics = kDefaultPhysics; }

SettingsPage::SettingsPage(std::string title, std::string heading, PageGroup group, int index)
    : DialogModel(std::move(title)), group_(group), index_(index) {
  setPropertyPage(true);
  addHeading(std::move(heading));
}

void SettingsPage::addSaveAsDefaultBox(int id) {
  endGroup();
  addCheckBox(id, "save as default");
  saveAsDefaultId_ = id;
}

void SettingsPage::onCreate() {
  SettingsRecord& settings = workingSettings();
  if (saveAsDefaultId_ != 0)
    setChecked(saveAsDefaultId_, saveAsDefaultFlag(settings, group_, index_) != 0);
  load(settings);
}

void SettingsPage::store() {
  SettingsRecord& settings = workingSettings();
  storeFields(settings);
  if (saveAsDefaultId_ != 0)
    saveAsDefaultFlag(settings, group_, index_) = checked(saveAsDefaultId_) ? 1u : 0u;
  if (group_ == PageGroup::Profile) profileChanged() = true;
  if (group_ == PageGroup::Condition) conditionChanged() = true;
}

}  // namespace velkora::profile
