#pragma once
// The desktop commands of the calibration (immediate, main thread):
//   915 "Calibrate Rider" (GPS menu): dialog "calibrate rider" with up to
//       five rides and the method; "Calibrate" writes the report into the
//       lower pane, "apply to the profile" puts the calibrated inputs into
//       the working profile as the profile sheet does (Save Current Profile
//       keeps them) and stores what the likely range and the robust
//       gradient need in the options file.
//   326 "Extension Options" (Option menu): dialog "extension options", one
//       field per option of the options file; OK stores and writes them.

#include <memory>
#include <string>

#include "calibration/rider_calibration.h"
#include "platform/dialog_model.h"

namespace velkora {

inline constexpr int kCalibrateRiderCommand = 915;
inline constexpr int kExtensionOptionsCommand = 326;

class CalibrateRiderDialog : public platform::DialogModel {
 public:
  static constexpr int kRideCount = 5;
  static constexpr int kRide = 9151;    // 9151..9155
  static constexpr int kBrowse = 9161;  // 9161..9165
  static constexpr int kMethod = 9171;  // 0 power meter, 1 coasting
  static constexpr int kCalibrate = 9181;
  static constexpr int kApply = 1;  // "apply to the profile"
  static constexpr int kClose = 2;

  CalibrateRiderDialog();
  // The last calibration of the dialog (nullptr before the first).
  const CalibrationOutcome* outcome() const { return outcome_.get(); }

 protected:
  void onRefresh() override;
  void onCommand(int id) override;
  std::string check() override;
  bool accept(int buttonId) override;

 private:
  void calibrate();
  std::unique_ptr<CalibrationOutcome> outcome_;
};

class ExtensionOptionsDialog : public platform::DialogModel {
 public:
  static constexpr int kFirstOption = 9301;  // one text field per option, in order
  static constexpr int kOk = 1;
  static constexpr int kCancel = 2;

  ExtensionOptionsDialog();

 protected:
  void onCreate() override;
  bool accept(int buttonId) override;

 private:
  std::vector<std::string> keys_;
};

// Applies a fitted calibration to the working profile (as the sheet does),
// stores its keys and writes the options file; false when the file could
// not be written (the status line says so; the profile is changed anyway).
bool applyCalibrationToProfile(const CalibrationOutcome& outcome);

void registerCalibrationCommands();

}  // namespace velkora
