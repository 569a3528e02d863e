#pragma once

namespace velkora {

// Registers every subsystem's drivers, input dialogs, immediate handlers and
// copy steps with the command executor. Both front ends call it once, before
// startWorker. A subsystem that lands adds its registration call here.
void registerCommands();

// Registers the six copy steps (savedSettings <- workingSettings of a
// settings group) with the command executor; part of registerCommands.
void registerCopySteps();

}  // namespace velkora
