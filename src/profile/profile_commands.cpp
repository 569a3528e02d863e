/*
 * Runs the load and save commands for profile files and the first fill of the profile at start-up.
 * Loading goes from the file into the ProfileRecord, from there into the working and saved
 * settings, and then through the derived values, gear table and report. Start-up goes the other
 * way, from the working settings into the ProfileRecord.
 */
#include "profile/profile_commands.h"

#include <cstring>
#include <string>

#include "app/command_executor.h"
#include "app/recent_files.h"
#include "base/settings_record.h"
#include "physics/gear_table.h"
#include "physics/profile_derivation.h"
#include "platform/platform.h"
#include "profile/change_flags.h"
#include "profile/profile_file.h"
#include "profile/profile_report.h"

namespace velkora {
namespace {

platform::FileDialogSpec profileDialogSpec(const char* title) {
  platform::FileDialogSpec spec;
  spec.title = title;
  spec.kind = platform::FileKind::Profile;
  spec.filters = {{"profile file (*.pro)", "*.pro"}, {"all files (*.*)", "*.*"}};
  spec.selectedFilter = 0;
  spec.defaultExtension = "pro";
  return spec;
}

// The ProfileRecord must be filled before this call, and the report comes last so that it shows
// the new values.
void deriveAndReport() {
  deriveProfileValues();
  buildGearTable();
  writeFullProfileReport();
}

}  // namespace

ProfileCommandResult loadProfileCommand() {
  platform::FileDialogSpec spec = profileDialogSpec("open file selected");
  spec.fileMustExist = true;
  std::string path;
  if (!platform::current().openFileDialog(spec, path)) return ProfileCommandResult::Cancelled;
  return loadProfileFromPath(path);
}

ProfileCommandResult loadProfileFromPath(const std::string& path) {
  SettingsRecord& working = workingSettings();
  SettingsRecord& saved = savedSettings();
  // A refused file leaves the ProfileRecord and both settings records unchanged.
  if (loadProfileFile(path, working) != 0) return ProfileCommandResult::Failed;
  // loadProfileFile puts the name only into the working settings; without this copy the two
  // records would differ.
  std::memcpy(saved.profileFileName, working.profileFileName, sizeof saved.profileFileName);
  settingsFromProfile(working);
  settingsFromProfile(saved);
  deriveAndReport();
  profile::profileChanged() = false;
  rememberRecentFile(RecentKind::Profile, path);
  platform::current().focusPane(platform::kUpperPane);
  return ProfileCommandResult::Done;
}

ProfileCommandResult saveProfileCommand() {
  platform::FileDialogSpec spec = profileDialogSpec("save file as ...");
  spec.confirmOverwrite = true;
  std::string path;
  if (!platform::current().saveFileDialog(spec, path)) return ProfileCommandResult::Cancelled;
  // The data written comes from the ProfileRecord; workingSettings is passed to receive the file
  // name.
  if (saveProfileFile(path, workingSettings()) != 0) return ProfileCommandResult::Failed;
  platform::current().focusPane(platform::kUpperPane);
  return ProfileCommandResult::Done;
}

void applyStartupProfile() {
  SettingsRecord& working = workingSettings();
  applyProfileFromSettings(working);
  applyConditionFromSettings(working);
  deriveAndReport();
  profile::resetChangeFlags();
}

void registerProfileFileCommands() {
  // The result is dropped because the status line has already told the outcome.
  registerImmediate(322, [](CommandId) { loadProfileCommand(); });
  registerImmediate(323, [](CommandId) { saveProfileCommand(); });
}

}  // namespace velkora
