#include "simulation/process_table.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/headless/headless_platform.h"

namespace velkora {
namespace {

class ProcessTableTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::install(&sink); }
  void TearDown() override { platform::install(nullptr); }
  std::string pane() const { return sink.paneText(platform::kLowerPane); }
  long lines() const {
    const std::string text = pane();
    return std::count(text.begin(), text.end(), '\n');
  }
  platform::HeadlessPlatform sink;
};

TEST_F(ProcessTableTest, AllocatesCountPlusOneZeroedRowsAndReleases) {
  ProcessTable table;
  table.count = 4;
  ASSERT_TRUE(allocateProcessTable(table));
  EXPECT_EQ(table.capacity(), 5);
  EXPECT_EQ(table.rearResidual.size(), 5u);
  EXPECT_EQ(table.rearTeeth.size(), 5u);
  for (double v : table.cadence) EXPECT_EQ(v, 0.0);
  releaseProcessTable(table);
  EXPECT_FALSE(table.allocated());
  EXPECT_EQ(table.velocity.capacity(), 0u);
  table.count = kMaxProcessRows + 1;
  EXPECT_FALSE(allocateProcessTable(table));
  EXPECT_FALSE(table.allocated());
}

TEST_F(ProcessTableTest, RowCountRule) {
  ProcessTable table;
  table.count = 2;
  allocateProcessTable(table);
  table.time = {0.0, 0.5, 0.0};
  table.velocity = {10 / 3.6, 20 / 3.6, 0};
  table.frontTeeth = {51, 51, 0};
  table.rearTeeth = {11, 9, 0};
  table.ratio = {51.0 / 11, 51.0 / 9, 0};
  printProcessRows(table);
  // Row count has time 0: count rows.
  EXPECT_EQ(pane(),
            "   0.000,  10.000,    0.000,   0.000,   0.000,   0.000,   0.000, 51/11, 4.636,   0.000\n"
            "   0.500,  20.000,    0.000,   0.000,   0.000,   0.000,   0.000, 51/ 9, 5.667,   0.000\n");
  sink.clearPane(platform::kLowerPane);
  table.time[2] = 1.0;
  printProcessRows(table);
  // Row count has a time: count + 1 rows.
  EXPECT_EQ(lines(), 3);
  EXPECT_GE(sink.progressPosition(), 50);
}

TEST_F(ProcessTableTest, RowsNeverPastTheTable) {
  ProcessTable table;
  table.count = 3;
  allocateProcessTable(table);
  table.time.assign(4, 1.0);
  table.count = 10;  // a count beyond the allocation prints what exists
  printProcessRows(table);
  EXPECT_EQ(lines(), 4);
  ProcessTable empty;
  printProcessRows(empty);
}

TEST_F(ProcessTableTest, HeaderByKindAndFlags) {
  printProcessHeader(1, 0, 0);
  EXPECT_EQ(pane(),
            "\n\n\tprocess of acceleration powered pedaling based as follows\n\n"
            "    time,velocity,    power,  torque,   force,  accele,distance,  gear, ratio, cadence\n"
            "     sec,     kph,        W,      Nm,     kgf,    mpss,       m,     t,      ,     rpm\n");
  sink.clearPane(platform::kLowerPane);
  printProcessHeader(2, 1, 1);  // a deceleration that brakes
  EXPECT_NE(pane().find("\tprocess of braking powered (wheel)thrust based as follows\n"),
            std::string::npos);
  EXPECT_NE(pane().find("       kW,"), std::string::npos);
  sink.clearPane(platform::kLowerPane);
  printProcessHeader(2, 0, 0);
  EXPECT_NE(pane().find("\tprocess of deceleration powered pedaling based as follows\n"),
            std::string::npos);
}

}  // namespace
}  // namespace velkora
