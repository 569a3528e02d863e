#pragma once
// Command 911 "Repair A Fit File" and its dialog "repair a fit file": a ride
// whose device lost power mid-way (a file cut short, or one with a bad CRC)
// is rewritten with every complete message up to the first one that cannot
// be read whole; a trailing partial message is dropped, the header gets the
// data size and header CRC of what is kept, and the file a correct CRC.

#include <cstdint>

#include "fit_tools/fit_tool_common.h"

namespace velkora::fit_tools {

inline constexpr int kRepairCommand = 911;

class RepairDialog : public ToolDialog {
 public:
  static constexpr int kSource = 9311, kDestination = 9312, kBrowseSource = 9321,
                       kBrowseDestination = 9322, kRepair = 1;

  RepairDialog();

 protected:
  void onCreate() override;
  bool accept(int buttonId) override;
};

// Slot 0 exists and has a FIT header (".FIT", 12 or 14 bytes); slot 1 passes
// CheckDestinationPath. 0 accepted, 1 refused.
uint32_t CheckRepairSource();

struct RepairResult {
  uint32_t messages = 0;      // complete messages kept
  uint32_t keptBytes = 0;     // the new data section
  uint32_t droppedBytes = 0;  // data section bytes of the source not kept
};

// The kept part of an image of a damaged file (header first). 0, or 4 when
// it has no FIT header.
uint32_t RepairFitImage(const uint8_t* bytes, size_t size, FitFileBuffer& repaired,
                        RepairResult& result);

int runRepairDialog(int commandId);
uint32_t RepairFitFile();

}  // namespace velkora::fit_tools
