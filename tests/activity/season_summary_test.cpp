// The season summary: per-ride rows from the same load, analysis and
// prediction as the panes, the training figures, the CSV and JSON tables,
// the parallel run on per-thread state, and the training load.

#include "activity/season_summary.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "activity/training_load.h"
#include "base/process_state.h"
#include "base/profile_record.h"
#include "common/cli_run.h"
#include "common/temp_dir.h"
#include "fit/fit_result.h"
#include "fit/fit_walk.h"
#include "prediction_fixture.h"
#include "ride/fit_source.h"

namespace velkora {
namespace {

using namespace ride_fixture;

// The empty braces zero every other member, so a point built here carries nothing but time and
// power.
TrackPoint at(uint32_t timestamp, double power) {
  TrackPoint p{};
  p.timestamp = timestamp;
  p.power = power;
  return p;
}

// Yields exactly one point per second, the last at t0 + seconds - 1.
std::vector<TrackPoint> steady(uint32_t seconds, double power, uint32_t t0 = 1000) {
  std::vector<TrackPoint> points;
  for (uint32_t i = 0; i < seconds; ++i) points.push_back(at(t0 + i, power));
  return points;
}

// Each series goes through powerLoad, which measures seconds, work and normalized power;
// trainingStress then relates that load to a threshold power. The expected figures are worked out
// by hand.
TEST(SeasonPower, SeriesNormalizedPowerAndStress) {
  // One hour at 200 W: NP 200, 720 kJ; at ftp 250, IF 0.8 and TSS 64.
  const std::vector<TrackPoint> hour = steady(3600, 200);
  PowerLoad load = powerLoad(hour);
  EXPECT_EQ(load.seconds, 3600);
  // An assertion rather than an expectation, because the next line dereferences the optional.
  ASSERT_TRUE(load.normalizedPower);
  EXPECT_NEAR(*load.normalizedPower, 200, 1e-9);
  EXPECT_NEAR(load.workKj, 720, 1e-9);
  const TrainingStress stress = trainingStress(load, 250);
  EXPECT_NEAR(*stress.intensityFactor, 0.8, 1e-12);
  // One hour at an intensity of 200 / 250 = 0.8 gives 1 x 0.8 x 0.8 x 100 = 64.
  EXPECT_NEAR(*stress.tss, 64, 1e-9);
  // A threshold power of 0 must leave the stress score empty, as there is nothing to divide by.
  EXPECT_FALSE(trainingStress(load, 0).tss);

  // Alternating minutes of 100 and 300 W: NP above the mean of 200.
  std::vector<TrackPoint> blocks;
  // Seconds 0 to 59 have 100 W, 60 to 119 have 300 W and so on. Ten blocks of each average 200 W,
  // and 1200 s at that power make 240 kJ.
  for (uint32_t i = 0; i < 1200; ++i) blocks.push_back(at(i, (i / 60) % 2 ? 300.0 : 100.0));
  load = powerLoad(blocks);
  EXPECT_GT(*load.normalizedPower, 230);
  EXPECT_NEAR(load.workKj, 240, 1e-9);

  // Steps of 2 s hold the power for both seconds; a pause of a minute and a
  // repeated timestamp add nothing; the last point adds one second.
  const std::vector<TrackPoint> uneven = {at(0, 100), at(2, 200), at(62, 50), at(62, 70), at(63, 10)};
  load = powerLoad(uneven);
  // The terms follow the points: 2 s from 0 to 2, nothing across the gap from 2 to 62, nothing for
  // the repeated 62, 1 s from 62 to 63, and 1 s for the last point. The 200 W and 50 W points
  // therefore add no work.
  EXPECT_EQ(load.seconds, 2 + 0 + 0 + 1 + 1);
  EXPECT_NEAR(load.workKj, (100 * 2 + 70 + 10) / 1000.0, 1e-12);
  EXPECT_FALSE(load.normalizedPower);  // shorter than 30 s
}

// Timestamps count seconds from 1989-12-31 UTC. The last case is the largest 32-bit value, which
// would come out as a date before that start if it were handled as a signed number.
TEST(SeasonTime, IsoUtc) {
  EXPECT_EQ(IsoUtcTime(0), "1989-12-31T00:00:00Z");
  EXPECT_EQ(IsoUtcTime(1000000000), "2021-09-08T01:46:40Z");
  // Three full days and 59 seconds after the start of the count.
  EXPECT_EQ(IsoUtcTime(3 * 86400 + 59), "1990-01-03T00:00:59Z");
  EXPECT_EQ(IsoUtcTime(0xFFFFFFFFu), "2126-02-06T06:28:15Z");
}

// A row with a stress score is marked as metered and one without as having no power, so the tss
// argument sets two members at once.
RideSummary row(const std::string& file, uint32_t start, double km, std::optional<double> tss) {
  RideSummary r;
  r.file = file;
  r.startTimestamp = start;
  r.sport = "cycling";
  r.distanceKm = km;
  r.tss = tss;
  r.powerSource = tss ? PowerSource::Meter : PowerSource::None;
  return r;
}

// FIT time of a UTC day (days since 1970-01-01) at noon.
uint32_t noonOf(int64_t day) { return static_cast<uint32_t>((day - 7304) * 86400 + 43200); }

// noonOf subtracts 7304, the day number of 1989-12-31, to move from days since 1970 to FIT time.
// Starting at noon keeps a ride well inside its UTC day, even with the hour that is added to the
// second row.
TEST(SeasonTrainingLoad, DailyAveragesAndWeeks) {
  // 2021-03-01 was a Monday (day 18687).
  const int64_t monday = 18687;
  // Two rides share the Monday, the third falls on the Wednesday of the next week without a stress
  // score, and the fourth has no start time. The last one carries large figures so that it would
  // show up if it were counted.
  const std::vector<RideSummary> rows = {row("a.fit", noonOf(monday), 40, 100),
                                         row("b.fit", noonOf(monday) + 3600, 10, 20),
                                         row("c.fit", noonOf(monday + 9), 50, std::nullopt), row("d.fit", 0, 99, 999)};
  const TrainingLoad load = trainingLoad(rows);
  // The list runs without gaps from the first ride's day to the last one's, Monday plus 9, so days
  // without a ride have entries too.
  ASSERT_EQ(load.days.size(), 10u);
  EXPECT_EQ(load.days[0].day, monday);
  EXPECT_DOUBLE_EQ(load.days[0].tss, 120);
  // Both averages start from zero and move towards the day's score by 1/42 and 1/7. With 120 that
  // is about 2.86 and 17.14, and form, their difference on the same day, is about -14.29.
  EXPECT_DOUBLE_EQ(load.days[0].fitness, 120 / 42.0);
  EXPECT_DOUBLE_EQ(load.days[0].fatigue, 120 / 7.0);
  EXPECT_DOUBLE_EQ(load.days[0].form, 120 / 42.0 - 120 / 7.0);
  double fitness = 120 / 42.0;
  // A day with no score, including the one whose ride lacks it, takes 1/42 off the fitness left
  // from the day before.
  for (int d = 1; d < 10; ++d) fitness -= fitness / 42.0;
  EXPECT_NEAR(load.days[9].fitness, fitness, 1e-12);
  ASSERT_EQ(load.weeks.size(), 2u);
  EXPECT_EQ(load.weeks[0].monday, monday);
  EXPECT_DOUBLE_EQ(load.weeks[0].distanceKm, 50);
  EXPECT_DOUBLE_EQ(load.weeks[0].tss, 120);
  EXPECT_EQ(load.weeks[0].rides, 2u);
  // A week reports the averages of its last day, here the Sunday at index 6. The second week is
  // cut short, so it takes the final day, index 9.
  EXPECT_DOUBLE_EQ(load.weeks[0].fitness, load.days[6].fitness);
  EXPECT_DOUBLE_EQ(load.weeks[1].distanceKm, 50);
  // The unscored ride still adds its 50 km to the week, but nothing to its stress.
  EXPECT_DOUBLE_EQ(load.weeks[1].tss, 0);
  EXPECT_DOUBLE_EQ(load.weeks[1].form, load.days[9].form);
  EXPECT_TRUE(trainingLoad({}).weeks.empty());
}

TEST(SeasonTable, TotalsOfATableBuiltInCode) {
  std::vector<RideSummary> rows = {row("a.fit", 1, 40.5, 100), row("b.fit", 2, 12.25, std::nullopt),
                                   row("c.fit", 3, 7.25, 20.5)};
  rows[0].movingS = 3600;
  rows[1].movingS = 1800;
  rows[0].workKj = 700;
  rows[2].ascentM = 120;
  // A refused ride has no figures to add, yet it is counted in the label, which therefore says 4
  // rides.
  RideSummary refused;
  refused.file = "d.fit";
  refused.result = 8;
  rows.push_back(refused);
  const RideSummary total = seasonTotals(rows);
  EXPECT_EQ(total.file, "total (4 rides)");
  EXPECT_DOUBLE_EQ(*total.distanceKm, 60);
  EXPECT_DOUBLE_EQ(*total.tss, 120.5);
  EXPECT_DOUBLE_EQ(*total.movingS, 5400);
  EXPECT_DOUBLE_EQ(*total.workKj, 700);
  EXPECT_DOUBLE_EQ(*total.ascentM, 120);
  // No row supplied an elapsed time, so its total stays empty instead of turning into 0.
  EXPECT_FALSE(total.elapsedS);
  EXPECT_FALSE(total.avgSpeedKph);
  EXPECT_EQ(seasonTotals({}).file, "total (0 rides)");
}

// Splits CSV text with Python's csv module, one JSON array of cells per row.
std::vector<std::vector<std::string>> parseWithPython(const test_support::TempDir& tmp, const std::string& csv) {
  // The text is written in binary mode, so the Python reader gets exactly the line ends and quotes
  // that the table produced.
  const std::string in = tmp.file("table.csv");
  std::ofstream(in, std::ios::binary) << csv;
  const std::string script = tmp.file("parse.py");
  std::ofstream(script) << "import csv, json, sys\n"
                           "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                           "    print(json.dumps(list(csv.reader(f, strict=True))))\n";
  const std::string command = "python3 " + test_support::shellQuoted(script) + " " + test_support::shellQuoted(in) +
                              " > " + test_support::shellQuoted(tmp.file("cells.json"));
  // An empty result means either that python3 could not be run or that its strict reader rejected
  // the text; the caller has to tell the two apart.
  if (std::system(command.c_str()) != 0) return {};
  return nlohmann::json::parse(test_support::slurp(tmp.file("cells.json")))
      .get<std::vector<std::vector<std::string>>>();
}

std::vector<RideSummary> tableInCode() {
  // The name contains a comma and double quotes, so the CSV cell must be quoted with its inner
  // quotes doubled. The figures have more decimals than the table prints, which makes the rounding
  // visible.
  RideSummary full = row("season/one, \"hill\".fit", 1000000000, 42.1234, 71.26);
  full.elapsedS = 3600.4;
  full.movingS = 3500;
  full.ascentM = 312.6;
  full.avgSpeedKph = 28.456;
  full.maxSpeedKph = 61.0;
  full.avgHeartRate = 141;
  full.maxHeartRate = 172;
  full.avgCadence = 85;
  full.powerSource = PowerSource::Predicted;
  full.avgPowerW = 180.4;
  full.powerLowW = 150;
  full.powerHighW = 210;
  full.normalizedPowerW = 205;
  full.intensityFactor = 0.75926;
  full.workKj = 650;
  full.frontBrakeMaxC = 63.26;
  // Rounds to zero at one decimal, where plain formatting would print a minus sign; the tests
  // expect 0.0.
  full.rearBrakeMaxC = -0.01;
  RideSummary refused;
  // A tab and a byte that is not valid UTF-8: both have to be replaced before the name can go into
  // a table. The literal is written so that the hex escape ends at the dot.
  refused.file = "season/broken\tname\xff.fit";
  refused.result = ResultFitCrcMismatch;
  refused.message = "found invalid CRC. the file 'x' might be broken";
  return {full, refused};
}

TEST(SeasonTable, CsvReadsBackCellForCell) {
  test_support::TempDir tmp;
  const std::vector<RideSummary> rows = tableInCode();
  const std::string csv = seasonTable(rows, SeasonFormat::Csv);
  const std::vector<std::vector<std::string>> cells = parseWithPython(tmp, csv);
  // A missing python3 skips the test. If it is installed and the result is still empty, the table
  // was malformed, and the size check below fails.
  if (cells.empty() && std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[0], seasonColumns());
  // Comparing with seasonCells proves that quoting loses nothing; the literal list further down
  // pins the rounding itself, such as 312.6 to 313 and 71.26 to 71.3.
  EXPECT_EQ(cells[1], seasonCells(rows[0]));
  EXPECT_EQ(cells[2], seasonCells(rows[1]));
  const std::vector<std::string> expected = {"season/one, \"hill\".fit",
                                             "2021-09-08T01:46:40Z",
                                             "cycling",
                                             "3600",
                                             "3500",
                                             "42.123",
                                             "313",
                                             "28.46",
                                             "61.00",
                                             "141",
                                             "172",
                                             "85",
                                             "predicted",
                                             "180",
                                             "150",
                                             "210",
                                             "205",
                                             "0.759",
                                             "71.3",
                                             "650",
                                             "63.3",
                                             "0.0",
                                             "0",
                                             ""};
  EXPECT_EQ(cells[1], expected);
  EXPECT_EQ(cells[2][0], "season/broken?name?.fit");
  // Column 22 is the result code and column 3 the elapsed time, which a refused ride leaves blank
  // while its code is still printed.
  EXPECT_EQ(cells[2][22], "8");
  EXPECT_EQ(cells[2][3], "");
}

// The parser throws on text that is not strict JSON. The numbers are compared exactly, since they
// must be the rounded CSV values and not the full ones, 42.123 for 42.1234.
TEST(SeasonTable, JsonIsStrictWithTheSameValues) {
  const std::vector<RideSummary> rows = tableInCode();
  const nlohmann::json j = nlohmann::json::parse(seasonTable(rows, SeasonFormat::Json));
  ASSERT_TRUE(j.is_array());
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0]["file"], "season/one, \"hill\".fit");
  EXPECT_EQ(j[0]["distance_km"].get<double>(), 42.123);
  EXPECT_EQ(j[0]["intensity_factor"].get<double>(), 0.759);
  EXPECT_EQ(j[0]["power_source"], "predicted");
  EXPECT_EQ(j[0]["max_rear_brake_c"].get<double>(), 0.0);
  // A figure that is missing becomes null and its key stays, so each object has as many members as
  // the table has columns.
  EXPECT_TRUE(j[1]["start_utc"].is_null());
  EXPECT_TRUE(j[1]["distance_km"].is_null());
  EXPECT_EQ(j[1]["result"].get<int>(), 8);
  EXPECT_EQ(j[1]["message"], "found invalid CRC. the file 'x' might be broken");
  for (const auto& object : j) EXPECT_EQ(object.size(), seasonColumns().size());
  EXPECT_EQ(nlohmann::json::parse(seasonTable({}, SeasonFormat::Json)), nlohmann::json::array());
}

