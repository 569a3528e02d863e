// The activity summary report: its lines in the three modes, the label
// tables and the date and time texts.

#include "activity/activity_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/process_state.h"
#include "base/settings_record.h"
#include "platform/headless/headless_platform.h"

namespace velkora {
namespace {

// Supplies the two kinds of input the report has: counts and summary are members passed as
// arguments, while the flags and settings are process-wide and are reset around each test.
class SummaryReport : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProcessState();
    platform::install(&headless);
    workingSettings().gpsThresholdSpeed = 5;
    // Neither struct is given values by the fixture's construction here, so both start from zero
    // bytes and a test sets only the values its lines depend on.
    std::memset(&counts, 0, sizeof counts);
    std::memset(&summary, 0, sizeof summary);
    counts.fileType = 4;
    counts.recordCount = 3;
    counts.definitionCount = 4;
    counts.normalDataCount = 6;
    // With this flag at 0 the report stops after the message counts, so the tests of the field
    // lines need it set.
    flags().hasRecords = 1;
  }
  void TearDown() override {
    platform::install(nullptr);
    resetProcessState();
  }

  FieldFlags& flags() { return activityModel().flags; }

  // Writes a report and returns the whole lower pane. Tests call it several times and then check
  // that a text is absent, which relies on each report replacing the previous one. The path has a
  // directory, while the expected texts show only the file name.
  std::string report(ActivityReportMode mode = ActivityReportMode::Loaded, uint32_t statistics = 0) {
    WriteActivitySummaryReport(counts, summary, statistics, "/rides/morning.fit", mode);
    return headless.paneText(platform::kLowerPane);
  }

  platform::HeadlessPlatform headless;
  ActivityCounts counts;
  ActivitySummary summary;
};

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

bool endsWith(const std::string& text, const std::string& piece) {
  // The size test must come first: for a shorter text the subtraction would wrap around.
  return text.size() >= piece.size() && text.compare(text.size() - piece.size(), piece.size(), piece) == 0;
}

TEST(ActivityTexts, FitDateTime) {
  struct Case {
    uint32_t timestamp;
    const char* text;
  };
  // Seconds count from 31 December 1989, 00:00:00 UTC. 1000000000 is 11574 full days and 6400
  // seconds, hence 01:46:40. The cases also cover both sides of midnight and the largest 32-bit
  // value.
  const Case cases[] = {
      {0, "31,Dec,1989,Sun,00:00:00"},           {86399, "31,Dec,1989,Sun,23:59:59"},
      {86400, "01,Jan,1990,Mon,00:00:00"},       {1000000000, "08,Sep,2021,Wed,01:46:40"},
      {951868800, "29,Feb,2020,Sat,00:00:00"},  // a leap day
      {4294967295u, "06,Feb,2126,Wed,06:28:15"},
  };
  for (const Case& c : cases) {
    char text[kFitDateTimeSize];
    FormatFitDateTime(c.timestamp, text);
    EXPECT_STREQ(text, c.text) << c.timestamp;
  }
  char clock[kClockTimeSize];
  // 3725 is 3600 + 2 * 60 + 5.
  FormatClockTime(3725, clock);
  EXPECT_STREQ(clock, "01:02:05");
  // Whole days drop out, leaving 59 seconds.
  FormatClockTime(86400 + 59, clock);
  EXPECT_STREQ(clock, "00:00:59");
}

TEST(ActivityTexts, Labels) {
  EXPECT_STREQ(FitFileTypeName(4), "activity file");
  EXPECT_STREQ(FitFileTypeName(28), "monitoring file");
  EXPECT_STREQ(FitFileTypeName(35), "segment file");
  // Takes in numbers lying between known types, such as 8 and 12, as well as some beyond them.
  for (uint32_t unknown : {0u, 8u, 12u, 41u, 255u}) EXPECT_STREQ(FitFileTypeName(unknown), "unknown file type");
  EXPECT_STREQ(SportName(2), "cycling");
  EXPECT_STREQ(SportName(5), "swiming");
  // A sport without a label gives an empty text, not a null pointer, so the report can put it into
  // its list.
  EXPECT_STREQ(SportName(7), "");
  EXPECT_STREQ(PowerBaseLabel(1), "crank power\t");
  EXPECT_STREQ(PowerBaseLabel(7), "pedaling power");  // out of range reads as 0
}

