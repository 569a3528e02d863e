#pragma once
// What every property page of the profile, condition and preference sheets
// shares: the page is loaded from workingSettings when it is created, stores
// into workingSettings when it is applied and passes its checks, keeps its
// "save as default" check box in a flag of workingSettings, and tells the
// main window that the profile or the condition changed (change_flags.h).

#include <cstdint>
#include <string>

#include "base/settings_record.h"
#include "platform/dialog_model.h"
#include "profile/change_flags.h"

namespace velkora::profile {

// Which sheet a page belongs to: decides its "save as default" flag and the
// change flag it sets.
enum class PageGroup { Profile, Condition, Preference };

// The "save as default" flag of a page: saveAsDefaultProfile[index],
// saveAsDefaultCourse (condition 0), saveAsDefaultPeloton (condition 1) or
// saveAsDefaultPreference[index].
uint32_t& saveAsDefaultFlag(SettingsRecord& settings, PageGroup group, int index);

class SettingsPage : public platform::DialogModel {
 public:
  SettingsPage(std::string title, std::string heading, PageGroup group, int index);

  PageGroup group() const { return group_; }
  int saveAsDefaultId() const { return saveAsDefaultId_; }

 protected:
  // The "save as default" check box, normally the last control of the page.
  void addSaveAsDefaultBox(int id);
  // Fill the controls from the settings (page creation).
  virtual void load(const SettingsRecord& settings) = 0;
  // Write the staging copy into the settings (apply, after the checks).
  virtual void storeFields(SettingsRecord& settings) = 0;

 private:
  void onCreate() final;
  void store() final;

  PageGroup group_;
  int index_;
  int saveAsDefaultId_ = 0;
};

}  // namespace velkora::profile