// A folder of rides built in code: two with a power meter, one without power
// (predicted), one whose device redefines its record, one broken file.
class SeasonRides : public ::testing::Test {
 protected:
  // The start times lie 100000 s apart and follow neither the file names nor the folders, so a
  // test can tell sorting by start from sorting by path.
  void SetUp() override {
    platform::install(&headless);
    test_support::setFirstRunPhysics();
    const std::filesystem::path dir = tmp.path() + "/season/april";
    std::filesystem::create_directories(dir);
    Ride meter = straightRide(900, 8.0, kGps | kHeartRate | kCadence | kPower, 1000100000);
    // Power climbs from 150 to 269 W and starts over every 120 samples, so the metered ride has a
    // varying series.
    for (size_t i = 0; i < meter.samples.size(); ++i) meter.samples[i].power = static_cast<uint16_t>(150 + i % 120);
    ASSERT_TRUE(buildRide(meter).write(tmp.file("season/april/meter.fit")));
    // The upper-case extension checks that rides are collected regardless of case.
    ASSERT_TRUE(buildRide(straightRide(600, 7.0, kGps | kHeartRate | kCadence | kPower, 1000000000))
                    .write(tmp.file("season/first.FIT")));
    ASSERT_TRUE(buildRide(straightRide(1200, 9.0, kGps | kHeartRate, 1000200000)).write(tmp.file("season/gps.fit")));
    ASSERT_TRUE(redefining().write(tmp.file("season/april/redefined.fit")));
    std::vector<uint8_t> broken = buildRide(straightRide(60, 5.0)).file();
    // Flips the high byte of the file CRC. Header and data remain intact, so the checksum is the
    // only reason to refuse this ride.
    broken[broken.size() - 1] ^= 0xFF;
    std::ofstream(tmp.file("season/broken.fit"), std::ios::binary)
        .write(reinterpret_cast<const char*>(broken.data()), static_cast<std::streamsize>(broken.size()));
    // Must not be collected: the tests expect five rides from this folder.
    std::ofstream(tmp.file("season/notes.txt")) << "not a ride";
  }
  // The installed platform is a member of this fixture, so it is withdrawn before the fixture is
  // destroyed.
  void TearDown() override { platform::install(nullptr); }

