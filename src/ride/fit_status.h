#pragma once
// ReportFitStatus: the one place where the result codes of the FIT commands
// become texts (fit_result.h). Failure codes replace the lower pane with one
// line and set the status line; success codes set only the status line;
// coherence codes append two advice lines to the lower pane. '%s' is the file
// name of the path (after its last '/'), except for the divide success code,
// whose text (the list of written files) is shown as given.

#include <cstdint>
#include <string>
#include <vector>

namespace velkora {

uint32_t ReportFitStatus(const char* path, uint32_t code);

// The text the status line would show for a code, without its "status : "
// and without touching any pane ("" for 0 and for a code without a text).
std::string FitStatusMessage(const char* path, uint32_t code);
// The end of a command that writes a file and has no report of its own
// (create the analysed file, the FIT tools): ReportFitStatus, and for a
// success code, when the lower pane still holds the failure line of an
// earlier run, the pane shows the success in its place ("\n\tsuccess to
// combine source fit files to 'ride.fit'\n"): the pane never tells a failure
// the last run did not have. A pane holding a report keeps it.
uint32_t ReportFitResult(const char* path, uint32_t code);
// Whether the lower pane holds nothing but a failure line of ReportFitStatus.
bool LowerPaneHoldsFitFailure();

// The success of a divide: the status line lists the written files (code
// 32758), and the lower pane names them one a line, readable however many
// there are.
uint32_t ReportDivideResult(const std::vector<std::string>& partNames);

}  // namespace velkora