TEST_F(SummaryReport, LoadedReportInFull) {
  summary.sessionCountShort = 1;
  counts.sessionSports[0] = 2;
  // The two timestamps lie 3725 seconds apart, which moves 01:46:40 to 02:48:45. The elapsed and
  // timer times hold the same span in milliseconds.
  summary.firstTimestamp = 1000000000;
  summary.lastTimestamp = 1000003725;
  summary.minInterval = 1;
  summary.totalElapsedTime = 3725000;
  summary.totalTimerTime = 3725000;
  // Positions are in semicircles, 2^31 of them to 180 degrees: 2^29 gives 45 and 2^26 gives 5.625.
  // The last latitude is one unit further, too little to show in six decimals.
  summary.firstLat = 0x20000000;  // 45 degrees
  summary.lastLat = 0x20000001;
  summary.firstLong = 0x04000000;  // 5.625 degrees
  // Altitude is stored as fifths of a metre with an offset of 500 m: 3000 / 5 - 500 is 100.
  summary.avgAltitude = 3000;      // 100 m
  summary.maxAltitude = 3500;      // 200 m
  // Distance is in centimetres and speed in millimetres per second, so these give 36 km, 36 kph
  // and 54 kph.
  summary.totalDistance = 3600000;
  summary.avgSpeed = 10000;
  summary.maxSpeed = 15000;
  summary.avgHeartRate = 140;
  summary.maxHeartRate = 180;
  summary.avgTemperature = -3;
  FieldFlags& f = flags();
  f.timestampFlags = 17;
  // The low four bits serve latitude and the high four longitude. Longitude lacks the bit for the
  // end value, so its line shows only a start.
  f.positionFlags = 0x37;  // latitude 7, longitude 3
  f.altitudeFlags = 7;
  // Distance has the low four bits, with 3 for existing and total; speed has the high four, with 7
  // for existing, average and maximum.
  f.distanceSpeedFlags = 0x73;
  f.temperatureFlags = 3;
  f.heartRateFlags = 7;
  const std::string expected =
      "\n\t\tloaded the fit file named 'morning.fit'\n"
      "\n summary of the fit file\n\n"
      "\tfile id type\t\t: #4, activity file\n"
      "\tsport type (workout)\t: cycling as 1 sessions\n"
      "\trecord messages\t\t: existing, record data counted 3\n"
      "\tdefinition messages\t: counted   4\n"
      "\tnormal data messages\t: counted   6\n"
      "\tcompressed timestamp\t: counted   0\n"
      "\n remarkable fields in the record, stats in the session or lap data messages\n\n"
      "\ttimestamp\t\t\t: existing, start 08,Sep,2021,Wed,01:46:40UTC\n"
      "\t\t\t\t\t\t    , end   08,Sep,2021,Wed,02:48:45UTC\n"
      "\t\t\t\t\t\t    , inter    1 second, timer 01:02:05h\n"
      "\tlatitude\t\t\t: existing, start   45.000000, end   45.000000\n"
      "\tlongitude\t\t\t: existing, start    5.625000\n"
      "\taltitude\t\t\t: existing, average 100.0 m,    maxi 200.0 m\n"
      "\tGPS accuracy\t\t: none\n"
      "\tdistance\t\t\t: existing, total   36.000 km\n"
      "\tspeed\t\t\t\t: existing, average 36.00 kph, maxi  54.00 kph\n"
      "\ttemperature\t\t\t: existing, average -3 Cel\n"
      "\theart rate\t\t\t: existing, average 140 bpm,   maxi 180 bpm\n"
      "\tcadence\t\t\t: none\n"
      "\tpower\t\t\t\t: none\n";
  // Compares the whole text, so a changed tab, space or line order fails here even where the other
  // tests only look for pieces.
  EXPECT_EQ(report(), expected);
}

