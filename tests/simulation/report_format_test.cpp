/*
 * Pins the exact text of durations and of a distance paired with its time, with hours beyond 24,
 * minutes beyond 59 and a negative number of seconds among the inputs.
 */
#include "simulation/report_format.h"

#include <gtest/gtest.h>

namespace velkora {
namespace {

TEST(FormatDuration, Table) {
  struct Row {
    int seconds;
    const char* text;
  };
  const Row rows[] = {
      {0, "00:00:00h"},  {3725, "01:02:05h"},    {86399, "23:59:59h"}, {18000, "05:00:00h"},
      {30, "00:00:30h"}, {360000, "100:00:00h"}, {-5, "00:00:00h"},
  };
  for (const Row& row : rows) EXPECT_EQ(formatDuration(row.seconds), row.text) << row.seconds;
}

TEST(FormatDistancePerTime, KilometresOrMetres) {
  // case, minutes, kilometres, seconds, metres
  const int hour[5] = {0, 60, 36, 0, 0};
  EXPECT_EQ(formatDistancePerTime(hour), "36.000km per 01:00:00h");
  const int metresOnly[5] = {1, 1, 0, 5, 500};
  EXPECT_EQ(formatDistancePerTime(metresOnly), "500m per 00:01:05h");
  // The 75 minutes carry into the hours as 01:15, and the 345 metres become the decimals of 12 km.
  const int both[5] = {1, 75, 12, 9, 345};
  EXPECT_EQ(formatDistancePerTime(both), "12.345km per 01:15:09h");
}

}  // namespace
}  // namespace velkora
