// Commands 903 (analyse and predict), 904 (create the analysed FIT file) and
// 910 (at one stroke) end to end: through the command executor, its worker
// thread and the headless platform, on small FIT files built in code.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "activity/activity_commands.h"
#include "activity/analysed_fit_commands.h"
#include "activity/prediction.h"
#include "analysed_file_fixture.h"
#include "app/command_executor.h"
#include "base/file_io.h"
#include "base/process_state.h"
#include "base/settings.h"
#include "common/temp_dir.h"
#include "platform/headless/dialog_driver.h"
#include "platform/headless/headless_platform.h"
#include "prediction_fixture.h"
#include "ride_fixture.h"

namespace velkora {
namespace {

using namespace ride_fixture;
using test_support::TempDir;

// True for an empty piece as well, since find then matches at once.
bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Splits at each newline. A newline at the end of the text gives no extra empty line.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Each helper stores a script that answers the dialog, then goes through run(). The scripts
// capture their arguments by value, because the platform keeps the script after the helper has
// returned. A helper replaces the script of the one before it, while load() answers a file dialog
// and leaves the script alone.
class AnalysedCommands : public ::testing::Test {
 protected:
  // The platform is installed before the worker starts, so the worker thread never runs without
  // one. The physics values come after the reset, as they are part of the state the tests start
  // from.
  void SetUp() override {
    resetProcessState();
    test_support::setFirstRunPhysics();
    platform::install(&headless);
    registerActivityCommands();
    startWorker(nullptr);
  }
  // The close request comes before the platform is taken away. headless is a member and dies after
  // TearDown, so the global pointer to it must be cleared here.
  void TearDown() override {
    requestClose();
    resetProcessState();
    platform::install(nullptr);
  }

  // Calls that use the default name write to the same path, so a later ride replaces an earlier
  // one. The write is checked with EXPECT because ASSERT can't be used in a function that returns
  // a value.
  std::string write(const Ride& ride, const std::string& name = "ride.fit", int header = 14) {
    const std::string path = tmp.file(name);
    EXPECT_TRUE(buildRide(ride).write(path, header));
    return path;
  }

  // The result is read only after the wait, since the command runs on the worker thread.
  // lastResult is read even if the dialog did not let the command start, so a 0 alone does not
  // prove that it ran.
  uint32_t run(CommandId id) {
    selectCommand(id);
    waitUntilIdle();
    return workerControl().lastResult;
  }

  // The answer must be queued before 901 is selected, because the command asks for the path while
  // it is being selected or run.
  uint32_t load(const std::string& path) {
    headless.fileAnswers.push_back({true, path});
    return run(901);
  }

  // 903 with dialog 2053 driven by `drive` and accepted.
  uint32_t analyse(std::function<void(platform::DialogDriver&)> drive = {}) {
    // press gives an empty optional while the dialog stays open, and the script then returns 0
    // instead of the accepting 1.
    headless.dialogScript = [this, drive](platform::DialogModel& dialog) {
      dialogTitle = dialog.title();
      platform::DialogDriver driver(dialog);
      if (drive) drive(driver);
      return driver.press(1).value_or(0);
    };
    return run(903);
  }

  std::string pane() const { return headless.paneText(platform::kLowerPane); }

  // 904 with dialog 2054: destination typed, `drive` for the rest, Create.
  uint32_t create(const std::string& destination, std::function<void(platform::DialogDriver&)> drive = {}) {
    // The destination is typed before `drive` is called, so a test can still change it there.
    headless.dialogScript = [this, destination, drive](platform::DialogModel& dialog) {
      dialogTitle = dialog.title();
      platform::DialogDriver driver(dialog);
      driver.type(CreateAnalysedFitDialog::kDestination, destination);
      if (drive) drive(driver);
      return driver.press(1).value_or(0);
    };
    return run(904);
  }

