// The analysed FIT file builder over rides built in code: sizes, dropped
// records, appended and rewritten fields, summaries, byte order, and the
// failure codes.

#include "activity/analysed_fit_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "analysed_file_fixture.h"
#include "base/process_state.h"
#include "fit/fit_writer.h"
#include "prediction_fixture.h"
#include "ride_fixture.h"

namespace velkora {
namespace {

using namespace ride_fixture;
using test_support::buildAnalysedFile;
using test_support::BuiltFile;
using test_support::PredictedRide;
using test_support::readBack;
using test_support::ReadFile;

using AnalysedFitBuilder = test_support::FirstRunPhysicsTest;

// A ride with laps: file_id (type, manufacturer), records with the given
// fields, one lap after every `lapEvery` records, a session, an activity.
FitBuilder lappedRide(const std::vector<Sample>& samples, uint32_t fields, size_t lapEvery, bool bigEndian = false) {
  // The source is built with zeros where the tests expect computed times, so a value found in the
  // output must come from the builder. samples must not be empty and lapEvery must not be 0,
  // because the code takes samples.back() and a remainder by lapEvery.
  FitBuilder b;
  b.define(0, 0, {{0, 1, kEnum}, {1, 2, kUint16}}, bigEndian);
  // File type 4 is an activity.
  b.message(0, {4, 1});
  std::vector<FieldDef> defs = {{253, 4, kUint32}};
  // The values pushed in the loop below follow this same order of fields. A field added or moved
  // here must be changed there too, or the values land in the wrong fields.
  if (fields & kLat) defs.push_back({0, 4, kSint32});
  if (fields & kLong) defs.push_back({1, 4, kSint32});
  if (fields & kAltitude) defs.push_back({2, 2, kUint16});
  if (fields & kCadence) defs.push_back({4, 1, kUint8});
  if (fields & kDistance) defs.push_back({5, 4, kUint32});
  if (fields & kSpeed) defs.push_back({6, 2, kUint16});
  if (fields & kPower) defs.push_back({7, 2, kUint16});
  b.define(1, 20, defs, bigEndian);
  b.define(2, 19, {{253, 4, kUint32}, {2, 4, kUint32}, {7, 4, kUint32}, {8, 4, kUint32}, {25, 1, kEnum}}, bigEndian);
  for (size_t i = 0; i < samples.size(); ++i) {
    const Sample& s = samples[i];
    std::vector<uint64_t> v = {s.timestamp};
    // The cast to 32 bits comes first, so that a negative coordinate keeps its 32-bit pattern and
    // is not sign-extended to 64 bits.
    if (fields & kLat) v.push_back(static_cast<uint32_t>(s.lat));
    if (fields & kLong) v.push_back(static_cast<uint32_t>(s.lon));
    if (fields & kAltitude) v.push_back(s.altitude);
    if (fields & kCadence) v.push_back(s.cadence);
    if (fields & kDistance) v.push_back(s.distance);
    if (fields & kSpeed) v.push_back(s.speed);
    if (fields & kPower) v.push_back(s.power);
    b.message(1, v);
    // The last record closes a lap too, and the "or" keeps it from closing two. With 60 samples
    // and lapEvery 25 the laps end after records 25, 50 and 60.
    if ((i + 1) % lapEvery == 0 || i + 1 == samples.size()) b.message(2, {s.timestamp, 0, 0, 0, 2});
  }
  b.define(3, 18, {{253, 4, kUint32}, {5, 1, kEnum}, {7, 4, kUint32}, {8, 4, kUint32}}, bigEndian);
  b.message(3, {samples.back().timestamp, 2, 0, 0});
  b.define(4, 34, {{0, 4, kUint32}, {1, 2, kUint16}}, bigEndian);
  b.message(4, {0, 1});
  return b;
}

// The reference points into f, so the ReadFile must outlive it. EXPECT does not stop on an empty
// list, but at(0) then throws instead of reading past the end.
const test_support::ReadMessage& only(const ReadFile& f, uint16_t global) {
  const auto list = f.of(global);
  EXPECT_EQ(list.size(), 1u);
  return *list.at(0);
}

// Option bits are translated one by one and their fields combined. Bits that call for no new
// field, as in the fourth line, give an empty set.
TEST(AnalysedFieldSetTest, FromTheOptions) {
  EXPECT_EQ(analysedFieldSetOf(0x20), kAddSpeed | kAddDistance);
  EXPECT_EQ(analysedFieldSetOf(0x40), kAddSpeed);
  EXPECT_EQ(analysedFieldSetOf(0x800), kAddDistance);
  EXPECT_EQ(analysedFieldSetOf(0x80 | 0x100 | 0x1 | 0x10), 0u);
  EXPECT_EQ(analysedFieldSetOf(0x10000), kAddCadence);
  EXPECT_EQ(analysedFieldSetOf(0x20000 | 0x3000), kAddPower);
}

TEST_F(AnalysedFitBuilder, NothingAddedKeepsTheSizeAndSumsTheDistance) {
  PredictedRide r;
  predictRide(straightRide(80, 8.0, kGps | kCadence | kPower | kHeartRate), r);
  ASSERT_EQ(r.code, 0u);
  ASSERT_EQ(analysedFieldSetOf(r.options), 0u);
  FitFileBuffer sized;
  // Only the size is worked out at this point. With no field added and no record dropped it must
  // equal the source's.
  ASSERT_EQ(SizeAnalysedFit(sized, r.source, r.points, 0), 0u);
  EXPECT_EQ(sized.dataSize, r.source.dataSize);
  const BuiltFile built = buildAnalysedFile(r.source, r.points, 0, {}, 79000);
  ASSERT_EQ(built.buildCode, 0u);
  const ReadFile out = readBack(built.bytes);
  ASSERT_EQ(out.code, 0u);
  uint32_t steps = 0;
  for (size_t i = 1; i < r.points.size(); ++i) {
    // Each distance is cut to whole centimetres before the subtraction, as in the written records.
    // The sum is therefore exactly the last stored value less the first, with no rounding drift.
    steps += static_cast<uint32_t>(r.points[i].distance * 100) - static_cast<uint32_t>(r.points[i - 1].distance * 100);
  }
  const auto& session = only(out, 18);
  EXPECT_EQ(session.values.at(9), steps);
  EXPECT_EQ(session.values.at(8), 79000u);  // 79 one-second steps
  EXPECT_EQ(session.values.at(16), 140u);   // heart rate average
  EXPECT_EQ(only(out, 34).values.at(0), 79000u);
  // Records carry the analysed values.
  const auto records = out.of(20);
  // The sizes are asserted first because the loop uses one index for both lists. This holds only
  // when no record was dropped.
  ASSERT_EQ(records.size(), r.points.size());
  for (size_t i = 0; i < records.size(); ++i) {
    // Speeds are stored in mm/s and distances in cm, both cut and not rounded: 8.0 m/s becomes
    // 8000.
    EXPECT_EQ(records[i]->values.at(6), static_cast<uint32_t>(r.points[i].speed * 1000)) << i;
    EXPECT_EQ(records[i]->values.at(5), static_cast<uint32_t>(r.points[i].distance * 100)) << i;
  }
}

TEST_F(AnalysedFitBuilder, DroppedRecordsAreNoPartOfTimerOrDistance) {
  // 101 fast records, 30 slow ones, 101 fast again, 1 s apart.
  Ride ride = straightRide(232, 8.0);
  double distance = 0;
  for (size_t i = 0; i < ride.samples.size(); ++i) {
    // Samples 101 to 130 are the slow ones. Their 0.5 m/s is 1.8 km/h, below the threshold speed.
    const bool slow = i >= 101 && i < 131;
    const double v = slow ? 0.5 : 8.0;
    ride.samples[i].speed = static_cast<uint16_t>(v * 1000);
    // A sample gets the distance covered before it, so the first has 0 and the second 800 cm.
    ride.samples[i].distance = static_cast<uint32_t>(distance * 100);
    distance += v;
  }
  workingSettings().analyseOptions[1] = 0;
  PredictedRide r;
  predictRide(ride, r);
  ASSERT_EQ(r.code, 0u);
  size_t effective = 0;
  for (const TrackPoint& p : r.points) effective += p.effective != 0;
  // 101 records on each side of the slow part. The figures below rest on this count.
  ASSERT_EQ(effective, 202u);
  const BuiltFile built = buildAnalysedFile(r.source, r.points, analysedFieldSetOf(r.options));
  ASSERT_EQ(built.buildCode, 0u);
  const ReadFile out = readBack(built.bytes);
  ASSERT_EQ(out.code, 0u);
  EXPECT_EQ(out.of(20).size(), 202u);
  const auto& session = only(out, 18);
  // Each stretch of 101 records has 100 steps of 1 s, which gives 200 000 ms for both. The step
  // across the gap counts neither here nor in the distance.
  EXPECT_EQ(session.values.at(8), 200000u);
  EXPECT_EQ(session.values.at(9), 200u * 800u);  // 200 steps of 8 m, in cm
  EXPECT_EQ(session.values.at(7), 231000u);      // elapsed: first to last record
  // Average from distance and timer: 160 000 cm x 10^6 / (200 000 ms x 100).
  EXPECT_EQ(session.values.at(14), 8000u);
  EXPECT_EQ(session.values.at(15), 8000u);
}

TEST_F(AnalysedFitBuilder, PositionsOnlyGetSpeedAndDistance) {
  Ride ride = straightRide(60, 8.0, kTime | kLat | kLong | kAltitude);
  const FitBuilder source = lappedRide(ride.samples, kLat | kLong | kAltitude, 25);
  PredictedRide r;
  test_support::predictImage(source.file(), r);
  ASSERT_EQ(r.code, 0u);
  // Makes sure the analysis did rebuild the distance from positions. Otherwise the added fields
  // would be tested on the wrong kind of ride.
  ASSERT_TRUE(r.options & kAnalyseRebuildDistance);
  // The same source and points are built twice, so each difference between the two files comes
  // from the added fields.
  const BuiltFile plain = buildAnalysedFile(r.source, r.points, 0);
  const BuiltFile added = buildAnalysedFile(r.source, r.points, kAddSpeed | kAddDistance);
  ASSERT_EQ(added.buildCode, 0u);
  const ReadFile a = readBack(plain.bytes), b = readBack(added.bytes);
  ASSERT_EQ(a.code, 0u);
  ASSERT_EQ(b.code, 0u);
  ASSERT_EQ(a.definitions.size(), b.definitions.size());
  for (size_t k = 0; k < a.definitions.size(); ++k) {
    const uint16_t g = a.definitions[k].globalMessage;
    // A record gains speed and distance. A lap or session gains total distance, average speed and
    // maximum speed.
    const int more = g == 20 ? 2 : (g == 18 || g == 19) ? 3 : 0;
    EXPECT_EQ(b.definitions[k].fieldCount, a.definitions[k].fieldCount + more) << g;
  }
  EXPECT_EQ(b.of(19).size(), 3u);
  // Message sizes: records 6 bytes longer, sessions and laps 8.
  const size_t records = b.of(20).size(), laps = 3, sessions = 1;
  // A field definition takes 3 bytes. Two new ones for records and three each for laps and
  // sessions make 24.
  const size_t definitionGrowth = 3 * (2 + 3 + 3);
  // A record grows by 2 bytes of speed and 4 of distance, a summary by 4 + 2 + 2. If all 60
  // records are kept, that is 360 + 32 + 24 = 416 bytes.
  EXPECT_EQ(added.bytes.size(), plain.bytes.size() + 6 * records + 8 * (laps + sessions) + definitionGrowth);
  // The record fields appended, with standard base types.
  const LocalDefinition* record = nullptr;
  for (const LocalDefinition& d : b.definitions)
    if (d.globalMessage == 20) record = &d;
  ASSERT_NE(record, nullptr);
  // New fields go behind the existing ones, speed before distance, so they are the last two.
  const FitFieldDefinition& speed = record->fields[record->fieldCount - 2];
  const FitFieldDefinition& dist = record->fields[record->fieldCount - 1];
  EXPECT_EQ(speed.number, 6);
  // 0x84 is the FIT base type uint16, and 0x86 below is uint32.
  EXPECT_EQ(speed.baseType, 0x84);
  EXPECT_EQ(dist.number, 5);
  EXPECT_EQ(dist.baseType, 0x86);
  // Lap distances: each lap from its own first record, so the session's
  // distance is theirs plus the two steps between the laps.
  uint64_t lapDistance = 0;
  for (const auto* lap : b.of(19)) lapDistance += lap->values.at(9);
  const uint32_t sessionDistance = only(b, 18).values.at(9);
  EXPECT_LT(lapDistance, sessionDistance);
  // Laps of 25, 25 and 10 records have 24 + 24 + 9 = 57 steps, while the session has 59. At 8 m a
  // step the two missing ones are about 1600 cm, within the 2000 allowed, and 57 steps are about
  // 45 600 cm.
  EXPECT_GT(lapDistance, sessionDistance - 2 * 1000u);
  EXPECT_GT(lapDistance, 40000u);
}

TEST_F(AnalysedFitBuilder, DeclaredFieldsWithoutValuesAreRewrittenInPlace) {
  // A head unit that declares cadence and power without sensors.
  Ride ride = straightRide(60, 8.0, kGps | kCadence | kPower);
  for (Sample& s : ride.samples) {
    s.cadence = 0xFF;
    s.power = 0xFFFF;
  }
  PredictedRide r;
  predictRide(ride, r);
  ASSERT_EQ(r.code, 0u);
  const AnalysedFieldSet set = analysedFieldSetOf(r.options);
  // The fields are flagged as to be added although the source declares them, because none of their
  // values is valid.
  ASSERT_EQ(set, kAddCadence | kAddPower);
  const BuiltFile built = buildAnalysedFile(r.source, r.points, set);
  ASSERT_EQ(built.buildCode, 0u);
  // Overwriting the declared fields leaves the file size unchanged. Appending them again would
  // make it longer.
  EXPECT_EQ(built.bytes.size(), buildRide(ride).file().size());
  const ReadFile out = readBack(built.bytes);
  for (const LocalDefinition& d : out.definitions) {
    // A multiset, because a plain set would hide a field number that is declared twice.
    std::multiset<int> numbers;
    for (int k = 0; k < d.fieldCount; ++k) numbers.insert(d.fields[k].number);
    EXPECT_EQ(numbers.count(4), d.globalMessage == 20 ? 1u : 0u);
    for (int n : numbers) EXPECT_EQ(numbers.count(n), 1u) << "field " << n << " twice";
  }
  // Session summaries: computed from the written records, counted once.
  uint64_t cadenceSum = 0, cadenceCount = 0, maxCadence = 0;
  const auto records = out.of(20);
  ASSERT_EQ(records.size(), r.points.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const uint32_t c = records[i]->values.at(4);
    EXPECT_EQ(c, static_cast<uint32_t>(r.points[i].cadence));
    EXPECT_EQ(records[i]->values.at(7), static_cast<uint32_t>(r.points[i].power));
    // Records without pedalling stay out of the average: 80, 0 and 90 give 85, not 56. The test
    // looks at the predicted value before it is cut, so a cadence of 0.5 is counted although it is
    // written as 0.
    if (r.points[i].cadence > 0) {
      cadenceSum += c;
      ++cadenceCount;
    }
    maxCadence = std::max<uint64_t>(maxCadence, c);
  }
  const auto& session = only(out, 18);
  // An integer division, so the fraction is dropped as in the stored field.
  EXPECT_EQ(session.values.at(18), cadenceSum / cadenceCount);
  EXPECT_EQ(session.values.at(19), maxCadence);
  EXPECT_GT(session.values.at(20), 50u);
}

TEST_F(AnalysedFitBuilder, DistanceBuiltFromTheSpeedIsWritten) {
  // A ride that records speed but no distance: the analysed file carries the
  // distance the analysis built from the speed.
  PredictedRide r;
  predictRide(straightRide(60, 8.0, kGps & ~kDistance), r);
  ASSERT_EQ(r.code, 0u);
  const AnalysedFieldSet set = analysedFieldSetOf(r.options);
  // The recorded speed is kept as a field of the source, so of these two only the distance may be
  // flagged.
  ASSERT_EQ(set & (kAddDistance | kAddSpeed), kAddDistance);
  const BuiltFile built = buildAnalysedFile(r.source, r.points, set);
  ASSERT_EQ(built.buildCode, 0u);
  const ReadFile out = readBack(built.bytes);
  const auto records = out.of(20);
  ASSERT_EQ(records.size(), r.points.size());
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i]->values.at(5), static_cast<uint32_t>(r.points[i].distance * 100.0)) << i;
  }
  // 60 records are 59 steps of 8 m, or 472 m. The tolerance is three steps.
  EXPECT_NEAR(records.back()->values.at(5) / 100.0, 8.0 * 59, 8.0 * 3);
}

