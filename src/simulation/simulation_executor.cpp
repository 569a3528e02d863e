/*
 * Runs one registered simulation kind from start to report, calling the kind's hooks at fixed
 * points. An array of slots holds the registrations; drive looks a kind up there, sets up the
 * state if asked and hands over to dispatch. dispatch owns the graph record and process table of
 * the run and reads further results from the shared simulation state. The report takes its kind
 * and variant from the working settings, so these must match the kind being run.
 */
#include "simulation/simulation_executor.h"

#include <cstdio>

#include "base/settings_record.h"
#include "physics/simulation_state.h"
#include "platform/platform.h"
#include "simulation/graph_store.h"
#include "simulation/training.h"

namespace velkora {
namespace {

// The flag tells a kind registered with all its hooks null from an empty slot.
struct KindSlot {
  bool registered = false;
  SimulationKindRegistration registration;
};
KindSlot g_kinds[kSimulationKinds];

bool validKind(int kind) { return kind >= 0 && kind < kSimulationKinds; }

std::string titleLine(const SimulationKindRegistration& kind, const char* name) {
  const std::string reference = kind.referenceValue ? kind.referenceValue() : std::string();
  if (!kind.titleFormat) return std::string();
  char line[260];
  // The format is the kind's own constant; a title without the second %s
  // ignores the reference.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(line, sizeof line, kind.titleFormat, name, reference.c_str());
#pragma GCC diagnostic pop
  return line;
}

// The run of one kind with its records; both are released on every path
// when this returns.
ResultCode dispatch(int kind) {
  const SimulationKindRegistration& registration = g_kinds[kind].registration;
  // A graph left from an earlier run (its window closed by hand or never
  // opened) must not be shown as this run's.
  releaseGraphStore();
  GraphRecord graph;
  ProcessTable table;
  if (registration.transient) platform::showProgress();

  ResultCode code = 0;
  if (registration.run) code = registration.run(graph, table);

  // A kind without a run hook is passed over even if the state holds a power above 0.
  if (registration.trainingFactors && registration.run && simulationState().requiredPowerAtMaxCadence > 0)
    computeTrainingFactors(kind);
  reportSimulation(code);
  if (registration.processTableTitle && !isFatal(code) && table.allocated()) {
    const SimulationState& s = simulationState();
    printProcessHeader(registration.processTableTitle, s.braking, s.tableInKilowatt);
    printProcessRows(table);
  }
  // The hook still receives the table, so the releases below must stay after it.
  if (registration.afterReport) registration.afterReport(code, table);

  releaseProcessTable(table);
  releaseGraphRecord(graph);
  if (registration.transient) platform::hideProgress();
  return code;
}

ResultCode drive(int kind, bool setUp) {
  if (!validKind(kind) || !g_kinds[kind].registered) return 0;
  // An unknown kind has returned by now and leaves the simulation state untouched.
  if (setUp) setupSimulationState();
  return dispatch(kind);
}

}  // namespace

void registerSimulationKind(int kind, const SimulationKindRegistration& registration) {
  if (!validKind(kind)) return;
  g_kinds[kind].registered = true;
  g_kinds[kind].registration = registration;
}

void clearSimulationKinds() {
  for (KindSlot& slot : g_kinds) slot = KindSlot{};
}

// The pointer leads into the static slot array. It stays valid, but registering the kind again or
// clearing the kinds changes what it points to.
const SimulationKindRegistration* simulationKindRegistration(int kind) {
  if (!validKind(kind) || !g_kinds[kind].registered) return nullptr;
  return &g_kinds[kind].registration;
}

// With the names a, b, null, c, variant 1 gives b, while variants 2 and 3 give an empty text
// because the scan stops at the null.
const char* simulationVariantName(int kind, int variant) {
  const SimulationKindRegistration* registration = simulationKindRegistration(kind);
  if (!registration || variant < 0 || variant >= kSimulationVariants) return "";
  // The names end at the first null.
  for (int i = 0; i <= variant; ++i)
    if (!registration->variantNames[i]) return "";
  return registration->variantNames[variant];
}

int simulationGraphMode(int kind) {
  const SimulationKindRegistration* registration = simulationKindRegistration(kind);
  return registration ? registration->graphMode : 0;
}

ResultCode simulationDriver(int kind) { return drive(kind, false); }

ResultCode runSimulation(int kind) { return drive(kind, true); }

ResultCode reportSimulation(ResultCode code) {
  using platform::kLowerPane;
  const SettingsRecord& settings = workingSettings();
  const SimulationKindRegistration* registration = simulationKindRegistration(settings.simulationKind);
  // An unregistered kind leaves the pane and the status line as they were.
  if (!registration) return code;
  const char* name = simulationVariantName(settings.simulationKind, settings.simulationVariant);
  platform::clearPane(kLowerPane);
  platform::setStatusText("status : ");
  const std::string title = titleLine(*registration, name);
  platform::appendStatusText(title);
  std::string paneTitle = registration->paneTitle ? registration->paneTitle() : std::string();
  if (paneTitle.empty()) paneTitle = "\n " + title + "\n";
  platform::appendToPane(kLowerPane, paneTitle);
  if (registration->linesBeforeResult) registration->linesBeforeResult(code);
  // A true result ends the report without the section and the closing blank line.
  if (reportResultCode(code)) return code;
  // A variant outside the kind's table computed nothing: only the frame.
  if (*name != '\0' && registration->section) registration->section();
  platform::appendToPane(kLowerPane, "\n");
  return code;
}

}  // namespace velkora