  // 910 with dialog 2060: source and destination typed, `drive`, Execute.
  // started tells whether the dialog was accepted.
  uint32_t atOneStroke(const std::string& source, const std::string& destination,
                       std::function<void(platform::DialogDriver&)> drive = {}) {
    // Cleared first, so that an earlier accepted run can't make this one look started.
    started = false;
    headless.dialogScript = [this, source, destination, drive](platform::DialogModel& dialog) {
      platform::DialogDriver driver(dialog);
      // The nested dialog 2053 runs through this same script. It is accepted before dialogTitle is
      // set, so dialogTitle keeps the title of the outer dialog.
      if (dialog.title() == "analyse and predict") return driver.press(1).value_or(0);
      dialogTitle = dialog.title();
      driver.type(AtOneStrokeDialog::kSource, source);
      driver.type(AtOneStrokeDialog::kDestination, destination);
      if (drive) drive(driver);
      // When Execute is refused the dialog stays open and press returns nothing. The script then
      // answers 2, as for a cancel, and started remains false.
      const int result = driver.press(1).value_or(2);
      started = result == 1;
      return result;
    };
    return run(910);
  }

  // Title and text are joined, so one comparison such as "error: not existing a source file"
  // checks both.
  std::vector<std::string> messageTexts() const {
    std::vector<std::string> out;
    for (const auto& m : headless.messages()) out.push_back(m.title + ": " + m.text);
    return out;
  }

  bool started = false;

