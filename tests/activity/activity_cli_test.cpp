// velkora-cli runs 901 and 902 headlessly and prints the same text as the
// lower pane of an in-process run.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "activity/activity_commands.h"
#include "app/command_executor.h"
#include "app/settings.h"
#include "app/settings_record.h"
#include "base/process_state.h"
#include "common/cli_run.h"
#include "common/first_run.h"
#include "common/temp_dir.h"
#include "fit/activity_model.h"
#include "platform/headless/headless_platform.h"
#include "ride_fixture.h"

namespace velkora {
namespace {

using test_support::TempDir;

using Outcome = test_support::CliOutcome;

class ActivityCli : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(binary)) GTEST_SKIP() << "velkora-cli is not built";
    Ride ride = ride_fixture::straightRide(60, 7.5, ride_fixture::kGps | ride_fixture::kHeartRate);
    for (size_t i = 30; i < ride.samples.size(); ++i) ride.samples[i].timestamp += 4;  // a pause
    ASSERT_TRUE(ride_fixture::buildRide(ride).write(tmp.file("ride.fit")));
  }

  using Ride = ride_fixture::Ride;

  Outcome cli(const std::vector<std::string>& args) { return test_support::runCli(binary, tmp, args); }

  // The lower pane after 901 (and 902) in this process, with the defaults
  // and the dialog taken as it opens, as the cli does.
  std::string inProcess(bool express) {
    resetProcessState();
    test_support::setFirstRunSettings();
    platform::HeadlessPlatform headless;
    platform::install(&headless);
    registerActivityCommands();
    startWorker(nullptr);
    headless.dialogScript = [](platform::DialogModel&) { return 1; };
    headless.fileAnswers.push_back({true, tmp.file("ride.fit")});
    selectCommand(901);
    waitUntilIdle();
    if (express) {
      selectCommand(902);
      waitUntilIdle();
    }
    const std::string text = headless.paneText(platform::kLowerPane);
    requestClose();
    resetProcessState();
    platform::install(nullptr);
    return text;
  }

  const std::string binary = VELKORA_BINARY_DIR "/src/velkora-cli";
  TempDir tmp;
};

TEST_F(ActivityCli, PrintsTheLowerPane) {
  struct Case {
    const char* command;
    bool express;
    const char* status;
  };
  const Case cases[] = {
      {"load-activity-fit-file", false, "status : success to load GPS data from 'ride.fit'\n"},
      {"express-source-data", true, "status : express remarkable fields data of 'ride.fit'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const Outcome o = cli({"run", c.command, "--settings", tmp.file("test.par"), tmp.file("ride.fit")});
    if (o.err.find("has no driver yet") != std::string::npos)
      GTEST_SKIP() << "the activity commands are not registered with velkora-cli yet";
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out, inProcess(c.express));
    EXPECT_NE(o.err.find(c.status), std::string::npos) << o.err;
  }
}

TEST_F(ActivityCli, RefusedFileEndsWithItsCode) {
  const Outcome o = cli({"run", "901", "--settings", tmp.file("test.par"), tmp.file("ride.gpx")});
  if (o.err.find("has no driver yet") != std::string::npos)
    GTEST_SKIP() << "the activity commands are not registered with velkora-cli yet";
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.out, "\n\tfound an invalid file extension 'ride.gpx' not supported");
  EXPECT_NE(o.err.find("ended with result 1 "), std::string::npos) << o.err;
}

}  // namespace
}  // namespace velkora
