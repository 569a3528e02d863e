/*
 * Fills the executor's slots 0 to 5 with the program's simulation kinds, each described by a
 * function of its own module. A static slot object receives the reset function, which empties the
 * executor's array and then registers the same kinds again.
 */
#include "simulation/simulation_kinds.h"

#include "base/process_state.h"
#include "simulation/acceleration.h"
#include "simulation/braking.h"
#include "simulation/coasting.h"
#include "simulation/cornering.h"
#include "simulation/deceleration.h"
#include "simulation/power_velocity.h"
#include "simulation/process_table.h"
#include "simulation/simulation_executor.h"

namespace velkora {
namespace {

// The kinds' slots live in the executor; the reset registers the program's
// kinds again.
const ProcessStateSlot kSimulationKindsSlot(resetSimulationKinds);

}  // namespace

// The slot number is the command number less 801, so 804 goes to slot 3.
void registerSimulationKinds() {
  // 801
  registerSimulationKind(0, powerVelocityKind());

  // 802
  registerSimulationKind(1, accelerationKind());

  // 803
  registerSimulationKind(2, decelerationKind());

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
