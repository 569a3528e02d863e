#pragma once
// Command 906 "Convert FIT File Format" and its dialog 2056: a copy of one
// FIT file of the same size and structure, with the header layout changed,
// the session and lap sport overridden and / or the speed fields converted
// from km/h to m/s; the file_id manufacturer always becomes 255.

#include <cstdint>

#include "fit_tools/fit_tool_common.h"

namespace velkora::fit_tools {

// The source checks of 906 (also used by 991 with its own option pair):
// slot 0 exists, passes CheckFitFile, is not already in the chosen layout,
// then CheckDestinationPath on slot 1. 0 accepted, 1 refused (message shown).
uint32_t CheckConvertSource(int32_t convertLayout, int32_t modern);

class ConvertDialog : public ToolDialog {
 public:
  static constexpr int kConvertFormat = 8211, kToLegacy = 8221, kToModern = 8222;
  static constexpr int kSpecifySport = 8212, kSport = 8231, kConvertSpeed = 8213;
  static constexpr int kSource = 8241, kDestination = 8242, kBrowseSource = 8251, kBrowseDestination = 8252;
  static constexpr int kSaveAsDefault = 3055, kConvert = 1, kLayoutGroup = 1;

  ConvertDialog();

 protected:
  void onCreate() override;
  void onRefresh() override;
  bool accept(int buttonId) override;

 public:
  bool storeInputs() override;
};

// The copy walk: every message at its own position; manufacturer 255; the
// sport when sport >= 0; the speed fields when convertSpeed. 0 or 4.
uint32_t CopyConverted(FitFileBuffer& destination, const FitFileBuffer& source, int sport, bool convertSpeed);

int runConvertDialog(int commandId);
uint32_t ConvertFitFile();

}  // namespace velkora::fit_tools
