#pragma once
// Helpers of the report tests of the time-stepped runs: the process-table
// rows read back from the pane, a report with its table shortened to the
// first and last rows, and golden report files (tests/simulation/golden/),
// rewritten instead of compared when VELKORA_UPDATE_GOLDEN is set.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/golden.h"

namespace velkora::testing {

struct TableRow {
  double time, kph, power, torque, force, accele, distance;
  int front, rear;
  double ratio, cadence;
};

// The rows of the process table in the pane (every line after the unit
// line of the header that reads as a row).
inline std::vector<TableRow> tableRows(const std::string& pane) {
  std::vector<TableRow> rows;
  const size_t units = pane.find("     sec,     kph,");
  if (units == std::string::npos) return rows;
  std::istringstream in(pane.substr(pane.find('\n', units) + 1));
  std::string line;
  while (std::getline(in, line)) {
    TableRow r{};
    if (std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf,%lf,%lf,%lf,%d/%d,%lf,%lf", &r.time, &r.kph, &r.power, &r.torque,
                    &r.force, &r.accele, &r.distance, &r.front, &r.rear, &r.ratio, &r.cadence) == 11)
      rows.push_back(r);
  }
  return rows;
}

// Power = torque x 2 pi x cadence / 60 in every row, within the printed
// digits (half a unit of the third decimal in each of the three).
inline void expectPowerFromTorqueAndCadence(const std::vector<TableRow>& rows) {
  constexpr double kHalf = 0.0005, kRadPerRpm = 2 * 3.14159265358979323846 / 60;
  for (size_t i = 0; i < rows.size(); ++i) {
    const TableRow& r = rows[i];
    const double tolerance =
        kHalf + kRadPerRpm * (std::fabs(r.cadence) * kHalf + std::fabs(r.torque) * kHalf + kHalf * kHalf) + 1e-9;
    EXPECT_NEAR(r.power, r.torque * kRadPerRpm * r.cadence, tolerance) << "row " << i << " at " << r.time << " s";
  }
}

// The rows of a run of sectorTime in steps of dt: one at the start of every
// step, the crossing step's included, then the final state (count + 1).
inline void expectRowPerStepAndFinal(const std::vector<TableRow>& rows, double sectorTime, double dt) {
  ASSERT_GE(rows.size(), 2u);
  const size_t steps = static_cast<size_t>(std::ceil(sectorTime / dt - 1e-9));
  EXPECT_EQ(rows.size(), steps + 1);
  for (size_t i = 0; i + 1 < rows.size(); ++i) EXPECT_NEAR(rows[i].time, i * dt, 5e-4) << "row " << i;
  EXPECT_NEAR(rows.back().time, sectorTime, 5e-4);
}

// The pane with the table rows cut to the first three and the last two
// (the cut is marked by a line "...").
inline std::string shortened(const std::string& pane) {
  const size_t units = pane.find("     sec,     kph,");
  if (units == std::string::npos) return pane;
  const size_t start = pane.find('\n', units) + 1;
  std::vector<std::string> lines;
  std::istringstream in(pane.substr(start));
  std::string line;
  while (std::getline(in, line)) lines.push_back(line + "\n");
  if (lines.size() <= 6) return pane;
  std::string out = pane.substr(0, start);
  for (size_t i = 0; i < 3; ++i) out += lines[i];
  out += "...\n";
  for (size_t i = lines.size() - 2; i < lines.size(); ++i) out += lines[i];
  return out;
}

inline std::string goldenPath(const std::string& name) {
  return std::string(VELKORA_SOURCE_DIR) + "/tests/simulation/golden/" + name + ".txt";
}

// Compares the text with the golden file of that name.
inline void expectGolden(const std::string& name, const std::string& text) {
  test_support::expectGoldenFile(goldenPath(name), text);
}

}  // namespace velkora::testing