  // A ride whose record gains altitude, speed and heart rate half-way (a
  // new definition, as when the sensors connect).
  static FitBuilder redefining() {
    const Ride ride = straightRide(400, 6.0, kGps | kHeartRate, 1000300000);
    FitBuilder b;
    b.define(0, 0, {{0, 1, kEnum}});
    b.message(0, {4});
    for (size_t i = 0; i < ride.samples.size(); ++i) {
      const Sample& s = ride.samples[i];
      const bool sensors = i >= 200;
      // The record is defined before the first sample and again at sample 200, under the same
      // local type. Messages after that follow the wider layout.
      if (i == 0 || i == 200) {
        std::vector<FieldDef> defs = {{253, 4, kUint32}, {0, 4, kSint32}, {1, 4, kSint32}, {5, 4, kUint32}};
        // The new fields go at the end, so the first four values keep their places and the three
        // extra ones are appended in the same order below.
        if (sensors) defs.insert(defs.end(), {{2, 2, kUint16}, {6, 2, kUint16}, {3, 1, kUint8}});
        b.define(1, 20, defs);
      }
      std::vector<uint64_t> v = {s.timestamp, static_cast<uint32_t>(s.lat), static_cast<uint32_t>(s.lon), s.distance};
      if (sensors) v.insert(v.end(), {s.altitude, s.speed, s.heartRate});
      b.message(1, v);
    }
    b.define(2, 18, {{5, 1, kEnum}, {7, 4, kUint32}, {8, 4, kUint32}, {9, 4, kUint32}});
    // 400 samples at 1 s span 399 s, hence 399000 ms for both elapsed and timer time.
    b.message(2, {2, 399000, 399000, ride.samples.back().distance});
    return b;
  }

