#pragma once
// Command 991 (accelerator Ctrl + Shift + I) and its dialog 2091 "increase
// timestamp": a copy of a FIT file of the same size whose time fields move
// forward by days, hours and minutes (timestampOptions[5] seconds), with the
// header layout and sport options of the convert tool.
//
// The dialog shows the stored shift as whole days, hours and minutes (of its
// size, for a negative shift that a parameter file or velkora-cli --set
// stored) and checks them against their limits on Convert. Accepted as it
// opened, the stored shift is kept to the second, sign included; once the
// user changes a value, the shift is the one the three values give.

#include <cstdint>

#include "fit_tools/fit_tool_common.h"

namespace velkora::fit_tools {

class IncreaseTimestampDialog : public ToolDialog {
 public:
  static constexpr int kSource = 9111, kDestination = 9112, kBrowseSource = 9121, kBrowseDestination = 9122;
  static constexpr int kDays = 9131, kHours = 9132, kMinutes = 9133;
  static constexpr int kDaysSpin = 9141, kHoursSpin = 9142, kMinutesSpin = 9143;
  static constexpr int kTruncate = 9151, kConvertFormat = 9152, kLegacy = 9161, kModern = 9162;
  static constexpr int kSpecifySport = 9153, kSport = 9171, kSaveAsDefault = 3055;
  static constexpr int kConvert = 1, kLayoutGroup = 1;

  IncreaseTimestampDialog();

 protected:
  void onCreate() override;
  void onRefresh() override;
  bool accept(int buttonId) override;

 public:
  bool storeInputs() override;

 private:
  // Days, hours and minutes still show the stored shift.
  bool asOpened() const;
  int32_t openedShift_ = 0;
  int openedParts_[3] = {};
};

// The shift in seconds of days, hours and minutes.
inline uint32_t shiftSeconds(int days, int hours, int minutes) {
  return ((static_cast<uint32_t>(days) * 24 + static_cast<uint32_t>(hours)) * 60 + static_cast<uint32_t>(minutes)) * 60;
}

// The copy walk: every message at its own position, time fields + shift
// (mod 2^32), manufacturer 255, the sport when sport >= 0. 0 or 4.
uint32_t CopyShifted(FitFileBuffer& destination, const FitFileBuffer& source, int sport, uint32_t shift);

int runIncreaseTimestampDialog(int commandId);
uint32_t IncreaseTimestamp();

}  // namespace velkora::fit_tools
