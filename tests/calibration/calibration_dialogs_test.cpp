// The desktop dialogs of the calibration, driven by control id.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "activity/activity_options.h"
#include "activity/likely_range.h"
#include "activity/prediction_fixture.h"
#include "app/command_executor.h"
#include "base/extension_settings.h"
#include "base/parameter_file.h"
#include "base/process_state.h"
#include "calibration/calibration_commands.h"
#include "common/cli_run.h"
#include "common/temp_dir.h"
#include "logic/command_registration.h"
#include "model_ride.h"
#include "platform/headless/dialog_driver.h"
#include "platform/headless/headless_platform.h"

namespace velkora {
namespace {

using platform::DialogDriver;

// Presses, types and selects in the two calibration dialogs through DialogDriver, and reads the
// effect from the working records, the headless platform's messages and panes, and the option file
// beside the parameter file. A calibration first stays in the dialog as its outcome and reaches
// the working profile only through the apply button. The extension options are stored on OK, once
// the typed values have been accepted. The fixture points the parameter file into a temporary
// directory, so the files written land there.
class CalibrationDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProcessState();
    platform::install(&headless);
    test_support::setFirstRunPhysics();
    keepActivityOptions();
    setParameterFilePath(tmp.file("Velkora.par"));
  }
  void TearDown() override {
    // The reset comes first, while the platform is still installed; the pointer is then withdrawn
    // before the headless member is destroyed.
    resetProcessState();
    platform::install(nullptr);
  }
  platform::HeadlessPlatform headless;
  test_support::TempDir tmp;
};

TEST_F(CalibrationDialogs, CalibrateThenApplyToTheWorkingProfile) {
  // The ride is made by a rider who differs from the working profile in these inputs, so a
  // calibration that changes nothing cannot reach 40 degrees.
  CalibratedInputs in = inputsOf(profileRecord());
  in.ridingPosition = 0;
  in.torsoAngle = 40;
  const ProfileRecord rider = withInputs(profileRecord(), in);
  model_ride::ModelRideSpec spec;
  spec.seconds = 2400;
  spec.lag = 0;
  ASSERT_TRUE(ride_fixture::buildRide(model_ride::generateRide(rider, spec)).write(tmp.file("ride.fit")));
  const double torsoBefore = workingSettings().torsoAngle;

  CalibrateRiderDialog dialog;
  DialogDriver driver(dialog);
  EXPECT_FALSE(driver.enabled(CalibrateRiderDialog::kApply));
  // press() gives no value while the dialog stays open, and the dialog's result once it ends: 1
  // for apply, 2 for close.
  EXPECT_FALSE(driver.press(CalibrateRiderDialog::kCalibrate).has_value());
  EXPECT_EQ(headless.messages().back().text, "choose at least one ride");
  // The ride goes two ids past the first ride field, and the fields before it stay empty: a gap
  // must not count as no ride.
  driver.type(CalibrateRiderDialog::kRide + 2, tmp.file("ride.fit"));
  EXPECT_FALSE(driver.press(CalibrateRiderDialog::kCalibrate).has_value());
  // Fatal on failure, because the next line reads through the pointer.
  ASSERT_TRUE(dialog.outcome() != nullptr);
  ASSERT_EQ(dialog.outcome()->status, 0) << dialog.outcome()->why;
  EXPECT_NE(headless.paneText(platform::kLowerPane).find(" calibration of the rider from 1 ride"), std::string::npos);
  EXPECT_EQ(workingSettings().torsoAngle, torsoBefore);  // nothing applied yet
  ASSERT_TRUE(driver.enabled(CalibrateRiderDialog::kApply));
  EXPECT_EQ(driver.press(CalibrateRiderDialog::kApply), 1);

  EXPECT_NEAR(workingSettings().torsoAngle, 40.0, 3.0);  // 3 degrees: 4 % of the drag
  EXPECT_EQ(workingSettings().ridingPosition, 0);
  // The torso angle is held in two records, the settings and the profile, and apply has to change
  // both.
  EXPECT_EQ(profileRecord().torsoAngle, workingSettings().torsoAngle);
  EXPECT_TRUE(profileIsCalibrated(profileRecord()));
  EXPECT_NE(test_support::slurp(tmp.file("Velkora.opt")).find("calibration.profile = "), std::string::npos);
  EXPECT_NE(headless.statusText().find("Save Current Profile keeps it"), std::string::npos);
}

