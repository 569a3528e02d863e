// Commands 901 and 902 end to end: through the command executor, its worker
// thread and the headless platform, on small FIT files built in code.

#include "activity/activity_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "activity/express_source_data.h"
#include "app/command_executor.h"
#include "base/process_state.h"
#include "base/settings.h"
#include "base/settings_record.h"
#include "common/first_run.h"
#include "common/temp_dir.h"
#include "logic/command_registration.h"
#include "platform/headless/dialog_driver.h"
#include "platform/headless/headless_platform.h"
#include "ride_fixture.h"

namespace velkora {
namespace {

using namespace ride_fixture;
using test_support::TempDir;

// Empty lines are kept and a final line break adds none: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Looks for the spellings printf gives to NaN and infinity. It matches inside words too ("info"
// contains "inf"), so it suits only panes whose wording has no such letters.
bool hasNonFinite(const std::string& text) {
  return contains(text, "nan") || contains(text, "inf") || contains(text, "NAN") || contains(text, "INF");
}

// The lines of the remarkable-fields table (after the unit line).
std::vector<std::string> tableRows(const std::string& pane) {
  const std::vector<std::string> all = lines(pane);
  std::vector<std::string> rows;
  bool inTable = false;
  for (size_t i = 0; i < all.size(); ++i) {
    // The table begins at its header. Every nonempty line from there to the end of the pane counts
    // as a row, so the table has to be the last part of the text.
    if (all[i].rfind("\tsector,", 0) == 0) {
      inTable = true;
      // Together with the loop's own step this passes over the unit line, which would otherwise be
      // counted as a row.
      ++i;  // the unit line
      continue;
    }
    if (inTable && !all[i].empty()) rows.push_back(all[i]);
  }
  return rows;
}

// Gives each test a fresh program with the commands registered and the worker running, and a
// headless platform that answers the dialogs. load and express then act as the user would, and
// pane and expectMenu read the outcome.
class ActivityCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProcessState();
    test_support::setFirstRunSettings();
    // Comes before the worker starts, so a command finds the platform in place.
    platform::install(&headless);
    registerActivityCommands();
    startWorker(nullptr);
  }
  void TearDown() override {
    // Runs while the headless member is still alive: the program is closed and the platform taken
    // out before the fixture destroys it.
    requestClose();
    resetProcessState();
    platform::install(nullptr);
  }

  // Without a name, a second call in one test replaces the first ride. A failed write is reported,
  // but the path is still returned.
  std::string write(const Ride& ride, const std::string& name = "ride.fit") {
    const std::string path = tmp.file(name);
    EXPECT_TRUE(buildRide(ride).write(path));
    return path;
  }

  uint32_t load(const std::string& path) {
    // The answer is queued first because 901 opens its file dialog when selected. The result is
    // read after the worker is idle, so it belongs to this command; 0 means success.
    headless.fileAnswers.push_back({true, path});
    selectCommand(901);
    waitUntilIdle();
    return workerControl().lastResult;
  }

  // 902 with its dialog accepted as it opens.
  uint32_t express() {
    // The script stays installed after this call, and it keeps the title so that a test can check
    // which dialog was opened.
    headless.dialogScript = [this](platform::DialogModel& dialog) {
      dialogTitle = dialog.title();
      platform::DialogDriver driver(dialog);
      // If the press does not end the dialog there is no value, and 0 is returned instead.
      return driver.press(1).value_or(0);
    };
    selectCommand(902);
    waitUntilIdle();
    return workerControl().lastResult;
  }

  std::string pane() const { return headless.paneText(platform::kLowerPane); }

  void expectMenu(bool e902, bool e903, bool e904) {
    // 902 and 903 are checked twice, in the program's own rule and in the menu the platform was
    // told to show; 904 is checked only in the rule.
    EXPECT_EQ(menuItemEnabled(902), e902);
    EXPECT_EQ(menuItemEnabled(903), e903);
    EXPECT_EQ(menuItemEnabled(904), e904);
    EXPECT_EQ(headless.isMenuItemEnabled(902), e902);
    EXPECT_EQ(headless.isMenuItemEnabled(903), e903);
  }

  TempDir tmp;
  platform::HeadlessPlatform headless;
  std::string dialogTitle;
};