  // The paths are collected anew on each call, so runs with different job counts start from the
  // same files.
  std::vector<RideSummary> run(unsigned jobs) {
    SeasonRun r;
    r.jobs = jobs;
    return summariseSeason(collectRidePaths({tmp.file("season")}), r);
  }

  platform::HeadlessPlatform headless;
  test_support::TempDir tmp;
};

TEST_F(SeasonRides, RowsInStartOrderWithTheirSources) {
  const std::vector<RideSummary> rows = run(1);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].file, tmp.file("season/first.FIT"));
  EXPECT_EQ(rows[1].file, tmp.file("season/april/meter.fit"));
  EXPECT_EQ(rows[2].file, tmp.file("season/gps.fit"));
  EXPECT_EQ(rows[3].file, tmp.file("season/april/redefined.fit"));
  // The refused ride comes last, although its samples begin at the same second as those of the
  // first row.
  EXPECT_EQ(rows[4].file, tmp.file("season/broken.fit"));
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(rows[i].result, 0u) << rows[i].message;
  EXPECT_EQ(rows[1].powerSource, PowerSource::Meter);
  EXPECT_EQ(rows[2].powerSource, PowerSource::Predicted);
  EXPECT_TRUE(rows[2].powerLowW && rows[2].powerHighW);
  EXPECT_LT(*rows[2].powerLowW, *rows[2].avgPowerW);
  EXPECT_GT(*rows[2].powerHighW, *rows[2].avgPowerW);
  EXPECT_FALSE(rows[1].powerLowW);
  EXPECT_TRUE(rows[3].unified);
  // 399 steps of 6 m make 2.394 km, so the distance must run through the change of definition
  // without losing a half.
  EXPECT_NEAR(*rows[3].distanceKm, 399 * 6.0 / 1000, 0.1);
  // The refused ride keeps its row, its figures empty.
  EXPECT_EQ(rows[4].result, ResultFitCrcMismatch);
  EXPECT_EQ(rows[4].message, "found invalid CRC. the file 'broken.fit' might be broken");
  EXPECT_FALSE(rows[4].distanceKm);
  EXPECT_FALSE(rows[4].elapsedS);
}

