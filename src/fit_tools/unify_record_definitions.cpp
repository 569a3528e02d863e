/*
 * Rewrites a FIT file so that its records share one definition. The dialog accepts only when
 * CheckUnifySource passes the paths in slots 0 and 1; UnifyRecordDefinitionsTool takes the same
 * slots, loads the source, has UnifyRecordDefinitions fill a second buffer and writes that one
 * out. A failing step returns its nonzero code at once, so the summary with the record counts
 * appears only after a successful write.
 */
#include "fit_tools/unify_record_definitions.h"

#include <cstdio>
#include <string>

#include "fit/fit_result.h"
#include "fit/unify_records.h"
#include "fit_tools/exclude_messages.h"
#include "platform/platform.h"
#include "ride/fit_destination.h"
#include "ride/fit_source.h"
#include "ride/fit_status.h"

namespace velkora::fit_tools {

UnifyDialog::UnifyDialog() : ToolDialog("unify record definitions") {
  addHeading("write every record of a fit file under one record definition");
  addPathRow(kSource, kBrowseSource, "fullpath of a source file", 0, Browse::OpenFit, false);
  addPathRow(kDestination, kBrowseDestination, "fullpath of a destination file", 1, Browse::SaveFit, true);
  addAcceptButton(kUnify, "Unify");
}

void UnifyDialog::onCreate() { emptyPaths(); }

// The first failing check decides the refusal: the source alone, then the destination alone, then
// the two compared.
uint32_t CheckUnifySource() {
  clearToolSlotInfo();
  if (checkActivitySource(0, "failed to read a source file") != 0) return 1;
  if (CheckDestinationPath(toolSlot(1).path) != 0) return 1;
  if (sameFile(toolSlotPath(0), toolSlotPath(1))) {
    refuseWithError("not existing filename for a destination file");
    return 1;
  }
  return 0;
}

bool UnifyDialog::accept(int) { return CheckUnifySource() == 0; }

int runUnifyDialog(int) {
  UnifyDialog dialog;
  return platform::runModalDialog(dialog);
}

uint32_t UnifyRecordDefinitionsTool() {
  const char* sourcePath = toolSlotPath(0);
  const char* destinationPath = toolSlotPath(1);
  FitFileBuffer source;
  if (const uint32_t code = readFitSource(source, sourcePath); code != 0) return code;
  platform::setStatusText("");
  platform::ProgressScope progress;
  FitFileBuffer unified;
  UnifyResult result;
  const uint32_t code = UnifyRecordDefinitions(source, unified, result);
  progress.end();
  // Only the unified buffer is needed from here on, so the source is released before the code is
  // tested, on failure as well.
  releaseFitData(source);
  if (code != 0) return ReportFitStatus(sourcePath, code);
  // The paths are compared again before writing; a match skips the write and is reported as a
  // failed creation.
  if (sameFile(destinationPath, sourcePath) || WriteFitFile(unified, destinationPath) != 0) {
    return ReportFitStatus(destinationPath, ResultFitCreateFailed);
  }
  const std::string sourceName(fitFileName(sourcePath));
  const std::string destination(fitFileName(destinationPath));
  platform::clearPane(platform::kLowerPane);
  platform::appendLine(platform::kLowerPane, "\n\tunified the record definitions of '%s' to '%s'\n", sourceName.c_str(),
                       destination.c_str());
  platform::appendLine(platform::kLowerPane,
                       "\t%u records under one record definition of %u fields (%u record definitions before)\n",
                       result.records, result.fields, result.recordDefinitions);
  char status[600];
  std::snprintf(status, sizeof status, "status : unified the record definitions to '%s'", destination.c_str());
  platform::setStatusText(status);
  return 0;
}

}  // namespace velkora::fit_tools
