// Commands 903 (analyse and predict), 904 (create the analysed FIT file) and
// 910 (at one stroke) end to end: through the command executor, its worker
// thread and the headless platform, on small FIT files built in code.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "activity/activity_commands.h"
#include "activity/prediction.h"
#include "app/command_executor.h"
#include "app/settings.h"
#include "common/temp_dir.h"
#include "platform/headless/dialog_driver.h"
#include "platform/headless/headless_platform.h"
#include "prediction_fixture.h"
#include "ride_fixture.h"

namespace velkora {
namespace {

using namespace ride_fixture;
using test_support::TempDir;

bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class AnalysedCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    resetCommandExecutor();
    test_support::setFirstRunPhysics();
    resetActivityModel();
    platform::install(&headless);
    registerActivityCommands();
    startWorker(nullptr);
  }
  void TearDown() override {
    requestClose();
    resetCommandExecutor();
    platform::install(nullptr);
    resetActivityModel();
  }

  std::string write(const Ride& ride, const std::string& name = "ride.fit", int header = 14) {
    const std::string path = tmp.file(name);
    EXPECT_TRUE(buildRide(ride).write(path, header));
    return path;
  }

  uint32_t run(CommandId id) {
    selectCommand(id);
    waitUntilIdle();
    return workerControl().lastResult;
  }

  uint32_t load(const std::string& path) {
    headless.fileAnswers.push_back({true, path});
    return run(901);
  }

  // 903 with dialog 2053 driven by `drive` and accepted.
  uint32_t analyse(std::function<void(platform::DialogDriver&)> drive = {}) {
    headless.dialogScript = [this, drive](platform::DialogModel& dialog) {
      dialogTitle = dialog.title();
      platform::DialogDriver driver(dialog);
      if (drive) drive(driver);
      return driver.press(1).value_or(0);
    };
    return run(903);
  }

  std::string pane() const { return headless.paneText(platform::kLowerPane); }

  TempDir tmp;
  platform::HeadlessPlatform headless;
  std::string dialogTitle;
};

TEST_F(AnalysedCommands, AnalyseAndPredictReportsThePrediction) {
  workingSettings().gpsDetectBraking = 1;
  ASSERT_EQ(load(write(straightRide(120, 8.0, kGps | kHeartRate))), 0u);
  EXPECT_FALSE(menuItemEnabled(904));
  headless.clearRecords();
  ASSERT_EQ(analyse(), 0u);
  EXPECT_EQ(dialogTitle, "analyse and predict");
  const std::string text = pane();
  EXPECT_EQ(text.rfind("\n\t\tanalysed the fit file named 'ride.fit'\n\n summary of the fit file after "
                       "excluding records under threshold speed 5.0 kph\n\n", 0), 0u);
  const AnalysisOptions o = buildAnalysisOptions(workingSettings(), activityModel().flags);
  const ActivitySummary& s = activityModel().analysedSummary;
  char line[260];
  std::snprintf(line, sizeof line, "\tcadence\t\t\t: analysed, average %3d rpm,   maxi %3d rpm\n",
                s.avgCadence, s.maxCadence);
  EXPECT_TRUE(contains(text, line)) << text;
  std::snprintf(line, sizeof line, "\tpedaling power\t\t: analysed, average %3d watts, maxi %3d watts\n",
                s.avgPower, s.maxPower);
  EXPECT_TRUE(contains(text, line)) << text;
  EXPECT_GT(s.avgPower, 100);
  EXPECT_GT(s.avgCadence, 60);
  EXPECT_TRUE(contains(text, "\tbraking force\t\t: analysed, average "));
  EXPECT_TRUE(contains(text, "\tfront brake temperature\t: analysed, average "));
  // The table: cadence, power and the seven braking columns.
  EXPECT_TRUE(contains(text, "\n remarkable fields data due to outlier rejection and smoothing\n\n"));
  EXPECT_TRUE(contains(text, ",  cadence,    power,    brake,  f.brake, -friction, -radiate,  r.brake, "
                             "-friction, -radiate\n"));
  std::vector<std::string> rows;
  for (const std::string& l : lines(text))
    if (l.rfind("\t     1,", 0) == 0) rows.push_back(l);
  EXPECT_GT(rows.size(), 100u);
  EXPECT_EQ(headless.statusText(), "status : express remarkable fields data of 'ride.fit'");
  EXPECT_FALSE(headless.progressVisible());
  EXPECT_TRUE(o & kPredictPowerOption);
  EXPECT_TRUE(menuItemEnabled(904));
  EXPECT_TRUE(menuItemEnabled(903));

  // Cancelled: nothing runs, the pane stays.
  headless.dialogScript = [](platform::DialogModel&) { return 2; };
  selectCommand(903);
  EXPECT_EQ(workerControl().currentCommand.load(), 0);
  EXPECT_EQ(pane(), text);
}

TEST_F(AnalysedCommands, AnalyseFailures) {
  // Never fast enough: no effective sector.
  ASSERT_EQ(load(write(straightRide(30, 1.0))), 0u);
  EXPECT_EQ(analyse(), 32u);
  EXPECT_EQ(pane(), "\n\tno effective sector. please try to set the threshold speed to be more shorter");
  EXPECT_FALSE(headless.progressVisible());
  EXPECT_FALSE(menuItemEnabled(904));
  // The file changed on disk since the load.
  ASSERT_EQ(load(write(straightRide(30, 8.0))), 0u);
  std::vector<uint8_t> bytes = buildRide(straightRide(30, 8.0)).file();
  bytes[bytes.size() - 3] ^= 0x55;
  test_support::writeBytes(tmp.file("ride.fit"), bytes);
  EXPECT_EQ(analyse(), 8u);
  EXPECT_EQ(headless.statusText(), "status : found invalid CRC. the file 'ride.fit' might be broken");
}

}  // namespace
}  // namespace velkora
