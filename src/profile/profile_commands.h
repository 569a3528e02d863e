#pragma once
// The profile file commands and the start-up sequence of the profile, run on
// the main thread.

#include <string>

namespace velkora {

enum class ProfileCommandResult { Done = 0, Failed = 1, Cancelled = 2 };

// 322 Load Profile Data: open-file dialog, loadProfileFile, then the loaded
// profile into both settings records, derived values, gear table and the
// full profile report; the upper pane gets the focus.
ProfileCommandResult loadProfileCommand();
// 322 on a file given by name, without the dialog (the program's argument,
// a file handed over by a second start).
ProfileCommandResult loadProfileFromPath(const std::string& path);
// 323 Save Current Profile: save-file dialog, then saveProfileFile; the upper
// pane gets the focus.
ProfileCommandResult saveProfileCommand();

// After workingSettings has been made at start-up: profile and condition
// into the ProfileRecord, derived values, gear table, the full profile
// report into the upper pane; both change flags cleared.
void applyStartupProfile();

// Registers 322 and 323 with the command executor.
void registerProfileFileCommands();

}  // namespace velkora