TEST_F(AnalysedFitBuilder, NoCadenceAboveZeroKeepsAverageZero) {
  workingSettings().analyseIntOptions[1] = 0;  // cadence not predicted
  PredictedRide r;
  predictRide(straightRide(40, 8.0), r);
  ASSERT_EQ(r.code, 0u);
  // The set is given by hand and not taken from the options, so that cadence fields are written
  // although no cadence was predicted.
  const BuiltFile built = buildAnalysedFile(r.source, r.points, kAddCadence | kAddPower);
  ASSERT_EQ(built.buildCode, 0u);
  const ReadFile out = readBack(built.bytes);
  const auto& session = only(out, 18);
  // No record has a cadence above zero, so the average has no count to divide by and must come out
  // as 0.
  EXPECT_EQ(session.values.at(18), 0u);
  EXPECT_EQ(session.values.at(19), 0u);
  EXPECT_GT(session.values.at(20), 0u);
  SummaryAccumulator a{};
  a.recordCount = 3;
  a.cadenceSum = 0;
  a.speedSum = 3000;
  // Without a timer the speed is the sum over the records: 3000 / 3 = 1000 mm/s.
  FinishSummary(a);
  EXPECT_EQ(a.avgCadence, 0);
  EXPECT_EQ(a.avgSpeed, 1000);  // no timer: the mean record speed
  a.timerTime = 2000;
  a.distance = 1000;  // 10 m in 2 s
  // The same accumulator can be finished again. Now distance and timer take precedence over the
  // mean: 1000 cm x 10^6 / (2000 ms x 100) = 5000 mm/s.
  FinishSummary(a);
  EXPECT_EQ(a.avgSpeed, 5000);
}

