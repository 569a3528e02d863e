// velkora-cli: the headless front end. Lists the settings record, and runs a
// worker command, a profile or condition report or a profile file command
// without a window: the settings come from the parameter file (or
// --settings FILE), --set overrides fields, the start-up sequence of the
// profile runs, input dialogs are taken as accepted with the values they
// open with, and FILE arguments answer the file dialogs in order.

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "activity/ride_graph.h"
#include "app/command_executor.h"
#include "base/extension_settings.h"
#include "base/file_io.h"
#include "base/parameter_file.h"
#include "base/profile_record.h"
#include "base/settings.h"
#include "base/settings_fields.h"
#include "base/stored_limits.h"
#include "calibration/calibration_profile.h"
#include "calibration/rider_calibration.h"
#include "cli/chart_svg.h"
#include "cli/command_help.h"
#include "cli/command_names.h"
#include "cli/dialog_checks.h"
#include "cli/graph_svg.h"
#include "cli/summary_command.h"
#include "fit_tools/fit_tool_common.h"
#include "logic/command_registration.h"
#include "platform/dialog_model.h"
#include "platform/headless/dialog_driver.h"
#include "platform/headless/headless_platform.h"
#include "profile/profile_commands.h"
#include "profile/profile_file.h"
#include "ride/fit_source.h"
#include "simulation/graph_store.h"

namespace velkora::cli {
namespace {

constexpr int kExitBadUsage = 2;

const char kUsage[] =
    "usage: velkora-cli fields [--settings FILE] [--set NAME=VALUE]...\n"
    "       velkora-cli run COMMAND [--settings FILE] [--set NAME=VALUE]... [--save]\n"
    "                   [--graph FILE.svg] [FILE...]   (--graph: 801..806, 902, 903, 910)\n"
    "       velkora-cli options [--settings FILE] [--option KEY=VALUE]...\n"
    "       velkora-cli calibrate [--settings FILE] [--set NAME=VALUE]... [--from power|coasting]\n"
    "                   [--option KEY=VALUE]... RIDE.fit... --profile OUT.pro\n"
    "       velkora-cli summary [--settings FILE] [--option KEY=VALUE]... [--format csv|json]\n"
    "                   [--jobs N] [--graph SEASON.svg] PATH...\n"
    "       velkora-cli commands\n"
    "       velkora-cli help COMMAND [--settings FILE] [--set NAME=VALUE]... [RIDE.fit]\n"
    "       velkora-cli --version\n"
    "Every sub-command takes -h or --help.\n"
    "\n"
    "COMMAND is a command id (801) or its menu entry in kebab case\n"
    "(power-and-velocity, load-activity-fit-file, all-profile); 'velkora-cli\n"
    "commands' lists them with the FILE arguments each takes. NAME is a\n"
    "settings field as 'velkora-cli fields' lists it (simVelocity[0]), VALUE in\n"
    "stored units; a value the command's dialog refuses is bad usage. FILE\n"
    "arguments answer the command's file dialogs in order; '-' is refused\n"
    "(velkora-cli reads no standard input: write ./- for a file named '-').\n"
    "The parameter file is written only with --save.\n"
    "--option KEY=VALUE (any sub-command) sets an option of the options file\n"
    "beside the parameter file for this run; 'velkora-cli options' lists them.\n";

// The headless platform, counting the hand-backs of the worker: a worker
// command that was handed over always comes back through runOnMainThread.
class CliPlatform : public platform::HeadlessPlatform {
 public:
  void runOnMainThread(const std::function<void()>& fn) override {
    ++handBacks;
    HeadlessPlatform::runOnMainThread(fn);
  }
  // There is no screen here: a stored window (on whatever monitor the
  // desktop program left it) is kept as it is, unless it is unusable.
  platform::ScreenArea availableScreenArea() const override { return {}; }
  std::atomic<int> handBacks{0};
};

struct Options {
  std::string command;
  std::string settingsFile;
  bool settingsGiven = false;
  std::vector<std::string> sets;
  bool save = false;
  std::string graphFile;
  bool help = false;  // -h or --help
  std::vector<std::string> files;
  std::vector<std::string> extensionOverrides;  // --option KEY=VALUE
  std::string from;                             // calibrate: --from power|coasting
  std::string profileOut;                       // calibrate: --profile OUT.pro
  bool profileGiven = false;
  std::vector<FieldElement> given;  // the elements of the --set values (loadSettings)
};

// --option KEY=VALUE given before the sub-command.
std::vector<std::string> g_leadingOptions;

int badUsage(const std::string& message) {
  std::fprintf(stderr, "velkora-cli: %s\n", message.c_str());
  std::fputs(kUsage, stderr);
  return kExitBadUsage;
}

// Parses the options after the sub-command; positional arguments go to
// `positional`. Returns 0 or the exit code of bad usage.
int parseOptions(int argc, char** argv, bool allowSave, Options& options, std::vector<std::string>& positional,
                 bool calibrate = false) {
  bool optionsEnded = false;
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      positional.emplace_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "--settings" || arg == "--set") {
      if (i + 1 >= argc) return badUsage(std::string(arg) + " needs an argument");
      if (arg == "--set") {
        options.sets.emplace_back(argv[i + 1]);
      } else {
        options.settingsFile = argv[i + 1];
        options.settingsGiven = true;
      }
      ++i;
    } else if (arg.starts_with("--settings=")) {
      options.settingsFile = std::string(arg.substr(11));
      options.settingsGiven = true;
    } else if (arg.starts_with("--set=")) {
      options.sets.emplace_back(arg.substr(6));
    } else if (arg == "--option") {
      if (i + 1 >= argc) return badUsage("--option needs KEY=VALUE");
      options.extensionOverrides.emplace_back(argv[++i]);
    } else if (arg.starts_with("--option=")) {
      options.extensionOverrides.emplace_back(arg.substr(9));
    } else if (calibrate && (arg == "--from" || arg == "--profile")) {
      if (i + 1 >= argc) return badUsage(std::string(arg) + " needs an argument");
      if (arg == "--from") {
        options.from = argv[++i];
      } else {
        options.profileOut = argv[++i];
        options.profileGiven = true;
      }
    } else if (calibrate && arg.starts_with("--from=")) {
      options.from = std::string(arg.substr(7));
    } else if (calibrate && arg.starts_with("--profile=")) {
      options.profileOut = std::string(arg.substr(10));
      options.profileGiven = true;
    } else if (arg == "--save" && allowSave) {
      options.save = true;
    } else if (arg == "--graph" && allowSave) {
      if (i + 1 >= argc) return badUsage("--graph needs an argument");
      options.graphFile = argv[++i];
    } else if (arg.starts_with("--graph=") && allowSave) {
      options.graphFile = std::string(arg.substr(8));
    } else {
      return badUsage("unknown option '" + std::string(arg) + "'");
    }
  }
  return 0;
}

