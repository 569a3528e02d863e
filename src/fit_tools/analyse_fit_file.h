#pragma once
// Command 992 (accelerator Ctrl + Shift + Q) and its dialog 2092 "analyse FIT
// file": a comma-separated text dump of a FIT file (header bytes, every
// message with its bytes in hexadecimal, the labelled field layout of every
// definition, the values of every data message, the file CRC). The dump is
// written through the atomic writer: a write that fails leaves no file and
// is reported.

#include <cstdint>
#include <string>

#include "fit_tools/fit_tool_common.h"

namespace velkora::fit_tools {

class AnalyseFitDialog : public ToolDialog {
 public:
  static constexpr int kSource = 9211, kDestination = 9212, kBrowseSource = 9221, kBrowseDestination = 9222,
                       kAnalyse = 1;

  AnalyseFitDialog();

 protected:
  void onCreate() override;
  bool accept(int buttonId) override;

 public:
  bool storeInputs() override;
};

// As CheckDestinationPath, for ".csv" / ".CSV".
uint32_t CheckCsvDestinationPath(char (&path)[kFitPathCapacity]);
uint32_t CheckAnalyseSource();

// Appends the dump of a file read whole to text.
void WriteFitDump(std::string& text, const FitFileBuffer& buffer);
// Every byte as two upper-case hexadecimal digits and ", ", then "\n".
void WriteHexLine(std::string& text, const uint8_t* bytes, uint32_t count);

int runAnalyseFitDialog(int commandId);
uint32_t AnalyseFitFile();

}  // namespace velkora::fit_tools