// This ride has a track and speed but no cadence or power, so prediction (903) is offered next to
// 902.
TEST_F(ActivityCommands, LoadAnalysableRide) {
  const std::string path = write(straightRide(20, 8.0));
  ASSERT_EQ(load(path), 0u);
  ASSERT_EQ(headless.fileDialogs.size(), 1u);
  EXPECT_EQ(headless.fileDialogs[0].title, "open file selected");
  EXPECT_EQ(headless.statusText(), "status : success to load GPS data from 'ride.fit'");
  EXPECT_FALSE(headless.progressVisible());
  EXPECT_EQ(headless.focusedPane(), platform::kLowerPane);
  const std::string text = pane();
  EXPECT_EQ(text.rfind("\n\t\tloaded the fit file named 'ride.fit'\n\n summary of the fit file\n\n", 0), 0u);
  EXPECT_TRUE(contains(text, "\trecord messages\t\t: existing, record data counted 20\n"));
  EXPECT_TRUE(contains(text, "\tsport type (workout)\t: cycling as 1 sessions\n"));
  // 8.0 m/s times 3.6 is 28.80 kph; at constant speed the average and the maximum agree.
  EXPECT_TRUE(contains(text, "\tspeed\t\t\t\t: existing, average 28.80 kph, maxi  28.80 kph\n"));
  EXPECT_EQ(activityModel().analysisMode, kAnalysisPossible);
  expectMenu(true, true, false);
}

