/*
 * Builds the season table: paths are expanded to ride files, worker threads summarise them, and
 * the sorted rows are written as CSV or JSON. The workers share an atomic index that hands out
 * files, while a mutex guards the row slots and the counters that the calling thread waits on to
 * report progress. Each row passes through one list of cell texts that serves both formats, so the
 * column names, the cells and the list of text columns must keep the same order.
 */
#include "activity/season_summary.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "base/process_state.h"

namespace velkora {
namespace {

bool isFitName(const std::filesystem::path& p) {
  const std::string ext = p.extension().string();
  return ext == ".fit" || ext == ".FIT";
}

// Text that goes into a cell: control characters and bytes that are not
// UTF-8 become '?', so every reader of the table sees one line per row.
std::string cleanText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      out += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
      ++i;
      continue;
    }
    // The lead byte gives the length of the sequence, and each following byte must have the form
    // 10xxxxxx. The bytes C3 A9 are copied as one character, while a lone E9 becomes '?'.
    std::size_t length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    bool valid = length != 0 && i + length <= n && c != 0xC0 && c != 0xC1 && c <= 0xF4;
    for (std::size_t k = 1; valid && k < length; ++k) valid = (p[i + k] & 0xC0) == 0x80;
    if (!valid) {
      out += '?';
      // Only the bad byte is skipped, so a good character right after it is still recognised.
      ++i;
      continue;
    }
    out.append(text, i, length);
    i += length;
  }
  return out;
}

std::string number(const std::optional<double>& value, int decimals) {
  // The empty text stands for a missing figure: an empty cell in CSV, null in JSON. NaN and
  // infinity take the same way, as JSON has no number for them.
  if (!value || !std::isfinite(*value)) return "";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, *value);
  std::string s = text;
  // No "-0" or "-0.0": a value that rounds to zero is zero.
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

