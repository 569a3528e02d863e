#pragma once
// Command 907 "Add Messages" and its dialog 2057: gives an activity file
// that lacks them lap, session and activity messages built from its records.
// The record stream is cut into segments, one per record definition; each
// segment is closed by a new lap and / or session whose fields mirror the
// segment's record definition, and an activity message closes the file.
//
// Sizing and writing are one code path: the destination is sized by running
// the writer without a buffer (FitOutput counting), so the two always agree.
// Each added kind gets a local type of its own that no definition of the
// source uses; a source without enough free local types is refused.

#include <cstdint>

#include "fit_tools/exclude_messages.h"
#include "fit_tools/fit_tool_common.h"

namespace velkora::fit_tools {

class AddMessagesDialog : public MessageKindsDialog {
 public:
  static constexpr int kLap = 8311, kSession = 8312, kActivity = 8313;
  static constexpr int kSource = 8321, kDestination = 8322, kBrowseSource = 8331, kBrowseDestination = 8332;
  static constexpr int kConvertFormat = 8341, kLegacy = 8351, kModern = 8352;
  static constexpr int kSpecifySport = 8342, kSport = 8361, kSaveAsDefault = 3056;
  static constexpr int kAdd = kAccept;

  AddMessagesDialog();

 protected:
  uint32_t checkSource(MessageKinds& kinds) override;
  // New laps and sessions always carry the selected sport.
  int sportRule(const MessageKinds& k) const override { return k.lap || k.session ? 1 : 0; }
};

// The source checks (slot 0): kinds the source already has are unchecked
// with a warning; no record definition, or laps over more sessions than
// record definitions, refuse; then the destination (slot 1). 0 accepted.
uint32_t CheckAddSource(MessageKinds& kinds);

struct AddOptions {
  MessageKinds kinds;
  int sport = 0;                // the sport value the new laps and sessions carry
  int overrideSport = -1;       // the sport written into existing ones (-1: copied)
  uint32_t thresholdSpeed = 0;  // mm/s
};

// Builds the destination data section (sized by a counting run first) into
// destination (allocated here); written = its size. 0, 4 (walk), or 1024
// when the source leaves too few free local types.
uint32_t buildAddedFit(FitFileBuffer& destination, const FitFileBuffer& source, const AddOptions& options,
                       uint32_t& written);

int runAddMessagesDialog(int commandId);
uint32_t AddMessages();

}  // namespace velkora::fit_tools