// The row is compared with the result of loading and predicting the same file separately. Equality
// is exact because both sides should do the same arithmetic on the same data.
TEST_F(SeasonRides, RowAgreesWithAnalyseAndPredict) {
  const std::vector<RideSummary> rows = run(2);
  const RideSummary& gps = rows[2];
  // 903 over the same file, as its pane shows it.
  test_support::PredictedRide ride;
  std::ifstream in(tmp.file("season/gps.fit"), std::ios::binary);
  // The extra parentheses around the first iterator keep this from being read as a function
  // declaration.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  test_support::predictImage(bytes, ride);
  ASSERT_EQ(ride.code, 0u);
  // Read after predictImage, which leaves its analysis in the shared activity model. The
  // conversions below go from ms to s, cm to km and mm/s to km/h.
  const ActivitySummary& s = activityModel().analysedSummary;
  EXPECT_EQ(*gps.movingS, s.totalTimerTime / 1000.0);
  EXPECT_EQ(*gps.distanceKm, s.totalDistance / 100000.0);
  EXPECT_EQ(*gps.avgSpeedKph, s.avgSpeed * 3.6 / 1000.0);
  EXPECT_EQ(*gps.avgPowerW, s.avgPower);
  const PowerLoad load = powerLoad(ride.points);
  EXPECT_EQ(*gps.normalizedPowerW, *load.normalizedPower);
  EXPECT_EQ(*gps.tss, *trainingStress(load, profileRecord().ftp).tss);
}

