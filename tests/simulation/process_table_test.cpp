/*
 * Checks the table that holds the rows of a simulated run: its allocation and release, the rule
 * for how many rows are printed, the text of a row and the heading above the rows. A table is
 * given its count first, then allocated, filled by hand and printed. The printed text lands in the
 * lower pane of a headless platform, where the tests read it back.
 */
#include "simulation/process_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/headless/headless_platform.h"

namespace velkora {
namespace {

class ProcessTableTest : public ::testing::Test {
 protected:
  // The printing functions take no output argument and write to the installed platform, so the
  // sink goes in before each test. TearDown() takes it out while the sink still exists.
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
  // The count is the index of the last row, not the number of rows: 4 allocates rows 0 to 4.
  table.count = 4;
  ASSERT_TRUE(allocateProcessTable(table));
  EXPECT_EQ(table.capacity(), 5);
  EXPECT_EQ(table.rearResidual.size(), 5u);
  EXPECT_EQ(table.rearTeeth.size(), 5u);
  for (double v : table.cadence) EXPECT_EQ(v, 0.0);
  releaseProcessTable(table);
  EXPECT_FALSE(table.allocated());
  // A capacity of 0 shows that the memory was given back; clearing the vector alone would keep it.
  EXPECT_EQ(table.velocity.capacity(), 0u);
  table.count = kMaxProcessRows + 1;
  EXPECT_FALSE(allocateProcessTable(table));
  EXPECT_FALSE(table.allocated());
}

TEST_F(ProcessTableTest, RowCountRule) {
  ProcessTable table;
  table.count = 2;
  allocateProcessTable(table);
  // The row at index count is the optional final one, and a time of 0 there marks it as not
  // written. Velocities are stored in m/s and printed in kph.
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

// The rows are written without printf; their text must be printf's to the
// last character: ties of the third decimal (exact binary values such as
// 0.0625 round half to even), negative values that round to zero, widths
// overflowed by large values, values that are not numbers, and 300,000
// values of every magnitude.
TEST_F(ProcessTableTest, RowTextIsPrintfsText) {
  const char* format = "%8.3lf,%8.3lf,%9.3lf,%8.3lf,%8.3lf,%8.3lf,%8.3lf,%3d/%2d,%6.3lf,%8.3lf\n";
  ProcessTable table;
  table.count = 0;
  ASSERT_TRUE(allocateProcessTable(table));
  // Puts one value in every number column, so each column width meets it. The rear teeth are
  // negated to try a minus sign in the two-character field.
  auto expectSame = [&](double value, int teeth) {
    for (double* field : {&table.time[0], &table.velocity[0], &table.power[0], &table.torque[0], &table.force[0],
                          &table.accele[0], &table.distance[0], &table.ratio[0], &table.cadence[0]})
      *field = value;
    table.frontTeeth[0] = teeth;
    table.rearTeeth[0] = -teeth;
    // The longest row comes from 1e300: nine columns of 305 characters, below 2,800 in all.
    char expected[4096];
    std::snprintf(expected, sizeof expected, format, value, value * 3.6, value, value, value, value, value, teeth,
                  -teeth, value, value);
    ASSERT_EQ(processRowText(table, 0), expected) << value;
  };
  const double edges[] = {0.0,    -0.0,     0.0005, -0.0005,      0.0625,        -0.0625,        0.1875,   2.0625,
                          1e-300, -1e-4,    0.9995, 999.9995,     99999.9995,    123456789.0625, 1e15,     -1e15,
                          1e300,  -1.7e308, 5e-324, std::nan(""), -std::nan(""), HUGE_VAL,       -HUGE_VAL};
  for (double v : edges) expectSame(v, 51);
  // Odd sixteenths end in a tie at the third decimal: 0.0625 becomes 0.062 and 0.1875 becomes
  // 0.188. The teeth run to four digits and overflow their fields too.
  for (int k = -4000; k <= 4000; ++k) expectSame(k / 16.0, k);  // every tie and its neighbours
  // A fixed, non-zero start for the shift generator: the values are the same on each run, and from
  // zero it would yield nothing but zeros.
  uint64_t x = 0x9E3779B97F4A7C15u;
  for (int i = 0; i < 300000; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    // The shift keeps the top 53 bits, as many as a double holds exactly, and the divisor is 2 to
    // the power 53.
    const double mantissa = static_cast<double>(x >> 11) / 9007199254740992.0;  // [0, 1)
    const int exponent = static_cast<int>(x % 24) - 8;                          // 1e-8 .. 1e15
    const double v = (x & 1 ? -1 : 1) * mantissa * std::pow(10.0, exponent);
    expectSame(v, static_cast<int>(x % 1000));
    // The ASSERT inside the lambda leaves only the lambda, so without this break one fault could
    // be reported up to 300,000 times.
    if (::testing::Test::HasFailure()) break;
  }
}

TEST_F(ProcessTableTest, RowsNeverPastTheTable) {
  ProcessTable table;
  table.count = 3;
  allocateProcessTable(table);
  // Non-zero times make the final row count, so all four rows are due.
  table.time.assign(4, 1.0);
  table.count = 10;  // a count beyond the allocation prints what exists
  printProcessRows(table);
  EXPECT_EQ(lines(), 4);
  ProcessTable empty;
  // Nothing was allocated, so this passes simply by returning without reading a row.
  printProcessRows(empty);
}

TEST_F(ProcessTableTest, HeaderByKindAndFlags) {
  printProcessHeader(1, 0, 0);
  EXPECT_EQ(pane(),
            "\n\n\tprocess of acceleration powered pedaling based as follows\n\n"
            "    time,velocity,    power,  torque,   force,  accele,distance,  gear, ratio, cadence\n"
            "     sec,     kph,        W,      Nm,     kgf,    mpss,       m,     t,      ,     rpm\n");
  // Headings are appended to the pane, so it is cleared to keep the searches below from matching
  // earlier text.
  sink.clearPane(platform::kLowerPane);
  printProcessHeader(2, 1, 1);  // a deceleration that brakes
  EXPECT_NE(pane().find("\tprocess of braking powered (wheel)thrust based as follows\n"), std::string::npos);
  // The unit gives up one leading space for the extra letter, so the column stays nine characters
  // wide.
  EXPECT_NE(pane().find("       kW,"), std::string::npos);
  sink.clearPane(platform::kLowerPane);
  printProcessHeader(2, 0, 0);
  EXPECT_NE(pane().find("\tprocess of deceleration powered pedaling based as follows\n"), std::string::npos);
}

}  // namespace
}  // namespace velkora
