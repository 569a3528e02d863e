/*
 * Implements the fixed frame around a settings page: onCreate and store handle the "save as
 * default" flag and the change flags, and call the page's own load and storeFields in between.
 * Both work on the same record from workingSettings().
 */
#include "profile/pages_common.h"

namespace velkora::profile {

uint32_t& saveAsDefaultFlag(SettingsRecord& settings, PageGroup group, int index) {
  switch (group) {
    case PageGroup::Profile:
      return settings.saveAsDefaultProfile[index];
    case PageGroup::Condition:
      return index == 0 ? settings.saveAsDefaultCourse : settings.saveAsDefaultPeloton;
    case PageGroup::Preference:
      // Leaves the switch for the return below it, so the function also returns a reference on the
      // path past the switch.
      break;
  }
  return settings.saveAsDefaultPreference[index];
}

SettingsPage::SettingsPage(std::string title, std::string heading, PageGroup group, int index)
    : DialogModel(std::move(title)), group_(group), index_(index) {
  setPropertyPage(true);
  addHeading(std::move(heading));
}

void SettingsPage::addSaveAsDefaultBox(int id) {
  // Closes an open group first, so that the box stands outside it.
  endGroup();
  addCheckBox(id, "save as default");
  saveAsDefaultId_ = id;
}

void SettingsPage::onCreate() {
  SettingsRecord& settings = workingSettings();
  // Id 0 means that the page has no such box.
  if (saveAsDefaultId_ != 0) setChecked(saveAsDefaultId_, saveAsDefaultFlag(settings, group_, index_) != 0);
  load(settings);
}

void SettingsPage::store() {
  SettingsRecord& settings = workingSettings();
  storeFields(settings);
  if (saveAsDefaultId_ != 0) saveAsDefaultFlag(settings, group_, index_) = checked(saveAsDefaultId_) ? 1u : 0u;
  if (group_ == PageGroup::Profile) profileChanged() = true;
  if (group_ == PageGroup::Condition) conditionChanged() = true;
}

}  // namespace velkora::profile
