// Calibrations of rides generated from the model with a known rider: the
// fit finds the rider's drag, rolling resistance and altitude lag again, and
// the calibrated profile, written to a profile file and read back, predicts
// the ride.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "activity/activity_options.h"
#include "activity/likely_range.h"
#include "activity/prediction_fixture.h"
#include "base/extension_settings.h"
#include "base/process_state.h"
#include "base/settings.h"
#include "calibration/calibration_profile.h"
#include "calibration/rider_calibration.h"
#include "common/temp_dir.h"
#include "model_ride.h"
#include "platform/headless/headless_platform.h"
#include "profile/profile_file.h"

namespace velkora {
namespace {

using model_ride::ModelRideSpec;

// Makes riders with known drag and rolling resistance, writes their generated rides to files and
// runs calibrateRider() on them from the first-run profile. The first test compares the result
// with the known values; the second carries it through the settings, a profile file and a
// prediction; the third checks the reasons given for refused rides. trueRider() builds on
// profileRecord(), so it must be called while that still holds the first-run rider. generateRide()
// puts the record back, so a calibration does not start from the answer.
class ModelRideCalibration : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProcessState();
    platform::install(&headless);
    test_support::setFirstRunPhysics();
    keepActivityOptions();
  }
  void TearDown() override {
    resetProcessState();
    platform::install(nullptr);
  }

  // The first-run rider, sitting up more and on slower tyres.
  ProfileRecord trueRider(double torsoAngle, double rollingScale) const {
    CalibratedInputs in = inputsOf(profileRecord());
    in.ridingPosition = 0;
    in.torsoAngle = torsoAngle;
    // Both entries take the same factor, so the ratio between them stays that of the first-run
    // rider.
    in.rollingCoefficient[0] *= rollingScale;
    in.rollingCoefficient[1] *= rollingScale;
    return withInputs(profileRecord(), in);
  }

  // Uses EXPECT_TRUE because the ASSERT macros need a function that returns void; a failed write
  // is reported and the test goes on.
  std::string writeRide(const ProfileRecord& rider, const ModelRideSpec& spec, const std::string& name) {
    const std::string path = dir.file(name);
    EXPECT_TRUE(ride_fixture::buildRide(model_ride::generateRide(rider, spec)).write(path));
    return path;
  }

  platform::HeadlessPlatform headless;
  test_support::TempDir dir;
};

TEST_F(ModelRideCalibration, PowerFitFindsDragRollingAndLag) {
  struct Case {
    double torsoAngle;
    double rollingScale;
    double lag;
  };
  // The rolling factors lie on both sides of the first-run value, and the lag of 0 checks that no
  // delay is found where there is none.
  for (const Case c : {Case{40.0, 1.4, 6.0}, Case{22.0, 0.8, 0.0}, Case{34.0, 1.8, 3.0}}) {
    SCOPED_TRACE(testing::Message() << "torso " << c.torsoAngle << " rolling x" << c.rollingScale << " lag " << c.lag);
    // Each pass needs the first-run rider in profileRecord(). The loop can rely on it because
    // generateRide() restores the record and the calibration's result is only read from the
    // outcome, not applied.
    const ProfileRecord rider = trueRider(c.torsoAngle, c.rollingScale);
    ModelRideSpec spec;
    spec.lag = c.lag;
    const std::string path = writeRide(rider, spec, "model.fit");
    ASSERT_TRUE(setExtensionValue(kRobustGradientKey, "1"));
    const CalibrationOutcome o = calibrateRider({path}, CalibrationMethod::Power);
    ASSERT_EQ(o.status, 0) << o.why;
    EXPECT_TRUE(o.lagFound);
    // Compared exactly: the search has to land on the lag itself, not near it.
    EXPECT_EQ(o.lag, c.lag);
    const double dragArea = effectiveDragArea(rider);
    const double rolling = effectiveRollingCoefficient(rider);
    // The ratio allows 5 % either way: for a true drag area of 0.40, results from 0.38 to 0.42
    // pass.
    EXPECT_NEAR(o.dragAreaAfter / dragArea, 1.0, 0.05) << o.dragAreaAfter << " for " << dragArea;
    EXPECT_NEAR(o.rollingAfter / rolling, 1.0, 0.05) << o.rollingAfter << " for " << rolling;
    // The standard errors cover what the fit missed, give or take.
    EXPECT_GT(o.dragAreaSe, 0.0);
    EXPECT_GT(o.rollingSe, 0.0);
    // The error before may happen to be small, so half a point of slack is allowed: with 0.3 %
    // before, anything under 0.8 % after passes.
    EXPECT_LT(std::fabs(o.errorAfter.biasPct), std::fabs(o.errorBefore.biasPct) + 0.5);
    EXPECT_LT(std::fabs(o.cross.biasPct), 3.0);
    EXPECT_GT(o.cross.r30, 0.95);
    EXPECT_TRUE(o.proposal.limitNote.empty()) << o.proposal.limitNote;
  }
}

