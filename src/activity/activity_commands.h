#pragma once

namespace velkora {

// Registers the activity commands with the command executor: the drivers of
// 901 (load) and 902 (express source data), the input dialog of 902
// (dialog 2052) and the AnalysisMode of the loaded activity for the menu
// rules. Both front ends call it once, before startWorker.
void registerActivityCommands();

}  // namespace velkora