TEST_F(AnalysedFitBuilder, BigEndianSourceKeepsItsByteOrder) {
  Ride ride = straightRide(50, 7.0);
  // lapEvery is larger than the 50 samples, so the only lap is closed by the last record.
  const FitBuilder source = lappedRide(ride.samples, kLat | kLong | kAltitude | kDistance | kSpeed, 100, true);
  PredictedRide r;
  test_support::predictImage(source.file(12), r);
  ASSERT_EQ(r.code, 0u);
  const AnalysedFieldSet set = analysedFieldSetOf(r.options);
  ASSERT_EQ(set, kAddCadence | kAddPower);
  SportOverride sport{true, 0};
  const BuiltFile built = buildAnalysedFile(r.source, r.points, set, sport, 12345);
  ASSERT_EQ(built.buildCode, 0u);
  const ReadFile out = readBack(built.bytes);
  ASSERT_EQ(out.code, 0u);
  EXPECT_EQ(out.headerSize, 12);
  // Architecture 1 marks a big-endian definition in FIT.
  for (const LocalDefinition& d : out.definitions) EXPECT_EQ(d.architecture, 1);
  // The source had 1 here, so the builder has replaced it. Written in the wrong byte order, 255
  // would read back as 65280.
  EXPECT_EQ(only(out, 0).values.at(1), 255u);  // manufacturer, read big-endian
  // The activity message takes the timer passed to the builder, an odd number here so that it
  // can't be mistaken for the session's own timer.
  EXPECT_EQ(only(out, 34).values.at(0), 12345u);
  const auto records = out.of(20);
  ASSERT_EQ(records.size(), r.points.size());
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i]->values.at(7), static_cast<uint32_t>(r.points[i].power)) << i;
    EXPECT_EQ(records[i]->values.at(6), static_cast<uint32_t>(r.points[i].speed * 1000)) << i;
  }
  const auto& session = only(out, 18);
  // The source's session carried the time of the last sample. The builder sets it to the time of
  // the first record.
  EXPECT_EQ(static_cast<int32_t>(session.values.at(253)), static_cast<int32_t>(ride.samples[0].timestamp));
  EXPECT_EQ(session.values.at(5), sportChoiceValue(0));
  EXPECT_GT(session.values.at(20), 50u);  // appended power average, big-endian
  // The upper bound catches swapped bytes: 200 watts would read back as 51200.
  EXPECT_LT(session.values.at(20), 1000u);
}