TEST_F(SeasonRides, ParallelRunsAreIdenticalAndLeaveTheProcessStateAlone) {
  // A marker in the caller's own model: if a run wrote its results there, the count would no
  // longer be 4242 afterwards.
  activityModel().counts.recordCount = 4242;
  workingSettings().gpsDetectBraking = 1;  // the workers take the state of the calling thread
  const std::string one = seasonTable(run(1), SeasonFormat::Csv);
  // With five rides, 8 jobs also covers having more workers than files.
  for (unsigned jobs : {2u, 3u, 8u}) {
    SCOPED_TRACE(jobs);
    EXPECT_EQ(seasonTable(run(jobs), SeasonFormat::Csv), one);
  }
  EXPECT_EQ(activityModel().counts.recordCount, 4242u);
  const std::vector<RideSummary> rows = run(4);
  // With braking detection on, the predicted ride gets brake temperatures while the metered one
  // has none, which shows that the setting reached the workers.
  EXPECT_TRUE(rows[2].frontBrakeMaxC && rows[2].rearBrakeMaxC);
  EXPECT_FALSE(rows[1].frontBrakeMaxC);
}

TEST_F(SeasonRides, CancelledRunKeepsWhatFinished) {
  // The flag is set before the run starts, so no ride may finish and the table is empty. Progress
  // is still reported, ending at 0 of the 5 collected files.
  std::atomic<bool> cancel{true};
  SeasonRun r;
  r.jobs = 2;
  r.cancel = &cancel;
  std::vector<std::pair<size_t, size_t>> progress;
  r.progress = [&](size_t done, size_t total) { progress.emplace_back(done, total); };
  EXPECT_TRUE(summariseSeason(collectRidePaths({tmp.file("season")}), r).empty());
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), std::make_pair(size_t{0}, size_t{5}));
}