TEST_F(SummaryReport, SportListsAndCounts) {
  summary.sessionCountShort = 3;
  counts.sessionSports[0] = 2;
  counts.sessionSports[1] = 7;  // no label
  // The unlabelled sport keeps its place in the list as an empty entry between two commas, so the
  // entries still agree with the count.
  counts.sessionSports[2] = 2;
  EXPECT_TRUE(contains(report(), "\tsport type (workout)\t: cycling, , cycling as 3 sessions\n"));
  // The second piece is appended on its own.
  const auto calls = headless.calls();
  bool piece = false;
  for (const std::string& c : calls) piece = piece || c == "appendToPane 1  as 3 sessions\n";
  EXPECT_TRUE(piece);

  // Laps are consulted only when there are no sessions; with neither, the line says that the sport
  // is not defined. The test takes the sources away in that order.
  summary.sessionCountShort = 0;
  summary.lapCountShort = 2;
  counts.lapSports[0] = 1;
  counts.lapSports[1] = 254;
  EXPECT_TRUE(contains(report(), "\tsport type (workout)\t: running, all as 2 laps\n"));

  summary.lapCountShort = 0;
  EXPECT_TRUE(contains(report(), "\tsport type(workout code): not defined cause no session message\n"));

  // 255 sessions: the whole list, never cut at a line's length.
  summary.sessionCountShort = 255;
  // 255 times "walking" with its separators makes 2293 characters, far beyond an ordinary line
  // buffer.
  for (uint8_t& s : counts.sessionSports) s = 6;
  const std::string text = report();
  EXPECT_TRUE(contains(text, "walking, walking as 255 sessions\n"));
}

TEST_F(SummaryReport, NoRecordsEndsAfterTheCounts) {
  flags().hasRecords = 0;
  counts.fileType = 41;
  const std::string text = report();
  EXPECT_TRUE(contains(text, "\tfile id type\t\t: #41, unknown file type\n"));
  EXPECT_TRUE(contains(text, "\trecord message\t\t: none\n"));
  // Checking the end of the text shows that no field lines follow the closing message.
  EXPECT_TRUE(endsWith(text,
                       "\tcompressed timestamp\t: counted   0\n"
                       "\n\t\timpossible to analyse and predict cause no record data message\n"));
}

TEST_F(SummaryReport, SpeedAndPositionLines) {
  FieldFlags& f = flags();
  f.timestampFlags = 1;
  // Only the lowest bit of each half is set, so both coordinates exist but have no start or end to
  // print.
  f.positionFlags = 0x11;
  f.distanceSpeedFlags = 0x01;
  std::string text = report();
  EXPECT_TRUE(contains(text, "\tspeed\t\t\t\t: none\n\ttemperature"));
  EXPECT_TRUE(contains(text, "\tlatitude\t\t\t: existing\n\tlongitude\t\t\t: existing\n"));

  // Speed is still missing; what changes is the latitude, and that alone brings the extra line
  // about prediction.
  f.positionFlags = 0x10;  // latitude missing
  text = report();
  EXPECT_TRUE(contains(text, "\tlatitude\t\t\t: none\n"));
  EXPECT_TRUE(contains(text,
                       "\tspeed\t\t\t\t: none\n\t-- besides no timestamp, latitude nor longitude that "
                       "makes prediction to be impossible\n"));

  // When both halves are missing, the separate lines merge into one for latitude and longitude and
  // one for speed and distance.
  f.positionFlags = 0;
  f.distanceSpeedFlags = 0;
  f.timestampFlags = 0;
  text = report();
  EXPECT_TRUE(contains(text, "\ttimestamp\t\t\t: none\n"));
  EXPECT_TRUE(contains(text, "\tlatitude and longitude\t: none, prediction is impossible except flat calm\n"));
  EXPECT_TRUE(contains(text, "\tspeed and distance\t: none, prediction is impossible\n"));
  EXPECT_TRUE(contains(text, "\taltitude\t\t\t: none, prediction is impossible except flat course\n"));
  EXPECT_TRUE(contains(text, "\ttemperature\t\t\t: none, need to input average temperature for prediction\n"));
}

TEST_F(SummaryReport, CadenceAndPowerRecorded) {
  summary.avgCadence = 85;
  summary.maxCadence = 120;
  summary.avgPower = 200;
  summary.maxPower = 900;
  summary.normalizedPower = 230;
  FieldFlags& f = flags();
  f.distanceSpeedFlags = 0x10;
  f.cadenceFlags = 23;
  // 15 sets the bits for existing, average, maximum and normalized power, so all three values are
  // printed. Together with the cadence this brings the closing line.
  f.powerFlags = 15;
  const std::string text = report();
  EXPECT_TRUE(contains(text, "\tcadence\t\t\t: existing, average  85 rpm,   maxi 120 rpm\n"));
  EXPECT_TRUE(endsWith(text,
                       "\tpower\t\t\t\t: existing, average 200 watts, maxi 900 watts, normalized 230 watts\n"
                       "\t-- cadence and power are existing and no need to predict\n"));
  // 5 is 1 + 4, existing and maximum: the average is left out although the summary still holds
  // 200.
  f.powerFlags = 5;
  f.cadenceFlags = 16;  // only field 52: counts as existing without values
  EXPECT_TRUE(contains(report(), "\tcadence\t\t\t: existing\n\tpower\t\t\t\t: existing, maxi   900 watts\n"));
}

