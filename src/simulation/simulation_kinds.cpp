#include "simulation/simulation_kinds.h"

#include <initializer_list>

#include "base/process_state.h"
#include "simulation/acceleration.h"
#include "simulation/coasting.h"
#include "simulation/braking.h"
#include "simulation/cornering.h"
#include "simulation/power_velocity.h"
#include "simulation/process_table.h"
#include "simulation/simulation_executor.h"

namespace velkora {
namespace {

// The kinds' slots live in the executor; the reset registers the program's
// kinds again.
const ProcessStateSlot kSimulationKindsSlot(resetSimulationKinds);

// The frame of a kind whose solvers are not built yet: its report shows the
// title and nothing else.
SimulationKindRegistration frameOnly(const char* titleFormat, bool transient, int graphMode,
                                     std::initializer_list<const char*> names) {
  SimulationKindRegistration kind;
  kind.titleFormat = titleFormat;
  kind.transient = transient;
  kind.graphMode = graphMode;
  int i = 0;
  for (const char* name : names)
    if (i < kSimulationVariants) kind.variantNames[i++] = name;
  return kind;
}

}  // namespace

void registerSimulationKinds() {
  // 801
  registerSimulationKind(0, powerVelocityKind());

  // 802
  registerSimulationKind(1, accelerationKind());

  // 803
  SimulationKindRegistration deceleration =
      frameOnly("deceleration which calculation referer is '%s' %s", true, kGraphMotion,
                {"maxi power", "mean power", "PEV as maxi", "sector time", "distance", "accele",
                 "gravity", "constant power"});
  deceleration.trainingFactors = true;
  deceleration.processTableTitle = kDecelerationProcessTitle;
  registerSimulationKind(2, deceleration);

  // 804
  registerSimulationKind(3, patternBrakingKind());

  // 805
  registerSimulationKind(4, coastingKind());

  // 806
  registerSimulationKind(5, criticalCorneringKind());
}

void resetSimulationKinds() {
  clearSimulationKinds();
  registerSimulationKinds();
}

}  // namespace velkora
