/*
 * Owns the working records of the physical model and gives access to them by reference. The
 * accessors go through a ThreadInstance wrapper instead of naming the static objects, and the
 * reset functions use those same accessors. The chain functions turn a power base into one member
 * of the record, with one switch each for power, torque and force.
 */
#include "physics/simulation_state.h"

#include <cstring>

#include "base/process_state.h"

namespace velkora {
namespace {
SimulationState g_state{};
const ThreadInstance<SimulationState> kStateThreadInstance(g_state);
PhysiologyGroup g_physiology{};
const ThreadInstance<PhysiologyGroup> kPhysiologyThreadInstance(g_physiology);
MaterialGroup g_material{};
const ThreadInstance<MaterialGroup> kMaterialThreadInstance(g_material);
PatternBrakingGroup g_patternBraking{};
const ThreadInstance<PatternBrakingGroup> kPatternBrakingThreadInstance(g_patternBraking);
// The slots take the reset functions by name; the header declares them, so they can be used ahead
// of their definitions below.
const ProcessStateSlot kSimulationStateSlot(resetSimulationState);
const ProcessStateSlot kSimulationGroupsSlot(resetSimulationGroups);
}  // namespace

SimulationState& simulationState() { return kStateThreadInstance.get(); }

// A byte-wise fill is legal only while the record stays trivially copyable, which the header
// asserts.
void resetSimulationState() { std::memset(&simulationState(), 0, sizeof simulationState()); }

namespace {
// The member of one place of the chain; the same for a const record.
template <typename State>
auto& powerAt(State& s, int32_t base) {
  // The return type follows State, giving double& or const double&, so one switch serves the
  // writing and the reading overloads.
  switch (base) {
    case 1:
      return s.crankPower;
    case 2:
      return s.hubPower;
    case 3:
      return s.thrustPower;
    default:
      return s.pedalingPower;
  }
}

template <typename State>
auto& torqueAt(State& s, int32_t base) {
  switch (base) {
    case 1:
      return s.crankTorque;
    case 2:
      return s.hubTorque;
    case 3:
      return s.wheelTorque;
    default:
      return s.pedalingTorque;
  }
}

template <typename State>
auto& forceAt(State& s, int32_t base) {
  switch (base) {
    case 1:
      return s.chainringTension;
    case 2:
      return s.sprocketTension;
    case 3:
      return s.thrustForce;
    default:
      return s.pedalForce;
  }
}
}  // namespace

double& chainPower(SimulationState& s, int32_t base) { return powerAt(s, base); }
double& chainTorque(SimulationState& s, int32_t base) { return torqueAt(s, base); }
double& chainForce(SimulationState& s, int32_t base) { return forceAt(s, base); }
// The const overloads return a copy, which a later evaluation does not change.
double chainPower(const SimulationState& s, int32_t base) { return powerAt(s, base); }
double chainTorque(const SimulationState& s, int32_t base) { return torqueAt(s, base); }
double chainForce(const SimulationState& s, int32_t base) { return forceAt(s, base); }

// Maxima, means and assist values are not part of the chain and keep their contents.
void clearPowerChain(SimulationState& s) {
  s.pedalingPower = s.crankPower = s.hubPower = s.thrustPower = 0.0;
  s.pedalingTorque = s.crankTorque = s.hubTorque = s.wheelTorque = 0.0;
  s.pedalForce = s.chainringTension = s.sprocketTension = s.thrustForce = 0.0;
}

PhysiologyGroup& physiologyGroup() { return kPhysiologyThreadInstance.get(); }
MaterialGroup& materialGroup() { return kMaterialThreadInstance.get(); }
PatternBrakingGroup& patternBrakingGroup() { return kPatternBrakingThreadInstance.get(); }

void resetSimulationGroups() {
  std::memset(&physiologyGroup(), 0, sizeof physiologyGroup());
  std::memset(&materialGroup(), 0, sizeof materialGroup());
  std::memset(&patternBrakingGroup(), 0, sizeof patternBrakingGroup());
}

}  // namespace velkora