TEST_F(SeasonRides, CommandLine) {
  const std::string binary = VELKORA_BINARY_DIR "/src/velkora-cli";
  if (!std::filesystem::exists(binary)) GTEST_SKIP() << "velkora-cli is not built";
  // Puts the subcommand and a settings path in front of every call. That path names a file this
  // test does not create.
  auto cli = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"summary", "--settings", tmp.file("none.par")});
    return test_support::runCli(binary, tmp, args);
  };
  const test_support::CliOutcome all = cli({"--jobs", "1", "season"});
  // One refused ride is enough for exit code 1, but the whole table is still printed: a header and
  // five rows make the six line ends counted below.
  EXPECT_EQ(all.exitCode, 1) << all.err;  // the broken ride
  EXPECT_EQ(all.err, "");                 // no progress when standard error is no terminal
  EXPECT_EQ(all.out.substr(0, 5), "file,");
  EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 6);
  // Also covers the form with an equals sign, and the output must not depend on the number of
  // jobs.
  EXPECT_EQ(cli({"--jobs=4", "season"}).out, all.out);

  // A single file and a folder can be mixed. Together they hold three rides and leave out the
  // broken one, so the exit code is 0.
  const test_support::CliOutcome good =
      cli({"--format", "json", "--graph", "load.svg", "season/first.FIT", "season/april"});
  EXPECT_EQ(good.exitCode, 0) << good.err;
  const nlohmann::json j = nlohmann::json::parse(good.out);
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(j[0]["file"], "season/first.FIT");
  EXPECT_NE(test_support::slurp(tmp.file("load.svg")).find("<svg"), std::string::npos);

  // Naming the type of the first entry lets the compiler deduce it for the other braced lists.
  // Each entry is a usage error, which must give code 2 and print no table.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{},
                                              {"--format", "xml", "season"},
                                              {"--jobs", "0", "season"},
                                              {"--bogus", "season"},
                                              {"--option", "no.such.key=1", "season"}}) {
    const test_support::CliOutcome o = cli(bad);
    EXPECT_EQ(o.exitCode, 2) << o.err;
    EXPECT_EQ(o.out, "");
  }
}

// An independent NP from the records of a file: field 253 and field 7 read
// by their own walk, held over steps up to 10 s.
double recordsNormalizedPower(const FitFileBuffer& buffer, double& seconds) {
  std::vector<std::pair<uint32_t, double>> records;
  LocalDefinitionTable table{};
  walkFitMessages(buffer, table, [&](const FitMessage& m) {
    if (m.isDefinition() || m.globalMessage() != kFitRecordMessage) return;
    // A record without a valid power counts as 0 W, so coasting or a dropout lowers the average
    // instead of shortening the series.
    records.emplace_back(m.u32(253), m.isValid(7) ? m.u16(7) : 0.0);
  });
  std::vector<double> series;
  for (size_t i = 0; i < records.size(); ++i) {
    uint32_t hold = 1;
    if (i + 1 < records.size()) {
      // The subtraction is done in 64 signed bits, so a timestamp that goes backwards gives a
      // negative step rather than a huge one.
      const int64_t step = static_cast<int64_t>(records[i + 1].first) - records[i].first;
      // A step of 5 s repeats the power five times; a step of 0, a backward one or one above 10 s
      // adds nothing. The last record keeps its single second.
      hold = step >= 1 && step <= 10 ? static_cast<uint32_t>(step) : 0;
    }
    for (uint32_t k = 0; k < hold; ++k) series.push_back(records[i].second);
  }
  seconds = static_cast<double>(series.size());
  double sum4 = 0;
  // Index 29 ends the first full window of 30 seconds. Each window's mean is raised to the fourth
  // power, so hard stretches weigh more.
  for (size_t i = 29; i < series.size(); ++i) {
    double mean = 0;
    for (size_t k = i - 29; k <= i; ++k) mean += series[k];
    mean /= 30;
    sum4 += mean * mean * mean * mean;
  }
  // A series of n seconds has n - 29 windows, 871 for 900 s. The series must hold at least 30
  // seconds for this to be a meaningful count.
  return std::pow(sum4 / static_cast<double>(series.size() - 29), 0.25);
}