TEST_F(CalibrationDialogs, RefusedCalibrationCannotBeApplied) {
  CalibrateRiderDialog dialog;
  DialogDriver driver(dialog);
  // This file is never created. The dialog still has to keep an outcome, with status 1 and a
  // reason, not a null pointer.
  driver.type(CalibrateRiderDialog::kRide, tmp.file("none.fit"));
  // Entry 1 of the method list is coasting, as the check on the outcome's method shows.
  driver.select(CalibrateRiderDialog::kMethod, 1);
  driver.press(CalibrateRiderDialog::kCalibrate);
  ASSERT_TRUE(dialog.outcome() != nullptr);
  EXPECT_EQ(dialog.outcome()->method, CalibrationMethod::Coasting);
  EXPECT_EQ(dialog.outcome()->status, 1);
  EXPECT_NE(headless.statusText().find("status : not calibrated: "), std::string::npos);
  EXPECT_FALSE(driver.enabled(CalibrateRiderDialog::kApply));
  EXPECT_EQ(driver.press(CalibrateRiderDialog::kClose), 2);
}

TEST_F(CalibrationDialogs, ExtensionOptionsAreCheckedStoredAndWritten) {
  ExtensionOptionsDialog dialog;
  DialogDriver driver(dialog);
  const std::vector<ExtensionOption> options = extensionOptions();
  // An option's control id is kFirstOption plus its place in the list, so the ids are looked up by
  // key and survive a new order of the options. 0 stands for not found.
  int robust = 0, lag = 0;
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (options[i].key == kRobustGradientKey) robust = ExtensionOptionsDialog::kFirstOption + static_cast<int>(i);
    if (options[i].key == kAltitudeLagKey) lag = ExtensionOptionsDialog::kFirstOption + static_cast<int>(i);
  }
  ASSERT_NE(robust, 0);
  EXPECT_EQ(driver.text(robust), "0");
  driver.type(robust, "1");
  driver.type(lag, "99");
  // One good value and one bad one are pending: 99 is refused, and the dialog stays open.
  EXPECT_FALSE(driver.press(ExtensionOptionsDialog::kOk).has_value());
  EXPECT_EQ(headless.messages().back().text, "found bad value of altitudeLag");
  EXPECT_FALSE(extensionBool(kRobustGradientKey));  // nothing stored while one is refused
  // Only the refused field is typed again; the 1 in the other must have survived the failed OK.
  driver.type(lag, "4");
  EXPECT_EQ(driver.press(ExtensionOptionsDialog::kOk), 1);
  EXPECT_TRUE(extensionBool(kRobustGradientKey));
  EXPECT_EQ(extensionDouble(kAltitudeLagKey), 4.0);
  const std::string file = test_support::slurp(tmp.file("Velkora.opt"));
  EXPECT_NE(file.find("robustGradient = 1\n"), std::string::npos) << file;
  EXPECT_NE(file.find("altitudeLag = 4\n"), std::string::npos) << file;
}

TEST_F(CalibrationDialogs, TheCommandsOpenTheirDialogs) {
  registerCommands();
  std::vector<std::string> titles;
  // Takes the place of the user: it notes the title of each dialog and ends it with 2, the result
  // that closing gives.
  headless.dialogScript = [&titles](platform::DialogModel& d) {
    titles.push_back(d.title());
    return 2;
  };
  // titles is read right after the second call without waiting, so the test relies on each dialog
  // having ended when selectCommand() returns.
  selectCommand(kCalibrateRiderCommand);
  selectCommand(kExtensionOptionsCommand);
  EXPECT_EQ(titles, (std::vector<std::string>{"calibrate rider", "extension options"}));
}

}  // namespace
}  // namespace velkora
