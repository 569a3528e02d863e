// Every real device file of the corpus through check, read, the activity load
// and DecodeTrackPoints, with the outcome each one must have. Skipped when the
// corpus is not there.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/process_state.h"
#include "fit_test_support.h"
#include "ride/activity_model.h"
#include "ride/fit_status.h"
#include "ride/track_points.h"

namespace velkora {
namespace {

// Walks the corpus folder and holds each stage of loading a FIT file against a table row. A stage
// runs only if the one before it returned 0, and the FitFileBuffer carries the file from check to
// allocation, read, load and decoding. The results of the load are read from activityModel(), not
// from the buffer. Two further tests look at the values decoded from a single file each.
struct Expected {
  // A non-zero code here or in `read` ends the comparison, so the columns after it are
  // placeholders. The 14 zeros and modes of later stages never come into play for
  // activity-unexpected-eof.fit, whose row is 4 and then zeros.
  uint32_t check;
  uint32_t read;
  // A non-zero load code still has its record count compared, as with 0x8004 and 755 records, but
  // not the two modes.
  uint32_t load;
  uint32_t records;
  AnalysisMode mode;       // with the recorded fields as defined
  // Compared after a second load of the same buffer. For garmin-edge-500-activity.fit the mode
  // falls from 2 to 0 because its power field is defined but never valid.
  AnalysisMode validMode;  // counting only fields that hold a valid value
};

// Outcomes per file; a file in the folder that is not listed fails the test.
const std::map<std::string, Expected> kExpected = {
    {"Activity.fit", {0, 0, 0, 14, 0, 0}},                // big-endian definitions
    {"DeveloperData.fit", {0, 0, 0, 3, 0, 0}},            // developer fields skipped
    {"activity-unexpected-eof.fit", {4, 0, 0, 0, 0, 0}},  // data runs past the end
    {"activity-filecrc.fit", {0, 8, 0, 0, 0, 0}},
    {"activity-settings.fit", {0, 0, 0, 14, 0, 0}},  // a second file chained
    {"activity-settings-corruptheader.fit", {0, 0, 0, 14, 0, 0}},
    {"nametest.FIT", {0, 0, 0, 0, 1, 1}},  // a settings file
    {"Settings.fit", {0, 0, 0, 0, 1, 1}},
    {"2013-02-06-12-11-14.fit", {0, 0, 0, 590, 2, 0}},  // cadence, power never valid
    {"2015-10-13-08-43-15.fit", {0, 0, 0, 221, 0, 0}},
    // A record definition without fields beside one with fields 8, 3, 4.
    {"compressed-speed-distance.fit", {0, 0, 0x8004, 755, 0, 0}},
    // Record definitions with and without position and speed.
    {"coros-pace-2-cycling-misaligned-fields.fit", {0, 0, 0x8004, 11272, 0, 0}},
    {"garmin-edge-500-activity.fit", {0, 0, 0, 10686, 2, 0}},       // power never valid
    {"sample-activity-indoor-trainer.fit", {0, 0, 0, 2263, 1, 1}},  // no source of speed
    {"garmin.fit", {0, 0, 0, 8823, 2, 2}},                          // a road ride with a power meter
};

class FitCorpus : public fixture::WithPlatform {
 protected:
  void SetUp() override {
    // This override replaces the base SetUp, which therefore has to be called by hand.
    fixture::WithPlatform::SetUp();
    if (!std::filesystem::is_directory(VELKORA_FIT_CORPUS_DIR)) {
      // GTEST_SKIP returns from SetUp, and the test body is then not run.
      GTEST_SKIP() << "no FIT corpus at " << VELKORA_FIT_CORPUS_DIR;
    }
    resetProcessState();
  }
  std::string path(const std::string& name) const { return std::string(VELKORA_FIT_CORPUS_DIR) + "/" + name; }
};

TEST_F(FitCorpus, EveryFileHasItsOutcome) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(VELKORA_FIT_CORPUS_DIR)) {
    const std::string name = entry.path().filename().string();
    const std::string extension = entry.path().extension().string();
    // Just these two spellings count; a file ending in ".Fit" is passed over without a failure.
    if (extension != ".fit" && extension != ".FIT") continue;
    ++files;
    SCOPED_TRACE(name);
    const auto it = kExpected.find(name);
    // The iterator is dereferenced next, so this has to be an ASSERT. It leaves the whole test,
    // and the files after an unlisted one are not looked at.
    ASSERT_NE(it, kExpected.end()) << "no expected outcome";
    const Expected& e = it->second;
    const std::string file = path(name);

    FitFileBuffer buffer;
    ASSERT_EQ(CheckFitFile(buffer, file.c_str()), e.check);
    if (e.check != 0) continue;
    // The cast also catches a negative size, which would turn into a huge unsigned number and
    // exceed the file's.
    EXPECT_LE(static_cast<uint64_t>(buffer.dataSize), std::filesystem::file_size(file));
    ASSERT_EQ(allocateFitData(buffer), 0u);
    ASSERT_EQ(ReadFitFile(buffer, file.c_str()), e.read);
    if (e.read != 0) continue;

    platform::showProgress();
    ASSERT_EQ(runActivityLoad(buffer), e.load);
    // The reference is used again after the second load below and must show the new state then:
    // for 2013-02-06-12-11-14.fit mode 2 first and 0 later.
    const ActivityModel& model = activityModel();
    EXPECT_EQ(model.counts.recordCount, e.records);
    if (e.load != 0) {
      EXPECT_EQ(ReportFitStatus(file.c_str(), e.load), e.load);
      EXPECT_EQ(headless.statusText(), "status : detected lack coherence, please divide the fit file for analysis");
      continue;
    }
    EXPECT_EQ(headless.progressPosition(), 100);
    EXPECT_EQ(model.analysisMode, e.mode);

    std::vector<TrackPoint> points(model.counts.recordCount, TrackPoint{});
    ASSERT_EQ(DecodeTrackPoints(buffer, points), 0u);
    std::vector<TrackPoint> cleaned(model.counts.recordCount, TrackPoint{});
    // In FIT, 65535 marks an invalid 16-bit value. Decoded with NoValue it must not come out as a
    // power of 65535 watts, which the loop below checks.
    ASSERT_EQ(DecodeTrackPoints(buffer, cleaned, FitInvalidValues::NoValue), 0u);
    for (const TrackPoint& p : cleaned) {
      ASSERT_TRUE(std::isfinite(p.latitude) && std::isfinite(p.altitude) && std::isfinite(p.speed) &&
                  std::isfinite(p.distance));
      ASSERT_LE(std::fabs(p.latitude), 90.0);
      ASSERT_LT(p.power, 65535.0);
    }
    // A settings file has no records, and front() on an empty vector is undefined.
    if (!points.empty() && model.summary.firstTimestamp != 0) {
      EXPECT_EQ(points.front().timestamp, model.summary.firstTimestamp);
    }

    ASSERT_EQ(runActivityLoad(buffer, RecordedFieldRule::ValidValue), 0u);
    EXPECT_EQ(model.analysisMode, e.validMode);
  }
  // Without this a folder holding no FIT file would pass with nothing checked.
  EXPECT_GE(files, 1);
}