std::string csvCell(const std::string& cell) {
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (char c : cell) {
    // A quote inside a quoted cell is doubled, so 5" climb is written as "5"" climb".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Quotes and backslashes are the only escapes needed here, because cleanText has already
    // replaced control characters in the free text of the cells.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Which columns are text in JSON (the others are numbers or null).
constexpr std::size_t kTextColumns[] = {0, 1, 2, 12, 23};

bool isTextColumn(std::size_t column) {
  return std::find(std::begin(kTextColumns), std::end(kTextColumns), column) != std::end(kTextColumns);
}

}  // namespace

unsigned availableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask counts the cores this process may run on, which can be fewer than the
  // machine has; the hardware count is the fallback and may be 0, hence the minimum of 1.
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

std::vector<std::string> collectRidePaths(const std::vector<std::string>& paths) {
  std::vector<std::string> files;
  for (const std::string& given : paths) {
    std::error_code ec;
    // A path that is not a directory is passed on whatever its name and even if it does not exist,
    // so the failure appears as a refused row instead of a missing one.
    if (!std::filesystem::is_directory(given, ec)) {
      files.push_back(given);
      continue;
    }
    std::vector<std::string> found;
    const auto options = std::filesystem::directory_options::skip_permission_denied;
    for (auto it = std::filesystem::recursive_directory_iterator(given, options, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      std::error_code fileError;
      if (it->is_regular_file(fileError) && isFitName(it->path())) found.push_back(it->path().generic_string());
    }
    // Directory iteration has no fixed order, so each directory's files are sorted; the order of
    // the given paths themselves is kept.
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
  }
  return files;
}

std::vector<RideSummary> summariseSeason(const std::vector<std::string>& files, const SeasonRun& run) {
  const std::size_t total = files.size();
  std::vector<std::optional<RideSummary>> rows(total);
  std::optional<ThreadStateSnapshot> own;
  // The caller's state is captured before the workers start, and only when the run brings no
  // snapshot of its own.
  if (run.snapshot == nullptr) own.emplace();
  const ThreadStateSnapshot& snapshot = run.snapshot != nullptr ? *run.snapshot : *own;
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t done = 0;
  unsigned running = 0;
  auto cancelled = [&] { return run.cancel != nullptr && run.cancel->load(); };
  auto work = [&] {
    {
      ThreadStateScope scope(snapshot);
      for (;;) {
        const std::size_t i = next.fetch_add(1);
        // Cancelling is checked between rides: a ride already begun is finished and kept, and
        // files not taken leave their slots empty.
        if (i >= total || cancelled()) break;
        // Every ride starts from the same state, whichever worker takes it.
        scope.restore();
        RideSummary row = summariseRide(files[i]);
        std::lock_guard lock(mutex);
        rows[i] = std::move(row);
        ++done;
        changed.notify_all();
      }
    }
    // The inner block has ended by now, so the thread state scope is gone before this worker
    // reports itself finished.
    std::lock_guard lock(mutex);
    --running;
    changed.notify_all();
  };
  // Eight jobs for three files give three workers, and 0 jobs give one. An empty list also gets
  // one worker, which leaves at once.
  const unsigned jobs = static_cast<unsigned>(std::clamp<std::size_t>(run.jobs, 1, std::max<std::size_t>(total, 1)));
  std::vector<std::thread> workers;
  // The count is set before the first thread starts, since a quick worker may decrement it while
  // others are still being created.
  running = jobs;
  for (unsigned j = 0; j < jobs; ++j) workers.emplace_back(work);
  {
    std::unique_lock lock(mutex);
    // A value that done cannot equal makes the first pass report 0 finished rides.
    std::size_t shown = static_cast<std::size_t>(-1);
    while (running > 0) {
      if (run.progress && done != shown) {
        shown = done;
        const std::size_t now = done;
        // The callback runs without the lock so that a slow one does not hold up workers storing
        // rows. Afterwards the loop tests again before waiting, because a notification sent during
        // the callback would have been missed.
        lock.unlock();
        run.progress(now, total);
        lock.lock();
        continue;
      }
      changed.wait(lock);
    }
  }
  for (std::thread& t : workers) t.join();
  // The loop can end before the last count was shown, so the final one is reported here; after the
  // joins no lock is needed to read it.
  if (run.progress) run.progress(done, total);

  std::vector<RideSummary> out;
  out.reserve(done);
  for (std::optional<RideSummary>& row : rows) {
    if (row) out.push_back(std::move(*row));
  }
  // A ride without a start time (refused before its records were read)
  // follows the others.
  std::stable_sort(out.begin(), out.end(), [](const RideSummary& a, const RideSummary& b) {
    const uint64_t ka = a.startTimestamp != 0 ? a.startTimestamp : UINT64_MAX;
    const uint64_t kb = b.startTimestamp != 0 ? b.startTimestamp : UINT64_MAX;
    if (ka != kb) return ka < kb;
    return a.file < b.file;
  });
  return out;
}

RideSummary seasonTotals(const std::vector<RideSummary>& rows) {
  RideSummary total;
  total.file = "total (" + std::to_string(rows.size()) + (rows.size() == 1 ? " ride)" : " rides)");
  auto add = [](std::optional<double>& sum, const std::optional<double>& value) {
    // A sum starts with the first value present, so a column that no ride fills stays empty in the
    // total instead of showing 0.
    if (value) sum = sum.value_or(0.0) + *value;
  };
  for (const RideSummary& r : rows) {
    add(total.elapsedS, r.elapsedS);
    add(total.movingS, r.movingS);
    add(total.distanceKm, r.distanceKm);
    add(total.ascentM, r.ascentM);
    add(total.tss, r.tss);
    add(total.workKj, r.workKj);
  }
  return total;
}

const std::vector<std::string>& seasonColumns() {
  static const std::vector<std::string> columns = {
      "file",
      "start_utc",
      "sport",
      "elapsed_s",
      "moving_s",
      "distance_km",
      "ascent_m",
      "avg_speed_kph",
      "max_speed_kph",
      "avg_heart_rate_bpm",
      "max_heart_rate_bpm",
      "avg_cadence_rpm",
      "power_source",
      "avg_power_w",
      "power_low_w",
      "power_high_w",
      "normalized_power_w",
      "intensity_factor",
      "tss",
      "work_kj",
      "max_front_brake_c",
      "max_rear_brake_c",
      "result",
      "message",
  };
  return columns;
}

std::vector<std::string> seasonCells(const RideSummary& r) {
  const bool refused = r.result != 0;
  // The order must match seasonColumns, because seasonTable pairs names and cells by index.
  return {
      cleanText(r.file),
      r.startTimestamp != 0 ? IsoUtcTime(r.startTimestamp) : "",
      cleanText(r.sport),
      number(r.elapsedS, 0),
      number(r.movingS, 0),
      number(r.distanceKm, 3),
      number(r.ascentM, 0),
      number(r.avgSpeedKph, 2),
      number(r.maxSpeedKph, 2),
      number(r.avgHeartRate, 0),
      number(r.maxHeartRate, 0),
      number(r.avgCadence, 0),
      refused ? "" : PowerSourceName(r.powerSource),
      number(r.avgPowerW, 0),
      number(r.powerLowW, 0),
      number(r.powerHighW, 0),
      number(r.normalizedPowerW, 0),
      number(r.intensityFactor, 3),
      number(r.tss, 1),
      number(r.workKj, 0),
      number(r.frontBrakeMaxC, 1),
      number(r.rearBrakeMaxC, 1),
      std::to_string(r.result),
      cleanText(r.message),
  };
}

std::string seasonTable(const std::vector<RideSummary>& rows, SeasonFormat format) {
  const std::vector<std::string>& columns = seasonColumns();
  std::string out;
  if (format == SeasonFormat::Csv) {
    for (std::size_t c = 0; c < columns.size(); ++c) out += (c ? "," : "") + columns[c];
    out += "\r\n";
    for (const RideSummary& row : rows) {
      const std::vector<std::string> cells = seasonCells(row);
      for (std::size_t c = 0; c < cells.size(); ++c) out += (c ? "," : "") + csvCell(cells[c]);
      out += "\r\n";
    }
    return out;
  }
  out += "[";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::vector<std::string> cells = seasonCells(rows[r]);
    out += r ? ",\n  {" : "\n  {";
    for (std::size_t c = 0; c < cells.size(); ++c) {
      out += (c ? ", " : "") + jsonString(columns[c]) + ": ";
      // An unknown start time is the one text cell written as null; other empty texts stay as
      // empty strings.
      if (isTextColumn(c) && !(c == 1 && cells[c].empty())) {
        out += jsonString(cells[c]);
      } else {
        out += cells[c].empty() ? "null" : cells[c];
      }
    }
    out += "}";
  }
  // Without rows the output is [] on one line, whereas CSV still has its header line.
  out += rows.empty() ? "]\n" : "\n]\n";
  return out;
}

}  // namespace velkora
