// Analysed FIT files (the builder's output, as 904 and 910 write it) decoded
// by the official FIT SDK: accepted whole, with the predicted record values
// and the recomputed session and lap summaries, from rides built in code and
// from every corpus ride that the at-one-stroke command accepts.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "activity/analysed_file_fixture.h"
#include "activity/prediction_fixture.h"
#include "activity/ride_fixture.h"
#include "base/process_state.h"
#include "common/temp_dir.h"
#include "interop/fit_sdk.h"

namespace velkora {
namespace {

namespace fs = std::filesystem;
using namespace ride_fixture;
using test_support::PredictedRide;

// The check reads activityModel() beside the ride it is handed, so it has to run after that ride's
// prediction and before the next one changes the model. Model, settings and platform are
// process-wide, which is why each test starts and ends with a reset.
class AnalysedFitInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProcessState();
    platform::install(&headless);
    test_support::setFirstRunPhysics();
    workingSettings().gpsDetectBraking = 1;
  }
  void TearDown() override {
    // The platform object is a member of the fixture and is destroyed with it after TearDown, so
    // the process-wide pointer has to be cleared here or it would dangle.
    platform::install(nullptr);
    resetProcessState();
  }

  // Builds the analysed file of a predicted ride, has the SDK decode it and
  // compares what it read with the points and with our own reading of the
  // summaries. Returns the number of records the SDK read.
  size_t checkWithSdk(const PredictedRide& r, const std::string& name, FitLayout layout = FitLayout::Keep,
                      AnalysedFieldSet fields = 0xFFFFFFFF) {
    // A default argument cannot refer to r, so all bits set stands for the set that follows from
    // the ride's own options. A caller therefore cannot ask for all 32 bits literally.
    if (fields == 0xFFFFFFFF) fields = analysedFieldSetOf(r.options);
    const test_support::BuiltFile built = test_support::buildAnalysedFile(
        r.source, r.points, fields, {}, activityModel().analysedSummary.totalTimerTime, layout);
    EXPECT_EQ(built.buildCode, 0u) << name;
    const std::string path = tmp.file(name);
    test_support::writeBytes(path, built.bytes);
    // Our reader gets the bytes from memory and the SDK gets the file on disk, so the summaries
    // below are compared between two separate readers.
    const test_support::ReadFile ours = test_support::readBack(built.bytes);
    EXPECT_EQ(ours.code, 0u) << name;

    const interop::SdkDecode d =
        interop::decodeWithSdk(path, {"recordMesgs", "sessionMesgs", "lapMesgs"}, /*raw=*/true);
    EXPECT_SDK_READS_CLEANLY(d);
    // The macro above records a failure but does not return. Without a run, d.result holds no
    // object for messages() to look into, and the 0 also fails the callers' minimum.
    if (!d.ran) return 0;
    // Records: only the effective ones, with the predicted values.
    std::vector<const TrackPoint*> effective;
    // The pointers keep the order of r.points, so the i-th effective point is compared with the
    // i-th record.
    for (const TrackPoint& p : r.points)
      if (p.effective != 0) effective.push_back(&p);
    const auto& records = d.messages("recordMesgs");
    EXPECT_EQ(records.size(), effective.size()) << name;
    const bool power = (fields & kAddPower) || (activityModel().flags.powerFlags & 1);
    const bool cadence = (fields & kAddCadence) || (activityModel().flags.cadenceFlags & 1);
    for (size_t i = 0; i < records.size() && i < effective.size(); ++i) {
      const auto& rec = records[i];
      if (power) {
        EXPECT_EQ(rec.value("power", -1), static_cast<int>(effective[i]->power)) << name << " record " << i;
      }
      if (cadence) {
        EXPECT_EQ(rec.value("cadence", -1), static_cast<int>(effective[i]->cadence)) << name << " record " << i;
      }
      // Speed is compared at the stored scale of 1000 and cut off, not rounded: 5.4327 m/s is
      // expected as 5432. The fallback -1 tells a missing field from a stored 0.
      EXPECT_EQ(rec.value("speed", -1), static_cast<int>(effective[i]->speed * 1000)) << name << " record " << i;
    }
    // Sessions and laps: the SDK reads what the builder computed.
    struct Key {
      uint16_t global;
      const char* sdk;
      std::vector<std::pair<const char*, uint8_t>> fields;
    };
    // Each pair joins the SDK's field name to the field number our reader uses. The numbers depend
    // on the message: avgSpeed is 14 in a session but 13 in a lap, and avgPower is 20 against 19.
    const Key keys[] = {
        {18,
         "sessionMesgs",
         {{"totalTimerTime", 8},
          {"totalDistance", 9},
          {"avgSpeed", 14},
          {"maxSpeed", 15},
          {"avgCadence", 18},
          {"maxCadence", 19},
          {"avgPower", 20},
          {"maxPower", 21}}},
        {19,
         "lapMesgs",
         {{"totalTimerTime", 8},
          {"totalDistance", 9},
          {"avgSpeed", 13},
          {"maxSpeed", 14},
          {"avgCadence", 17},
          {"maxCadence", 18},
          {"avgPower", 19},
          {"maxPower", 20}}},
    };
    for (const Key& key : keys) {
      const auto mine = ours.of(key.global);
      const auto& theirs = d.messages(key.sdk);
      EXPECT_EQ(theirs.size(), mine.size()) << name << " " << key.sdk;
      for (size_t k = 0; k < mine.size() && k < theirs.size(); ++k) {
        for (const auto& [field, number] : key.fields) {
          // A field our reader found no value for is passed over; for the others the fallback -1
          // shows that the SDK lacks it.
          if (!mine[k]->values.count(number)) continue;
          EXPECT_EQ(theirs[k].value(field, -1), static_cast<int64_t>(mine[k]->values.at(number)))
              << name << " " << key.sdk << "[" << k << "]." << field;
        }
      }
    }
    return records.size();
  }

