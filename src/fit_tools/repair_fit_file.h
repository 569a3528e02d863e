#pragma once
// Command 911 "Repair A Fit File" and its dialog "repair a fit file": a ride
// whose device lost power mid-way (a file cut short, or one with a bad CRC)
// is rewritten with every complete message up to the first one that cannot
// be read whole, or that a strict reader refuses (StrictReading); what
// follows is dropped, the header gets the data size and header CRC of what is
// kept, and the file a correct CRC. A file with no such message is not
// written ("nothing to repair").

#include <bitset>
#include <cstdint>

#include "fit_tools/fit_tool_common.h"

namespace velkora::fit_tools {

inline constexpr int kRepairCommand = 911;

class RepairDialog : public ToolDialog {
 public:
  static constexpr int kSource = 9311, kDestination = 9312, kBrowseSource = 9321, kBrowseDestination = 9322,
                       kRepair = 1;

  RepairDialog();

 protected:
  void onCreate() override;
  bool accept(int buttonId) override;

 public:
  bool storeInputs() override;
};

// Slot 0 exists and has a FIT header (".FIT", 12 or 14 bytes); slot 1 passes
// CheckDestinationPath. 0 accepted, 1 refused.
uint32_t checkRepairSource();

// The rules of a strict reader, message by message in file order: a data
// message needs a definition of its local type; every field of a definition
// a size that is a whole, non-zero number of elements of a known base type;
// every developer field of a definition a developer_data_id of its developer
// index and a field_description of its number, earlier in the file. The
// lenient walk steps over all of these; a strict reader stops there.
class StrictReading {
 public:
  bool accepts(const FitMessage& m);
  static bool fieldFits(const FitFieldDefinition& f);

 private:
  bool defined_[kLocalTypeCount] = {};
  std::bitset<256> developerIndices_;
  std::bitset<256 * 256> describedFields_;  // developer index x 256 + field number
};

struct RepairResult {
  uint32_t messages = 0;      // complete messages kept
  uint32_t keptBytes = 0;     // the new data section
  uint32_t droppedBytes = 0;  // data section bytes of the source not kept
};

// The kept part of an image of a damaged file (header first). 0, or 4 when
// it has no FIT header. `repaired` holds no message when result.messages is 0.
uint32_t repairFitImage(const uint8_t* bytes, size_t size, FitFileBuffer& repaired, RepairResult& result);

int runRepairDialog(int commandId);
uint32_t repairFitFile();

}  // namespace velkora::fit_tools
