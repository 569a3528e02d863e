#pragma once
// Command 909 "Exclude Messages" and its dialog 2059: a copy of an activity
// file without its lap, session and / or activity messages (definitions and
// data), with the sport and header-layout options.

#include <cstdint>

#include "fit_tools/fit_tool_common.h"

namespace velkora::fit_tools {

// Which kinds a tool adds or excludes.
struct MessageKinds {
  bool lap = false;
  bool session = false;
  bool activity = false;
  bool any() const { return lap || session || activity; }
};

class ExcludeMessagesDialog : public ToolDialog {
 public:
  static constexpr int kLap = 8511, kSession = 8512, kActivity = 8513;
  static constexpr int kSource = 8521, kDestination = 8522, kBrowseSource = 8531,
                       kBrowseDestination = 8532;
  static constexpr int kConvertFormat = 8541, kLegacy = 8551, kModern = 8552;
  static constexpr int kSpecifySport = 8542, kSport = 8561, kSaveAsDefault = 3058;
  static constexpr int kExclude = 1, kLayoutGroup = 1;

  ExcludeMessagesDialog();

 protected:
  void onCreate() override;
  void onRefresh() override;
  void onCommand(int id) override;
  bool accept(int buttonId) override;

 private:
  bool sportWanted_ = false;  // the box's own state while the rule overrides it
};

// The source checks (slot 0), the kinds present, the destination (slot 1).
// Unchecks a kind the source lacks. 0 accepted, 1 refused.
uint32_t CheckExcludeSource(MessageKinds& kinds);

// The copy walk. `written` is the destination size. 0 or 4.
uint32_t CopyWithoutKinds(FitFileBuffer& destination, const FitFileBuffer& source,
                          const MessageKinds& kinds, int sport, uint32_t& written);

int runExcludeMessagesDialog(int commandId);
uint32_t ExcludeMessages();

// The checks that open every activity source check of 907, 908 and 909:
// exists, CheckFitFile, ReadSourceInfo into slot 0, file type 4. The buffer
// is released again. 0 accepted, 1 refused (message shown).
uint32_t CheckActivitySource(int slot, const char* readFailure);

}  // namespace velkora::fit_tools