TEST_F(AnalysedFitBuilder, CompressedTimestampsCountIntoTheTimer) {
  // Every record with a compressed-timestamp header (no field 253): the
  // times count from 0, one second apart.
  const Ride ride = straightRide(60, 8.0);
  FitBuilder b;
  b.define(0, 0, {{0, 1, kEnum}});
  b.message(0, {4});
  b.define(1, 20, {{0, 4, kSint32}, {1, 4, kSint32}, {5, 4, kUint32}, {6, 2, kUint16}});
  for (size_t i = 0; i < ride.samples.size(); ++i) {
    const Sample& s = ride.samples[i];
    // The header holds only five bits of time, so the offset runs from 0 to 31 and starts again at
    // 0 for record 32. The reader has to notice the wrap, or the timer would not reach 59 s.
    b.compressed(1, static_cast<uint8_t>(i & 0x1F),
                 {static_cast<uint32_t>(s.lat), static_cast<uint32_t>(s.lon), s.distance, s.speed});
  }
  b.define(3, 18, {{253, 4, kUint32}, {8, 4, kUint32}});
  b.message(3, {59, 0});
  PredictedRide r;
  test_support::predictImage(b.file(), r);
  ASSERT_EQ(r.code, 0u);
  const BuiltFile built = buildAnalysedFile(r.source, r.points, analysedFieldSetOf(r.options));
  ASSERT_EQ(built.buildCode, 0u);
  const ReadFile out = readBack(built.bytes);
  ASSERT_EQ(out.code, 0u);
  const auto& session = only(out, 18);
  EXPECT_EQ(session.values.at(8), 59000u);
  // The first record's time again, in place of the 59 written in the source.
  EXPECT_EQ(session.values.at(253), 0u);
  // The source's session does not declare the elapsed time, and the builder does not append it.
  EXPECT_EQ(session.values.count(7), 0u);
}

