#pragma once
// Command 901 "Load Activity FIT File": reads the file chosen by the open
// dialog (activityFilePath), runs the load sequence of the activity model and
// writes the summary report. The menu rule of the executor then offers 902
// and 903 from the AnalysisMode the load set.

#include <cstdint>

namespace velkora {

// The driver of 901 (worker thread). 0, or the failing code, already
// reported with ReportFitStatus.
uint32_t LoadActivity();

// AnalysisMode of the loaded activity, for the executor's menu rules.
int loadedAnalysisMode();

}  // namespace velkora
