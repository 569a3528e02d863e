#include "simulation/simulation_executor.h"

#include <cstdio>

#include "app/settings_record.h"
#include "physics/simulation_state.h"
#include "platform/platform.h"
#include "simulation/graph_store.h"
#include "simulation/power_velocity.h"
#include "simulation/training.h"

namespace velkora {
namespace {

constexpr int kKinds = 6;
SimulationKindHooks g_kinds[kKinds];

const char* const kVariantNames[kKinds][9] = {
    {"power", "velocity"},
    {"maxi power", "mean power", "PEV as maxi", "PEV as mean", "sector time", "distance", "accele",
     "gravity", "constant power"},
    {"maxi power", "mean power", "PEV as maxi", "sector time", "distance", "accele", "gravity",
     "constant power"},
    {"constant force braking", "critical full braking", "constant velocity braking",
     "intermittent braking"},
    {"final velocity", "inclination"},
    {"cornering velocity", "cornering line radius", "friction safty margin"},
};

std::string titleLine(int kind, int variant) {
  const char* name = simulationVariantName(kind, variant);
  std::string reference;
  if ((kind == 1 || kind == 2) && g_kinds[kind].referenceValue) reference = g_kinds[kind].referenceValue();
  char line[260];
  switch (kind) {
    case 0:
      std::snprintf(line, sizeof line, "power and velocity which calculation target is '%s'", name);
      break;
    case 1:
      std::snprintf(line, sizeof line, "acceleration which calculation referer is '%s' %s", name,
                    reference.c_str());
      break;
    case 2:
      std::snprintf(line, sizeof line, "deceleration which calculation referer is '%s' %s", name,
                    reference.c_str());
      break;
    case 3:
      std::snprintf(line, sizeof line, "pattern braking '%s'", name);
      break;
    case 4:
      std::snprintf(line, sizeof line,
                    "inclination and velocity powered zero which calculation target is '%s'", name);
      break;
    default:
      std::snprintf(line, sizeof line, "critical cornering which calculation target is '%s'", name);
      break;
  }
  return line;
}

// The run of one kind with its records; both are released on every path
// when this returns.
ResultCode dispatch(int kind) {
  // A graph left from an earlier run (its window closed by hand or never
  // opened) must not be shown as this run's.
  releaseGraphStore();
  GraphRecord graph;
  ProcessTable table;
  const SimulationKindHooks& hooks = g_kinds[kind];
  const bool transient = kind >= 1 && kind <= 4;
  if (transient) platform::showProgress();

  ResultCode code = 0;
  if (kind == 0)
    code = runPowerAndVelocity(graph);
  else if (hooks.run)
    code = hooks.run(graph, table);

  if ((kind == 1 || kind == 2) && hooks.run && simulationState().requiredPowerAtMaxCadence > 0)
    computeTrainingFactors(kind);
  reportSimulation(code);
  if ((kind == 1 || kind == 2) && !isFatal(code) && table.allocated()) {
    printProcessHeader();
    printProcessRows(table);
  }
  if (hooks.afterReport) hooks.afterReport(code, table);

  releaseProcessTable(table);
  releaseGraphRecord(graph);
  if (transient) platform::hideProgress();
  return code;
}

}  // namespace

void registerSimulationKind(int kind, const SimulationKindHooks& hooks) {
  if (kind >= 1 && kind < kKinds) g_kinds[kind] = hooks;
}

void resetSimulationKinds() {
  for (SimulationKindHooks& hooks : g_kinds) hooks = SimulationKindHooks{};
}

const char* simulationVariantName(int kind, int variant) {
  if (kind < 0 || kind >= kKinds || variant < 0 || variant >= 9) return "";
  const char* name = kVariantNames[kind][variant];
  return name ? name : "";
}

ResultCode simulationDriver(int kind) {
  if (kind < 0 || kind >= kKinds) return 0;
  return dispatch(kind);
}

ResultCode runSimulation(int kind) {
  if (kind < 0 || kind >= kKinds) return 0;
  setupSimulationState();
  return dispatch(kind);
}

ResultCode reportSimulation(ResultCode code) {
  using platform::kLowerPane;
  const SettingsRecord& settings = workingSettings();
  const int kind = settings.simulationKind;
  const SimulationKindHooks& hooks = g_kinds[kind >= 0 && kind < kKinds ? kind : 0];
  platform::clearPane(kLowerPane);
  platform::setStatusText("status : ");
  const std::string title = titleLine(kind, settings.simulationVariant);
  platform::appendStatusText(title);
  std::string paneTitle = hooks.paneTitle ? hooks.paneTitle() : std::string();
  if (paneTitle.empty()) paneTitle = "\n " + title + "\n";
  platform::appendToPane(kLowerPane, paneTitle);
  if (hooks.linesBeforeResult) hooks.linesBeforeResult(code);
  if (reportResultCode(code)) return code;
  // A variant outside the kind's table computed nothing: only the frame.
  const bool known = *simulationVariantName(kind, settings.simulationVariant) != '\0';
  if (!known) {
  } else if (kind == 0)
    reportPowerAndVelocity();
  else if (hooks.section)
    hooks.section();
  platform::appendToPane(kLowerPane, "\n");
  return code;
}

}  // namespace velkora
