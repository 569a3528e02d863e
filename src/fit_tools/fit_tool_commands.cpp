#include "fit_tools/fit_tool_commands.h"

#include "app/command_executor.h"
#include "fit_tools/add_messages.h"
#include "fit_tools/convert_fit_file.h"
#include "fit_tools/exclude_messages.h"
#include "fit_tools/increase_timestamp.h"

namespace velkora {

void registerFitToolCommands() {
  using namespace fit_tools;
  registerPreparation(906, runConvertDialog);
  registerDriver(906, ConvertFitFile);
  registerPreparation(907, runAddMessagesDialog);
  registerDriver(907, AddMessages);
  registerPreparation(909, runExcludeMessagesDialog);
  registerDriver(909, ExcludeMessages);
  registerPreparation(991, runIncreaseTimestampDialog);
  registerDriver(991, IncreaseTimestamp);
}

}  // namespace velkora
