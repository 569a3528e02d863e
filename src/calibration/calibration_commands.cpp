/*
 * Runs two modal dialogs, each opened by a handler registered under a command number. In the
 * calibration dialog, Calibrate collects the ride paths and replaces outcome_, and that one
 * outcome then decides whether applying is enabled, allowed by check() and carried out by
 * accept(). Applying changes the working profile first and stores the calibration keys afterwards,
 * because the keys are made from the updated record. The options dialog keeps its keys in field
 * order, fills the fields on creation, and on OK validates all of them before storing the changed
 * ones.
 */
#include "calibration/calibration_commands.h"

#include <cstring>

#include "app/command_executor.h"
#include "app/file_dialogs.h"
#include "base/extension_settings.h"
#include "base/profile_record.h"
#include "base/settings.h"
#include "calibration/calibration_profile.h"
#include "platform/platform.h"
#include "profile/sheets.h"

namespace velkora {
namespace {

bool browseRide(std::string& path) {
  char buffer[kPathSize] = {};
  // Copies at most kPathSize - 1 characters into the zeroed buffer, so the last byte stays 0 even
  // when a longer path is cut. The caller's path changes only once the dialog returns true.
  std::strncpy(buffer, path.c_str(), sizeof buffer - 1);
  if (!openFitFileDialog(buffer)) return false;
  path = buffer;
  return true;
}

void runCalibrateRider(CommandId) {
  CalibrateRiderDialog dialog;
  platform::runModalDialog(dialog);
}

void runExtensionOptions(CommandId) {
  ExtensionOptionsDialog dialog;
  platform::runModalDialog(dialog);
}

}  // namespace

CalibrateRiderDialog::CalibrateRiderDialog() : DialogModel("calibrate rider") {
  addHeading("rides of this rider: with a power meter, or with cadence to calibrate from coasting");
  // Ids are the base plus the index: the fifth ride has field 9155 and button 9165. More than ten
  // rides would run kRide into the kBrowse range.
  for (int i = 0; i < kRideCount; ++i) {
    addText(kRide + i, "ride " + std::to_string(i + 1), kPathSize - 1);
    addBrowseButton(kBrowse + i, "...", kRide + i, browseRide);
  }
  addCombo(kMethod, "calibrate from", {"power meter", "coasting (experimental)"});
  addHeading("the mass is the profile's own; drag and rolling resistance are fitted");
  addButton(kCalibrate, "Calibrate", platform::ButtonRole::Action).isDefault = true;
  addButton(kApply, "apply to the profile", platform::ButtonRole::Check, 1);
  addButton(kClose, "Close", platform::ButtonRole::Close, 2);
}

void CalibrateRiderDialog::onRefresh() { setEnabled(kApply, outcome_ != nullptr && outcome_->status == 0); }

void CalibrateRiderDialog::onCommand(int id) {
  if (id == kCalibrate) calibrate();
}

void CalibrateRiderDialog::calibrate() {
  std::vector<std::string> rides;
  for (int i = 0; i < kRideCount; ++i) {
    // Blank fields are skipped, so rides may stand in any of the fields; their order is kept.
    if (!text(kRide + i).empty()) rides.push_back(text(kRide + i));
  }
  if (rides.empty()) {
    platform::warn("choose at least one ride");
    return;
  }
  const CalibrationMethod method = selection(kMethod) == 1 ? CalibrationMethod::Coasting : CalibrationMethod::Power;
  // A failed run replaces an earlier good outcome too, so apply is disabled again by the
  // onRefresh() call below. Only the early return without rides leaves the previous outcome in
  // place.
  outcome_ = std::make_unique<CalibrationOutcome>(calibrateRider(rides, method));
  platform::clearPane(platform::kLowerPane);
  platform::appendToPane(platform::kLowerPane, calibrationReport(*outcome_));
  platform::setStatusText(outcome_->status == 0 ? "status : calibrated; apply to the profile to use it"
                                                : "status : not calibrated: " + outcome_->why);
  onRefresh();
}

// accept() dereferences outcome_ without a test, so it may run only after this has returned an
// empty string.
std::string CalibrateRiderDialog::check() {
  return outcome_ != nullptr && outcome_->status == 0 ? std::string() : std::string("calibrate first");
}

bool CalibrateRiderDialog::accept(int) {
  // The result is not passed on: when the options file can't be written the profile has already
  // changed and the status line says so.
  applyCalibrationToProfile(*outcome_);
  return true;
}

bool applyCalibrationToProfile(const CalibrationOutcome& outcome) {
  if (outcome.status != 0) return false;
  applyCalibratedInputs(outcome.proposal.inputs, workingSettings());
  if (profile::sheetReports().profile) profile::sheetReports().profile();
  // Must follow applyCalibratedInputs(), which rewrites profileRecord() and its derived values;
  // earlier, the keys would be stored against the old profile.
  storeCalibration(outcome, profileRecord());
  if (!saveExtensionSettings(extensionSettingsPath())) {
    platform::setStatusText("status : the profile is calibrated; failed to write the options file");
    return false;
  }
  platform::setStatusText("status : the profile is calibrated; Save Current Profile keeps it");
  return true;
}

ExtensionOptionsDialog::ExtensionOptionsDialog() : DialogModel("extension options") {
  addHeading("options beyond the parameter file (" + extensionSettingsPath() + ")");
  int id = kFirstOption;
  for (const ExtensionOption& option : extensionOptions()) {
    addText(id++, option.key + ": " + option.meaning, kExtensionValueLimit);
    // keys_[i] belongs to the field kFirstOption + i; onCreate() and accept() both rely on this
    // pairing.
    keys_.push_back(option.key);
  }
  addButton(kOk, "OK", platform::ButtonRole::Check, 1).isDefault = true;
  addButton(kCancel, "Cancel", platform::ButtonRole::Close, 2);
}

void ExtensionOptionsDialog::onCreate() {
  for (std::size_t i = 0; i < keys_.size(); ++i)
    setEditText(kFirstOption + static_cast<int>(i), extensionValue(keys_[i]));
}

bool ExtensionOptionsDialog::accept(int) {
  // Every value first, so that a refused one changes nothing.
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    const std::string& value = text(kFirstOption + static_cast<int>(i));
    const std::vector<ExtensionOption> options = extensionOptions();
    for (const ExtensionOption& option : options) {
      // The option is looked up by key, not by position, and one without a validate function takes
      // any text.
      if (option.key != keys_[i] || !option.validate || option.validate(value)) continue;
      platform::warn("found bad value of " + keys_[i]);
      return false;
    }
  }
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    const std::string& value = text(kFirstOption + static_cast<int>(i));
    if (value != extensionValue(keys_[i])) storeExtensionValue(keys_[i], value);
  }
  if (!saveExtensionSettings(extensionSettingsPath()))
    platform::setStatusText("status : failed to write the options file");
  return true;
}

void registerCalibrationCommands() {
  registerImmediate(kCalibrateRiderCommand, runCalibrateRider);
  registerImmediate(kExtensionOptionsCommand, runExtensionOptions);
}

}  // namespace velkora
