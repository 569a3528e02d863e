// The braking stages of deceleration: the force of a constant-force braking
// run that meets a target (maximal or mean thrust power, sector time,
// distance, mean deceleration), by the search scheme of the pedaling
// searches with the force in place of the power. "More braking" is a more
// negative force, so the force "rises" by a negative step.

#include <cmath>

#include "physics/physics_constants.h"
#include "physics/simulation_state.h"
#include "physics/solvers.h"
#include "simulation/braking.h"
#include "simulation/motion_integration.h"

namespace velkora {
namespace {

enum class Target { MaxPower, MeanPower, SectorTime, Distance, Accele };

double measuredValue(Target target) {
  const SimulationState& s = simulationState();
  switch (target) {
    case Target::MaxPower:
      return s.maxThrustPower;
    case Target::MeanPower:
      return s.meanThrustPower;
    case Target::SectorTime:
      return s.sectorTime;
    case Target::Distance:
      return s.distance;
    default:
      return s.accel;
  }
}

// Every target needs more braking while its measured value is above it.
SearchProbe probeOf(Target target, double wanted) {
  SearchProbe p;
  const double value = measuredValue(target);
  p.error = value - wanted;
  p.rise = value > wanted;
  return p;
}

ResultCode searchForce(Target target, double wanted, double start, double step, double tolerance, ProcessTable& table) {
  SimulationState& s = simulationState();
  if (!std::isfinite(start) || !std::isfinite(step)) return ResultIllegalInput;
  s.force = start;
  const ResultCode first = runConstantForceBraking(table);
  if (isFatal(first)) return first;
  double force = start;
  const ResultCode code = searchPower(force, step, tolerance, probeOf(target, wanted), [&](double f) {
    s.force = f;
    runConstantForceBraking(table);
    return probeOf(target, wanted);
  });
  if (code != 0) return code;
  return classifyConvergence(s.velocity, s.endVelocity);
}

bool velocitiesUsable() {
  const SimulationState& s = simulationState();
  return std::isfinite(s.startVelocity) && s.endVelocity >= 0 && s.endVelocity < s.startVelocity;
}

}  // namespace

ResultCode searchBrakingMaxiPower(ProcessTable& table) {
  SimulationState& s = simulationState();
  if (!(s.power < 0) || !velocitiesUsable()) return ResultIllegalInput;
  const double start = s.power / (s.startVelocity * kGravity);
  return searchForce(Target::MaxPower, s.power, start, 0.4 * start, 0.001, table);
}

ResultCode searchBrakingMeanPower(ProcessTable& table) {
  SimulationState& s = simulationState();
  if (!(s.power < 0) || !velocitiesUsable()) return ResultIllegalInput;
  const double start = s.power / (s.startVelocity * kGravity);
  return searchForce(Target::MeanPower, s.power, start, 0.4 * start, 0.001, table);
}

ResultCode searchBrakingSectorTime(ProcessTable& table) {
  SimulationState& s = simulationState();
  const double wanted = s.sectorTime;
  if (!(wanted > 0) || !velocitiesUsable()) return ResultIllegalInput;
  const ResultCode code = searchForce(Target::SectorTime, wanted, -5.0, -2.0, 0.01, table);
  s.sectorTime = wanted;
  return code;
}

ResultCode searchBrakingDistance(ProcessTable& table) {
  SimulationState& s = simulationState();
  const double wanted = s.distance;
  if (!(wanted > 0) || !velocitiesUsable()) return ResultIllegalInput;
  return searchForce(Target::Distance, wanted, -7.0, -2.8, 0.1, table);
}

ResultCode searchBrakingAccele(ProcessTable& table) {
  SimulationState& s = simulationState();
  const double wanted = s.accel;
  if (!(wanted < 0) || !velocitiesUsable()) return ResultIllegalInput;
  return searchForce(Target::Accele, wanted, -7.0, -2.8, 0.0015, table);
}

}  // namespace velkora
