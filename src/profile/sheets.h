#pragma once
// The profile (321), condition (324) and preference (325) sheets and the
// commands that run them. After the sheet has closed (by any button) each
// command runs its copy step into savedSettings; the profile and condition
// commands then copy workingSettings into the profile record and, only when
// a page stored something, derive the profile values, build the gear table,
// write the report into the upper pane and give that pane the focus.

#include <memory>

#include "app/command_executor.h"
#include "base/settings_record.h"
#include "platform/dialog_model.h"

namespace velkora::profile {

// The sheets with their pages, not yet opened.
std::unique_ptr<platform::SheetModel> makeProfileSheet();     // "profile", PROF1..PROF8
std::unique_ptr<platform::SheetModel> makeConditionSheet();   // "condition", COND1, COND2
std::unique_ptr<platform::SheetModel> makePreferenceSheet();  // "preference", PREF1..PREF7

// Build and run a sheet on the current platform; the result (1 OK, 0
// cancel) is not used by the commands.
int runProfileSheet();
int runConditionSheet();
int runPreferenceSheet();

// The reports written after a sheet changed something: the full profile
// report (321) and the condition report with both sections (324). A report
// left empty is not written.
struct SheetReports {
  void (*profile)();
  void (*condition)();
};
SheetReports& sheetReports();
void resetSheetReports();

// Commands 321, 324 and 325 (immediate, main thread).
void setupProfile();
void setupCondition();
void setupPreference();
void runSheetCommand(CommandId id);
// Registers the three commands with the command executor.
void registerSheetCommands();

}  // namespace velkora::profile
