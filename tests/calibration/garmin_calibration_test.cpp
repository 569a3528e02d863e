// The development ride: a real road ride with a power meter. Calibrated on
// the first half with the robust gradient, the second half is predicted
// within the floor this calibration keeps: |bias| <= 5 %, r30 >= 0.90.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "activity/activity_options.h"
#include "activity/prediction_fixture.h"
#include "base/extension_settings.h"
#include "base/process_state.h"
#include "calibration/rider_calibration.h"
#include "platform/headless/headless_platform.h"
#include "profile/profile_file.h"

namespace velkora {
namespace {

std::string corpusFile(const char* name) {
  const char* dir = std::getenv("VELKORA_FIT_CORPUS");
  return std::string(dir != nullptr ? dir : VELKORA_FIT_CORPUS_DIR) + "/" + name;
}

TEST(GarminCalibration, TheUnseenHalfIsPredictedWithinTheFloor) {
  const std::string path = corpusFile("garmin.fit");
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
  resetProcessState();
  platform::HeadlessPlatform headless;
  platform::install(&headless);
  test_support::setFirstRunSettings();
  // The rider's mass is not known for this ride: 85 kg (and the first-run
  // bicycle). At the first-run 60 kg the page limit of the tyres' rolling
  // coefficient stops the fit (the report says so).
  workingSettings().bodyWeight = 85;
  test_support::setFirstRunProfile(workingSettings());
  deriveProfileValues();
  buildGearTable();
  keepActivityOptions();
  ASSERT_TRUE(setExtensionValue(kRobustGradientKey, "1"));

  const CalibrationOutcome o = calibrateRider({path}, CalibrationMethod::Power);
  ASSERT_EQ(o.status, 0) << o.why;
  ASSERT_TRUE(o.crossChecked);
  EXPECT_LE(std::fabs(o.cross.biasPct), 5.0) << calibrationReport(o);
  EXPECT_GE(o.cross.r30, 0.90) << calibrationReport(o);
  // The whole ride after the calibration, and the descents that the
  // track analysis' gradient got most wrong.
  EXPECT_LT(std::fabs(o.errorAfter.biasPct), std::fabs(o.errorBefore.biasPct));
  EXPECT_LE(std::fabs(o.bandAfter[0].biasPct), 10.0);
  resetProcessState();
  platform::install(nullptr);
}

}  // namespace
}  // namespace velkora
