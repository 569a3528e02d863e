#include "activity/activity_load.h"

#include "activity/activity_report.h"
#include "app/command_executor.h"
#include "fit/fit_file.h"
#include "fit/fit_result.h"
#include "platform/platform.h"
#include "ride/activity_model.h"
#include "ride/fit_source.h"
#include "ride/fit_status.h"

namespace velkora {

uint32_t LoadActivity() {
  const char* path = activityFilePath();
  FitFileBuffer buffer;
  if (const uint32_t code = readFitSource(buffer, path); code != 0) return code;
  platform::setStatusText("");
  platform::ProgressScope progress;
  // A field counts as recorded only when a record holds a valid value for it:
  // a head unit defines power or cadence fields without any sensor and fills
  // them with the FIT invalid value.
  const uint32_t code = runActivityLoad(buffer, RecordedFieldRule::ValidValue);
  progress.end();
  releaseFitData(buffer);
  if (code != 0) return ReportFitStatus(path, code);

  const ActivityModel& model = activityModel();
  WriteActivitySummaryReport(model.counts, model.summary, 0, path, ActivityReportMode::Loaded);
  ReportFitStatus(path, ResultFitLoaded);
  return 0;
}

int loadedAnalysisMode() { return static_cast<int>(activityModel().analysisMode); }

}  // namespace velkora
