/*
 * Manages the memory of a transient run's step table and prints the table as fixed-width text in
 * the lower pane. The count set beforehand decides the size at allocation; at printing, the same
 * field says how many rows are filled. All columns are sized together, so the length of the time
 * column stands for the whole table. The row text and the header lines are built separately and
 * have to agree on their column widths.
 */
#include "simulation/process_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/platform.h"

namespace velkora {
namespace {

// Swapping in a new vector frees the old buffer with the temporary; assign could keep a larger one
// from an earlier run.
template <typename T>
void zeroFill(std::vector<T>& column, size_t n) {
  std::vector<T>(n, T{}).swap(column);
}

template <typename T>
void release(std::vector<T>& column) {
  std::vector<T>().swap(column);
}

// printf's "%<width>.3lf": std::to_chars gives the same digits (the exact
// value rounded half to even, as printf rounds it) without printf's
// multiple-precision arithmetic; what is not a finite number goes through
// printf itself.
void appendFixed3(std::string& out, double value, int width) {
  // The longest finite double needs 314 characters here: a sign, 309 digits, the point and 3
  // decimals.
  char text[512];
  int n = 0;
  if (std::isfinite(value)) {
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
    n = result.ec == std::errc{} ? static_cast<int>(result.ptr - text) : -1;
  } else {
    n = -1;
  }
  if (n < 0) n = std::snprintf(text, sizeof text, "%.3lf", value);
  if (n < 0) return;
  // The width is a minimum: 12.5 at width 8 becomes two blanks and "12.500", while a longer value
  // is written in full and shifts the rest of the row.
  if (n < width) out.append(static_cast<size_t>(width - n), ' ');
  // snprintf returns the length it wanted to write, which may exceed the buffer, hence the limit.
  out.append(text, static_cast<size_t>(std::min<int>(n, sizeof text - 1)));
}

// printf's "%<width>d".
void appendInt(std::string& out, int value, int width) {
  char text[16];
  const auto result = std::to_chars(text, text + sizeof text, value);
  const int n = static_cast<int>(result.ptr - text);
  if (n < width) out.append(static_cast<size_t>(width - n), ' ');
  out.append(text, static_cast<size_t>(n));
}

}  // namespace

std::string processRowText(const ProcessTable& table, int i) {
  const size_t k = static_cast<size_t>(i);
  std::string row;
  // A row within its widths takes 87 characters: 76 for the values, 10 separators and the line
  // end.
  row.reserve(96);
  appendFixed3(row, table.time[k], 8);
  row += ',';
  appendFixed3(row, table.velocity[k] * 3.6, 8);
  row += ',';
  appendFixed3(row, table.power[k], 9);
  row += ',';
  appendFixed3(row, table.torque[k], 8);
  row += ',';
  appendFixed3(row, table.force[k], 8);
  row += ',';
  appendFixed3(row, table.accele[k], 8);
  row += ',';
  appendFixed3(row, table.distance[k], 8);
  row += ',';
  appendInt(row, table.frontTeeth[k], 3);
  row += '/';
  appendInt(row, table.rearTeeth[k], 2);
  row += ',';
  appendFixed3(row, table.ratio[k], 6);
  row += ',';
  appendFixed3(row, table.cadence[k], 8);
  row += '\n';
  return row;
}

bool allocateProcessTable(ProcessTable& table) {
  // Frees the old columns before the new ones are requested, and leaves the table empty if the
  // count is refused below.
  releaseProcessTable(table);
  const int count = std::max(table.count, 0);
  if (count > kMaxProcessRows) {
    table.count = 0;
    return false;
  }
  table.count = count;
  // The extra entry makes index count valid: a count of 250 gives indexes 0 to 250, and a count of
  // 0 still gives one entry.
  const size_t n = static_cast<size_t>(count) + 1;
  zeroFill(table.time, n);
  zeroFill(table.velocity, n);
  zeroFill(table.power, n);
  zeroFill(table.torque, n);
  zeroFill(table.force, n);
  zeroFill(table.accele, n);
  zeroFill(table.distance, n);
  zeroFill(table.frontTeeth, n);
  zeroFill(table.rearTeeth, n);
  zeroFill(table.ratio, n);
  zeroFill(table.cadence, n);
  zeroFill(table.frontBrakeTemperature, n);
  zeroFill(table.rearBrakeTemperature, n);
  zeroFill(table.frontHeat, n);
  zeroFill(table.rearHeat, n);
  zeroFill(table.frontRadiate, n);
  zeroFill(table.rearRadiate, n);
  zeroFill(table.frontResidual, n);
  zeroFill(table.rearResidual, n);
  return true;
}

// Leaves count alone on purpose of its caller: allocateProcessTable releases first and reads count
// afterwards. A new column has to be added both here and there.
void releaseProcessTable(ProcessTable& table) {
  release(table.time);
  release(table.velocity);
  release(table.power);
  release(table.torque);
  release(table.force);
  release(table.accele);
  release(table.distance);
  release(table.frontTeeth);
  release(table.rearTeeth);
  release(table.ratio);
  release(table.cadence);
  release(table.frontBrakeTemperature);
  release(table.rearBrakeTemperature);
  release(table.frontHeat);
  release(table.rearHeat);
  release(table.frontRadiate);
  release(table.rearRadiate);
  release(table.frontResidual);
  release(table.rearResidual);
}

void printProcessHeader(const char* title, int braking, int tableInKilowatt) {
  using platform::appendLine;
  using platform::kLowerPane;
  platform::appendToPane(kLowerPane, "\n\n");
  if (braking == 1) title = kBrakingProcessTitle;
  if (title) platform::appendToPane(kLowerPane, title);
  platform::appendToPane(kLowerPane, "\n");
  // The widths repeat those of processRowText; the 6 for the gear covers "%3d/%2d".
  const char* format = "%8s,%8s,%9s,%8s,%8s,%8s,%8s,%6s,%6s,%8s\n";
  appendLine(kLowerPane, format, "time", "velocity", "power", "torque", "force", "accele", "distance", "gear", "ratio",
             "cadence");
  appendLine(kLowerPane, format, "sec", "kph", tableInKilowatt == 1 ? "kW" : "W", "Nm", "kgf", "mpss", "m", "t", "",
             "rpm");
}

void printProcessHeader(int kind, int braking, int tableInKilowatt) {
  const char* title = nullptr;
  if (kind == 1)
    title = kAccelerationProcessTitle;
  else if (kind == 2)
    title = kDecelerationProcessTitle;
  else if (kind == 3)
    title = kBrakingProcessTitle;
  // title is a const char*, so this picks the overload above and does not call itself.
  printProcessHeader(title, braking, tableInKilowatt);
}

void printProcessRows(const ProcessTable& table) {
  const int capacity = table.capacity();
  int rows = std::clamp(table.count, 0, capacity);
  // Unwritten entries hold time 0, so a nonzero time marks one more filled row: with count 5 and
  // capacity 9, row 5 is printed too if its time is set. The capacity test comes first to keep the
  // index valid, also for a released table.
  if (rows < capacity && table.time[rows] != 0.0) ++rows;
  platform::ProgressRange range{0.0, static_cast<double>(rows), 0.0};
  for (int i = 0; i < rows; ++i) {
    platform::appendToPane(platform::kLowerPane, processRowText(table, i));
    range.current = i;
    platform::stepProgressRange(range);
  }
}

}  // namespace velkora
