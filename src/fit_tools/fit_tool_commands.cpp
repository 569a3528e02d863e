/*
 * Ties each FIT tool's command number to a preparation, which is its dialog, and to a driver,
 * which does the work.
 */
#include "fit_tools/fit_tool_commands.h"

#include "app/command_executor.h"
#include "fit_tools/add_messages.h"
#include "fit_tools/analyse_fit_file.h"
#include "fit_tools/combine_fit_files.h"
#include "fit_tools/convert_fit_file.h"
#include "fit_tools/divide_fit_file.h"
#include "fit_tools/exclude_messages.h"
#include "fit_tools/increase_timestamp.h"
#include "fit_tools/repair_fit_file.h"
#include "fit_tools/unify_record_definitions.h"

namespace velkora {

// Both entries of a tool must use the same number, because drivers such as ExcludeMessages take
// their options from the settings their dialog stored.
void registerFitToolCommands() {
  using namespace fit_tools;
  registerPreparation(905, runCombineDialog);
  registerDriver(905, CombineFitFiles);
  registerPreparation(906, runConvertDialog);
  registerDriver(906, ConvertFitFile);
  registerPreparation(907, runAddMessagesDialog);
  registerDriver(907, AddMessages);
  registerPreparation(908, runDivideDialog);
  registerDriver(908, DivideFitFile);
  registerPreparation(909, runExcludeMessagesDialog);
  registerDriver(909, ExcludeMessages);
  registerPreparation(991, runIncreaseTimestampDialog);
  registerDriver(991, IncreaseTimestamp);
  registerPreparation(992, runAnalyseFitDialog);
  registerDriver(992, AnalyseFitFile);
  // These two tools are numbered by named constants, which must stay distinct from the literal
  // numbers above.
  registerPreparation(kRepairCommand, runRepairDialog);
  registerDriver(kRepairCommand, repairFitFile);
  registerPreparation(kUnifyCommand, runUnifyDialog);
  registerDriver(kUnifyCommand, UnifyRecordDefinitionsTool);
}

}  // namespace velkora
