// velkora-cli calibrate, run as a program.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "activity/prediction_fixture.h"
#include "base/process_state.h"
#include "common/cli_run.h"
#include "common/temp_dir.h"
#include "model_ride.h"
#include "profile/profile_file.h"

namespace velkora {
namespace {

// Runs the velkora-cli binary on generated rides and checks its exit code, its output and the
// files it leaves. The fixture writes one ride with power and one without into a temporary
// directory, and cli() adds a settings path in that directory to each call. The three tests follow
// the exit codes: 0 for a calibration, 1 for rides that give none, 2 for bad usage.
class CliCalibrate : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP() also returns from SetUp(), so no rides are generated and the test body does not
    // run.
    if (!std::filesystem::exists(binary)) GTEST_SKIP() << "velkora-cli is not built";
    resetProcessState();
    test_support::setFirstRunPhysics();
    model_ride::ModelRideSpec spec;
    // 1800 s hold at most 60 blocks of 30 s, well above the 6 that the refusal message asks for.
    spec.seconds = 1800;
    ASSERT_TRUE(ride_fixture::buildRide(model_ride::generateRide(profileRecord(), spec)).write(tmp.file("ride.fit")));
    spec.power = false;
    ASSERT_TRUE(ride_fixture::buildRide(model_ride::generateRide(profileRecord(), spec)).write(tmp.file("gps.fit")));
    // The first-run physics served only to generate the rides; the program under test sets up its
    // own state.
    resetProcessState();
  }
  test_support::CliOutcome cli(std::vector<std::string> args) {
    // Inserted after the first argument, so the command name stays in front: calibrate --settings
    // <path> ride.fit. The list must therefore not be empty.
    args.insert(args.begin() + 1, {"--settings", tmp.file("test.par")});
    return test_support::runCli(binary, tmp, args);
  }
  const std::string binary = VELKORA_BINARY_DIR "/src/velkora-cli";
  test_support::TempDir tmp;
};

TEST_F(CliCalibrate, WritesTheProfileTheReportAndTheOptions) {
  const auto o =
      cli({"calibrate", "--set", "bodyWeight=70", "--option", "robustGradient=1", "ride.fit", "--profile", "me.pro"});
  ASSERT_EQ(o.exitCode, 0) << o.err << o.out;
  EXPECT_NE(o.out.find(" calibration of the rider from 1 ride, power meter\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("drag area CdA\t: "), std::string::npos);
  EXPECT_NE(o.out.find(" cross-check: fitted on the first half"), std::string::npos);
  EXPECT_EQ(std::filesystem::file_size(tmp.file("me.pro")), kProfileFileSize);
  const std::string options = test_support::slurp(tmp.file("test.opt"));
  EXPECT_NE(options.find("calibration.profile = 70 "), std::string::npos) << options;
  // 6 s is the default lag in ModelRideSpec, so the calibration has found the delay that was put
  // into the ride.
  EXPECT_NE(options.find("altitudeLag = 6\n"), std::string::npos) << options;
  EXPECT_EQ(options.find("robustGradient"), std::string::npos);  // a run's --option is not stored
  EXPECT_FALSE(std::filesystem::exists(tmp.file("test.par")));   // nor the parameter file written
}

TEST_F(CliCalibrate, RidesWithoutEnoughBlocksEndWithOneAndWriteNothing) {
  const auto o = cli({"calibrate", "gps.fit", "--profile", "me.pro"});
  EXPECT_EQ(o.exitCode, 1) << o.err;
  EXPECT_NE(o.err.find("not calibrated: no ride gives 6 blocks of 30 s; 'gps.fit': no power recorded"),
            std::string::npos)
      << o.err;
  EXPECT_FALSE(std::filesystem::exists(tmp.file("me.pro")));
  EXPECT_FALSE(std::filesystem::exists(tmp.file("test.opt")));
  // Only the label of the method is checked; whether this ride gives a coasting fit is left open.
  const auto coasting = cli({"calibrate", "--from", "coasting", "gps.fit", "--profile", "me.pro"});
  EXPECT_NE(coasting.out.find("coasting (experimental)"), std::string::npos) << coasting.out;
}

TEST_F(CliCalibrate, BadUsageEndsWithTwo) {
  // Gives one case below an output path that exists but cannot be written as a file.
  std::filesystem::create_directory(tmp.file("dir.pro"));
  // Each command line breaks one rule, for example no ride, --profile without a name, the ride
  // itself as the output, or a body weight of 0.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"calibrate", "--profile", "me.pro"},
           {"calibrate", "ride.fit"},
           {"calibrate", "ride.fit", "--profile"},
           {"calibrate", "--from", "wind", "ride.fit", "--profile", "me.pro"},
           {"calibrate", "ride.fit", "--profile", "ride.fit"},
           {"calibrate", "ride.fit", "--profile", "dir.pro"},
           {"calibrate", "--option", "noSuchOption=1", "ride.fit", "--profile", "me.pro"},
           {"calibrate", "--set", "bodyWeight=0", "ride.fit", "--profile", "me.pro"},
           {"calibrate", "--graph", "x.svg", "ride.fit", "--profile", "me.pro"},
       }) {
    const auto o = cli(args);
    // The shortest list has two entries, so args[1] exists. cli() works on a copy, so the message
    // shows the arguments without --settings.
    EXPECT_EQ(o.exitCode, 2) << args[1] << " " << args.back() << "\n" << o.err;
    // The cases share one directory, so a file left by one would fail the later ones too.
    EXPECT_FALSE(std::filesystem::exists(tmp.file("me.pro")));
  }
}

}  // namespace
}  // namespace velkora
