/*
 * Checks how graph records are prepared, copied into a graph store and published for readers. A
 * record gets its point count first; initGraphRecord() then sizes and names it by mode, the caller
 * fills in values, and fillGraphStore() copies them and works out the ranges of the series.
 * publishGraphRecord() does this for the shared store and empties the record afterwards. Readers
 * take the store through loadedGraphStore() and keep what they took when a later one replaces it.
 */
#include "simulation/graph_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>

#include "base/process_state.h"
#include "platform/headless/headless_platform.h"
#include "simulation/graph_store.h"

namespace velkora {
namespace {

// Returns a std::string so that the comparisons look at the characters of the name.
std::string name(const GraphRecord& r, int j) { return r.seriesNames[j].text; }

TEST(InitGraphRecord, ModesGiveTypeNamesAndMasks) {
  struct Row {
    int mode;
    int type;
    std::vector<std::string> names;
    std::vector<int> masks;
  };
  const Row rows[] = {
      {1,
       3,
       {"velocity(kph)", "pedaling power(W)", "crank power(W)", "hub power(W)", "thrust power(W)",
        "total air resist(W)", "rolling resist(W)", "gradiant resist(W)"},
       {0, 1, 1, 1, 1, 1, 1, 1}},
      {2,
       3,
       {"time(sec)", "velocity(kph)", "distance(m)", "accele(mpss)", "pedaling power(W)", "pedaling torque(Nm)",
        "crank cadence(rpm)"},
       {0, 0, 0, 0, 0, 0, 0}},
      {3, 3, {"time(sec)", "velocity(kph)", "distance(m)", "front brake Cel", "rear brake Cel"}, {0, 0, 0, 1, 1}},
      {4, 3, {"time(sec)", "velocity(kph)", "distance(m)", "accele(mpss)"}, {0, 0, 0, 0}},
      {5, 1, {"velocity(kph)", "corner radius(m)"}, {0, 0}},
  };
  for (const Row& row : rows) {
    GraphRecord r;
    // The count has to be set before the initialisation, which sizes the data from it: 7 points
    // with 8 series give 56 zeros.
    r.npoints = 7;
    ASSERT_TRUE(initGraphRecord(r, row.mode));
    EXPECT_EQ(r.width, 640);
    EXPECT_EQ(r.height, 480);
    EXPECT_EQ(r.type, row.type);
    ASSERT_EQ(r.nseries, static_cast<int>(row.names.size()));
    for (int j = 0; j < r.nseries; ++j) {
      EXPECT_EQ(name(r, j), row.names[j]) << row.mode;
      EXPECT_EQ(r.scaleGroupMasks[j], row.masks[j]) << row.mode;
    }
    EXPECT_EQ(r.data.size(), static_cast<size_t>(7 * r.nseries));
    for (double v : r.data) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(r.pointLabels.size(), 7u);
  }
  GraphRecord bad;
  // The modes covered above run from 1 to 5, so 6 is the first one refused.
  EXPECT_FALSE(initGraphRecord(bad, 6));
  bad.npoints = -1;
  EXPECT_FALSE(initGraphRecord(bad, 1));
}

// Sample of three points and eight series shared by the store tests. The single negative value
// sits in the last series and the largest in the second, so a merged range has to draw on both.
GraphRecord poweredRecord() {
  GraphRecord r;
  r.npoints = 3;
  initGraphRecord(r, kGraphPowerVelocity);
  // velocity, four powers, three drags
  const double rows[3][8] = {
      {0, 0, 0, 0, 0, 0, 0, 0},
      {18, 60, 58, 56, 54, 30, 20, 4},
      {36, 310, 300, 290, 280, 250, 40, -10},
  };
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 8; ++j) r.at(i, j) = rows[i][j];
  return r;
}

TEST(GraphStore, RangesContainZeroAndScaleGroupsMerge) {
  GraphStore store;
  ASSERT_EQ(fillGraphStore(store, poweredRecord()), 0);
  EXPECT_EQ(store.nseries, 8);
  EXPECT_EQ(store.npoints, 3);
  // Series 0 keeps its own range (mask 0), from 0 up.
  EXPECT_EQ(store.seriesMin[0], 0.0);
  EXPECT_EQ(store.seriesMax[0], 36.0);
  // Series 1..7 share one range: the smallest minimum and the largest maximum.
  for (int j = 1; j < 8; ++j) {
    // The -10 comes from the last drag and the 310 from the pedaling power, so equal limits in
    // series 1 to 7 prove the merge.
    EXPECT_EQ(store.seriesMin[j], -10.0) << j;
    EXPECT_EQ(store.seriesMax[j], 310.0) << j;
  }
}

TEST(GraphStore, OwnRangeWithMaskZeroAndPositiveSeriesStartsAtZero) {
  GraphRecord r;
  r.npoints = 2;
  initGraphRecord(r, kGraphMotion);
  r.at(0, 1) = 20;
  r.at(1, 1) = 30;  // velocity positive throughout
  r.at(0, 3) = -0.5;
  r.at(1, 3) = -0.2;  // accele negative throughout
  GraphStore store;
  ASSERT_EQ(fillGraphStore(store, r), 0);
  // The smallest velocity is 20, but the range is extended down to 0; in the same way the negative
  // accele is extended up to 0 below.
  EXPECT_EQ(store.seriesMin[1], 0.0);
  EXPECT_EQ(store.seriesMax[1], 30.0);
  EXPECT_EQ(store.seriesMin[3], -0.5);
  EXPECT_EQ(store.seriesMax[3], 0.0);
  EXPECT_EQ(store.seriesMax[2], 0.0);  // untouched by the others
}

TEST(GraphStore, SeriesCountMustFitTheType) {
  GraphStore store;
  GraphRecord two;
  two.npoints = 1;
  initGraphRecord(two, kGraphCornering);
  EXPECT_EQ(fillGraphStore(store, two), 0);
  two.type = 3;  // type 3 needs at least 3 series
  EXPECT_EQ(fillGraphStore(store, two), 1);
  // The return value is a report, not a veto: the two series are in the store although the type
  // does not fit.
  EXPECT_EQ(store.nseries, 2);  // loaded anyway
  GraphRecord many = poweredRecord();
  many.type = 1;  // type 1 needs exactly 2
  EXPECT_EQ(fillGraphStore(store, many), 1);
  many.type = 2;
  // Type 2 reports its mismatch with a code of its own, 4 instead of 1.
  EXPECT_EQ(fillGraphStore(store, many), 4);
}

TEST(GraphStore, TakesNoMoreThanTheRecordHolds) {
  GraphRecord r = poweredRecord();
  // The data still holds 24 values, which at 8 series are 3 complete rows; the store must go by
  // that and not read beyond them.
  r.npoints = 1000;  // claims more rows than its data holds
  GraphStore store;
  fillGraphStore(store, r);
  EXPECT_EQ(store.npoints, 3);
  // Values lie row after row, so with 8 series index 9 is point 1, series 1 and index 10 is point
  // 1, series 2.
  r.data[9] = std::numeric_limits<double>::quiet_NaN();
  r.data[10] = std::numeric_limits<double>::infinity();
  fillGraphStore(store, r);
  // Values that are not finite are stored as 0, which keeps them out of the ranges as well.
  EXPECT_EQ(store.at(1, 1), 0.0);
  EXPECT_EQ(store.at(1, 2), 0.0);
  EXPECT_TRUE(std::isfinite(store.seriesMax[1]));
}

// Installs a headless platform that records messages, and resets the process state on both sides
// so no store passes from one test to the next.
class PublishTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProcessState();
    platform::install(&sink);
  }
  void TearDown() override {
    // The platform is a member of this fixture, so it is uninstalled before the fixture is
    // destroyed and the pointer goes stale.
    platform::install(nullptr);
    resetProcessState();
  }
  platform::HeadlessPlatform sink;
};

