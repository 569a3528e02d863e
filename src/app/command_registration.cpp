/*
 * Runs the registration function of each subsystem in turn; the command executor expects the
 * drivers, handlers and copy steps to be in place before startWorker is called.
 */
#include "app/command_registration.h"

#include "activity/activity_commands.h"
#include "app/settings.h"
#include "fit_tools/fit_tool_commands.h"
#include "profile/profile_commands.h"
#include "profile/reports.h"
#include "profile/sheets.h"
#include "simulation/simulation_commands.h"

namespace velkora {

void registerCommands() {
  registerCopySteps();
  registerProfileFileCommands();
  registerReportCommands();
  profile::registerSheetCommands();
  registerSimulationCommands();
  registerActivityCommands();
  registerFitToolCommands();
}

}  // namespace velkora