TEST_F(SummaryReport, ExpressAndAnalysedModes) {
  FieldFlags& f = flags();
  // Both fields exist but carry no statistics bits. The express report therefore prints just
  // "existing", while the analysed report below takes its values from the summary regardless of
  // these bits.
  f.distanceSpeedFlags = 0x11;
  // In centimetres this is 12.34567 km, which is printed as 12.346.
  summary.totalDistance = 1234567;
  summary.avgSpeed = 7500;
  summary.maxSpeed = 12000;
  summary.avgCadence = 80;
  summary.maxCadence = 101;
  summary.avgPower = 180;
  summary.maxPower = 650;
  // 1.25 is exact in binary, so one decimal is a tie; the expected text has it rounded to the even
  // digit, 1.2.
  summary.avgBrakingForce = 1.25;
  summary.maxBrakingForce = 9.5;
  summary.avgFrontBrakeTemperature = 30;
  summary.maxFrontBrakeTemperature = 85.5;
  summary.avgRearBrakeTemperature = 28;
  summary.maxRearBrakeTemperature = 70;
  SettingsRecord& s = workingSettings();
  s.analyseIntOptions[1] = 1;
  s.analyseIntOptions[2] = 1;
  s.analyseIntOptions[3] = 2;
  s.gpsDetectBraking = 1;

  // The 5.0 kph in the expected heading is the threshold that SetUp put into the working settings.
  std::string text = report(ActivityReportMode::Express, kStatisticsSmoothed);
  EXPECT_TRUE(contains(text, "\n\t\tloaded the fit file named 'morning.fit'\n"));
  EXPECT_TRUE(contains(text, "\n summary of the fit file after excluding records under threshold speed 5.0 kph\n\n"));
  EXPECT_TRUE(contains(text, "\n remarkable fields in the record, stats due to outlier rejection and smoothing\n\n"));
  EXPECT_TRUE(contains(text, "\tdistance\t\t\t: existing\n\tspeed\t\t\t\t: existing\n"));
  EXPECT_TRUE(contains(text, "\tcadence\t\t\t: none\n"));
  EXPECT_FALSE(contains(text, "braking"));

  // Without the smoothing bit only the heading over the fields is expected to change; the mode
  // stays the same.
  text = report(ActivityReportMode::Express, 0);
  EXPECT_TRUE(contains(text, "\n remarkable fields in the record and stats of fields data\n\n"));

  text = report(ActivityReportMode::Analysed, kStatisticsSmoothed);
  EXPECT_TRUE(contains(text, "\n\t\tanalysed the fit file named 'morning.fit'\n"));
  EXPECT_TRUE(contains(text, "\tdistance\t\t\t: analysed, total   12.346 km\n"));
  EXPECT_TRUE(contains(text, "\tspeed\t\t\t\t: analysed, average 27.00 kph, maxi  43.20 kph\n"));
  EXPECT_TRUE(contains(text, "\ttemperature\t\t\t: none\n"));
  EXPECT_TRUE(contains(text, "\tcadence\t\t\t: analysed, average  80 rpm,   maxi 101 rpm\n"));
  EXPECT_TRUE(contains(text, "\thub power\t\t\t: analysed, average 180 watts, maxi 650 watts\n"));
  EXPECT_TRUE(endsWith(text,
                       "\tbraking force\t\t: analysed, average   1.2 kgf, maxi   9.5 kgf\n"
                       "\tfront brake temperature\t: analysed, average  30.0 Cel, maxi  85.5 Cel\n"
                       "\trear brake temperature\t: analysed, average  28.0 Cel, maxi  70.0 Cel\n"));

  // Power recorded: no braking lines.
  f.powerFlags = 1;
  // The summary still holds the braking values and the settings are unchanged, so the lines must
  // be left out because of the flag, not for lack of data.
  EXPECT_FALSE(contains(report(ActivityReportMode::Analysed, 0), "braking"));
}

}  // namespace
}  // namespace velkora