TEST_F(AnalysedFitBuilder, FailureCodes) {
  PredictedRide r;
  predictRide(straightRide(30, 8.0), r);
  ASSERT_EQ(r.code, 0u);
  // A destination of the wrong size is not filled exactly: 64.
  FitFileBuffer out;
  ASSERT_EQ(SizeAnalysedFit(out, r.source, r.points, kAddPower), 0u);
  // One byte too short and one too long: both must be refused, not just the one that would
  // overflow.
  for (const int32_t delta : {-1, 1}) {
    FitFileBuffer wrong;
    ASSERT_EQ(allocateFitData(wrong, out.dataSize + delta), 0u);
    wrong.dataSize = out.dataSize + delta;
    EXPECT_EQ(BuildAnalysedFit(wrong, r.source, r.points, kAddPower, {}, 0), 64u) << delta;
  }
  // A source whose last message runs past its data section: 4.
  FitFileBuffer cut;
  // Three bytes less cut into the last message, while everything before it stays readable.
  const int32_t size = r.source.dataSize - 3;
  ASSERT_EQ(allocateFitData(cut, size), 0u);
  cut.dataSize = size;
  std::memcpy(cut.data.get(), r.source.data.get(), static_cast<size_t>(size));
  FitFileBuffer sized;
  EXPECT_EQ(SizeAnalysedFit(sized, cut, r.points, kAddPower), 4u);
  FitFileBuffer full;
  // This destination has the full size, so the 4 comes from the cut source and not from a wrong
  // length, which would give 64.
  ASSERT_EQ(allocateFitData(full, out.dataSize), 0u);
  EXPECT_EQ(BuildAnalysedFit(full, cut, r.points, kAddPower, {}, 0), 4u);
  // Fewer points than records (the file changed since the load): the rest
  // count as outside every sector.
  FitFileBuffer shorter;
  // Only 10 of the 30 records have a point. The other 20 are dropped, which is why the size comes
  // out smaller.
  EXPECT_EQ(SizeAnalysedFit(shorter, r.source, r.points.first(10), kAddPower), 0u);
  EXPECT_LT(shorter.dataSize, out.dataSize);
}

}  // namespace
}  // namespace velkora