  test_support::TempDir tmp;
  platform::HeadlessPlatform headless;
};

TEST_F(AnalysedFitInterop, RidesBuiltInCode) {
  VELKORA_REQUIRE_FIT_SDK();
  struct Case {
    const char* name;
    Ride ride;
    int header;
    FitLayout layout;
  };
  Ride gap = straightRide(150, 8.0, kGps | kHeartRate);
  // Samples 60 to 79 get a stored speed of 500, which is 0.5 m/s, inside a ride at 8 m/s, so the
  // points left out lie between kept ones.
  for (size_t i = 60; i < 80; ++i) gap.samples[i].speed = 500;  // dropped records
  Ride declared = straightRide(80, 8.0, kGps | kCadence | kPower);
  for (Sample& s : declared.samples) {
    s.cadence = 0xFF;  // declared, never a valid value
    s.power = 0xFFFF;
  }
  const Case cases[] = {
      {"gps-14.fit", straightRide(120, 8.0), 14, FitLayout::Keep},
      {"gps-12.fit", straightRide(120, 8.0), 12, FitLayout::Keep},
      {"gps-12-to-modern.fit", straightRide(120, 8.0), 12, FitLayout::Modern},
      {"distance-no-speed.fit", straightRide(120, 8.0, kTime | kLat | kLong | kAltitude | kDistance), 14,
       FitLayout::Keep},
      {"gap.fit", gap, 14, FitLayout::Legacy},
      {"declared-without-values.fit", declared, 14, FitLayout::Keep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PredictedRide r;
    predictRide(c.ride, r, c.header);
    ASSERT_EQ(r.code, 0u);
    EXPECT_GT(checkWithSdk(r, c.name, c.layout), 50u);
  }
  // Positions only (speed and distance added), and a big-endian ride.
  PredictedRide r;
  predictRide(straightRide(120, 8.0, kTime | kLat | kLong | kAltitude), r);
  ASSERT_EQ(r.code, 0u);
  EXPECT_GT(checkWithSdk(r, "positions-only.fit"), 50u);

  FitBuilder be;
  be.define(0, 0, {{0, 1, kEnum}, {1, 2, kUint16}}, true);
  be.message(0, {4, 1});
  be.define(1, 20,
            {{253, 4, kUint32}, {0, 4, kSint32}, {1, 4, kSint32}, {2, 2, kUint16}, {5, 4, kUint32}, {6, 2, kUint16}},
            true);
  const Ride line = straightRide(100, 7.0);
  // Values follow the order of the definition above. Latitude and longitude pass through uint32_t
  // with their bits unchanged, and the kSint32 type in the definition makes a reader take them as
  // signed again.
  for (const Sample& s : line.samples)
    be.message(
        1, {s.timestamp, static_cast<uint32_t>(s.lat), static_cast<uint32_t>(s.lon), s.altitude, s.distance, s.speed});
  be.define(2, 19, {{253, 4, kUint32}, {8, 4, kUint32}, {25, 1, kEnum}}, true);
  be.message(2, {line.samples.back().timestamp, 0, 2});
  be.define(3, 18, {{253, 4, kUint32}, {5, 1, kEnum}, {8, 4, kUint32}, {9, 4, kUint32}}, true);
  be.message(3, {line.samples.back().timestamp, 2, 0, 0});
  test_support::predictImage(be.file(12), r);
  ASSERT_EQ(r.code, 0u);
  EXPECT_GT(checkWithSdk(r, "big-endian.fit"), 50u);
}

TEST_F(AnalysedFitInterop, CorpusRides) {
  const fs::path corpus = VELKORA_FIT_CORPUS_DIR;
  // This comes before the SDK check because a missing corpus skips on every machine, while a
  // missing SDK fails on CI.
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no FIT corpus at " << corpus;
  VELKORA_REQUIRE_FIT_SDK();
  int accepted = 0;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".fit" && entry.path().extension() != ".FIT") continue;
    SCOPED_TRACE(name);
    const std::vector<uint8_t> bytes = test_support::readBytes(entry.path().string());
    PredictedRide r;
    test_support::predictImage(bytes, r);
    // What 910 accepts: an activity it can analyse, with something to predict.
    const ActivityModel& model = activityModel();
    if (r.code != 0 || model.counts.fileType != 4 || model.analysisMode != kAnalysisPossible) continue;
    ++accepted;
    EXPECT_GT(checkWithSdk(r, "analysed-" + name), 0u);
    const ActivitySummary& s = model.analysedSummary;
    // totalDistance is in centimetres: 4200000 prints as 42.0 km.
    std::printf(
        "[ corpus %-28s ] %zu records, %.1f km, avg %d W (max %d W), cadence %d rpm, "
        "max brake %.1f / %.1f Cel\n",
        name.c_str(), r.points.size(), s.totalDistance / 100000.0, s.avgPower, s.maxPower, s.avgCadence,
        s.maxFrontBrakeTemperature, s.maxRearBrakeTemperature);
  }
  // Files the filter turns away are skipped without a failure, so this minimum catches a change
  // that makes prediction refuse nearly the whole corpus.
  EXPECT_GE(accepted, 2);
}

}  // namespace
}  // namespace velkora