TEST(SeasonCorpus, RidesAgreeWithTheirSessionsAndTheMeterWithItsRecords) {
  const std::string dir = VELKORA_FIT_CORPUS_DIR;
  if (!std::filesystem::exists(dir + "/garmin.fit")) GTEST_SKIP() << "no fit corpus";
  platform::HeadlessPlatform headless;
  platform::install(&headless);
  test_support::setFirstRunPhysics();
  SeasonRun r;
  r.jobs = 3;
  const std::vector<RideSummary> rows = summariseSeason(collectRidePaths({dir}), r);
  int cycling = 0;
  for (const RideSummary& row : rows) {
    // Leaves out other sports, refused files and rides without moving time, none of which has the
    // figures compared below.
    if (row.sport != "cycling" || row.result != 0 || !row.movingS) continue;
    SCOPED_TRACE(row.file);
    ++cycling;
    FitFileBuffer buffer;
    ASSERT_EQ(readFitSource(buffer, row.file.c_str(), FitSourceFailure::Quiet), 0u);
    // The two incoherence flags are tolerated here; any other bit left in the result fails the
    // test.
    ASSERT_EQ(
        runActivityLoad(buffer, RecordedFieldRule::ValidValue) & ~ResultFitIncoherentRecords & ~ResultFitIncoherent,
        0u);
    // The device's session: distance and average speed.
    uint32_t distance = 0, speed = 0;
    LocalDefinitionTable table{};
    walkFitMessages(buffer, table, [&](const FitMessage& m) {
      if (m.isData() && m.globalMessage() == kFitSessionMessage) {
        // Fields 9 and 14 hold centimetres and millimetres per second. If a file has several
        // sessions, the last one read is kept.
        distance = m.u32(9);
        speed = m.u16(14);
      }
    });
    const double sessionKm = distance / 100000.0;
    const double sessionKph = speed * 3.6 / 1000.0;
    std::printf("%s: %.3f km, %.2f kph (session %.3f km, %.2f kph)\n", row.file.c_str(), *row.distanceKm,
                *row.avgSpeedKph, sessionKm, sessionKph);
    // The range is uneven: the analysis may drop up to a tenth of the session's distance but
    // exceed it by 2 % at most.
    EXPECT_GE(*row.distanceKm, 0.9 * sessionKm);
    EXPECT_LE(*row.distanceKm, 1.02 * sessionKm);
    // The unified coros ride crawls for long stretches below the threshold
    // speed, which the analysis leaves out: its average is 12 % above the
    // session's.
    const double bound = row.unified ? 0.15 : 0.1;
    EXPECT_NEAR(*row.avgSpeedKph, sessionKph, bound * sessionKph);
    if (row.powerSource == PowerSource::Meter) {
      double seconds = 0;
      const double np = recordsNormalizedPower(buffer, seconds);
      const double ftp = profileRecord().ftp;
      EXPECT_NEAR(*row.normalizedPowerW, np, 1e-6);
      EXPECT_NEAR(*row.intensityFactor, np / ftp, 1e-9);
      // The score written out in full: 3600 s at 200 W with a threshold of 250 W gives 3600 x 200
      // x 0.8 / (250 x 3600) x 100 = 64.
      EXPECT_NEAR(*row.tss, seconds * np * (np / ftp) / (ftp * 3600) * 100, 1e-6);
    }
  }
  // Without this count the test would pass even if the filter above had skipped every ride.
  EXPECT_GE(cycling, 4);  // garmin, garmin edge 500, the coros ride (unified), the short ride
  platform::install(nullptr);
}

}  // namespace
}  // namespace velkora
