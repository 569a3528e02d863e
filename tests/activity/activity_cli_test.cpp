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
#include "base/process_state.h"
#include "base/settings.h"
#include "base/settings_record.h"
#include "common/cli_run.h"
#include "common/first_run.h"
#include "common/temp_dir.h"
#include "platform/headless/headless_platform.h"
#include "ride/activity_model.h"
#include "ride_fixture.h"

namespace velkora {
namespace {

using test_support::TempDir;

using Outcome = test_support::CliOutcome;

// Each test runs the real binary as a process of its own. The ride file in tmp is the shared
// input, so a run inside the test process can be compared with it.
class ActivityCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skips when the binary was not built, so a partial build does not count as a failure.
    if (!std::filesystem::exists(binary)) GTEST_SKIP() << "velkora-cli is not built";
    Ride ride = ride_fixture::straightRide(60, 7.5, ride_fixture::kGps | ride_fixture::kHeartRate);
    // Records are one second apart, so moving the second half by 4 leaves a gap of 5 seconds
    // between samples 29 and 30.
    for (size_t i = 30; i < ride.samples.size(); ++i) ride.samples[i].timestamp += 4;  // a pause
    ASSERT_TRUE(ride_fixture::buildRide(ride).write(tmp.file("ride.fit")));
  }

  using Ride = ride_fixture::Ride;

  Outcome cli(const std::vector<std::string>& args) { return test_support::runCli(binary, tmp, args); }

  // The lower pane after 901 (and 902) in this process, with the defaults
  // and the dialog taken as it opens, as the cli does.
  std::string inProcess(bool express) {
    // Starts from a clean process state, and installs the platform before the commands and the
    // worker that use it.
    resetProcessState();
    test_support::setFirstRunSettings();
    platform::HeadlessPlatform headless;
    platform::install(&headless);
    registerActivityCommands();
    startWorker(nullptr);
    // Returning 1 at once accepts the dialog of 902 without changing a value.
    headless.dialogScript = [](platform::DialogModel&) { return 1; };
    // Has to be queued before 901 is selected, as the command asks for its file then.
    headless.fileAnswers.push_back({true, tmp.file("ride.fit")});
    selectCommand(901);
    // The command runs on the worker thread; without the wait 902 could be selected while 901 is
    // still loading.
    waitUntilIdle();
    if (express) {
      selectCommand(902);
      waitUntilIdle();
    }
    const std::string text = headless.paneText(platform::kLowerPane);
    // The text is already copied. headless is a local object, so the program is closed and the
    // platform taken out before it goes out of scope.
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
    // stdout holds the pane text and nothing else, so it is compared whole; status lines go to
    // stderr and are only searched.
    EXPECT_EQ(o.out, inProcess(c.express));
    EXPECT_NE(o.err.find(c.status), std::string::npos) << o.err;
  }
}

TEST_F(ActivityCli, RefusedFileEndsWithItsCode) {
  // ride.gpx is never created. The refusal is about the extension all the same, so the name is
  // judged before the file is opened.
  const Outcome o = cli({"run", "901", "--settings", tmp.file("test.par"), tmp.file("ride.gpx")});
  if (o.err.find("has no driver yet") != std::string::npos)
    GTEST_SKIP() << "the activity commands are not registered with velkora-cli yet";
  EXPECT_EQ(o.exitCode, 1);
  // A refusal also prints its pane text on stdout, while the result code is reported on stderr.
  EXPECT_EQ(o.out, "\n\tfound an invalid file extension 'ride.gpx' not supported");
  EXPECT_NE(o.err.find("ended with result 1 "), std::string::npos) << o.err;
}

TEST_F(ActivityCli, ABrokenRideSaysWhereItBroke) {
  std::string bytes = test_support::slurp(tmp.file("ride.fit"));
  // A changed byte in the data section: the file CRC no longer matches.
  bytes[40] = static_cast<char>(bytes[40] ^ 0x01);
  {
    std::ofstream out(tmp.file("broken.fit"), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const Outcome o = cli({"run", "901", "--settings", tmp.file("test.par"), tmp.file("broken.fit")});
  EXPECT_EQ(o.exitCode, 1);
  // The file CRC is the last two bytes of a FIT file, so the message points at size - 2: byte 998
  // in a file of 1000. The CRC values themselves are left open.
  const std::string where = "broken.fit: byte " + std::to_string(bytes.size() - 2) + ": file CRC 0x";
  EXPECT_NE(o.err.find(where), std::string::npos) << o.err;
  EXPECT_NE(o.err.find(" computed\n"), std::string::npos) << o.err;
}

// The runs share only the files in tmp, and later steps use what earlier ones wrote, so their
// order matters.
TEST_F(ActivityCli, PredictionForms) {
  const std::string par = tmp.file("test.par");
  // 903: the analysed summary and the table with the predicted columns.
  Outcome o = cli({"run", "analyse-and-predict", "--settings", par, tmp.file("ride.fit")});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  // rfind with position 0 matches only at the very start, so this checks that nothing is printed
  // before the heading.
  EXPECT_EQ(o.out.rfind("\n\t\tanalysed the fit file named 'ride.fit'\n", 0), 0u) << o.out;
  EXPECT_NE(o.out.find("\tpedaling power\t\t: analysed, average "), std::string::npos);
  EXPECT_NE(o.out.find(",  cadence,    power\n"), std::string::npos);
  EXPECT_NE(o.err.find("status : express remarkable fields data of 'ride.fit'"), std::string::npos);

  // 904: load, 903, and the file.
  o = cli({"run", "create-fit-file-analysed", "--settings", par, tmp.file("ride.fit"), tmp.file("out.fit")});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_NE(o.err.find("status : saved a fit file with prediction data as 'out.fit'"), std::string::npos) << o.err;
  EXPECT_TRUE(std::filesystem::exists(tmp.file("out.fit")));
  EXPECT_EQ(o.err.find("was not used"), std::string::npos) << o.err;

  // 910 in one run, the table too with express fields data.
  o = cli({"run", "at-one-stroke", "--settings", par, "--set", "createOptions[0]=1", tmp.file("ride.fit"),
           tmp.file("stroke.fit")});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(o.out.rfind("\n\t\tanalysed the fit file named 'ride.fit'\n", 0), 0u) << o.out;
  EXPECT_NE(o.out.find("\n remarkable fields data due to outlier rejection and smoothing\n"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(tmp.file("stroke.fit")));

  // Refusals and failures exit 1 and leave no file.
  o = cli({"run", "at-one-stroke", "--settings", par, tmp.file("stroke.fit"), tmp.file("again.fit")});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("no need to analyse and predict cause power and cadence are already existing"),
            std::string::npos)
      << o.err;
  // The input is a good ride, so the missing directory of the output is the only reason to fail.
  o = cli({"run", "at-one-stroke", "--settings", par, tmp.file("ride.fit"), tmp.file("no/such/dir.fit")});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("not existing directory for a destination file"), std::string::npos) << o.err;
  // Belongs to the first refusal, which named again.fit as its output.
  EXPECT_FALSE(std::filesystem::exists(tmp.file("again.fit")));
}

}  // namespace
}  // namespace velkora
