#include "app/command_registration.h"

#include "app/settings.h"
#include "profile/profile_commands.h"
#include "profile/reports.h"

namespace velkora {

void registerCommands() {
  registerCopySteps();
  registerProfileFileCommands();
  registerReportCommands();
}

}  // namespace velkora
