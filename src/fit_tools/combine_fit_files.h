#pragma once
// Command 905 "Combine FIT Files" and its dialog 2055: two to five activity
// files recorded one after the other joined into one, in time order: the
// file_id of the first source, the messages of all, and one activity message
// (the last source's) with the total timer and the number of sessions.

#include <cstdint>
#include <vector>

#include "fit_tools/fit_tool_common.h"

namespace velkora::fit_tools {

inline constexpr int kCombineSourceSlots = 5;
inline constexpr int kCombineDestinationSlot = 5;

class CombineDialog : public ToolDialog {
 public:
  static constexpr int kFirstSource = 8111, kDestination = 8116, kFirstBrowse = 8121, kBrowseDestination = 8126;
  static constexpr int kConvertFormat = 8131, kLegacy = 8141, kModern = 8142;
  static constexpr int kSpecifySport = 8132, kSport = 8151, kSaveAsDefault = 3054;
  static constexpr int kCombine = 1, kLayoutGroup = 1;

  CombineDialog();

 protected:
  void onCreate() override;
  void onRefresh() override;
  bool accept(int buttonId) override;

 public:
  bool storeInputs() override;
};

// The checks of the sources (slots 0..4) and the destination (slot 5); the
// used flags and SourceInfo of the slots are filled. 0 accepted, 1 refused.
uint32_t CheckCombineSources();

// The used source slots in the order they are combined.
std::vector<int> combineOrder();

int runCombineDialog(int commandId);
uint32_t CombineFitFiles();

}  // namespace velkora::fit_tools