TEST_F(PublishTest, PublishLoadsTheStoreAndReleasesTheRecord) {
  GraphRecord r = poweredRecord();
  // Publishes from another thread and reads the store from this one after the join, which puts the
  // two in a fixed order.
  std::thread worker([&] { publishGraphRecord(r); });
  worker.join();
  EXPECT_TRUE(r.data.empty());
  EXPECT_TRUE(r.seriesNames.empty());
  // Clearing a vector keeps its memory; a capacity of 0 shows that the memory was given back too.
  EXPECT_EQ(r.data.capacity(), 0u);
  const auto store = loadedGraphStore();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->at(2, 1), 310.0);
  EXPECT_TRUE(sink.messages().empty());
}

TEST_F(PublishTest, RefusedRecordIsReportedAndStillReleased) {
  GraphRecord r = poweredRecord();
  r.type = 1;
  publishGraphRecord(r);
  // Type 1 with eight series gives a nonzero fill result, which has to appear as one alert while
  // the record is emptied all the same.
  ASSERT_EQ(sink.messages().size(), 1u);
  EXPECT_EQ(sink.messages()[0].text, "illegal initializing of graph structure");
  EXPECT_EQ(sink.messages()[0].title, "alert");
  EXPECT_TRUE(r.data.empty());
}

TEST_F(PublishTest, ReaderKeepsItsStoreAcrossLoadAndRelease) {
  GraphRecord first = poweredRecord();
  publishGraphRecord(first);
  // Holding the returned pointer keeps this store alive; the publish and the release below change
  // what later callers get, not what is held here.
  const auto held = loadedGraphStore();
  GraphRecord second = poweredRecord();
  second.npoints = 2;
  publishGraphRecord(second);
  releaseGraphStore();
  EXPECT_EQ(loadedGraphStore(), nullptr);
  // Three points, although the second record published just two: the held store was not
  // overwritten in place.
  EXPECT_EQ(held->npoints, 3);
  EXPECT_EQ(held->at(2, 0), 36.0);
}

}  // namespace
}  // namespace velkora