// 903 needs a way to get speed and something left to predict. Distance alone is not enough without
// a track, and a ride with both cadence and power has nothing to predict.
TEST_F(ActivityCommands, MenuRulesAfterEachKindOfLoad) {
  struct Case {
    const char* name;
    uint32_t fields;
    bool e902, e903;
  };
  const Case cases[] = {
      {"cadence and power recorded", kGps | kCadence | kPower, true, false},
      {"no source of speed", kTime | kAltitude | kPower, false, false},
      {"distance without speed, with a track", kTime | kLat | kLong | kDistance, true, true},
      {"distance without speed or track", kTime | kDistance, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites ride.fit and loads it in the same process, so a menu state left over
    // from the case before would show up here.
    ASSERT_EQ(load(write(straightRide(10, 6.0, c.fields))), 0u);
    expectMenu(c.e902, c.e903, false);
  }
  // A ride with cadence and power ends its report with the advice.
  load(write(straightRide(10, 6.0, kGps | kCadence | kPower)));
  const std::string text = pane();
  const std::string advice = "\t-- cadence and power are existing and no need to predict\n";
  // Compares the tail of the pane, so the advice has to be its very last line.
  EXPECT_EQ(text.substr(text.size() - advice.size()), advice);
}

TEST_F(ActivityCommands, FailedLoadsGreyTheMenu) {
  // Starts with both items enabled; otherwise the failures below could not show that they turn
  // them off.
  ASSERT_EQ(load(write(straightRide(10, 6.0))), 0u);
  expectMenu(true, true, false);

  // A broken CRC.
  std::vector<uint8_t> bytes = buildRide(straightRide(10, 6.0)).file();
  // The last two bytes are the CRC, so size - 5 lies in the data just before it. The data changes
  // while the stored CRC stays.
  bytes[bytes.size() - 5] ^= 0xFF;
  test_support::writeBytes(tmp.file("broken.fit"), bytes);
  EXPECT_EQ(load(tmp.file("broken.fit")), 8u);
  EXPECT_EQ(pane(), "\n\tfound invalid CRC. the file 'broken.fit' might be broken");
  EXPECT_EQ(headless.statusText(), "status : found invalid CRC. the file 'broken.fit' might be broken");
  expectMenu(false, false, false);
  EXPECT_FALSE(headless.progressVisible());

  // Not a FIT file, a missing file.
  EXPECT_EQ(load(tmp.file("ride.gpx")), 1u);
  EXPECT_EQ(load(tmp.file("missing.fit")), 2u);
  expectMenu(false, false, false);

  // A cancelled dialog starts nothing.
  headless.fileAnswers.push_back({false, ""});
  selectCommand(901);
  EXPECT_EQ(workerControl().currentCommand.load(), 0);
}

TEST_F(ActivityCommands, FileWithoutRecords) {
  FitBuilder b;
  // The file holds a single message with one field of value 2, which the report shows as a
  // settings file. It loads with result 0, but without records there is nothing to express or
  // predict.
  b.define(0, 0, {{0, 1, kEnum}});
  b.message(0, {2});
  b.write(tmp.file("settings.fit"));
  ASSERT_EQ(load(tmp.file("settings.fit")), 0u);
  const std::string text = pane();
  EXPECT_TRUE(contains(text, "\tfile id type\t\t: #2, settings file\n"));
  EXPECT_TRUE(contains(text, "\n\t\timpossible to analyse and predict cause no record data message\n"));
  expectMenu(false, false, false);
}

TEST_F(ActivityCommands, ExpressSourceDataEndToEnd) {
  Ride ride = straightRide(30, 8.0, kGps | kTemperature);
  ASSERT_EQ(load(write(ride)), 0u);
  // Drops the calls recorded while loading, so the search for appendStatus further down sees only
  // those of 902.
  headless.clearRecords();
  ASSERT_EQ(express(), 0u);
  EXPECT_EQ(dialogTitle, "express source data");
  EXPECT_EQ(headless.statusText(), "status : express remarkable fields data of 'ride.fit'");
  EXPECT_FALSE(headless.progressVisible());
  expectMenu(true, true, false);

  const std::string text = pane();
  EXPECT_FALSE(hasNonFinite(text));
  EXPECT_EQ(text.rfind("\n\t\tloaded the fit file named 'ride.fit'\n"
                       "\n summary of the fit file after excluding records under threshold speed 5.0 kph\n\n",
                       0),
            0u);
  EXPECT_TRUE(contains(text, "\n remarkable fields in the record, stats due to outlier rejection and smoothing\n\n"));
  EXPECT_TRUE(contains(text,
                       "\n remarkable fields data due to outlier rejection and smoothing\n\n"
                       "\tsector, timestamp,  heading, altitude, inclinat,    speed, distance, temperat\n"
                       "\t      ,       UTC,   degree,        m,        %,      kph,       km,      Cel\n"));
  const std::vector<std::string> rows = tableRows(text);
  // No row is lost: at 28.8 kph all 30 records are above the threshold of 5.0 kph.
  ASSERT_EQ(rows.size(), 30u);
  // Header, unit line and values share the column widths.
  const std::string header = "\tsector, timestamp,  heading, altitude, inclinat,    speed, distance, temperat";
  // Equal lengths show that no value overflowed its column and pushed the later ones aside.
  for (const std::string& row : rows) EXPECT_EQ(row.size(), header.size()) << row;
  // 1000000000 is 01:46:40 of its day; heading north-east; 28.8 kph.
  EXPECT_EQ(rows[0].substr(0, 29), "\t     1,  01:46:40,     45.0,");
  for (const std::string& row : rows) EXPECT_TRUE(contains(row, ",     28.8,")) << row;
  EXPECT_TRUE(contains(rows[29], ",    0.232,     18.0"));  // 29 x 8 m

  // The analysed summary: moving time 29 s over 232 m.
  const ActivitySummary& s = activityModel().analysedSummary;
  // 30 records one second apart span 29 intervals. The model keeps scaled integers: 29 s as 29000
  // (thousandths), 232 m as 23200 (hundredths) and 8 m/s as 8000 (thousandths).
  EXPECT_EQ(s.totalTimerTime, 29000u);
  EXPECT_EQ(s.totalDistance, 23200u);
  EXPECT_EQ(s.avgSpeed, 8000u);
  EXPECT_EQ(activityModel().analysedCounts.recordCount, 30u);

  // The status line got the title before the final text.
  const auto calls = headless.calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(),
                      "appendStatus remarkable fields data due to outlier rejection and smoothing"),
            calls.end());
}

TEST_F(ActivityCommands, ExpressColumnsFollowTheRecordedFields) {
  // Cadence without power: a cadence column, no power or braking columns.
  workingSettings().gpsDetectBraking = 1;
  // Without latitude, longitude and altitude the heading, altitude and inclination columns drop
  // out of the header as well.
  ASSERT_EQ(load(write(straightRide(12, 7.0, kTime | kDistance | kSpeed | kCadence))), 0u);
  ASSERT_EQ(express(), 0u);
  std::string text = pane();
  EXPECT_TRUE(contains(text, "\tsector, timestamp,    speed, distance,  cadence\n"));
  EXPECT_TRUE(contains(text, "\t      ,       UTC,      kph,       km,      rpm\n"));
  EXPECT_FALSE(contains(text, "brake"));

  // Smoothing off: the plain titles.
  savedSettings().expressOption = 0;
  workingSettings().expressOption = 0;
  // Runs on the ride already loaded, which shows that the first 902 did not use it up.
  ASSERT_EQ(express(), 0u);
  text = pane();
  EXPECT_TRUE(contains(text, "\n remarkable fields in the record and stats of fields data\n\n"));
  EXPECT_TRUE(contains(text, "\n remarkable fields data\n\n\tsector,"));
  EXPECT_EQ(headless.statusText(), "status : express remarkable fields data of 'ride.fit'");
}

