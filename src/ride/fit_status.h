#pragma once
// ReportFitStatus: the one place where the result codes of the FIT commands
// become texts (fit_result.h). Failure codes replace the lower pane with one
// line and set the status line; success codes set only the status line;
// coherence codes append two advice lines to the lower pane. '%s' is the file
// name of the path (after its last '/'), except for the divide success code,
// whose text (the list of written files) is shown as given.

#include <cstdint>
#include <string>

namespace velkora {

uint32_t ReportFitStatus(const char* path, uint32_t code);

// The text the status line would show for a code, without its "status : "
// and without touching any pane ("" for 0 and for a code without a text).
std::string FitStatusMessage(const char* path, uint32_t code);

}  // namespace velkora
