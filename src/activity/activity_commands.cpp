/*
 * Ties the activity command numbers to the functions that run them and to the dialogs that gather
 * their input, and hands the executor the source of the analysis mode.
 */
#include "activity/activity_commands.h"

#include "activity/activity_load.h"
#include "activity/activity_options.h"
#include "activity/analysed_fit_commands.h"
#include "activity/express_source_data.h"
#include "activity/prediction.h"
#include "app/command_executor.h"

namespace velkora {

void registerActivityCommands() {
  keepActivityOptions();
  // 901 gets no preparation here: LoadActivity takes its path from activityFilePath.
  registerDriver(901, LoadActivity);
  registerDriver(902, expressSourceData);
  registerPreparation(902, runExpressSourceDataDialog);
  registerDriver(903, analyseAndPredict);
  registerPreparation(903, runAnalyseAndPredictDialog);
  registerDriver(904, CreateAnalysedFit);
  registerPreparation(904, runCreateAnalysedFitDialog);
  registerDriver(910, AnalyseAndCreateAtOneStroke);
  registerPreparation(910, runAtOneStrokeDialog);
  registerAnalysisModeSource(loadedAnalysisMode);
}

}  // namespace velkora