// The break lies between samples 9 and 10, one second of normal spacing plus the 2 added.
TEST_F(ActivityCommands, ExpressSectorsAcrossAPause) {
  Ride ride = straightRide(20, 8.0);
  for (size_t i = 10; i < ride.samples.size(); ++i) ride.samples[i].timestamp += 2;  // a 3-s pause
  ASSERT_EQ(load(write(ride)), 0u);
  ASSERT_EQ(express(), 0u);
  const std::vector<std::string> rows = tableRows(pane());
  ASSERT_EQ(rows.size(), 20u) << pane();
  // The first seven characters are the tab and the six-wide sector column, so rows 9 and 10 sit on
  // either side of the break, in sectors 1 and 2.
  EXPECT_EQ(rows[9].substr(0, 7), "\t     1");
  EXPECT_EQ(rows[10].substr(0, 7), "\t     2");
}

TEST_F(ActivityCommands, ExpressWithoutEffectiveSector) {
  // Loading does not apply the threshold, so the slow ride is accepted here and fails only in 902.
  ASSERT_EQ(load(write(straightRide(10, 3.0))), 0u);  // 10.8 kph
  workingSettings().gpsThresholdSpeed = 20;
  savedSettings().gpsThresholdSpeed = 20;
  // All records lie at 10.8 kph, below the 20 kph set above, so no sector remains and the command
  // ends with 32.
  EXPECT_EQ(express(), 32u);
  EXPECT_EQ(pane(), "\n\tno effective sector. please try to set the threshold speed to be more shorter");
  EXPECT_FALSE(headless.progressVisible());
  // A failed 902 turns the menu off as a failed load does, so 902 itself has to wait for a new
  // load.
  expectMenu(false, false, false);
}

TEST_F(ActivityCommands, SaveAsDefaultReachesTheSavedSettings) {
  registerCopySteps();
  ASSERT_EQ(load(write(straightRide(10, 8.0))), 0u);
  headless.dialogScript = [](platform::DialogModel& dialog) {
    platform::DialogDriver d(dialog);
    // The value is typed before the save button is clicked, so the click finds the new number, and
    // Express then ends the dialog.
    d.type(ExpressSourceDataDialog::kInclination, "30").click(ExpressSourceDataDialog::kSaveAsDefault);
    return d.press(ExpressSourceDataDialog::kExpress).value_or(0);
  };
  selectCommand(902);
  waitUntilIdle();
  EXPECT_EQ(workerControl().lastResult, 0u);
  EXPECT_EQ(workingSettings().expressUnrealInclination, 30.0);
  // Checked after 902 has run, so both copies must still hold 30 once the command is done.
  EXPECT_EQ(savedSettings().expressUnrealInclination, 30.0);
}

TEST_F(ActivityCommands, RecordDefinitionWithoutRecords) {
  // Zero samples leave the record definition in the file without any data message, unlike the
  // settings file above, which has neither.
  Ride ride = straightRide(0, 8.0);
  ASSERT_EQ(load(write(ride)), 0u);
  EXPECT_TRUE(contains(pane(), "\trecord messages\t\t: existing, record data counted 0\n"));
  // No record holds a value: nothing counts as recorded.
  EXPECT_EQ(activityModel().analysisMode, kAnalysisImpossible);
  expectMenu(false, false, false);
  // The driver itself copes with an empty track.
  EXPECT_EQ(expressSourceData(), 32u);
  EXPECT_FALSE(headless.progressVisible());
}

TEST_F(ActivityCommands, ExpressCancelledRunsNothing) {
  ASSERT_EQ(load(write(straightRide(10, 8.0))), 0u);
  const std::string before = pane();
  headless.dialogScript = [](platform::DialogModel& dialog) {
    // Button 2 closes the dialog without running the command; compare button 1 in express.
    return platform::DialogDriver(dialog).press(2).value_or(0);
  };
  selectCommand(902);
  EXPECT_EQ(workerControl().currentCommand.load(), 0);
  // The text of the load has to stay, as a cancelled 902 may not clear or rewrite the pane.
  EXPECT_EQ(pane(), before);
}

