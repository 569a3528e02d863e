// The activity load: scan, coherence, laps and sessions, summary, field flags,
// analysis mode, and the source scan of the FIT tools.

#include "ride/activity_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/process_state.h"
#include "fit/fit_fixture.h"
#include "fit/fit_test_support.h"

namespace velkora {
namespace {

using fixture::f16;
using fixture::f32;
using fixture::f8;
using fixture::Field;
using fixture::FitImage;
using fixture::s32;

// The code starts at 99 so that a loader that never writes it fails the check. The check is an
// EXPECT because an ASSERT returns without a value, which a function returning a buffer cannot do.
FitFileBuffer load(const FitImage& image) {
  uint32_t code = 99;
  FitFileBuffer buffer = fixture::loadImage(image.file(12), &code);
  EXPECT_EQ(code, 0u);
  return buffer;
}

// The calls under test write their results into the model that activityModel() returns, so state
// outlives a single call. SetUp resets it between tests; a test that loads several files must call
// clearActivityModel() itself wherever it needs a fresh start.
class ActivityLoad : public ::testing::Test {
 protected:
  void SetUp() override { resetProcessState(); }
  ActivityModel& model = activityModel();
};

// Definitions for file_id, session, lap, activity.
void defineSummaryMessages(FitImage& image) {
  // Arguments are the local type, the global message number and the fields. Local types 0 to 3 are
  // taken here, so most tests put their records on local type 4. Data rows list values in exactly
  // this field order; inserting a field shifts the values in every row written against it.
  image.define(0, 0, {f8(0)});
  image.define(1, 18,
               {f8(5),
                f32(7),
                f32(8),
                f32(9),
                f16(14),
                f16(15),
                f8(16),
                f8(17),
                f8(18),
                f8(19),
                f16(20),
                f16(21),
                f16(34),
                f16(49),
                f16(50),
                f8(51),
                {57, 1, fixture::kSint8}});
  // The lap fields have other numbers than the session fields but stand in the same order of
  // meaning, so one row layout serves both messages.
  image.define(2, 19,
               {f8(25),
                f32(7),
                f32(8),
                f32(9),
                f16(13),
                f16(14),
                f8(15),
                f8(16),
                f8(17),
                f8(18),
                f16(19),
                f16(20),
                f16(33),
                f16(42),
                f16(43),
                f8(44),
                {50, 1, fixture::kSint8}});
  image.define(3, 34, {f32(0)});
}

// The expected totals follow from the rows. Seven definitions are written because local type 3 is
// defined three times. The nine normal data messages are one file_id, four records, two laps, one
// session and one activity; the compressed record is counted apart but still makes the fifth
// record.
TEST_F(ActivityLoad, ScanCountsAndRecordEnds) {
  FitImage image;
  defineSummaryMessages(image);
  image.data(0, {4});
  image.define(4, 20, {f32(253), s32(0), s32(1)});
  image.data(4, {100, 11, 21});
  image.define(3, 20, {f8(3)});  // compressed headers reach local types 0-3 only
  // The previous timestamp 100 is 3 * 32 + 4, so its low five bits are 4. The offset 5 replaces
  // them and gives 96 + 5 = 101.
  image.compressed(3, 5, {90});  // its header says 101
  image.data(4, {105, 12, 22});
  image.data(4, {104, 13, 23});
  image.data(4, {106, 14, 24});
  // Local type 3 must become the activity message again before the next line, or its last row
  // would be read as another record.
  image.define(3, 34, {f32(0)});
  image.data(2, {2}).data(2, {1}).data(1, {2}).data(3, {3600000});
  LocalDefinition copies[kRecordDefinitionCopies];
  ASSERT_EQ(ScanFitFile(load(image), copies), 0u);
  const ActivityCounts& c = model.counts;
  EXPECT_EQ(c.definitionCount, 7u);
  EXPECT_EQ(c.recordDefinitionCount, 2u);
  EXPECT_EQ(c.normalDataCount, 9u);
  EXPECT_EQ(c.compressedCount, 1u);
  EXPECT_EQ(c.recordCount, 5u);
  EXPECT_EQ(c.sessionCount, 1u);
  EXPECT_EQ(c.lapCount, 2u);
  EXPECT_EQ(c.activityCount, 1u);
  EXPECT_EQ(c.sessionSports[0], 2);
  EXPECT_EQ(c.lapSports[1], 1);
  EXPECT_EQ(copies[0].globalMessage, 20);
  EXPECT_EQ(copies[0].fieldCount, 3);
  EXPECT_EQ(copies[1].fieldCount, 1);
  const ActivitySummary& s = model.summary;
  EXPECT_EQ(s.firstTimestamp, 100u);
  EXPECT_EQ(s.lastTimestamp, 106u);
  EXPECT_EQ(s.firstLat, 11);
  EXPECT_EQ(s.lastLat, 14);
  EXPECT_EQ(s.firstLong, 21);
  EXPECT_EQ(s.lastLong, 24);
  EXPECT_EQ(s.minInterval, 1u);  // 1 (the compressed header), 4, a backward step (ignored), 2
}

// The smallest step starts at 3600 and only goes down. In the first case the steps are 5, a
// backward one and then 2: the result 2 shows that the step is measured from 104, the record just
// before, since measuring from the highest time 105 would give 1.
TEST_F(ActivityLoad, MinimumInterval) {
  struct Case {
    std::vector<uint32_t> timestamps;
    uint32_t minInterval;
    uint32_t last;
  } cases[] = {
      {{100, 105, 104, 106}, 2, 106},
      {{100, 100, 101}, 0, 101},  // reaches 0 and stays
      {{100, 101, 101}, 1, 101},
      {{100}, 3600, 0},  // one record: no last
      {{}, 3600, 0},
      {{5000, 9000}, 3600, 9000},  // a step above the start value
  };
  for (const Case& k : cases) {
    // Without this, the smallest interval and last timestamp of one case could leak into the next.
    clearActivityModel();
    FitImage image;
    image.define(0, 20, {f32(253)});
    for (uint32_t t : k.timestamps) image.data(0, {t});
    LocalDefinition copies[kRecordDefinitionCopies];
    ASSERT_EQ(ScanFitFile(load(image), copies), 0u);
    EXPECT_EQ(model.summary.minInterval, k.minInterval) << k.timestamps.size();
    EXPECT_EQ(model.summary.lastTimestamp, k.last);
  }
}

// The codes combine as bits on top of 0x8000: 1 for differing session sports, 2 for differing lap
// sports and 4 for differing record signatures. Sessions and records together thus give 0x8005.
// Lap sports count only when the file has no session.
TEST_F(ActivityLoad, Coherence) {
  struct Case {
    const char* name;
    std::vector<uint8_t> sessionSports;
    std::vector<uint8_t> lapSports;
    std::vector<std::vector<uint8_t>> recordFields;
    uint32_t code;
  } cases[] = {
      {"laps not compared when sessions exist", {2, 2}, {2, 1, 2}, {}, 0},
      {"sessions differ", {2, 1}, {}, {}, 0x8001},
      {"laps differ", {}, {2, 2, 1}, {}, 0x8002},
      {"one lap", {}, {7}, {}, 0},
      {"signatures 253 and 255", {}, {}, {{253, 0, 1, 5}, {253, 0, 1, 5, 7}}, 0x8004},
      {"both signature 253", {}, {}, {{253, 4}, {253, 5}}, 0},
      {"sessions and records", {1, 2}, {}, {{253}, {253, 2}}, 0x8005},
      {"laps and records", {}, {1, 2}, {{253}, {253, 6}}, 0x8006},
      {"other fields are not in the signature", {}, {}, {{253, 42}, {253, 8, 31}}, 0},
      {"third differs from the first two", {}, {}, {{0}, {0}, {1}}, 0x8004},
  };
  for (const Case& k : cases) {
    clearActivityModel();
    FitImage image;
    image.define(1, 18, {f8(5)});
    image.define(2, 19, {f8(25)});
    for (uint8_t sport : k.sessionSports) image.data(1, {sport});
    for (uint8_t sport : k.lapSports) image.data(2, {sport});
    // Each pass redefines local type 3, and each definition gets its own copy. No record data is
    // written, so the check rests on definitions alone.
    for (const auto& fields : k.recordFields) {
      std::vector<Field> defs;
      for (uint8_t n : fields) defs.push_back(f8(n));
      image.define(3, 20, defs);
    }
    LocalDefinition copies[kRecordDefinitionCopies];
    ASSERT_EQ(ScanFitFile(load(image), copies), 0u);
    EXPECT_EQ(CheckFitCoherence(copies), k.code) << k.name;
  }
}

// The expected values are the bitwise OR of the field numbers. 253 is 11111101 in binary, so 0, 1
// and 5 add nothing, while 7 brings in the one unset bit and gives 255. For 13 and 4, 1101 already
// contains 0100, so 13 stays.
TEST_F(ActivityLoad, RecordFieldSignature) {
  FitImage image;
  image.define(0, 20, {f32(253), s32(0), s32(1), f32(5)});
  image.define(1, 20, {f32(253), s32(0), s32(1), f32(5), f16(7)});
  image.define(2, 20, {f8(13), f8(4)});
  LocalDefinition copies[kRecordDefinitionCopies];
  ASSERT_EQ(ScanFitFile(load(image), copies), 0u);
  EXPECT_EQ(RecordFieldSignature(copies[0]), 253);
  EXPECT_EQ(RecordFieldSignature(copies[1]), 255);
  EXPECT_EQ(RecordFieldSignature(copies[2]), 13);
}

// A file with session messages of the given record counts and heart rates.
struct SessionSpec {
  // Number of records written ahead of the session message, and therefore the weight of its
  // averages.
  uint32_t records;
  uint8_t avgHeartRate;
  uint8_t maxHeartRate;
  // Times are in milliseconds and the distance is in centimetres: 3600000 is one hour as a time
  // and 36 km as a distance.
  uint32_t elapsed;
  uint32_t timer;
  uint32_t distance;
  int8_t temperature;
};

// Builds a file in which the records of a session come before its session message, since a session
// owns the records met since the previous one. A negative activityTimer leaves the activity
// message out; the 64-bit type keeps that marker apart from the full range of 32-bit timers.
// Trailing records follow the last session and belong to none.
FitImage sessionsFile(const std::vector<SessionSpec>& sessions, int64_t activityTimer, uint32_t trailingRecords = 0) {
  FitImage image;
  defineSummaryMessages(image);
  image.data(0, {4});
  image.define(4, 20, {f32(253), f32(5), f16(6)});
  uint32_t t = 1000;
  for (const SessionSpec& s : sessions) {
    for (uint32_t i = 0; i < s.records; ++i) image.data(4, {t++, 0, 0});
    // The values follow the session field order of defineSummaryMessages. The fixed ones are the
    // same in every session, so their averages must come out unchanged. The temperature goes in as
    // its two's complement byte: -3 becomes 0xFD.
    image.data(1, {2, s.elapsed, s.timer, s.distance, 5000, 9000, s.avgHeartRate, s.maxHeartRate, 80, 110, 200, 600,
                   210, 3000, 3500, 3, static_cast<uint8_t>(s.temperature)});
  }
  for (uint32_t i = 0; i < trailingRecords; ++i) image.data(4, {t++, 0, 0});
  if (activityTimer >= 0) image.data(3, {static_cast<uint64_t>(activityTimer)});
  return image;
}

// The heart rate is (1000 * 140 + 3000 * 120) / 4000 = 125, where a plain mean of the two sessions
// would give 130. The temperature works out as 24000 / 4000 = 6.
TEST_F(ActivityLoad, RecordWeightedAveragesAndSums) {
  const FitFileBuffer buffer = load(sessionsFile(
      {{1000, 140, 170, 2000000, 1900000, 1000000, -3}, {3000, 120, 180, 1600000, 1600000, 2600000, 9}}, 3600000));
  ASSERT_EQ(runActivityLoad(buffer), 0u);
  const ActivitySummary& s = model.summary;
  EXPECT_EQ(s.avgHeartRate, 125);
  EXPECT_EQ(s.maxHeartRate, 180);
  EXPECT_EQ(s.avgTemperature, (1000 * -3 + 3000 * 9) / 4000);
  EXPECT_EQ(s.totalElapsedTime, 3600000u);
  EXPECT_EQ(s.totalTimerTime, 3600000u);  // the activity's, not the sum 3 500 000
  EXPECT_EQ(s.totalDistance, 3600000u);
  // The speed is in millimetres per second and uses the activity's timer: 36000 m / 3600 s = 10
  // m/s. Dividing by the sessions' sum of 3500 s would give about 10285.
  EXPECT_EQ(s.avgSpeed, 10000);  // 36 km in one hour
  EXPECT_EQ(s.avgCadence, 80);
  EXPECT_EQ(s.maxCadence, 110);
  EXPECT_EQ(s.avgPower, 200);
  EXPECT_EQ(s.maxPower, 600);
  EXPECT_EQ(s.normalizedPower, 210);
  EXPECT_EQ(s.avgAltitude, 3000);
  EXPECT_EQ(s.maxAltitude, 3500);
  EXPECT_EQ(s.avgGpsAccuracy, 3);
  EXPECT_EQ(s.maxSpeed, 9000);
  EXPECT_EQ(s.sessionCountShort, 2);
  EXPECT_EQ(model.counts.fileType, 4);
}

TEST_F(ActivityLoad, TimerSumWithoutActivityAndRecordsAfterTheLastSession) {
  // 100 records after the last session fall into the extra entry: they count
  // in the divisor but weigh nothing.
  const FitFileBuffer buffer =
      load(sessionsFile({{100, 150, 160, 1000, 1000, 100, 0}, {100, 130, 140, 1000, 2000, 200, 0}}, -1, 200));
  ASSERT_EQ(runActivityLoad(buffer), 0u);
  const ActivitySummary& s = model.summary;
  EXPECT_EQ(s.totalTimerTime, 3000u);
  // 28000 / 400 = 70, half of the 140 that the two sessions alone would give.
  EXPECT_EQ(s.avgHeartRate, (100 * 150 + 100 * 130) / 400);
  // With the distance in centimetres and the timer in milliseconds, this is 3 m in 3 s, or 1000
  // mm/s.
  EXPECT_EQ(s.avgSpeed, static_cast<uint16_t>(300.0 * 1e6 / (3000.0 * 100)));
}

TEST_F(ActivityLoad, AverageSpeedFromEntriesWithoutTimerAndSaturated) {
  // Timer and distance sums are 0 and 5, so distance over time would divide by zero; the result
  // falls back on the 5000 stored in the session.
  ASSERT_EQ(runActivityLoad(load(sessionsFile({{10, 0, 0, 0, 0, 5, 0}}, -1))), 0u);
  EXPECT_EQ(model.summary.avgSpeed, 5000);  // the sessions' average speed
  clearActivityModel();
  // 40000 km in one millisecond is far beyond 16 bits. The result must stop at 65535 instead of
  // wrapping to a small, plausible speed.
  ASSERT_EQ(runActivityLoad(load(sessionsFile({{10, 0, 0, 0, 1, 4000000000u, 0}}, -1))), 0u);
  EXPECT_EQ(model.summary.avgSpeed, 65535);
}

TEST_F(ActivityLoad, InvalidSessionValuesAreNoValues) {
  // The second session holds the invalid value in most fields, as devices
  // leave them when a sensor is missing; the activity's timer is invalid.
  FitImage image = sessionsFile({{1000, 140, 170, 2000000, 1900000, 1000000, -3}}, -1);
  // Unsigned fields mark "no value" with all bits set; the signed temperature byte in the row
  // below uses 0x7F, its largest positive value.
  const uint64_t no8 = 0xFF, no16 = 0xFFFF, no32 = 0xFFFFFFFF;
  // These 3000 records belong to the second session. They make a wrong divisor visible: counted
  // in, they would pull the heart rate from 140 down to 140000 / 4000 = 35.
  for (uint32_t i = 0; i < 3000; ++i) image.data(4, {5000 + i, 0, 0});
  // Sport and elapsed time stay valid, so the elapsed sum still grows to 3000000 while the other
  // totals come from the first session alone. Validity is judged field by field, not for the whole
  // session.
  image.data(1, {2, 1000000, no32, no32, no16, no16, no8, no8, no8, no8, no16, no16, no16, no16, no16, no8, 0x7F});
  image.data(3, {no32});
  ASSERT_EQ(runActivityLoad(load(image)), 0u);
  const ActivitySummary& s = model.summary;
  EXPECT_EQ(s.totalElapsedTime, 3000000u);
  EXPECT_EQ(s.totalTimerTime, 1900000u);  // the sessions' sum, not 0xFFFFFFFF
  EXPECT_EQ(s.totalDistance, 1000000u);
  EXPECT_EQ(s.maxSpeed, 9000);  // the first session's, not 65535
  EXPECT_EQ(s.maxHeartRate, 170);
  EXPECT_EQ(s.maxAltitude, 3500);
  // Averages over the records of the sessions that have a value.
  EXPECT_EQ(s.avgHeartRate, 140);
  EXPECT_EQ(s.avgTemperature, -3);
  EXPECT_EQ(s.avgAltitude, 3000);
  EXPECT_EQ(s.avgGpsAccuracy, 3);
  EXPECT_EQ(s.avgPower, 200);
}

// Position and time are tracked separately. The first and last records have no fix, yet they still
// set the first and last timestamps, while the positions come from the records at 11 and 13.
TEST_F(ActivityLoad, PositionsOfTheFirstAndLastValidFix) {
  const uint64_t noFix = 0x7FFFFFFF;
  FitImage image;
  image.define(0, 0, {f8(0)}).data(0, {4});
  image.define(4, 20, {f32(253), s32(0), s32(1)});
  image.data(4, {10, noFix, noFix}).data(4, {11, 100, 200}).data(4, {12, 101, 201});
  image.data(4, {13, 102, 202}).data(4, {14, noFix, noFix});
  ASSERT_EQ(runActivityLoad(load(image)), 0u);
  EXPECT_EQ(model.summary.firstLat, 100);
  EXPECT_EQ(model.summary.firstLong, 200);
  EXPECT_EQ(model.summary.lastLat, 102);
  EXPECT_EQ(model.summary.lastLong, 202);
  EXPECT_EQ(model.summary.firstTimestamp, 10u);
  EXPECT_EQ(model.summary.lastTimestamp, 14u);

  // No fix at all: no position.
  clearActivityModel();
  FitImage none;
  none.define(4, 20, {f32(253), s32(0), s32(1)});
  none.data(4, {10, noFix, noFix}).data(4, {11, noFix, noFix});
  ASSERT_EQ(runActivityLoad(load(none)), 0u);
  EXPECT_EQ(model.summary.firstLat, 0);
  EXPECT_EQ(model.summary.lastLong, 0);
  // Both coordinates are defined, which sets 0x01 and 0x10 under the plain rule. The bits for
  // first and last positions stay clear because those values are 0.
  EXPECT_EQ(model.flags.positionFlags, 0x11);
}

// With no session, laps take over with the same weighting: (4 * 100 + 2 * 160) / 6 = 120, not the
// plain mean 130. There is no activity message either, so the timer is the laps' sum, 10 + 10.
TEST_F(ActivityLoad, LapsWhenThereIsNoSession) {
  FitImage image;
  defineSummaryMessages(image);
  image.define(4, 20, {f32(253)});
  for (uint32_t i = 0; i < 4; ++i) image.data(4, {i});
  image.data(2, {2, 10, 10, 100, 0, 0, 100, 110});
  image.data(4, {9});
  image.data(4, {10});
  image.data(2, {2, 10, 10, 100, 0, 0, 160, 170});
  ASSERT_EQ(runActivityLoad(load(image)), 0u);
  EXPECT_EQ(model.summary.avgHeartRate, (4 * 100 + 2 * 160) / 6);
  EXPECT_EQ(model.summary.maxHeartRate, 170);
  EXPECT_EQ(model.summary.lapCountShort, 2);
  EXPECT_EQ(model.summary.totalTimerTime, 20u);
}

// Averages and totals are taken from session or lap messages and never worked out from records:
// distance and speed stay 0 although the second record holds 100 and 1000. The analysis mode does
// not need a session.
TEST_F(ActivityLoad, RecordsWithoutSessionOrLapKeepOnlyTheScan) {
  FitImage image;
  image.define(0, 0, {f8(0)}).data(0, {4});
  image.define(4, 20, {f32(253), s32(0), s32(1), f32(5), f16(6)});
  image.data(4, {10, 1, 2, 0, 0}).data(4, {13, 3, 4, 100, 1000});
  ASSERT_EQ(runActivityLoad(load(image)), 0u);
  const ActivitySummary& s = model.summary;
  EXPECT_EQ(s.firstTimestamp, 10u);
  EXPECT_EQ(s.lastTimestamp, 13u);
  EXPECT_EQ(s.minInterval, 3u);
  EXPECT_EQ(s.lastLong, 4);
  EXPECT_EQ(s.avgHeartRate, 0);
  EXPECT_EQ(s.avgSpeed, 0);
  EXPECT_EQ(s.totalDistance, 0u);
  EXPECT_EQ(model.analysisMode, kAnalysisPossible);
}

// The weights add up to zero here, so averages must become 0 without a division by zero. Maxima
// need no weights and keep the session's 150.
TEST_F(ActivityLoad, SessionsAndLapsWithoutRecordsHaveZeroAverages) {
  FitImage image;
  defineSummaryMessages(image);
  image.data(1, {2, 10, 10, 100, 5000, 6000, 140, 150});
  ASSERT_EQ(runActivityLoad(load(image)), 0u);
  EXPECT_EQ(model.summary.avgHeartRate, 0);
  EXPECT_EQ(model.summary.maxHeartRate, 150);
}

// Sessions and laps stop counting at 255, but records and record definitions go on: 300 records
// and 1 + 20 definitions are reported although only 16 definitions are copied.
TEST_F(ActivityLoad, MoreThan255SessionsAnd16RecordDefinitionsAreCapped) {
  FitImage image;
  image.define(1, 18, {f8(5), f32(7)});
  image.define(2, 19, {f8(25), f32(7)});
  image.define(3, 20, {f32(253)});
  for (int i = 0; i < 300; ++i) {
    image.data(3, {static_cast<uint64_t>(i)});
    image.data(1, {2, 10}).data(2, {2, 1});
  }
  for (int i = 0; i < 20; ++i) image.define(3, 20, {f32(253)});
  const FitFileBuffer buffer = load(image);
  LocalDefinition copies[kRecordDefinitionCopies + 1];
  // A marker just behind the span handed to the scan; it changes if a 17th definition is copied.
  copies[kRecordDefinitionCopies].fieldCount = 77;  // past the 16 copies
  ASSERT_EQ(ScanFitFile(buffer, std::span<LocalDefinition>(copies, kRecordDefinitionCopies)), 0u);
  EXPECT_EQ(copies[kRecordDefinitionCopies].fieldCount, 77);
  EXPECT_EQ(model.counts.sessionCount, 255u);
  EXPECT_EQ(model.counts.lapCount, 255u);
  EXPECT_EQ(model.counts.recordDefinitionCount, 21u);
  EXPECT_EQ(model.counts.recordCount, 300u);
  EXPECT_EQ(CheckFitCoherence(std::span<const LocalDefinition>(copies, kRecordDefinitionCopies)), 0u);
  LapSessionArrays arrays = allocateLapSessionArrays();
  // One entry per counted session plus one extra, which collects the records after the last
  // counted session.
  ASSERT_EQ(arrays.sessions.size(), 256u);
  ASSERT_EQ(DecodeLapsAndSessions(buffer, arrays.sessions, arrays.laps), 0u);
  EXPECT_EQ(model.summary.sessionCountShort, 255);
  EXPECT_EQ(arrays.sessions[255].recordCount, 300u - 255u);  // records after the 255th
  SummariseActivity(arrays.sessions, arrays.laps);
  // The 45 sessions past the limit add nothing: 2550, not 3000.
  EXPECT_EQ(model.summary.totalElapsedTime, 255u * 10u);
  // Arrays smaller than the file needs: never written past.
  std::vector<LapSessionSummary> few(3), none;
  // The last entry is always the collecting one, so three entries hold two sessions and the
  // remaining 298 records. The empty lap span must be accepted too.
  ASSERT_EQ(DecodeLapsAndSessions(buffer, few, none), 0u);
  EXPECT_EQ(model.summary.sessionCountShort, 2);
  EXPECT_EQ(few[2].recordCount, 300u - 2u);
}

TEST_F(ActivityLoad, FieldFlagsFromTheRecordDefinitions) {
  FitImage image;
  image.define(0, 0, {f8(0)}).data(0, {4});
  image.define(1, 18,
               {f32(7),
                f32(9),
                f16(14),
                f16(15),
                f8(16),
                f8(17),
                f8(18),
                f8(19),
                f16(20),
                f16(21),
                f16(34),
                f16(49),
                f16(50),
                f8(51),
                {57, 1, fixture::kSint8}});
  // This definition gets no data. It checks that field flags are joined over several record
  // definitions instead of being taken from a single one.
  image.define(9, 20, {f32(253), f8(3)});  // fields of another slot add nothing new
  image.define(
      4, 20, {f32(253), s32(0), s32(1), f16(2), f32(5), f16(6), f8(13), f8(3), f8(4), f8(52), f16(7), f8(31), f8(99)});
  image.data(4, {10, 5, 0, 2600, 0, 0, 20, 100, 80, 1, 200, 2});
  image.data(4, {11, 6, 7, 2600, 0, 0, 20, 100, 80, 1, 200, 2});
  // The zeros are deliberate: each leaves a summary value at 0 whose flag bit must then stay
  // clear, such as the average power of 0 beside a maximum of 300.
  image.data(1, {1000, 0, 0, 100, 150, 0, 80, 90, 0, 300, 0, 0, 2600, 0, 0});
  ASSERT_EQ(runActivityLoad(load(image)), 0u);
  // In each group 0x01 means the field is recorded, and the following bits mean that a summary
  // value is not zero. Altitude gets 0x04 from its maximum of 2600 but no 0x02, as its average is
  // 0. Position, and distance with speed, pack a second field into the upper four bits in the same
  // way.
  const FieldFlags& f = model.flags;
  EXPECT_EQ(f.isActivityFile, 1);
  EXPECT_EQ(f.hasRecords, 1);
  EXPECT_EQ(f.timestampFlags, 0x11);
  EXPECT_EQ(f.positionFlags, 0x01 | 0x02 | 0x04 | 0x10 | 0x40);  // firstLong is 0
  EXPECT_EQ(f.altitudeFlags, 0x01 | 0x04);
  EXPECT_EQ(f.distanceSpeedFlags, 0x01 | 0x10 | 0x40);
  EXPECT_EQ(f.temperatureFlags, 0x01);
  EXPECT_EQ(f.heartRateFlags, 0x01 | 0x02);  // average 150, maximum 0
  EXPECT_EQ(f.cadenceFlags, 0x01 | 0x02 | 0x04 | 0x10);
  EXPECT_EQ(f.powerFlags, 0x01 | 0x04);
  EXPECT_EQ(f.gpsAccuracyFlags, 0x01);
  EXPECT_EQ(model.analysisMode, kNothingToPredict);
}

TEST_F(ActivityLoad, FieldFlagsWhenOneLocalTypeServesEveryMessage) {
  // Local type 0 is redefined for every message, as some head units write:
  // at the end of the file it holds the activity definition, and the record
  // fields come from the definitions met on the way.
  FitImage image;
  image.define(0, 0, {f8(0)}).data(0, {4});
  image.define(0, 20, {f32(253), s32(0), s32(1), f16(2), f32(5), f16(6), f8(3), f8(4)});
  image.data(0, {100, 10, 20, 2600, 0, 0, 130, 0xFF});
  image.data(0, {101, 11, 21, 2600, 700, 7000, 131, 0xFF});
  image.define(0, 19, {f8(25), f32(7)}).data(0, {2, 1000});
  image.define(0, 20, {f32(253), s32(0), s32(1), f16(2), f32(5), f16(6), f8(3), f8(4), f16(7)});
  image.data(0, {102, 12, 22, 2600, 1400, 7000, 132, 0xFF, 180});
  image.define(0, 18, {f8(5), f32(7), f8(16)}).data(0, {2, 2000, 131});
  image.define(0, 34, {f32(0)}).data(0, {2000});
  const FitFileBuffer buffer = load(image);
  // The valid-value rule needs the data rows read while their own definition is in force; the
  // definition left in the slot at the end has no record fields.
  ASSERT_EQ(runActivityLoad(buffer, RecordedFieldRule::ValidValue), 0u);
  const FieldFlags& f = model.flags;
  EXPECT_EQ(f.timestampFlags & 1, 1);
  EXPECT_EQ(f.positionFlags & 0x11, 0x11);
  EXPECT_EQ(f.altitudeFlags & 1, 1);
  EXPECT_EQ(f.distanceSpeedFlags & 0x11, 0x11);
  EXPECT_EQ(f.heartRateFlags, 0x03);
  EXPECT_EQ(f.cadenceFlags, 0);    // defined, never valid
  EXPECT_EQ(f.powerFlags & 1, 1);  // only the second record definition has it
  // Power is recorded but cadence is not, so there is still something to predict.
  EXPECT_EQ(model.analysisMode, kAnalysisPossible);
  // Under the plain rule the cadence counts as defined.
  clearActivityModel();
  ASSERT_EQ(runActivityLoad(buffer), 0u);
  // Cadence is now counted beside power, with distance and speed present, which turns the mode to
  // kNothingToPredict.
  EXPECT_EQ(model.flags.cadenceFlags & 1, 1);
  EXPECT_EQ(model.analysisMode, kNothingToPredict);
}

// Speed is enough by itself, whereas distance counts only together with time and position. Without
// either basis the analysis is impossible, even when cadence and power are both there. With a
// basis, having both leaves nothing to predict.
TEST_F(ActivityLoad, AnalysisMode) {
  struct Case {
    const char* name;
    std::vector<uint8_t> fields;  // of the record definition; empty = none
    AnalysisMode mode;
  } cases[] = {
      {"no record definition", {}, kAnalysisImpossible},
      {"speed only", {6}, kAnalysisPossible},
      {"cadence and power, neither distance nor speed", {253, 4, 7}, kAnalysisImpossible},
      {"cadence and power with speed", {253, 6, 4, 7}, kNothingToPredict},
      {"distance without a track", {253, 5}, kAnalysisImpossible},
      {"distance with time and position", {253, 0, 1, 5}, kAnalysisPossible},
      {"distance, position without time", {0, 1, 5}, kAnalysisImpossible},
      {"power alone with speed", {253, 6, 7}, kAnalysisPossible},
  };
  for (const Case& k : cases) {
    clearActivityModel();
    FitImage image;
    image.define(0, 0, {f8(0)}).data(0, {4});
    if (!k.fields.empty()) {
      std::vector<Field> defs;
      // Timestamp, position and distance are four bytes wide and the other fields here two; the
      // plain rule used below looks at which fields are defined, not at their values.
      for (uint8_t n : k.fields) defs.push_back(n == 253 || n <= 1 || n == 5 ? f32(n) : f16(n));
      image.define(2, 20, defs);
      image.data(2, {});
    }
    ASSERT_EQ(runActivityLoad(load(image)), 0u) << k.name;
    EXPECT_EQ(model.analysisMode, k.mode) << k.name;
  }
}

TEST_F(ActivityLoad, RecordedMeansHoldingAValidValueUnderTheValidValueRule) {
  // Cadence and power defined, but the power field never holds a value.
  FitImage image;
  image.define(0, 0, {f8(0)}).data(0, {4});
  image.define(2, 20, {f32(253), f16(6), f8(4), f16(7), s32(0)});
  image.data(2, {1, 5000, 0xFF, 0xFFFF, 0x7FFFFFFF});
  // One valid cadence in one record is enough to count the field as recorded; the first record
  // holds only the invalid 0xFF.
  image.data(2, {2, 5000, 85, 0xFFFF, 0x7FFFFFFF});
  const FitFileBuffer buffer = load(image);
  ASSERT_EQ(runActivityLoad(buffer), 0u);
  EXPECT_EQ(model.analysisMode, kNothingToPredict);
  // The set of fields with valid values is filled under the plain rule too; the rule only decides
  // whether the flags use it.
  EXPECT_TRUE(model.validRecordFields.contains(4));
  EXPECT_FALSE(model.validRecordFields.contains(7));
  EXPECT_FALSE(model.validRecordFields.contains(0));
  // The model is not cleared before this second load, so the zero power and position flags also
  // show that flags are rebuilt, not added to the earlier ones.
  ASSERT_EQ(runActivityLoad(buffer, RecordedFieldRule::ValidValue), 0u);
  EXPECT_EQ(model.flags.cadenceFlags & 1, 1);
  EXPECT_EQ(model.flags.powerFlags, 0);
  EXPECT_EQ(model.flags.positionFlags, 0);
  EXPECT_EQ(model.analysisMode, kAnalysisPossible);
}

// A load that stops early must leave the flags and mode of the last successful load in place. The
// model is therefore not cleared between the three loads.
TEST_F(ActivityLoad, FailedLoadKeepsTheLastFlagsAndMode) {
  FitImage good;
  good.define(0, 0, {f8(0)}).data(0, {4});
  good.define(1, 20, {f32(253), f16(6)}).data(1, {1, 2});
  ASSERT_EQ(runActivityLoad(load(good)), 0u);
  const FieldFlags before = model.flags;
  FitImage bad = good;
  // 0x41 has the definition bit 0x40 and local type 1; the data ends one byte later, before the
  // message number. The buffer itself still loads with code 0, so the 4 comes from
  // runActivityLoad.
  bad.raw({0x41, 0});  // a definition cut off
  EXPECT_EQ(runActivityLoad(load(bad)), 4u);
  EXPECT_EQ(std::memcmp(&before, &model.flags, sizeof before), 0);
  EXPECT_EQ(model.analysisMode, kAnalysisPossible);
  // Incoherent: stops before the flags too.
  FitImage incoherent = good;
  incoherent.define(2, 20, {f32(253)});  // signature 253 against 255
  EXPECT_EQ(runActivityLoad(load(incoherent)), 0x8004u);
  // The counts do belong to the rejected file: the good one has a single record definition. After
  // a failure, counts and flags can therefore describe different files.
  EXPECT_EQ(model.counts.recordDefinitionCount, 2u);
}

// Results go to the caller's struct. The first of two fields numbered 0 gives the file type, 4 and
// not 9, while the last activity message gives the timer. The smallest interval, 503 - 502 = 1,
// spans records of two different definitions.
TEST_F(ActivityLoad, ScanSourceInfo) {
  FitImage image;
  image.define(0, 0, {f16(1), f8(0), f8(0)}).data(0, {255, 4, 9});  // the first field 0
  image.define(1, 20, {f32(253), s32(0), f16(7)});
  image.define(2, 20, {f32(253), f32(5), f16(6), f8(13), f8(4), f16(2), s32(1), f8(3)});
  image.data(1, {500, 0, 0}).data(1, {502, 0, 0}).data(2, {503});
  image.define(3, 18, {f8(5)}).data(3, {2}).data(3, {2});
  image.define(4, 19, {f8(25)}).data(4, {2});
  image.define(5, 34, {f32(0)}).data(5, {1000}).data(5, {7200000});
  SourceInfo info;
  ASSERT_EQ(ScanSourceInfo(load(image), info), 0u);
  EXPECT_EQ(info.fileType, 4);
  EXPECT_EQ(info.firstTimestamp, 500u);
  EXPECT_EQ(info.lastTimestamp, 503u);
  EXPECT_EQ(info.minInterval, 1u);
  EXPECT_EQ(info.activityTimer, 7200000u);
  EXPECT_EQ(info.sessionCount, 2u);
  EXPECT_EQ(info.lapCount, 1u);
  EXPECT_EQ(info.activityCount, 2u);
  EXPECT_EQ(info.recordDefinitionCount, 2u);
  // Nine low bits joined from both definitions: power is only in the first and heart rate only in
  // the second.
  EXPECT_EQ(info.recordFieldMask, 0x1FFu);
}

TEST_F(ActivityLoad, ReadSourceInfoCodes) {
  fixture::ScratchDir dir;
  FitImage image;
  image.define(0, 0, {f8(0)}).data(0, {4});
  const std::string good = dir.file("good.fit");
  ASSERT_TRUE(fixture::writeFile(good, image.file(14)));
  std::vector<uint8_t> broken = image.file(14);
  // A FIT file ends with its checksum, so flipping one bit of the last byte makes the stored value
  // disagree while the content stays intact.
  broken.back() ^= 1;
  const std::string crc = dir.file("crc.fit");
  ASSERT_TRUE(fixture::writeFile(crc, broken));
  struct Case {
    std::string path;
    uint32_t code;
  } cases[] = {{good, 0}, {crc, 8}, {dir.file("missing.fit"), 1}, {dir.file("x.gpx"), 1}};
  for (const Case& k : cases) {
    ToolFileSlot slot{};
    std::snprintf(slot.path, sizeof slot.path, "%s", k.path.c_str());
    // A new buffer for each case; it must be empty again after the call, on success as well as on
    // each failure, because only the slot's info is meant to outlive the read.
    FitFileBuffer source;
    EXPECT_EQ(ReadSourceInfo(source, slot), k.code) << k.path;
    EXPECT_FALSE(source.data) << "released";
    if (k.code == 0) {
      EXPECT_EQ(slot.info.fileType, 4);
    }
  }
}

// ResetActivity leaves flags and mode alone, while clearActivityModel clears the flags as well.
// Index 254 is the last sport entry that a count capped at 255 can reach, so a reset that clears
// only the front of the array is noticed.
TEST_F(ActivityLoad, ResetActivityClearsCountsAndSummaryOnly) {
  model.counts.recordCount = 5;
  model.summary.avgPower = 7;
  model.counts.sessionSports[254] = 3;
  model.flags.hasRecords = 1;
  model.analysisMode = 2;
  ResetActivity();
  EXPECT_EQ(model.counts.recordCount, 0u);
  EXPECT_EQ(model.counts.sessionSports[254], 0);
  EXPECT_EQ(model.summary.avgPower, 0);
  EXPECT_EQ(model.flags.hasRecords, 1);
  EXPECT_EQ(model.analysisMode, 2u);
  clearActivityModel();
  EXPECT_EQ(model.flags.hasRecords, 0);
}

}  // namespace
}  // namespace velkora
