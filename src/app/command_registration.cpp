#include "app/command_registration.h"

#include "app/settings.h"
#include "profile/profile_commands.h"

namespace velkora {

void registerCommands() {
  registerCopySteps();
  registerProfileFileCommands();
}

}  // namespace velkora
