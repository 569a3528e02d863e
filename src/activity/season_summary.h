#pragma once
// A season of rides: the FIT files of the given paths (folders searched
// recursively for .fit / .FIT), one RideSummary each, summarised in
// parallel on per-thread state (base/process_state.h) with one ride per
// worker at a time, ordered by start time; and the table as CSV (RFC 4180)
// or JSON.
//
// Columns (CSV header = JSON keys, units in the names):
//   file, start_utc, sport, elapsed_s, moving_s, distance_km, ascent_m,
//   avg_speed_kph, max_speed_kph, avg_heart_rate_bpm, max_heart_rate_bpm,
//   avg_cadence_rpm, power_source, avg_power_w, power_low_w, power_high_w,
//   normalized_power_w, intensity_factor, tss, work_kj, max_front_brake_c,
//   max_rear_brake_c, result, message
// A missing figure is an empty cell (JSON null); numbers use '.' and a fixed
// number of decimals per column.

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "activity/ride_summary.h"
#include "base/process_state.h"

namespace velkora {

// The FIT files of the paths in a stable order (each folder's files sorted by
// path); a path that is neither a folder nor a file is kept as given (its row
// then says that it cannot be opened).
std::vector<std::string> collectRidePaths(const std::vector<std::string>& paths);

// The cores this process may run on (its affinity), at least 1.
unsigned availableCores();

struct SeasonRun {
  unsigned jobs = 1;                                                  // workers (at least 1)
  std::function<void(std::size_t done, std::size_t total)> progress;  // on the calling thread
  const std::atomic<bool>* cancel = nullptr;                          // set: no further ride is started
  // The state the workers copy; without one the calling thread's is taken.
  // A front end that summarises from a thread of its own takes it on the
  // thread that owns the process-wide state.
  const ThreadStateSnapshot* snapshot = nullptr;
};

// Summarises every file with `run.jobs` workers, each on its own copy of the
// calling thread's settings, profile and activity state (taken once, before
// the first worker starts). Rows ordered by start time, then by file; a
// cancelled run returns the rows finished so far.
std::vector<RideSummary> summariseSeason(const std::vector<std::string>& files, const SeasonRun& run);

enum class SeasonFormat { Csv, Json };
std::string seasonTable(const std::vector<RideSummary>& rows, SeasonFormat format);

// The totals of a table: file "total (N rides)", the sums of elapsed and
// moving time, distance, ascent, TSS and work over the rows that have them
// (each sum empty when no row has the figure); nothing else.
RideSummary seasonTotals(const std::vector<RideSummary>& rows);

// The column names, and a row's cells as the CSV writes them (unquoted).
const std::vector<std::string>& seasonColumns();
std::vector<std::string> seasonCells(const RideSummary& row);

}  // namespace velkora