TEST_F(ActivityCommands, RepeatedTimestampsAndPausedGps) {
  // Two records in one second, a paused GPS (same position, same distance),
  // and no speed field: the speed is rebuilt from the distance.
  Ride ride = straightRide(40, 7.0, kTime | kLat | kLong | kAltitude | kDistance);
  // Samples 10 to 14 repeat sample 9 while time goes on, so these steps have zero distance and no
  // direction for a heading.
  for (size_t i = 10; i < 15; ++i) {
    ride.samples[i].lat = ride.samples[9].lat;
    ride.samples[i].lon = ride.samples[9].lon;
    ride.samples[i].distance = ride.samples[9].distance;
    ride.samples[i].altitude = ride.samples[9].altitude;
  }
  // Sample 20 moves onto the second of sample 19. The time step between them is 0, and a speed
  // taken as distance over time would divide by it.
  for (size_t i = 20; i < 40; ++i) ride.samples[i].timestamp -= 1;  // 19 and 20 share a second
  ASSERT_EQ(load(write(ride)), 0u);
  ASSERT_EQ(express(), 0u);
  const std::string text = pane();
  // A division by a zero step would print as nan or inf in a row or in the averages.
  EXPECT_FALSE(hasNonFinite(text)) << text;
  EXPECT_FALSE(tableRows(text).empty());
}

TEST_F(ActivityCommands, InvalidValuesMeanNoValue) {
  // A head unit that defines cadence and power without sensors and has no
  // GPS fix for the first records.
  Ride ride = straightRide(30, 8.0, kGps | kCadence | kPower | kHeartRate);
  for (size_t i = 0; i < ride.samples.size(); ++i) {
    Sample& s = ride.samples[i];
    // 0xFF, 0xFFFF and 0x7FFFFFFF are the FIT markers for "no value" in fields of 8, 16 and signed
    // 32 bits. Taken as numbers they would read as 255 rpm, 65535 W and 180 degrees.
    s.cadence = 0xFF;
    s.power = 0xFFFF;
    if (i < 3) {
      s.lat = 0x7FFFFFFF;
      s.lon = 0x7FFFFFFF;
      s.altitude = 0xFFFF;
    }
  }
  ride.samples[20].lat = 0x7FFFFFFF;  // a lost fix within the ride
  ride.samples[20].lon = 0x7FFFFFFF;
  ASSERT_EQ(load(write(ride)), 0u);
  const FieldFlags& f = activityModel().flags;
  // Bit 0 is clear although the file defines both fields: a field counts as recorded only when
  // some record holds a real value.
  EXPECT_EQ(f.cadenceFlags & 1, 0);
  EXPECT_EQ(f.powerFlags & 1, 0);
  EXPECT_EQ(activityModel().analysisMode, kAnalysisPossible);
  // 903 stays on because cadence and power count as absent, unlike in the ride that really
  // recorded them.
  expectMenu(true, true, false);
  EXPECT_TRUE(contains(pane(), "\tcadence\t\t\t: none\n\tpower\t\t\t\t: none\n"));
  EXPECT_FALSE(contains(pane(), "no need to predict"));

  ASSERT_EQ(express(), 0u);
  const std::string text = pane();
  EXPECT_FALSE(hasNonFinite(text));
  EXPECT_FALSE(contains(text, "cadence,"));
  // The positions without a fix take the first valid one (record 3), not
  // 180 degrees.
  EXPECT_TRUE(contains(text, "\tlatitude\t\t\t: existing, start   45.000153, end   45.001475")) << text;
  EXPECT_TRUE(contains(text, "\tlongitude\t\t\t: existing, start    7.000216, end    7.002086"));
  const std::vector<std::string> rows = tableRows(text);
  ASSERT_EQ(rows.size(), 30u);
  // Headings stay those of a north-east ride (0 where the position repeats).
  for (const std::string& row : rows) {
    // The heading starts at character 19, after the tab, the sector (6) and the timestamp (10)
    // with a comma each, and is 9 wide.
    const double heading = std::stod(row.substr(19, 9));
    EXPECT_TRUE(heading >= 0.0 && heading <= 46.0) << row;
  }
  // Row 10 is well away from the records without a fix (0 to 2 and 20), so its heading has to be
  // the true north-east one.
  EXPECT_NEAR(std::stod(rows[10].substr(19, 9)), 45.0, 0.5);
}

}  // namespace
}  // namespace velkora
