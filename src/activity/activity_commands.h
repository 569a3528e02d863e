#pragma once

namespace velkora {

// Registers the activity commands with the command executor: the drivers of
// 901 (load), 902 (express source data), 903 (analyse and predict), 904
// (create the analysed FIT file) and 910 (at one stroke), their input
// dialogs (2052, 2053, 2054, 2060) and the AnalysisMode of the loaded
// activity for the menu rules. Both front ends call it once, before startWorker.
void registerActivityCommands();

}  // namespace velkora
