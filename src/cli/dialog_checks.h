#pragma once
// velkora-cli takes a command's input dialog as accepted with the values it
// opens with. Before the command runs, those values meet the dialog's own
// checks, as on the desktop when OK is pressed:
// - a value given with --set that the checks refuse is bad usage (exit 2,
//   the dialog's message on standard error);
// - a value the parameter file holds that they refuse takes its first-run
//   value (the one the dialog opens with on a first run), and standard error
//   says so.

#include <string>
#include <vector>

#include "app/command_executor.h"
#include "base/settings_fields.h"
#include "base/settings_record.h"

namespace velkora::cli {

struct DialogVerdict {
  bool opened = false;  // the command opened an input dialog
  std::string title;
  std::string message;  // the first failing check, "" when the values pass
  int failedField = 0;  // its number field (0: none, or a check of another kind)
};

// Opens the command's input dialog as the dispatch does, runs its checks and
// closes it (the command does not start). The headless platform is current.
DialogVerdict checkCommandDialog(CommandId id);

// Runs the checks on the working (and saved) settings, where `given` are the
// elements set with --set. Returns 0 when the command may run (refused
// stored values were replaced), 2 when a --set value is refused, 1 when the
// stored values stay refused.
int checkDialogInputs(CommandId id, const std::vector<FieldElement>& given);

}  // namespace velkora::cli
