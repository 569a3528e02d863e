#include "activity/activity_commands.h"

#include "activity/activity_load.h"
#include "activity/express_source_data.h"
#include "activity/prediction.h"
#include "app/command_executor.h"

namespace velkora {

void registerActivityCommands() {
  registerDriver(901, LoadActivity);
  registerDriver(902, expressSourceData);
  registerPreparation(902, runExpressSourceDataDialog);
  registerDriver(903, analyseAndPredict);
  registerPreparation(903, runAnalyseAndPredictDialog);
  registerAnalysisModeSource(loadedAnalysisMode);
}

}  // namespace velkora
