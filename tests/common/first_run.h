#pragma once
// The first-run records as the program makes them: the settings defaults from
// applyDefaults over a cleared record, and the profile and condition entries
// copied into profileRecord() by applyProfileFromSettings and
// applyConditionFromSettings. Nothing here is derived; callers derive and
// build the gear table where they need it.

#include "base/profile_record.h"
#include "base/settings.h"
#include "base/settings_record.h"
#include "profile/profile_file.h"

namespace velkora::test_support {

// A settings record as a first run has it: every field cleared, then the
// defaults.
inline SettingsRecord firstRunSettings() {
  SettingsRecord s{};
  applyDefaults(s);
  return s;
}

// Both settings records as on a first run (working a copy of saved).
inline void setFirstRunSettings() {
  savedSettings() = firstRunSettings();
  workingSettings() = savedSettings();
}

// profileRecord() cleared, then the profile and condition entries of the
// settings (the first-run ones unless given) copied into it. The settings
// records are left as they are.
inline void setFirstRunProfile(SettingsRecord settings = firstRunSettings()) {
  resetProfileRecord();
  applyProfileFromSettings(settings);
  applyConditionFromSettings(settings);
}

}  // namespace velkora::test_support