  TempDir tmp;
  platform::HeadlessPlatform headless;
  std::string dialogTitle;
};

// The ride has GPS and heart rate but neither cadence nor power, which leaves both to be
// predicted.
TEST_F(AnalysedCommands, AnalyseAndPredictReportsThePrediction) {
  // The braking lines and the seven braking columns checked below are expected with this setting
  // on.
  workingSettings().gpsDetectBraking = 1;
  ASSERT_EQ(load(write(straightRide(120, 8.0, kGps | kHeartRate))), 0u);
  EXPECT_FALSE(menuItemEnabled(904));
  headless.clearRecords();
  ASSERT_EQ(analyse(), 0u);
  EXPECT_EQ(dialogTitle, "analyse and predict");
  const std::string text = pane();
  // rfind with position 0 can match only at the very start, so this is a "starts with" test that
  // does not search the long pane text.
  EXPECT_EQ(text.rfind("\n\t\tanalysed the fit file named 'ride.fit'\n\n summary of the fit file after "
                       "excluding records under threshold speed 5.0 kph\n\n",
                       0),
            0u);
  const AnalysisOptions o = buildAnalysisOptions(workingSettings(), activityModel().flags);
  const ActivitySummary& s = activityModel().analysedSummary;
  char line[260];
  // The expected line is formatted from the model's own summary, so the test ties the pane to the
  // model without fixing exact predicted numbers.
  std::snprintf(line, sizeof line, "\tcadence\t\t\t: analysed, average %3d rpm,   maxi %3d rpm\n", s.avgCadence,
                s.maxCadence);
  EXPECT_TRUE(contains(text, line)) << text;
  std::snprintf(line, sizeof line, "\tpedaling power\t\t: analysed, average %3d watts, maxi %3d watts\n", s.avgPower,
                s.maxPower);
  EXPECT_TRUE(contains(text, line)) << text;
  // These lower bounds keep the two comparisons above from passing on a summary full of zeros.
  EXPECT_GT(s.avgPower, 100);
  EXPECT_GT(s.avgCadence, 60);
  EXPECT_TRUE(contains(text, "\tbraking force\t\t: analysed, average "));
  EXPECT_TRUE(contains(text, "\tfront brake temperature\t: analysed, average "));
  // The table: cadence, power and the seven braking columns.
  EXPECT_TRUE(contains(text, "\n remarkable fields data due to outlier rejection and smoothing\n\n"));
  EXPECT_TRUE(contains(text,
                       ",  cadence,    power,    brake,  f.brake, -friction, -radiate,  r.brake, "
                       "-friction, -radiate\n"));
  // Collects the table rows whose first column is 1. The ride has 120 samples, so a bound of 100
  // leaves room for a few that are not listed.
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
  // Selected directly, because analyse() would replace the cancelling script. There is no wait
  // either: currentCommand must already be 0 when the selection returns.
  selectCommand(903);
  EXPECT_EQ(workerControl().currentCommand.load(), 0);
  EXPECT_EQ(pane(), text);
}

TEST_F(AnalysedCommands, AnalyseFailures) {
  // Never fast enough: no effective sector.
  ASSERT_EQ(load(write(straightRide(30, 1.0))), 0u);
  // 1.0 m/s is 3.6 km/h, under the threshold of 5.0 kph, so no record is left to form a sector.
  // The 8.0 m/s of the other rides is 28.8 km/h.
  EXPECT_EQ(analyse(), 32u);
  EXPECT_EQ(pane(), "\n\tno effective sector. please try to set the threshold speed to be more shorter");
  EXPECT_FALSE(headless.progressVisible());
  EXPECT_FALSE(menuItemEnabled(904));
  // The file changed on disk since the load.
  ASSERT_EQ(load(write(straightRide(30, 8.0))), 0u);
  std::vector<uint8_t> bytes = buildRide(straightRide(30, 8.0)).file();
  // The last two bytes are the file CRC, so this changes the last byte of the data section. The
  // length stays the same and only the checksum no longer fits.
  bytes[bytes.size() - 3] ^= 0x55;
  // Written over the path that was loaded, which shows that 903 reads the file from disk again.
  test_support::writeBytes(tmp.file("ride.fit"), bytes);
  EXPECT_EQ(analyse(), 8u);
  EXPECT_EQ(headless.statusText(), "status : found invalid CRC. the file 'ride.fit' might be broken");
}

TEST_F(AnalysedCommands, CreateTheAnalysedFile) {
  // A 12-byte header is chosen because it differs from the 14 bytes checked for the converted file
  // below.
  const std::string source = write(straightRide(90, 8.0), "ride.fit", 12);
  ASSERT_EQ(load(source), 0u);
  ASSERT_EQ(analyse(), 0u);
  ASSERT_TRUE(menuItemEnabled(904));
  const std::string before = pane();
  // Convert off: the source's 12-byte header is kept.
  ASSERT_EQ(create(tmp.file("out")), 0u);
  EXPECT_EQ(dialogTitle, "create a FIT file analysed");
  // The destination was typed as "out", so the extension has been added by the command.
  EXPECT_EQ(headless.statusText(), "status : saved a fit file with prediction data as 'out.fit'");
  EXPECT_EQ(pane(), before);
  EXPECT_FALSE(headless.progressVisible());
  EXPECT_TRUE(menuItemEnabled(904));
  test_support::ReadFile out = test_support::readBack(test_support::readBytes(tmp.file("out.fit")));
  ASSERT_EQ(out.code, 0u);
  EXPECT_EQ(out.headerSize, 12);
  // Global message 20 is the record and 18 the session in the FIT profile.
  ASSERT_FALSE(out.of(20).empty());
  EXPECT_GT(out.of(18)[0]->values.at(20), 50u);  // predicted average power
  // Convert on, modern: a 14-byte header; the sport override in the session.
  ASSERT_EQ(create(tmp.file("modern.fit"),
                   [](platform::DialogDriver& d) {
                     d.click(CreateAnalysedFitDialog::kConvert).click(CreateAnalysedFitDialog::kModern);
                     d.click(CreateAnalysedFitDialog::kSpecifySport).select(CreateAnalysedFitDialog::kSport, 0);
                   }),
            0u);
  out = test_support::readBack(test_support::readBytes(tmp.file("modern.fit")));
  ASSERT_EQ(out.code, 0u);
  EXPECT_EQ(out.headerSize, 14);
  // The dialog works with a list index, and sportChoiceValue turns it into the value stored in
  // session field 5.
  EXPECT_EQ(out.of(18)[0]->values.at(5), sportChoiceValue(0));
  EXPECT_EQ(workingSettings().createOptions[1], 1);
  EXPECT_EQ(workingSettings().createOptions[2], 1);
}

// All four calls of 904 use the one analysis made here, so each failure must leave the analysed
// data fit for another try.
TEST_F(AnalysedCommands, CreateFailuresAreReported) {
  const std::string source = write(straightRide(90, 8.0));
  ASSERT_EQ(load(source), 0u);
  ASSERT_EQ(analyse(), 0u);
  // A directory that does not exist: the dialog stays open.
  EXPECT_EQ(create(tmp.file("missing/out.fit")), 0u);
  // The 0 above does not mean that a file was saved. The idle worker and the message show that the
  // dialog refused the path.
  EXPECT_EQ(workerControl().currentCommand.load(), 0);
  ASSERT_FALSE(headless.messages().empty());
  EXPECT_EQ(headless.messages().back().text, "not existing directory for a destination file");
  // The write fails: the failure is the command's result and no file is left.
  injectWriteFault(WriteFault::Write);
  // Nothing here clears the fault, yet the last create succeeds, so an injected fault does not
  // last beyond the failing calls.
  EXPECT_EQ(create(tmp.file("out.fit")), 128u);
  EXPECT_EQ(pane(), "\n\tfailed to save the data to a fit file 'out.fit'");
  EXPECT_EQ(headless.statusText(), "status : failed to save the data to a fit file 'out.fit'");
  EXPECT_FALSE(std::filesystem::exists(tmp.file("out.fit")));
  // Counting the entries also catches a temporary file left behind under another name.
  EXPECT_EQ(tmp.entries().size(), 1u);  // the source alone
  // The source itself as destination: refused, the source unchanged.
  const std::vector<uint8_t> original = test_support::readBytes(source);
  EXPECT_EQ(create(source), 128u);
  EXPECT_EQ(test_support::readBytes(source), original);
  // The next run succeeds: the pane no longer tells the failure.
  ASSERT_EQ(create(tmp.file("out.fit")), 0u);
  EXPECT_EQ(headless.statusText(), "status : saved a fit file with prediction data as 'out.fit'");
  // After a failure the success text replaces the pane, whereas CreateTheAnalysedFile expects a
  // success to leave the analysis text in place.
  EXPECT_EQ(pane(), "\n\tsaved a fit file with prediction data as 'out.fit'\n");
}

TEST_F(AnalysedCommands, AtOneStrokeRefusesUnfitSources) {
  struct Case {
    const char* name;
    std::string path;
    const char* message;
  };
  Ride settingsFile = straightRide(20, 8.0);
  settingsFile.fileType = 2;
  std::vector<uint8_t> broken = buildRide(straightRide(20, 8.0)).file();
  // Byte 20 lies behind a header of 12 or 14 bytes, so the damage is in the data section.
  broken[20] ^= 0xFF;
  test_support::writeBytes(tmp.file("broken.fit"), broken);
  // All the files are written while this table is initialised, before the first case runs. The
  // .txt case holds a properly built ride, so it is the name that gets it refused. The "nothing to
  // predict" case gives a warning, but it stops the command just as the errors do.
  const Case cases[] = {
      {"missing", tmp.file("missing.fit"), "error: not existing a source file"},
      {"not a FIT file", write(straightRide(20, 8.0), "ride.txt"), "error: detect an invalid source file structure"},
      {"CRC", tmp.file("broken.fit"), "error: failed to read a source file which might be an invalid structure"},
      {"settings file", write(settingsFile, "settings.fit"), "error: found an invalid file id type of a source file"},
      {"nothing to predict", write(straightRide(20, 8.0, kGps | kCadence | kPower), "full.fit"),
       "warning: no need to analyse and predict cause power and cadence are already existing"},
      {"no speed source", write(straightRide(20, 8.0, kTime | kAltitude), "still.fit"),
       "error: can not analyse and predict due to a source file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the messages of earlier cases would add up and the count of one would fail.
    headless.clearRecords();
    atOneStroke(c.path, tmp.file("out.fit"));
    EXPECT_FALSE(started);
    // ASSERT, because the next line indexes the list. A failure here also ends the cases that
    // follow.
    ASSERT_EQ(messageTexts().size(), 1u);
    EXPECT_EQ(messageTexts()[0], c.message);
    EXPECT_FALSE(std::filesystem::exists(tmp.file("out.fit")));
  }
}

TEST_F(AnalysedCommands, AtOneStrokeMakesTheNewFileTheActivity) {
  const std::string source = write(straightRide(120, 8.0, kGps | kHeartRate));
  EXPECT_EQ(
      atOneStroke(source, tmp.file("out.fit"), [](platform::DialogDriver& d) { d.click(AtOneStrokeDialog::kExpress); }),
      0u);
  ASSERT_TRUE(started);
  EXPECT_EQ(dialogTitle, "load and analyse and create");
  const std::string text = pane();
  EXPECT_EQ(text.rfind("\n\t\tanalysed the fit file named 'ride.fit'\n", 0), 0u);
  EXPECT_NE(text.find("\n remarkable fields data due to outlier rejection and smoothing\n"), std::string::npos);
  EXPECT_EQ(headless.statusText(), "status : saved a fit file with prediction data as 'out.fit'");
  // The activity is now the new file, although the pane still names the source that was analysed.
  EXPECT_EQ(std::string(activityFilePath()), tmp.file("out.fit"));
  EXPECT_EQ(activityModel().analysisMode, kNothingToPredict);
  EXPECT_TRUE(menuItemEnabled(902));
  // The new file holds both cadence and power, so there is nothing left to predict and no analysis
  // to save.
  EXPECT_FALSE(menuItemEnabled(903));
  EXPECT_FALSE(menuItemEnabled(904));
  EXPECT_EQ(workingSettings().createOptions[0], 1);
  // The file it wrote loads as an activity with cadence and power.
  ASSERT_EQ(load(tmp.file("out.fit")), 0u);
  EXPECT_EQ(activityModel().analysisMode, kNothingToPredict);

  // "settings for analysis" opens dialog 2053 on the source's fields.
  int nested = 0;
  // The script captures locals by reference, so it must not be called after this test body has
  // ended.
  headless.dialogScript = [&](platform::DialogModel& dialog) {
    platform::DialogDriver driver(dialog);
    if (dialog.title() == "analyse and predict") {
      ++nested;
      driver.type(AnalyseAndPredictDialog::kWindSpeed, "3");
      return driver.press(1).value_or(0);
    }
    driver.type(AtOneStrokeDialog::kSource, source);
    // Pressing this button opens dialog 2053, which calls this same script again and takes the
    // branch above. The source is typed first because that dialog depends on its fields.
    driver.press(AtOneStrokeDialog::kSettings);
    return driver.press(2).value_or(2);
  };
  selectCommand(910);
  EXPECT_EQ(nested, 1);
  // The nested dialog was accepted, so its wind speed is kept although the outer dialog was
  // cancelled.
  EXPECT_EQ(workingSettings().analyseWindSpeed, 3.0);
  EXPECT_EQ(workerControl().currentCommand.load(), 0);
}

TEST_F(AnalysedCommands, AtOneStrokeCountsOnlyFieldsWithValues) {
  // A head unit that declares cadence and power without sensors: the source
  // check counts them as not recorded, as the load does, and 910 predicts.
  Ride ride = straightRide(120, 8.0, kGps | kCadence | kPower);
  for (Sample& s : ride.samples) {
    // 0xFF and 0xFFFF are the FIT "invalid" values of a uint8 and a uint16 field, so the fields
    // are declared but carry no reading.
    s.cadence = 0xFF;
    s.power = 0xFFFF;
  }
  const std::string source = write(ride, "headunit.fit");
  EXPECT_EQ(atOneStroke(source, tmp.file("out.fit")), 0u);
  EXPECT_TRUE(started);
  // No warning that power and cadence already exist, unlike the "nothing to predict" case above,
  // where the fields hold values.
  EXPECT_TRUE(messageTexts().empty());
  const test_support::ReadFile out = test_support::readBack(test_support::readBytes(tmp.file("out.fit")));
  ASSERT_EQ(out.code, 0u);
  EXPECT_GT(out.of(18)[0]->values.at(20), 50u);
  EXPECT_GT(out.of(18)[0]->values.at(18), 50u);
}

TEST_F(AnalysedCommands, AtOneStrokeWriteFailureLeavesTheActivity) {
  const std::string source = write(straightRide(120, 8.0));
  ASSERT_EQ(load(source), 0u);
  injectWriteFault(WriteFault::Rename);
  EXPECT_EQ(atOneStroke(source, tmp.file("out.fit")), 128u);
  // The activity loaded first is still in place: 910 must not switch to the new file when saving
  // it fails.
  EXPECT_EQ(std::string(activityFilePath()), source);
  EXPECT_FALSE(std::filesystem::exists(tmp.file("out.fit")));
  EXPECT_EQ(headless.statusText(), "status : failed to save the data to a fit file 'out.fit'");
}

}  // namespace
}  // namespace velkora
