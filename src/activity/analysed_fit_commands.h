#pragma once
// Commands 904 "Create FIT File Analysed" and 910 "At One Stroke": a recorded
// ride into a FIT file that carries the analysed speed and distance and the
// predicted cadence and power (analysed_fit_builder.h). 904 works on the
// loaded activity after a successful 903 and asks for the destination in
// dialog 2054; 910 loads, analyses, predicts and writes in one run from dialog
// 2060, which names source and destination and can open dialog 2053; the
// file it writes becomes the loaded activity.
//
// Both return the failing code when the destination cannot be written, so
// the caller (and velkora-cli) sees the failure and 910 never makes a file
// that was not written the loaded activity. A destination that is the source
// itself is refused the same way: a source is never overwritten with its own
// output.

#include <cstdint>

#include "base/settings_record.h"
#include "fit/fit_file.h"
#include "platform/dialog_model.h"
#include "ride/activity_model.h"
#include "ride/output_format_dialog.h"

namespace velkora {

// The destination of 904 (260 characters), emptied when dialog 2054 opens.
char* createDestinationPath();

// Dialog 2054 "create a FIT file analysed".
class CreateAnalysedFitDialog : public OutputFormatDialog {
 public:
  static constexpr int kDestination = 7211;
  static constexpr int kBrowse = 7221;
  static constexpr int kConvert = 7231;
  static constexpr int kLegacy = 7241;
  static constexpr int kModern = 7242;
  static constexpr int kSpecifySport = 7232;
  static constexpr int kSport = 7251;
  static constexpr int kSaveAsDefault = 3053;
  static constexpr int kCreate = 1;
  static constexpr int kCancel = 2;

  CreateAnalysedFitDialog(const SettingsRecord& initial, SettingsRecord& working);

 protected:
  void onCreate() override;
  void onRefresh() override;
  void onTextChanged(int id) override;
  bool accept(int buttonId) override;

 public:
  bool storeInputs() override;

 private:
  const SettingsRecord& initial_;
  SettingsRecord& working_;
};

// Dialog 2060 "load and analyse and create".
class AtOneStrokeDialog : public OutputFormatDialog {
 public:
  static constexpr int kSource = 8611;
  static constexpr int kDestination = 8612;
  static constexpr int kBrowseSource = 8621;
  static constexpr int kBrowseDestination = 8622;
  static constexpr int kSettings = 8631;
  static constexpr int kExpress = 8641;
  static constexpr int kConvert = 8642;
  static constexpr int kLegacy = 8651;
  static constexpr int kModern = 8652;
  static constexpr int kSpecifySport = 8643;
  static constexpr int kSport = 8661;
  static constexpr int kSaveAsDefault = 3059;
  static constexpr int kExecute = 1;
  static constexpr int kCancel = 2;

  AtOneStrokeDialog(const SettingsRecord& initial, SettingsRecord& working);

 protected:
  void onCreate() override;
  void onRefresh() override;
  void onCommand(int id) override;
  void onTextChanged(int id) override;
  bool accept(int buttonId) override;

 public:
  bool storeInputs() override;

 private:
  const SettingsRecord& initial_;
  SettingsRecord& working_;
};

// Preparations on the main thread (1 accepted, else the command ends).
int runCreateAnalysedFitDialog(int commandId);
int runAtOneStrokeDialog(int commandId);

// The source checks of dialog 2060 on the tool file slots: 0 accepted, 1
// refused (after its message box).
uint32_t CheckAtOneStrokeSource(ToolFileSlot* slots, bool withDestination);
// The field flags and AnalysisMode of the source in slot 0, from its record
// definitions (a field counts when a record holds a valid value for it, as
// the load counts it). Returns the mode, the coherence code of the load
// (ResultFitIncoherent and its bits) for a source the load would refuse, or
// the read code with bit 8 set when the source cannot be read.
uint32_t DeriveSourceFlags(ToolFileSlot& slot);
inline constexpr uint32_t kDeriveReadFailed = 0x100;

// Drivers (worker thread).
uint32_t CreateAnalysedFit();
uint32_t AnalyseAndCreateAtOneStroke();

}  // namespace velkora
