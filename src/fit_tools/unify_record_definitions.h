#pragma once
// Command 912 "Unify Record Definitions" and its dialog "unify record
// definitions": a ride whose device redefines its record message mid-ride
// is rewritten with one record definition holding the union of the fields
// (fit/unify_records.h), so the load takes it as one coherent ride.

#include <cstdint>

#include "fit_tools/fit_tool_common.h"

namespace velkora::fit_tools {

inline constexpr int kUnifyCommand = 912;

class UnifyDialog : public ToolDialog {
 public:
  static constexpr int kSource = 9411, kDestination = 9412, kBrowseSource = 9421, kBrowseDestination = 9422, kUnify = 1;

  UnifyDialog();

 protected:
  void onCreate() override;
  bool accept(int buttonId) override;
};

// Slot 0 is an activity file the reader accepts; slot 1 passes
// CheckDestinationPath and is not the source. 0 accepted, 1 refused.
uint32_t CheckUnifySource();

int runUnifyDialog(int commandId);
uint32_t UnifyRecordDefinitionsTool();

}  // namespace velkora::fit_tools