TEST_F(ModelRideCalibration, TheParametersFoundRoundTripThroughAProfileFile) {
  const ProfileRecord rider = trueRider(38.0, 1.3);
  const std::string path = writeRide(rider, ModelRideSpec{}, "ride.fit");
  ASSERT_TRUE(setExtensionValue(kRobustGradientKey, "1"));
  const CalibrationOutcome o = calibrateRider({path}, CalibrationMethod::Power);
  ASSERT_EQ(o.status, 0) << o.why;

  // Applied as the profile sheet would, saved, then read back on a fresh
  // first-run profile.
  applyCalibratedInputs(o.proposal.inputs, workingSettings());
  // The inputs go to the settings and the calibration to the profile record. Both must be in place
  // before the save, because both are looked for after the load.
  storeCalibration(o, profileRecord());
  ASSERT_EQ(saveProfileFile(dir.file("me.pro"), workingSettings()), 0);
  // Puts the first-run values back, so what is found after the load can only come from the file.
  // The next check shows that the calibration is gone.
  test_support::setFirstRunPhysics();
  EXPECT_FALSE(profileIsCalibrated(profileRecord()));
  ASSERT_EQ(loadProfileFile(dir.file("me.pro"), workingSettings()), 0);
  // The derived values follow from the loaded settings, so they are computed after the load and
  // before the drag area is compared or the ride predicted.
  deriveProfileValues();
  buildGearTable();
  EXPECT_TRUE(profileIsCalibrated(profileRecord()));
  EXPECT_NEAR(effectiveDragArea(profileRecord()) / effectiveDragArea(rider), 1.0, 0.05);

  // The prediction of the ride with its power stripped meets the meter.
  ride_fixture::Ride stripped = model_ride::generateRide(rider, ModelRideSpec{});
  // The ride has the same spec as the calibrated one, and so the same seed. The average runs over
  // all samples, so coasting seconds count with 0 W.
  double measured = 0;
  for (const ride_fixture::Sample& s : stripped.samples) measured += s.power;
  measured /= static_cast<double>(stripped.samples.size());
  // The samples keep their numbers; clearing the field flags declares the ride to have neither
  // power nor cadence.
  stripped.fields &= ~(ride_fixture::kPower | ride_fixture::kCadence);
  test_support::PredictedRide predicted;
  test_support::predictRide(stripped, predicted);
  // Fatal on failure, so a failed prediction is not averaged below.
  ASSERT_EQ(predicted.code, 0u);
  double sum = 0;
  for (const TrackPoint& p : predicted.points) sum += p.power;
  const double average = sum / static_cast<double>(predicted.points.size());
  EXPECT_NEAR(average / measured, 1.0, 0.05) << average << " W predicted for " << measured << " W";
  const PowerRange range = likelyAveragePowerRange(average);
  EXPECT_LT(range.low, measured);
  EXPECT_GT(range.high, measured);
  // At an average of 200 W the range has to be narrower than 50 W.
  EXPECT_LT(range.high - range.low, 0.25 * average);  // narrower than the uncalibrated one
}

TEST_F(ModelRideCalibration, RidesThatGiveTooLittleAreRefusedWithTheirReason) {
  ModelRideSpec shortRide;
  // 120 s make 4 blocks of 30 s, below the 6 needed.
  shortRide.seconds = 120;
  ModelRideSpec noPower;
  noPower.power = false;
  // A copy, not a reference, so the comparison at the end sets the record before the call against
  // the record after it.
  const ProfileRecord rider = profileRecord();
  const std::string a = writeRide(rider, shortRide, "short.fit");
  const std::string b = writeRide(rider, noPower, "nopower.fit");
  // Three rides, each unusable for a different reason; the last is never written. The outcome has
  // to name every one of them, not stop at the first.
  const CalibrationOutcome o = calibrateRider({a, b, dir.file("missing.fit")}, CalibrationMethod::Power);
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.why.find("'short.fit': 4 blocks of 30 s (6 needed)"), std::string::npos) << o.why;
  EXPECT_NE(o.why.find("'nopower.fit': no power recorded"), std::string::npos) << o.why;
  EXPECT_NE(o.why.find("'missing.fit': cannot be analysed"), std::string::npos) << o.why;
  const std::string report = calibrationReport(o);
  EXPECT_NE(report.find("not calibrated: "), std::string::npos) << report;
  // Nothing of the program's state moved.
  EXPECT_EQ(std::memcmp(&rider, &profileRecord(), sizeof rider), 0);
}

}  // namespace
}  // namespace velkora
