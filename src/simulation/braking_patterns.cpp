// Constant velocity braking and intermittent braking.

#include <algorithm>
#include <cmath>

#include "base/profile_record.h"
#include "physics/brake_heat.h"
#include "physics/physics_constants.h"
#include "physics/resistances.h"
#include "physics/simulation_state.h"
#include "platform/platform.h"
#include "simulation/braking.h"
#include "simulation/braking_internal.h"
#include "simulation/coasting.h"
#include "simulation/motion_integration.h"

namespace velkora {

using namespace braking_detail;

namespace {

constexpr double kHoldStep = 0.1;  // s, heat steps of constant velocity braking
constexpr int kMaxCoastSteps = 10'000'000;

// Steps 1 to 3 of constant velocity braking: the checks, the braking power
// P (W, negative) and the force that holds the velocity.
ResultCode holdVelocity(double& power) {
  SimulationState& s = simulationState();
  const ProfileRecord& p = profileRecord();
  const double v = s.endVelocity;
  // The gradient below which the bike starts rolling by itself.
  if (s.inclination > rollingGradient() - 0.01) return ResultGradientTooSmall;
  // Standing still is no braking down the descent (and the heat steps would
  // never cover the distance).
  if (!(v > 0) || !std::isfinite(v)) return ResultVelocityTooSmall;
  power = wheelResistancePower(v);
  if (power >= 0) {
    findCoastingPoise();
    return ResultNoBrakingNeeded;
  }
  s.force = p.wheelCircumference[1] * power / ((p.wheelDiameter[1] / 2.0 + p.tyreSize[1]) * v * 2.0 * kPi * kGravity);
  computeRollingCoefficient(s.force);
  return 0;
}

// Step 4: heat steps of 0.1 s over the time of the distance; returns the
// number of steps. With a graph, a row after each heat step.
int holdSteps(double power, ThinnedGraph* graph) {
  const SimulationState& s = simulationState();
  const double v = s.endVelocity;
  const double duration = patternBrakingGroup().brakingTotalDistance / v;
  int count = 1;
  double t = 0;
  platform::ProgressRange progress{0.0, duration, 0.0};
  while (t <= duration) {
    brakeHeatStep(power, kHoldStep, v);
    if (graph) {
      graph->append(t, v, t * v);
      progress.current = t;
      platform::stepProgressRange(progress);
    }
    ++count;
    t += kHoldStep;
  }
  const double f = (t - duration) / kHoldStep;
  if (f > 0) undoLastHeatStep(f);
  return count;
}

}  // namespace

ResultCode runConstantVelocityBraking(ProcessTable& table) {
  SimulationState& s = simulationState();
  double power = 0;
  const ResultCode code = holdVelocity(power);
  if (code != 0) return code;
  const double duration = patternBrakingGroup().brakingTotalDistance / s.endVelocity;
  if (!(duration >= 0) || !std::isfinite(duration)) return ResultIllegalInput;
  table.count = holdSteps(power, nullptr);
  s.sectorTime = std::trunc(duration + 0.5);
  return 0;
}

ResultCode graphConstantVelocityBraking(GraphRecord& graph, int graphSwitch) {
  SimulationState& s = simulationState();
  double power = 0;
  const ResultCode code = holdVelocity(power);
  if (code != 0) return code;
  const double duration = patternBrakingGroup().brakingTotalDistance / s.endVelocity;
  if (!(duration >= 0) || !std::isfinite(duration)) return ResultIllegalInput;
  ThinnedGraph thinned;
  if (graphSwitch == 1) {
    const double steps = std::floor(duration / kHoldStep) + 2;
    thinned.open(graph, steps < 2e9 ? static_cast<int>(steps) : 2'000'000'000);
  }
  holdSteps(power, graphSwitch == 1 ? &thinned : nullptr);
  thinned.publish();
  s.sectorTime = std::trunc(duration + 0.5);
  return 0;
}

// --- intermittent braking ----------------------------------------------------------

namespace {

double coastStepLength() {
  const SimulationState& s = simulationState();
  return s.accelIntervalMode == 1 ? s.accelInterval : 0.1;
}

struct CoastOptions {
  bool heat = false;
  ThinnedGraph* graph = nullptr;
  double timeOffset = 0;
  double distanceOffset = 0;
};

// Coasting with zero power from startVelocity over the distance (m).
ResultCode coast(double distance, int& steps, const CoastOptions& o) {
  SimulationState& s = simulationState();
  const ProfileRecord& p = profileRecord();
  const double h = coastStepLength();
  if (!(h > 0) || !std::isfinite(h)) return ResultIllegalInput;
  const double mass = p.riderBikeMass;
  const double inertialMass = p.equivalentTotalMass;
  clearPowerChain(s);
  double v = s.startVelocity, x = 0, t = 0, a = 0;
  double R = wheelResistancePower(v);
  int count = 1;
  ResultCode code = 0;
  while (x < distance) {
    if (o.graph) o.graph->append(o.timeOffset + t, v, o.distanceOffset + x);
    const double Rprev = R;
    resistancePowerAtWheel(v + a * h, R);
    if (v > 0) {
      a = (0.0 - (Rprev + R) / 2.0) / (inertialMass * v);
    } else {
      // From rest the power formula has no value: the slope alone.
      a = -std::sin(std::atan(s.inclination / 100.0)) * mass * kGravity / inertialMass;
    }
    computeRollingCoefficient(0.0);
    const double dv = a * h;
    x += (v + dv / 2.0) * h;
    v += dv;
    t += h;
    if (o.heat) brakeCoolStep(h, v);
    if (!std::isfinite(v) || (v <= 0 && a <= 0)) {
      // Rolled to a stop (or back): the part cannot be covered.
      code |= ResultNotConverged;
      break;
    }
    if (x >= distance) {
      const double tau = (x - distance) / v;
      if (o.heat) undoLastHeatStep(tau / h);
      t -= tau;
      v -= tau * a;
      x = distance;
      break;
    }
    ++count;
    // The part with heat stops at 900 s; the plain part has a bound on its
    // steps only (a descent always carries the bike on).
    if (o.heat && t >= kBrakingTimeLimit) break;
    if (count > kMaxCoastSteps) {
      code |= ResultNotConverged;
      break;
    }
  }
  steps = count;
  s.distance = x;
  s.velocity = v;
  s.sectorTime = t;
  s.accel = t > 0 ? (v - s.startVelocity) / t : 0.0;
  return code;
}

// One braking part of a sector: steps of 0.01 s with heat until the braking
// velocity, or over the distance.
ResultCode brakeSector(double distance, double timeOffset, double distanceOffset, ThinnedGraph* graph) {
  BrakingOptions o;
  o.h = 0.01;
  o.heat = true;
  o.plain = false;
  o.progress = true;
  o.graph = graph;
  o.limitDistance = distance;
  o.timeOffset = timeOffset;
  o.distanceOffset = distanceOffset;
  return integrateBraking(o);
}

void sectorRow(ProcessTable& table, int row, double t, double x) {
  if (row < 0 || row >= table.capacity()) return;
  const ProfileRecord& p = profileRecord();
  const size_t k = static_cast<size_t>(row);
  table.time[k] = t;
  table.distance[k] = x;
  table.velocity[k] = simulationState().velocity;
  table.frontBrakeTemperature[k] = p.brakeTemperature[0];
  table.rearBrakeTemperature[k] = p.brakeTemperature[1];
  table.frontHeat[k] = p.brakeHeat[0] / 1000.0;
  table.frontRadiate[k] = p.brakeRadiate[0] / 1000.0;
  table.frontResidual[k] = (p.brakeHeat[0] + p.brakeRadiate[0]) / 1000.0;
}

}  // namespace

ResultCode coastSector(double distance, int& steps) { return coast(distance, steps, CoastOptions{}); }

ResultCode prepareIntermittentBraking(IntermittentPlan& plan) {
  SimulationState& s = simulationState();
  const PatternBrakingGroup& distances = patternBrakingGroup();
  plan = IntermittentPlan{};
  const double poised = findCoastingPoise();
  if (s.endVelocity >= poised) return ResultNoBrakingNeeded;
  if (!(s.endVelocity >= 0)) return ResultIllegalInput;
  ProcessTable counter;
  s.startVelocity = poised;
  ResultCode code = runConstantForceBraking(counter);
  if (isFatal(code)) return code;
  const double braking = s.distance;
  // A force that gravity holds before the braking velocity never ends a
  // braking part.
  if (s.velocity > s.endVelocity) return ResultBrakingIntervalTooShort;
  if (braking > distances.brakingIntervalDistance) return ResultBrakingIntervalTooShort;
  const double sectors = std::trunc(distances.brakingTotalDistance / distances.brakingIntervalDistance);
  if (!(sectors >= 0) || sectors > kMaxBrakingSectors) return ResultBrakingIntervalTooShort;
  plan.brakingDistance = braking;
  plan.sectors = static_cast<int>(sectors);
  platform::ProgressRange progress{0.0, sectors + 6, 0.0};
  int steps = 0;
  for (int pass = 1; pass <= 5; ++pass) {
    s.startVelocity = s.endVelocity;
    int coastSteps = 0;
    code = coastSector(distances.brakingIntervalDistance - braking, coastSteps);
    if (isFatal(code)) return code;
    steps = coastSteps;
    s.startVelocity = s.velocity;
    if (s.startVelocity > s.endVelocity) {
      code = runConstantForceBraking(counter);
      if (isFatal(code)) return code;
      steps += counter.count;
    }
    progress.current = pass;
    platform::stepProgressRange(progress);
  }
  const double capacity = (sectors + 1) * steps;
  plan.graphCapacity = capacity < 2e9 ? static_cast<int>(capacity) : 2'000'000'000;
  return 0;
}

ResultCode tableIntermittentBraking(GraphRecord& graph, ProcessTable& table, int graphSwitch,
                                    const IntermittentPlan& plan) {
  SimulationState& s = simulationState();
  const PatternBrakingGroup& distances = patternBrakingGroup();
  const double interval = distances.brakingIntervalDistance;
  const double braking = plan.brakingDistance;
  const double free = interval - braking;
  const int n = plan.sectors;
  // Two rows per sector and at most two for the remainder.
  table.count = 2 * n + 2;
  if (!allocateProcessTable(table)) return ResultIllegalInput;
  ThinnedGraph thinned;
  if (graphSwitch == 1) thinned.open(graph, plan.graphCapacity);
  ThinnedGraph* g = graphSwitch == 1 ? &thinned : nullptr;
  double T = 0, X = 0;
  const double remainder = distances.brakingTotalDistance - n * interval;
  int row = 0;
  ResultCode code = 0;
  platform::ProgressRange progress{0.0, static_cast<double>(n), 0.0};
  int steps = 0;
  auto coastPart = [&](double d) {
    CoastOptions o;
    o.heat = true;
    o.graph = g;
    o.timeOffset = T;
    o.distanceOffset = X;
    const ResultCode c = coast(d, steps, o);
    T += s.sectorTime;
    X += d;
    sectorRow(table, row++, T, X);
    return c;
  };
  auto brakePart = [&](double limit, double advance) {
    s.startVelocity = s.velocity;
    if (!(s.startVelocity > s.endVelocity)) {
      // Coasting did not come above the braking velocity: nothing to brake.
      sectorRow(table, row++, T, X);
      return ResultCode{0};
    }
    const ResultCode c = brakeSector(limit, T, X, g);
    T += s.sectorTime;
    X += advance;
    sectorRow(table, row++, T, X);
    return c;
  };
  for (int k = 0; k < n; ++k) {
    s.startVelocity = s.endVelocity;
    code |= coastPart(free);
    if (isFatal(code)) break;
    code |= brakePart(distances.brakingTotalDistance, braking);
    if (isFatal(code)) break;
    progress.current = k + 1;
    platform::stepProgressRange(progress);
  }
  if (!isFatal(code) && remainder != 0) {
    s.startVelocity = s.endVelocity;
    if (remainder <= free) {
      code |= coastPart(remainder);
    } else {
      code |= coastPart(free);
      if (!isFatal(code)) code |= brakePart(remainder - free, remainder - free);
    }
  }
  s.sectorTime = T;
  table.count = row;
  thinned.publish();
  return code;
}

}  // namespace velkora
