/*
 * Connects the command numbers to the code behind them, in one call that fills the command
 * executor's registrations. A simulation command has a dialog step of its own but shares one
 * driver and one set-up, while the theory commands share both their driver and their dialog step.
 */
#include "simulation/simulation_commands.h"

#include "app/command_executor.h"
#include "physics/simulation_state.h"
#include "simulation/braking_dialog.h"
#include "simulation/coasting_dialog.h"
#include "simulation/cornering.h"
#include "simulation/motion_dialog.h"
#include "simulation/simulation_dialogs.h"
#include "simulation/simulation_executor.h"
#include "simulation/simulation_kinds.h"
#include "simulation/theory.h"

namespace velkora {

void registerSimulationCommands() {
  registerSimulationKinds();
  registerSimulationDriver(simulationDriver);
  registerSimulationSetup(setupSimulationState);
  // theoryDriver takes no id and reads the theory kind from the working settings instead.
  for (CommandId id : {701, 702, 703}) {
    registerDriver(id, theoryDriver);
    registerPreparation(id, prepareTheoryCommand);
  }
  registerPreparation(801, preparePowerVelocityCommand);
  registerPreparation(802, prepareAccelerationCommand);
  registerPreparation(803, prepareDecelerationCommand);
  registerPreparation(804, preparePatternBrakingCommand);
  registerPreparation(805, prepareCoastingCommand);
  registerPreparation(806, prepareCriticalCorneringCommand);
}

}  // namespace velkora
