/*
 * Runs the summary sub-command from its arguments to its exit code. The command line is first
 * parsed into one struct, and bad usage ends the run before anything is installed or loaded. Then
 * a headless platform goes in, the settings are loaded and the startup profile applied, and the
 * collected ride files are summarised by a number of jobs. The resulting rows feed the table on
 * standard output, the exit code and, if asked for, the SVG chart. Messages and progress go to
 * standard error, so the table can be piped.
 */
#include "cli/summary_command.h"

#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "activity/season_summary.h"
#include "activity/training_load.h"
#include "base/file_io.h"
#include "cli/chart_svg.h"
#include "platform/headless/headless_platform.h"
#include "profile/profile_commands.h"

namespace velkora::cli {
namespace {

constexpr int kExitBadUsage = 2;
constexpr unsigned kMaxJobs = 256;

const char kSummaryUsage[] =
    "usage: velkora-cli summary [--settings FILE] [--set NAME=VALUE]... [--option KEY=VALUE]...\n"
    "                           [--format csv|json] [--jobs N] [--graph SEASON.svg] PATH...\n"
    "\n"
    "One row per ride of the PATHs (FIT files, and folders searched for .fit / .FIT),\n"
    "ordered by start time, on standard output; --graph writes the training load chart.\n";

// Returns the exit code, so that a caller can report and leave in one statement.
int summaryUsage(const std::string& message) {
  std::fprintf(stderr, "velkora-cli: %s\n", message.c_str());
  std::fputs(kSummaryUsage, stderr);
  return kExitBadUsage;
}

// A repeated --settings, --format, --jobs or --graph replaces the earlier value, while --set,
// --option and the paths add up in the order given.
struct Arguments {
  SummarySettings settings;
  SeasonFormat format = SeasonFormat::Csv;
  unsigned jobs = 0;  // 0: every core
  std::string graph;
  std::vector<std::string> paths;
};

// The limit of three characters keeps the sum at 999 or less, so it cannot overflow; "256" grows
// as 2, 25, 256 and passes, "257" is refused. 0 is refused too, as it stands for no choice in
// Arguments. `jobs` changes only on success.
bool parseJobs(std::string_view text, unsigned& jobs) {
  if (text.empty() || text.size() > 3) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value < 1 || value > kMaxJobs) return false;
  jobs = value;
  return true;
}

// 0, or the exit code of bad usage.
int parseArguments(int argc, char** argv, Arguments& a) {
  bool optionsEnded = false;
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A lone "-" and an empty argument count as paths, as does everything after "--".
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      a.paths.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // --name VALUE or --name=VALUE
    std::string_view name = arg;
    std::string value;
    bool hasValue = false;
    // Only the first '=' splits: "--set=A=B" gives the name "--set" and the value "A=B".
    if (const size_t eq = arg.find('='); eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = std::string(arg.substr(eq + 1));
      hasValue = true;
    }
    const bool known = name == "--settings" || name == "--set" || name == "--option" || name == "--format" ||
                       name == "--jobs" || name == "--graph";
    if (!known) return summaryUsage("unknown option '" + std::string(arg) + "'");
    if (!hasValue) {
      if (i + 1 >= argc) return summaryUsage(std::string(name) + " needs an argument");
      // The next argument is taken whatever it looks like, even with a leading '-'.
      value = argv[++i];
    }
    if (name == "--settings") {
      a.settings.settingsFile = value;
      a.settings.settingsGiven = true;
    } else if (name == "--set") {
      a.settings.sets.push_back(value);
    } else if (name == "--option") {
      a.settings.options.push_back(value);
    } else if (name == "--format") {
      if (value == "csv")
        a.format = SeasonFormat::Csv;
      else if (value == "json")
        a.format = SeasonFormat::Json;
      else
        return summaryUsage("--format takes csv or json, not '" + value + "'");
    } else if (name == "--jobs") {
      if (!parseJobs(value, a.jobs)) return summaryUsage("--jobs takes a number 1.." + std::to_string(kMaxJobs));
    } else {
      // Only --graph is left here; a name added to `known` needs its own branch above.
      if (value.empty()) return summaryUsage("--graph needs a FILE name");
      a.graph = value;
    }
  }
  if (a.paths.empty()) return summaryUsage("'summary' needs a PATH (a FIT file or a folder)");
  return 0;
}

unsigned defaultJobs() { return std::min(availableCores(), kMaxJobs); }

}  // namespace

int runSummary(int argc, char** argv, const SettingsLoader& loadSettings) {
  Arguments a;
  if (const int code = parseArguments(argc, argv, a)) return code;
  platform::HeadlessPlatform headless;
  // `headless` lives on this stack frame, so each return from here on first installs nullptr.
  platform::install(&headless);
  if (const int code = loadSettings(a.settings)) {
    platform::install(nullptr);
    return code;
  }
  applyStartupProfile();

  const std::vector<std::string> files = collectRidePaths(a.paths);
  SeasonRun run;
  run.jobs = a.jobs != 0 ? a.jobs : defaultJobs();
  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  if (terminal) {
    run.progress = [](std::size_t done, std::size_t total) {
      std::fprintf(stderr, "\rvelkora-cli: summarised %zu of %zu rides", done, total);
      std::fflush(stderr);
    };
  }
  const std::vector<RideSummary> rows = summariseSeason(files, run);
  // Ends the progress line, which "\r" kept rewriting in place.
  if (terminal) std::fputc('\n', stderr);

  const std::string table = seasonTable(rows, a.format);
  std::fwrite(table.data(), 1, table.size(), stdout);
  std::fflush(stdout);

  int exitCode = 0;
  for (const RideSummary& row : rows) {
    // A refused ride only changes the exit code; the table is already out and the graph is still
    // written.
    if (row.result != 0) exitCode = 1;
  }
  if (!a.graph.empty()) {
    const std::string svg = seasonSvg(trainingLoad(rows), kSeasonChartWidth, kSeasonChartHeight);
    if (!writeFileAtomically(a.graph, reinterpret_cast<const uint8_t*>(svg.data()), svg.size())) {
      std::fprintf(stderr, "velkora-cli: cannot write the graph '%s'\n", a.graph.c_str());
      exitCode = 1;
    }
  }
  platform::install(nullptr);
  return exitCode;
}

}  // namespace velkora::cli
