#pragma once
// Command 908 "Divide A Fit File" and its dialog 2058: an activity that mixes
// several sessions, several laps without sessions or several record
// definitions is split into numbered files (base_000.fit, base_001.fit, ...),
// each with the file_id, the developer data (developer_data_id and
// field_description messages, which the developer fields of its messages
// refer to), its own part of the messages and an activity message that
// describes the part.
//
// Each part is sized by running its walk without a buffer first, and a
// definition is written into a part only when the part's current definition
// of that local type is not already the one its data message needs, so no
// part outgrows its buffer and every data message decodes with its own
// definition.

#include <cstdint>
#include <string>

#include "fit_tools/fit_tool_common.h"

namespace velkora::fit_tools {

class DivideDialog : public ToolDialog {
 public:
  static constexpr int kSource = 8421, kDestination = 8422, kBrowseSource = 8431, kBrowseDestination = 8432;
  static constexpr int kConvertFormat = 8441, kLegacy = 8451, kModern = 8452;
  static constexpr int kSpecifySport = 8442, kSport = 8461, kSaveAsDefault = 3057;
  static constexpr int kDivide = 1, kLayoutGroup = 1;

  DivideDialog();

 protected:
  void onCreate() override;
  void onRefresh() override;
  bool accept(int buttonId) override;

 public:
  bool storeInputs() override;
};

uint32_t CheckDivideSource();

enum class DivideMode { None, Sessions, Laps, RecordDefinitions };
DivideMode divideModeOf(const SourceInfo& info, uint32_t& parts);

// Part k of the source into out (counting when out has no buffer). 0 or 4.
uint32_t BuildDividedPart(FitOutput& out, const FitFileBuffer& source, DivideMode mode, int sport, uint32_t k);

int runDivideDialog(int commandId);
uint32_t DivideFitFile();

}  // namespace velkora::fit_tools
