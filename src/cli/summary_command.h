#pragma once
// velkora-cli summary: the season table of the rides in the given paths
// (activity/season_summary.h) on standard output, with the training load
// chart as SVG on request.

#include <functional>
#include <string>
#include <vector>

namespace velkora::cli {

// What the summary takes from the common settings options.
struct SummarySettings {
  std::string settingsFile;
  bool settingsGiven = false;
  std::vector<std::string> sets;     // --set NAME=VALUE
  std::vector<std::string> options;  // --option KEY=VALUE
};
// Loads the settings as every sub-command does; 0 or the exit code of bad
// usage (already told).
using SettingsLoader = std::function<int(const SummarySettings&)>;

// argv[1] is "summary". 0 every ride summarised, 1 at least one refused (or
// the graph could not be written), 2 bad usage.
int runSummary(int argc, char** argv, const SettingsLoader& loadSettings);

}  // namespace velkora::cli
