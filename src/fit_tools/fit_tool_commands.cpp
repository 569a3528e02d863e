#include "fit_tools/fit_tool_commands.h"

#include "app/command_executor.h"
#include "fit_tools/convert_fit_file.h"
#include "fit_tools/increase_timestamp.h"

namespace velkora {

void registerFitToolCommands() {
  using namespace fit_tools;
  registerPreparation(906, runConvertDialog);
  registerDriver(906, ConvertFitFile);
  registerPreparation(991, runIncreaseTimestampDialog);
  registerDriver(991, IncreaseTimestamp);
}

}  // namespace velkora