// A limit as short as it reads back ("0.01", "5", "-30").
std::string formatLimit(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

// Applies one NAME=VALUE to the record; returns 0 or the exit code of bad usage.
int applySet(const std::string& assignment, SettingsRecord& settings) {
  const size_t eq = assignment.find('=');
  if (eq == std::string::npos || eq == 0) return badUsage("malformed --set '" + assignment + "' (expected NAME=VALUE)");
  const std::string name = assignment.substr(0, eq);
  const std::string value = assignment.substr(eq + 1);
  FieldElement element;
  switch (findSettingsElement(name, element)) {
    case ElementLookup::UnknownField:
      return badUsage("unknown field '" + name + "'");
    case ElementLookup::BadIndex: {
      const RecordField& f = *element.field;
      if (f.type == FieldType::Char || f.count == 1)
        return badUsage("field '" + name + "': " + f.name + " takes no index");
      return badUsage("field '" + name + "': " + f.name + " needs an index 0.." + std::to_string(f.count - 1));
    }
    case ElementLookup::Found:
      break;
  }
  SettingsRecord changed = settings;
  if (!parseElement(*element.field, &changed, element.index, value))
    return badUsage("bad value '" + value + "' for field '" + name + "' (" + fieldTypeName(*element.field, false) +
                    ")");
  // A value the field's page would refuse does not fit the field either.
  double min = 0;
  double max = 0;
  if (!settingsElementInRange(*element.field, changed, element.index, &min, &max))
    return badUsage("bad value '" + value + "' for field '" + name + "' (outside " + formatLimit(min) + ".." +
                    formatLimit(max) + ")");
  settings = changed;
  return 0;
}

// Applies one --option KEY=VALUE for the run; 0 or the exit code of bad usage.
int applyExtensionOverride(const std::string& assignment) {
  const size_t eq = assignment.find('=');
  if (eq == std::string::npos || eq == 0)
    return badUsage("malformed --option '" + assignment + "' (expected KEY=VALUE)");
  const std::string key = assignment.substr(0, eq);
  if (!isExtensionOption(key)) return badUsage("unknown option '" + key + "' (see 'velkora-cli options')");
  if (!setExtensionValue(key, assignment.substr(eq + 1)))
    return badUsage("bad value '" + assignment.substr(eq + 1) + "' for option '" + key + "'");
  return 0;
}

// The options file beside the parameter file, then the run's --option values.
int loadExtensionOptions(const Options& options) {
  loadExtensionSettings(extensionSettingsPath());
  for (const std::string& warning : extensionSettingsWarnings())
    std::fprintf(stderr, "velkora-cli: %s\n", warning.c_str());
  for (const std::vector<std::string>* list :
       std::initializer_list<const std::vector<std::string>*>{&g_leadingOptions, &options.extensionOverrides}) {
    for (const std::string& assignment : *list)
      if (const int code = applyExtensionOverride(assignment)) return code;
  }
  return 0;
}

// The settings as the desktop program starts with them, with the overrides.
int loadSettings(Options& options) {
  if (options.settingsGiven) {
    if (options.settingsFile.empty()) return badUsage("--settings needs a FILE name");
    struct stat st {};
    if (::stat(options.settingsFile.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      return badUsage("--settings '" + options.settingsFile + "' is a directory, not a parameter file");
    setParameterFilePath(options.settingsFile);
  }
  readParameterFile();
  const std::string notice = parameterFileNotice();
  if (!notice.empty()) std::fprintf(stderr, "%s\n", notice.c_str());
  if (const int code = loadExtensionOptions(options)) return code;
  placeWindow();
  if (!parameterFileState().found) applyDefaults(savedSettings());
  for (const std::string& assignment : options.sets) {
    if (const int code = applySet(assignment, savedSettings())) return code;
    FieldElement element;
    findSettingsElement(assignment.substr(0, assignment.find('=')), element);
    options.given.push_back(element);
  }
  workingSettings() = savedSettings();
  return 0;
}

int printUsage() {
  std::fputs(kUsage, stdout);
  return 0;
}

int runFields(int argc, char** argv) {
  Options options;
  std::vector<std::string> positional;
  if (const int code = parseOptions(argc, argv, false, options, positional)) return code;
  if (options.help) return printUsage();
  if (!positional.empty()) return badUsage("'fields' takes no argument '" + positional[0] + "'");
  CliPlatform headless;
  platform::install(&headless);
  const int code = loadSettings(options);
  if (code != 0) return code;
  const SettingsRecord& settings = savedSettings();
  for (const RecordField& f : settingsFields()) {
    const uint32_t elements = f.type == FieldType::Char ? 1 : f.count;
    for (uint32_t i = 0; i < elements; ++i) {
      std::printf("%5u  %-9s  %-32s  %s\n", f.offset + i * f.elementSize(), fieldTypeName(f, false).c_str(),
                  elementName(f, i).c_str(), formatElement(f, &settings, i).c_str());
    }
  }
  platform::install(nullptr);
  return 0;
}

// velkora-cli options [--settings FILE] [--option KEY=VALUE]...: every option
// of the options file with the value in effect and its meaning.
int runOptions(int argc, char** argv) {
  Options options;
  std::vector<std::string> positional;
  if (const int code = parseOptions(argc, argv, false, options, positional)) return code;
  if (!positional.empty()) return badUsage("'options' takes no argument '" + positional[0] + "'");
  if (!options.sets.empty()) return badUsage("'options' takes no --set");
  CliPlatform headless;
  platform::install(&headless);
  const int code = loadSettings(options);
  if (code != 0) {
    platform::install(nullptr);
    return code;
  }
  // The options file lies beside the parameter file, which the platform finds.
  std::printf("options file: %s\n", extensionSettingsPath().c_str());
  for (const ExtensionOption& option : extensionOptions()) {
    const std::string value = extensionValue(option.key);
    std::printf("%-24s = %-12s %s (default %s)\n", option.key.c_str(), value.c_str(), option.meaning.c_str(),
                option.defaultValue.empty() ? "empty" : option.defaultValue.c_str());
  }
  platform::install(nullptr);
  return 0;
}

// velkora-cli calibrate: the rider calibrated from the rides, the calibrated
// profile written to OUT.pro, the report on standard output, what the likely
// range and the robust gradient need stored in the options file. Exit 1 when
// no ride gives enough blocks or segments, or a file cannot be written.
int runCalibrate(int argc, char** argv) {
  Options options;
  std::vector<std::string> rides;
  if (const int code = parseOptions(argc, argv, false, options, rides, true)) return code;
  CalibrationMethod method = CalibrationMethod::Power;
  if (options.from == "coasting")
    method = CalibrationMethod::Coasting;
  else if (!options.from.empty() && options.from != "power")
    return badUsage("--from takes power or coasting, not '" + options.from + "'");
  if (rides.empty()) return badUsage("'calibrate' needs at least one RIDE.fit");
  if (!options.profileGiven || options.profileOut.empty()) return badUsage("'calibrate' needs --profile OUT.pro");
  for (const std::string& ride : rides) {
    if (ride == options.profileOut) return badUsage("--profile '" + ride + "' is one of the rides");
  }
  struct stat st {};
  if (::stat(options.profileOut.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return badUsage("--profile '" + options.profileOut + "' is a directory");

  CliPlatform headless;
  platform::install(&headless);
  if (const int code = loadSettings(options)) {
    platform::install(nullptr);
    return code;
  }
  registerCommands();
  applyStartupProfile();
  headless.setStatusText("");
  const CalibrationOutcome outcome = calibrateRider(rides, method);
  const std::string report = calibrationReport(outcome);
  std::fwrite(report.data(), 1, report.size(), stdout);
  std::fflush(stdout);
  int exitCode = 0;
  if (outcome.status != 0) {
    std::fprintf(stderr, "velkora-cli: not calibrated: %s\n", outcome.why.c_str());
    exitCode = 1;
  } else {
    applyCalibratedInputs(outcome.proposal.inputs, workingSettings());
    if (saveProfileFile(options.profileOut, workingSettings()) != 0) {
      std::fprintf(stderr, "velkora-cli: cannot write the profile '%s'\n", options.profileOut.c_str());
      exitCode = 1;
    } else {
      storeCalibration(outcome, profileRecord());
      if (!saveExtensionSettings(extensionSettingsPath())) {
        std::fprintf(stderr, "velkora-cli: cannot write the options file '%s'\n", extensionSettingsPath().c_str());
        exitCode = 1;
      }
    }
  }
  platform::install(nullptr);
  return exitCode;
}

void printOutcome(const CliPlatform& headless, int pane) {
  const std::string text = headless.paneText(pane);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  for (const auto& message : headless.messages())
    std::fprintf(stderr, "velkora-cli: message box '%s': %s\n", message.title.c_str(), message.text.c_str());
  const std::string status = headless.statusText();
  if (!status.empty()) std::fprintf(stderr, "%s\n", status.c_str());
  // Where a ride broke: byte offsets (and CRCs) beside the status text.
  const std::string where = takeFitDiagnostics();
  if (!where.empty()) std::fprintf(stderr, "%s", where.c_str());
}

int resultExit(const std::string& name, uint32_t result) {
  if (result == 0) return 0;
  std::fprintf(stderr, "velkora-cli: %s ended with result %u (0x%08X)\n", name.c_str(), result, result);
  return 1;
}

// The dispatch starts a command on variant 0 when the stored kind is another
// one. A variant given with --set is what the user asks for, as if chosen in
// the dialog: the command's kind is made the current one first, so the
// dispatch keeps it.
void keepAskedVariant(CommandId id, const Options& options) {
  for (const std::string& assignment : options.sets) {
    const std::string name = assignment.substr(0, assignment.find('='));
    if (name == "simulationVariant" && id >= 801 && id <= 806) workingSettings().simulationKind = id - 801;
    if (name == "theoryVariant" && id >= 701 && id <= 703) workingSettings().theoryKind = id - 701;
  }
}

// Writes the graph of the last run as SVG; returns the exit code.
int writeGraph(const std::string& name, const std::string& path) {
  const std::shared_ptr<const GraphStore> store = loadedGraphStore();
  if (!store || store->npoints <= 0) {
    std::fprintf(stderr, "velkora-cli: %s drew no graph; '%s' not written\n", name.c_str(), path.c_str());
    return 1;
  }
  const std::string svg = cli::graphSvg(*store, store->width, store->height, 1, 2);
  if (!writeFileAtomically(path, reinterpret_cast<const uint8_t*>(svg.data()), svg.size())) {
    std::fprintf(stderr, "velkora-cli: cannot write the graph '%s'\n", path.c_str());
    return 1;
  }
  return 0;
}

// Writes the ride graph of 902, 903 or 910 as SVG: the ride analysed again
// as the command did (the command's own run keeps no points); returns the
// exit code.
int writeRideGraph(CommandId id, const std::string& ride, const std::string& path) {
  RideGraph graph;
  if (rideGraphForCommand(ride, id, graph) != 0) {
    std::fprintf(stderr, "velkora-cli: no ride graph of '%s'; '%s' not written\n", ride.c_str(), path.c_str());
    return 1;
  }
  const std::string svg = rideSvg(graph);
  if (!writeFileAtomically(path, reinterpret_cast<const uint8_t*>(svg.data()), svg.size())) {
    std::fprintf(stderr, "velkora-cli: cannot write the graph '%s'\n", path.c_str());
    return 1;
  }
  return 0;
}

bool isFitTool(CommandId id) { return (id >= 905 && id <= 909) || id == 911 || id == 912 || id == 991 || id == 992; }

// Why a command's dialog did not accept what the command line gave it.
struct DialogRefusal {
  std::string why;     // empty while nothing was refused
  bool usage = false;  // the arguments do not fit the dialog (bad usage)
};

// Presses the dialog's accept button; the dialog's result, or 2 with the
// reason when it stays open.
int pressAccept(platform::DialogModel& dialog, int button, DialogRefusal& refusal) {
  platform::DialogDriver driver(dialog);
  if (!dialog.enabled(button)) {
    refusal.why = "its \"" + dialog.text(button) + "\" button stays disabled with these inputs";
    return 2;
  }
  const std::optional<int> result = driver.press(button);
  if (!result)
    refusal.why = "the dialog \"" + dialog.title() + "\" refused its inputs (the message box above says why)";
  return result.value_or(2);
}

// The FIT tools' dialogs: the FILE arguments fill the path rows, sources
// first and the destination last, then the accept button runs the dialog's
// checks. 1 when it accepted, 2 when it stayed open or the arguments do not
// fit its rows (the refusal says which).
int runToolDialog(platform::DialogModel& dialog, const std::vector<std::string>& files, DialogRefusal& refusal) {
  auto* tool = dynamic_cast<fit_tools::ToolDialog*>(&dialog);
  if (tool == nullptr) return 1;
  platform::DialogDriver driver(dialog);
  const std::vector<int>& sources = tool->sourceEdits();
  if (files.size() > sources.size() + 1) {
    refusal.why = dialog.title() + " takes at most " + std::to_string(sources.size() + 1) + " FILE arguments";
    refusal.usage = true;
    return 2;
  }
  if (!files.empty()) {
    for (size_t i = 0; i + 1 < files.size(); ++i) driver.type(sources[i], files[i]);
    driver.type(tool->destinationEdit(), files.back());
  }
  return pressAccept(dialog, tool->acceptButton(), refusal);
}

// FILE arguments: '-' (no standard input is read), paths longer than a path
// field holds, and more of them than the command's dialogs take are bad usage.
int checkFileArguments(CommandId id, const std::string& name, const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    if (file == "-")
      return badUsage("FILE '-': velkora-cli reads no standard input; name a file (./- for a file named '-')");
    if (file.size() >= kFitPathCapacity)
      return badUsage("FILE '" + file + "' is too long: a path holds at most " + std::to_string(kFitPathCapacity - 1) +
                      " bytes");
  }
  const int most = commandMostFiles(id);
  if (most >= 0 && files.size() > static_cast<size_t>(most))
    return badUsage("command " + name + " takes at most " + std::to_string(most) + " FILE argument" +
                    (most == 1 ? "" : "s") + "; '" + files[static_cast<size_t>(most)] + "' would not be used");
  return 0;
}

// Runs a worker command through the executor and waits for its hand-back.
// Returns false when the command did not start (its dialog was not accepted).
bool runWorkerCommand(CliPlatform& headless, CommandId id) {
  const int before = headless.handBacks;
  selectCommand(id);
  waitUntilIdle();
  return headless.handBacks != before;
}

int runCommand(int argc, char** argv) {
  Options options;
  std::vector<std::string> positional;
  if (const int code = parseOptions(argc, argv, true, options, positional)) return code;
  if (options.help) return printUsage();
  if (positional.empty()) return badUsage("'run' needs a COMMAND");
  const std::optional<int> parsed = parseCommand(positional[0]);
  if (!parsed) return badUsage("unknown command '" + positional[0] + "'");
  const CommandId id = *parsed;
  options.files.assign(positional.begin() + 1, positional.end());
  const std::string name = std::to_string(id) + " (" + std::string(commandName(id)) + ")";

  const bool worker = isWorkerCommand(id);
  const bool report = id >= 501 && id <= 512;
  const bool profileFile = id == 322 || id == 323;
  if (!worker && !report && !profileFile)
    return badUsage("command " + name +
                    " needs a window; velkora-cli runs worker commands, the reports 501..512 "
                    "and the profile files 322, 323");
  if (profileFile && options.files.size() != 1) return badUsage("command " + name + " needs one FILE");
  // The theory and simulation commands and the reports open no file dialog.
  const bool takesFiles = !(report || (id >= 701 && id <= 703) || (id >= 801 && id <= 806));
  if (!takesFiles && !options.files.empty())
    return badUsage("command " + name + " takes no FILE ('" + options.files[0] + "')");
  if (const int code = checkFileArguments(id, name, options.files)) return code;
  if (id == 901 && options.files.empty()) return badUsage("command " + name + " needs a FIT FILE");
  // No ride stays loaded between two runs of velkora-cli.
  if (id >= 902 && id <= 904 && options.files.empty())
    return badUsage("command " + name + " works on a loaded ride: give RIDE.fit (it is loaded first)");
  if (id == 904 && options.files.size() == 1) return badUsage("command " + name + " needs RIDE.fit and OUT.fit");
  const bool rideGraph = id == 902 || id == 903 || id == 910;
  if (!options.graphFile.empty() && !(id >= 801 && id <= 806) && !rideGraph)
    return badUsage("--graph is for the simulation commands 801..806 and the ride commands 902, 903, 910");
  if (!options.graphFile.empty() && rideGraph && options.files.empty())
    return badUsage("--graph of command " + name + " needs its RIDE.fit");

  CliPlatform headless;
  platform::install(&headless);
  if (const int code = loadSettings(options)) return code;
  registerCommands();
  applyStartupProfile();
  keepAskedVariant(id, options);
  if (!options.graphFile.empty()) {
    // --graph asks for the graph whatever the graph preferences say.
    workingSettings().expressGraph = 1;
    workingSettings().frequencyBandPowerVelocity = 1;
    workingSettings().frequencyBandCornering = 1;
  }

  // From here on only what the command does is shown.
  headless.clearPane(platform::kUpperPane);
  headless.clearPane(platform::kLowerPane);
  headless.setStatusText("");
  headless.clearRecords();
  headless.sheetScript = [](platform::SheetModel&) { return 1; };
  DialogRefusal refusal;
  if (isFitTool(id)) {
    headless.dialogScript = [&options, &refusal](platform::DialogModel& dialog) {
      return runToolDialog(dialog, options.files, refusal);
    };
  } else {
    // Dialogs are taken as they open. A dialog that names its files (904's
    // destination, 910's source and destination) gets the FILEs still
    // unanswered through its browse buttons, in order, and is then accepted by
    // its default button with that button's checks.
    headless.dialogScript = [&headless, &refusal](platform::DialogModel& dialog) {
      std::vector<int> browse;
      int accept = 0;
      for (const platform::Control& c : dialog.controls()) {
        if (c.kind != platform::ControlKind::Button) continue;
        if (c.browse) browse.push_back(c.id);
        if (c.isDefault) accept = c.id;
      }
      if (browse.empty() || accept == 0) return 1;
      platform::DialogDriver driver(dialog);
      for (int id : browse)
        if (!headless.fileAnswers.empty()) driver.press(id);
      return pressAccept(dialog, accept, refusal);
    };
    for (const std::string& file : options.files) headless.fileAnswers.push_back({true, file});
  }

  int exitCode = 0;
  int pane = platform::kUpperPane;
  if (profileFile) {
    const ProfileCommandResult result = id == 322 ? loadProfileCommand() : saveProfileCommand();
    printOutcome(headless, pane);
    exitCode = result == ProfileCommandResult::Done ? 0 : 1;
  } else if (report) {
    selectCommand(id);
    printOutcome(headless, pane);
    if (!hasDriver(id)) {
      std::fprintf(stderr, "velkora-cli: the report %s has not landed yet\n", name.c_str());
      exitCode = 1;
    }
  } else {
    pane = platform::kLowerPane;
    startWorker(nullptr);
    bool loaded = true;
    // The activity commands work on a loaded activity: with a FILE, load it first.
    if (id >= 902 && id <= 904 && !options.files.empty()) {
      loaded = runWorkerCommand(headless, 901) && workerControl().lastResult == 0;
      // 904 writes what analyse and predict found: that runs first.
      if (loaded && id == 904 && menuItemEnabled(903)) {
        loaded = runWorkerCommand(headless, 903) && workerControl().lastResult == 0;
      }
      loaded = loaded && menuItemEnabled(id);
    }
    // The values the dialog opens with meet its checks first.
    if (loaded && id != 901) {
      if (const int code = checkDialogInputs(id, options.given)) {
        requestClose();
        platform::install(nullptr);
        return code;
      }
    }
    const bool ran = loaded && runWorkerCommand(headless, id);
    const uint32_t result = workerControl().lastResult;
    requestClose();
    printOutcome(headless, pane);
    if (!loaded) {
      if (!hasDriver(901)) std::fprintf(stderr, "velkora-cli: command 901 has no driver yet\n");
      std::fprintf(stderr, "velkora-cli: the activity cannot be used for %s\n", name.c_str());
      exitCode = 1;
    } else if (!ran && refusal.usage) {
      exitCode = badUsage(refusal.why);
    } else if (!ran) {
      std::fprintf(stderr, "velkora-cli: command %s did not start: %s\n", name.c_str(),
                   refusal.why.empty() ? "its input dialog was not accepted" : refusal.why.c_str());
      exitCode = 1;
    } else if (!hasDriver(id)) {
      std::fprintf(stderr, "velkora-cli: command %s has no driver yet\n", name.c_str());
      exitCode = 1;
    } else {
      exitCode = resultExit(name, result);
      if (exitCode == 0 && !options.graphFile.empty()) {
        exitCode =
            rideGraph ? writeRideGraph(id, options.files[0], options.graphFile) : writeGraph(name, options.graphFile);
      }
    }
  }
  // A FILE that no dialog took: bad usage (checkFileArguments lets none
  // through that it can tell in advance).
  for (const auto& unused : headless.fileAnswers) {
    std::fprintf(stderr, "velkora-cli: FILE '%s' was not used\n", unused.path.c_str());
    exitCode = kExitBadUsage;
  }

  if (options.save && parameterFileState().unreadable) {
    std::fprintf(stderr, "velkora-cli: the parameter file '%s' could not be read; it is left as it is\n",
                 parameterFilePath().c_str());
    exitCode = 1;
  } else if (options.save && writeParameterFile() != 0) {
    std::fprintf(stderr, "velkora-cli: failed to open .par file '%s'\n", parameterFilePath().c_str());
    exitCode = 1;
  }
  platform::install(nullptr);
  return exitCode;
}

// velkora-cli help COMMAND [--settings FILE] [--set NAME=VALUE]... [RIDE.fit]
int runHelp(int argc, char** argv) {
  Options options;
  std::vector<std::string> positional;
  if (const int code = parseOptions(argc, argv, false, options, positional)) return code;
  if (options.help) return printUsage();
  if (positional.empty()) return badUsage("'help' needs a COMMAND");
  // The sub-commands themselves.
  for (const char* sub : {"run", "fields", "commands", "help", "version", "--version"})
    if (positional[0] == sub) return printUsage();
  if (positional.size() > 2) return badUsage("'help' takes a COMMAND and at most one RIDE.fit");
  if (positional.size() == 2) {
    const std::vector<std::string> ride(positional.begin() + 1, positional.end());
    if (const int code = checkFileArguments(901, "help", ride)) return code;
  }
  const std::optional<int> parsed = parseCommand(positional[0]);
  if (!parsed) return badUsage("unknown command '" + positional[0] + "'");
  const CommandId id = *parsed;
  if (positional.size() == 2 && !(id >= 902 && id <= 904))
    return badUsage("'help' takes a RIDE.fit only for the activity commands 902..904");
  CliPlatform headless;
  platform::install(&headless);
  if (const int code = loadSettings(options)) return code;
  registerCommands();
  applyStartupProfile();
  keepAskedVariant(id, options);
  headless.clearPane(platform::kLowerPane);
  // The activity dialogs open on a loaded activity.
  if (id >= 902 && id <= 904 && positional.size() > 1) {
    startWorker(nullptr);
    headless.fileAnswers.push_back({true, positional[1]});
    runWorkerCommand(headless, 901);
  }
  printCommandHelp(id);
  if (workerRunning()) requestClose();
  platform::install(nullptr);
  return 0;
}

// Standard output and standard error are flushed and closed here, and a
// failure of either (a full disk, a closed pipe, /dev/full) is the run's
// failure: a cut-off report never ends with status 0.
int finishOutput(int exitCode) {
  // An error seen by an earlier write or flush leaves the stream's error
  // mark; the last flush and the close may fail on their own.
  const bool earlier = std::ferror(stdout) != 0;
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const bool closed = std::fclose(stdout) == 0;
  if (earlier || !flushed || !closed) {
    if (errno != 0) {
      std::fprintf(stderr, "velkora-cli: write error on standard output: %s\n", std::strerror(errno));
    } else {
      std::fputs("velkora-cli: write error on standard output\n", stderr);
    }
    exitCode = 1;
  }
  const bool errorsFailed = std::ferror(stderr) != 0 || std::fflush(stderr) != 0;
  if (std::fclose(stderr) != 0 || errorsFailed) exitCode = 1;
  return exitCode;
}

int runMain(int argc, char** argv) {
  // --option KEY=VALUE before the sub-command holds for it as well.
  while (argc >= 3 && (std::string_view(argv[1]) == "--option" || std::string_view(argv[1]).starts_with("--option="))) {
    const std::string_view first = argv[1];
    const int used = first == "--option" ? 2 : 1;
    g_leadingOptions.emplace_back(first == "--option" ? std::string(argv[2]) : std::string(first.substr(9)));
    for (int i = 1; i + used < argc; ++i) argv[i] = argv[i + used];
    argc -= used;
  }
  if (argc < 2) return badUsage("no sub-command");
  const std::string_view sub = argv[1];
  if (sub == "--help" || sub == "-h" || (sub == "help" && argc == 2)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (sub == "--version" || sub == "version") {
    std::printf("velkora-cli %s\n", VELKORA_VERSION);
    return 0;
  }
  if (sub == "commands") {
    if (argc == 3 && (std::string_view(argv[2]) == "-h" || std::string_view(argv[2]) == "--help")) return printUsage();
    if (argc > 2) return badUsage("'commands' takes no argument");
    velkora::registerCommands();
    printCommandList();
    return 0;
  }
  if (sub == "help" && argc > 2) return runHelp(argc, argv);
  if (sub == "fields") return runFields(argc, argv);
  if (sub == "options") return runOptions(argc, argv);
  if (sub == "calibrate") return runCalibrate(argc, argv);
  if (sub == "run") return runCommand(argc, argv);
  if (sub == "summary") {
    return runSummary(argc, argv, [](const SummarySettings& given) {
      Options options;
      options.settingsFile = given.settingsFile;
      options.settingsGiven = given.settingsGiven;
      options.sets = given.sets;
      options.extensionOverrides = given.options;
      return loadSettings(options);
    });
  }
  return badUsage("unknown sub-command '" + std::string(sub) + "'");
}

}  // namespace
}  // namespace velkora::cli

int main(int argc, char** argv) { return velkora::cli::finishOutput(velkora::cli::runMain(argc, argv)); }