TEST_F(FitCorpus, LongRideSummaryMatchesItsSession) {
  const std::string file = path("garmin-edge-500-activity.fit");
  if (!std::filesystem::exists(file)) GTEST_SKIP();
  FitFileBuffer buffer;
  ASSERT_EQ(CheckFitFile(buffer, file.c_str()), 0u);
  ASSERT_EQ(allocateFitData(buffer), 0u);
  ASSERT_EQ(ReadFitFile(buffer, file.c_str()), 0u);
  ASSERT_EQ(runActivityLoad(buffer), 0u);
  const ActivityCounts& c = activityModel().counts;
  const ActivitySummary& s = activityModel().summary;
  EXPECT_EQ(c.fileType, 4);
  EXPECT_EQ(c.sessionCount, 1u);
  EXPECT_EQ(c.lapCount, 9u);
  EXPECT_EQ(c.activityCount, 1u);
  EXPECT_EQ(c.sessionSports[0], 2);  // cycling
  // Times are in milliseconds: 12691.280 s agrees with the 12691 s between the first and last
  // timestamps below.
  EXPECT_EQ(s.totalElapsedTime, 12691280u);
  EXPECT_EQ(s.totalTimerTime, 10641060u);
  // In centimetres: 92622.34 m over 10641.060 s of timer time is 8.704 m/s, the 8704 mm/s expected
  // as the average speed.
  EXPECT_EQ(s.totalDistance, 9262234u);
  EXPECT_EQ(s.avgSpeed, 8704);  // the session's own average speed
  EXPECT_EQ(s.maxSpeed, 26112);
  EXPECT_EQ(s.avgHeartRate, 162);
  EXPECT_EQ(s.maxHeartRate, 189);
  EXPECT_EQ(s.avgCadence, 88);
  EXPECT_EQ(s.maxCadence, 124);
  EXPECT_EQ(s.firstTimestamp, 685890022u);
  EXPECT_EQ(s.lastTimestamp, 685902713u);
  EXPECT_EQ(s.minInterval, 1u);
}

TEST_F(FitCorpus, BigEndianExampleDecodes) {
  const std::string file = path("Activity.fit");
  if (!std::filesystem::exists(file)) GTEST_SKIP();
  FitFileBuffer buffer;
  ASSERT_EQ(CheckFitFile(buffer, file.c_str()), 0u);
  ASSERT_EQ(allocateFitData(buffer), 0u);
  ASSERT_EQ(ReadFitFile(buffer, file.c_str()), 0u);
  ASSERT_EQ(runActivityLoad(buffer), 0u);
  const ActivitySummary& s = activityModel().summary;
  // The two timestamps are 13 s apart, in line with a timer time of 13.749 s. Swapped bytes would
  // give quite different numbers.
  EXPECT_EQ(s.firstTimestamp, 702940946u);
  EXPECT_EQ(s.lastTimestamp, 702940959u);
  EXPECT_EQ(s.totalTimerTime, 13749u);
  EXPECT_EQ(s.totalDistance, 573u);
  std::vector<TrackPoint> points(activityModel().counts.recordCount, TrackPoint{});
  ASSERT_EQ(DecodeTrackPoints(buffer, points), 0u);
  for (size_t i = 1; i < points.size(); ++i) {
    // Equal neighbours are allowed, since a rider may stand still and two records may share a
    // second.
    EXPECT_GE(points[i].timestamp, points[i - 1].timestamp);
    EXPECT_GE(points[i].distance, points[i - 1].distance);
  }
  EXPECT_GT(std::fabs(points.front().latitude), 1.0);
  EXPECT_LT(std::fabs(points.front().latitude), 90.0);
}

}  // namespace
}  // namespace velkora
