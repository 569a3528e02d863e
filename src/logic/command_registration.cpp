/*
 * Connects the subsystems to the command executor by calling their registration functions, the
 * copy steps first. Nothing is copied or run here; a step takes effect when the executor calls it.
 * Commands 302 and 303 are registered elsewhere, by registerMainWindowCommands.
 */
#include "logic/command_registration.h"

#include "activity/activity_commands.h"
#include "app/command_executor.h"
#include "base/settings.h"
#include "base/settings_record.h"
#include "calibration/calibration_commands.h"
#include "fit_tools/fit_tool_commands.h"
#include "profile/profile_commands.h"
#include "profile/reports.h"
#include "profile/sheets.h"
#include "simulation/simulation_commands.h"

namespace velkora {

// The lambdas fetch both settings records when a step runs, not at registration, so they work on
// the values of that moment.
void registerCopySteps() {
  registerCopyStep(CopyGroup::Profile, [] { copyProfileDefaults(savedSettings(), workingSettings()); });
  registerCopyStep(CopyGroup::Condition, [] { copyConditionDefaults(savedSettings(), workingSettings()); });
  registerCopyStep(CopyGroup::Preference, [] { copyPreferenceDefaults(savedSettings(), workingSettings()); });
  registerCopyStep(CopyGroup::Theory, [] { copyTheoryDefaults(savedSettings(), workingSettings()); });
  registerCopyStep(CopyGroup::Simulation, [] { copySimulationDefaults(savedSettings(), workingSettings()); });
  registerCopyStep(CopyGroup::Gps, [] { copyGpsDefaults(savedSettings(), workingSettings()); });
}

void registerCommands() {
  registerCopySteps();
  registerProfileFileCommands();
  registerReportCommands();
  profile::registerSheetCommands();
  registerSimulationCommands();
  registerActivityCommands();
  registerFitToolCommands();
  registerCalibrationCommands();
}

}  // namespace velkora
