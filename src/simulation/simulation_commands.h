#pragma once
// Plugs the theory commands (701..703) and the simulation commands
// (801..806) into the command executor: drivers, the simulation set-up and
// the input dialogs.

namespace velkora {

void registerSimulationCommands();

}  // namespace velkora
