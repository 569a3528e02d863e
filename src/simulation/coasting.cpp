#include "simulation/coasting.h"

#include <algorithm>
#include <cmath>

#include "base/settings_record.h"
#include "physics/physics_constants.h"
#include "physics/resistances.h"
#include "physics/simulation_state.h"
#include "physics/solvers.h"
#include "platform/platform.h"
#include "base/profile_record.h"
#include "simulation/motion_integration.h"

namespace velkora {
namespace {

constexpr double kCoastStep = 0.1;            // s, step of the "auto" interval
constexpr double kCoastAccelerationFloor = 0.0005;  // m/s2, end of an unlimited run
constexpr double kCoastTimeLimit = 900.0;     // s
constexpr double kPoisedTolerance = 0.001;    // W
constexpr double kReachedTolerance = 0.01;    // m/s
constexpr double kInclinationStart = -3.0;    // %

bool finite(double v) { return std::isfinite(v); }

// The coasting integration.
//
// No power reaches the wheel; the resistance power R (signed: negative while
// the slope pulls) is taken at the velocity the step is heading for and
// averaged with the last one:
//   a = (0 - (Rprev + R) / 2) / (Mi v),
// and from rest, where the power balance has no velocity to divide by, the
// slope force alone: a = -sin(atan(g / 100)) M x 9.80665 / Mi. The load
// shares and coefficients follow the inclination without thrust every step.
// The step that passes the distance or the time is taken back by the
// overshoot tau: x -= tau v, v -= tau a, and it counts h - tau.
ResultCode coast(double limitDistance, double limitTime, int limitation, ProcessTable& table,
                 GraphRecord* graph, bool record) {
  SimulationState& s = simulationState();
  const ProfileRecord& profile = profileRecord();
  const double h = s.accelIntervalMode == 1 ? s.accelInterval : kCoastStep;
  if (!(h > 0) || !finite(h) || !finite(s.startVelocity) || s.startVelocity < 0 || !finite(s.inclination))
    return ResultIllegalInput;

  double holding = 0;
  powerForVelocity(PowerBaseThrust, s.startVelocity, holding);
  double resistance = wheelResistancePower(s.startVelocity);
  int count = 1;
  double t = 0, x = 0, v = s.startVelocity, a = 0;
  const double mass = profile.riderBikeMass;
  const double inertia = profile.equivalentTotalMass;
  const double fromRest = -std::sin(std::atan(s.inclination / 100.0)) * mass * kGravity / inertia;
  ResultCode code = 0;

  platform::ProgressRange range{0.0, limitation == kCoastDistance ? limitDistance : limitTime, 0.0};
  MotionStep step;
  GearState state{};
  int i = 0;
  auto describe = [&] {
    step.velocity = v;
    step.acceleration = a;
    step.distance = x;
    step.time = t;
    step.frontTeeth = state.chainringTeeth;
    step.rearTeeth = state.sprocketTeeth;
    step.ratio = state.ratio;
    step.cadence = state.cadence;
  };
  if (record) {
    step.gearIndex = findNearestGear(ratioForUsualCadence(v));
    state = gearStateAt(step.gearIndex, v);
    const double c = state.cadence;
    s.pedalingPower = holding;
    s.pedalingTorque = c != 0 ? holding / (c / 60.0 * 2.0 * kPi) : 0.0;
    s.pedalForce = c != 0 ? s.pedalingTorque / kGravity / (profile.crankLength / 1000.0) : 0.0;
    if (graph) {
      graph->npoints = table.count;
      if (!initGraphRecord(*graph, kGraphCoasting)) graph = nullptr;
    }
  }

  for (;;) {
    if (record) {
      if (i > table.count) break;
      // The gear only labels the row: the one a rider would be in at v.
      step.gearIndex = findNearestGear(ratioForUsualCadence(v));
      state = gearStateAt(step.gearIndex, v);
      describe();
      recordProcessRow(step, table, i);
      if (graph && i < graph->npoints) {
        graph->at(i, 0) = t;
        graph->at(i, 1) = v * 3.6;
        graph->at(i, 2) = x;
        graph->at(i, 3) = a;
      }
    }
    clearPowerChain(s);
    const double previous = resistance;
    resistancePowerAtWheel(v + a * h, resistance);
    a = v == 0 ? fromRest : (0 - (previous + resistance) / 2) / (inertia * v);
    computeRollingCoefficient(0.0);
    if (!finite(a)) {
      code = ResultIllegalInput;
      break;
    }
    const double dv = a * h;
    if (v + dv < 0) {
      // Rolling backwards: the bicycle has stopped on a climb.
      code = ResultVelocityTooSmall;
      break;
    }
    x += (v + dv / 2) * h;
    v += dv;

    if (limitation == kCoastUnlimited) {
      if (a < kCoastAccelerationFloor) break;
    } else {
      double tau = -1;
      if (limitation == kCoastDistance && x >= limitDistance)
        tau = v > 0 ? (x - limitDistance) / v : 0.0;
      else if (limitation == kCoastTime && t >= limitTime - h)
        tau = t - (limitTime - h);
      if (tau >= 0) {
        x -= tau * v;
        v -= tau * a;
        t += h - tau;
        ++count;
        if (record) ++i;
        break;
      }
    }
    ++count;
    t += h;
    if (record) {
      ++i;
      if (limitation != kCoastUnlimited) {
        range.current = limitation == kCoastDistance ? x : t;
        platform::stepProgressRange(range);
      }
    }
    if (t >= kCoastTimeLimit) break;
  }

  s.velocity = v;
  s.sectorTime = t;
  s.distance = x;
  s.accel = t > 0 ? (v - s.startVelocity) / t : 0.0;
  if (record) {
    if (i <= table.count) {
      describe();
      recordProcessRow(step, table, i);
    }
    if (i < table.count) table.count = i;
    if (graph) {
      graph->npoints = std::min(i, graph->npoints);
      publishGraphRecord(*graph);
    }
  } else {
    table.count = count;
  }
  return code;
}

// The search scheme of the poised velocity and gradient: the signed power
// at the wheel moves the variable; the step shrinks to 0.3 after each run
// in the marked direction.
struct PoisedMove {
  double value;
  double step;
  bool marked = false;
};

}  // namespace

double rollingGradient() {
  const ProfileRecord& profile = profileRecord();
  const double share =
      profile.riderBikeMass * profile.rollingCoefficientCombined * tyreWidthRollingFactor() /
      profile.equivalentTotalMass;
  return std::tan(std::asin(-share)) * 100.0;
}

ResultCode checkRollingGradient() {
  SimulationState& s = simulationState();
  // A gradient that is not a number does not roll either.
  if (!(s.inclination <= rollingGradient() - 0.01)) {
    s.velocity = 0;
    return ResultGradientTooSmall;
  }
  return 0;
}

ResultCode findPoisedVelocity() {
  SimulationState& s = simulationState();
  PoisedMove move{1.4, 2.8};
  const double first = wheelResistancePower(move.value);
  platform::ProgressRange range{std::fabs(first), kPoisedTolerance, std::fabs(first)};
  ResultCode code = 0;
  for (int moves = 0;; ++moves) {
    const double power = wheelResistancePower(move.value);
    if (!finite(power)) {
      code = ResultIllegalInput;
      break;
    }
    range.current = std::fabs(power);
    platform::stepProgressRange(range);
    if (std::fabs(power) < kPoisedTolerance) break;
    if (moves == kSearchIterations) {
      code = ResultNotConverged;
      break;
    }
    if (power < 0) {
      move.value += move.step;
      move.marked = true;
    } else {
      if (move.marked) {
        move.step *= 0.3;
        move.marked = false;
      }
      move.value -= move.step;
    }
  }
  s.velocity = move.value < 0 ? 0.0 : move.value;
  return code;
}

ResultCode findPoisedInclination() {
  SimulationState& s = simulationState();
  const double v = s.velocity;
  PoisedMove move{kInclinationStart, 1.0};
  s.inclination = move.value;
  const double first = wheelResistancePower(v);
  platform::ProgressRange range{std::fabs(first), kPoisedTolerance, std::fabs(first)};
  ResultCode code = 0;
  for (int moves = 0;; ++moves) {
    s.inclination = move.value;
    const double power = wheelResistancePower(v);
    if (!finite(power)) {
      code = ResultIllegalInput;
      break;
    }
    range.current = std::fabs(power);
    platform::stepProgressRange(range);
    if (std::fabs(power) < kPoisedTolerance) break;
    if (moves == kSearchIterations) {
      code = ResultNotConverged;
      break;
    }
    if (power > 0) {
      move.value -= move.step;  // steeper
      move.marked = true;
    } else {
      if (move.marked) {
        move.step *= 0.3;
        move.marked = false;
      }
      move.value += move.step;
    }
  }
  s.inclination = move.value;
  return code;
}

namespace {

// The gradient search for a limited run; sizing keeps the step count of
// the last run (the table is allocated after the search).
ResultCode findInclinationFor(double distance, double time, int limitation, ProcessTable& sizing) {
  SimulationState& s = simulationState();
  const double target = s.velocity;
  PoisedMove move{kInclinationStart, 0.1};
  s.inclination = move.value;
  if (coast(distance, time, limitation, sizing, nullptr, false) & ResultIllegalInput)
    return ResultIllegalInput;
  platform::ProgressRange range{std::fabs(target - s.velocity), kReachedTolerance, 0.0};
  int moves = 0;
  for (; moves < kSearchIterations; ++moves) {
    if (!(s.inclination <= rollingGradient() - 0.01)) break;
    coast(distance, time, limitation, sizing, nullptr, false);
    const double error = target - s.velocity;
    if (!finite(error)) return ResultIllegalInput;
    range.current = std::fabs(error);
    platform::stepProgressRange(range);
    if (std::fabs(error) < kReachedTolerance) break;
    if (error < 0) {
      move.value += move.step;  // too fast: flatter
      move.marked = true;
    } else {
      if (move.marked) {
        move.step *= 0.3;
        move.marked = false;
      }
      move.value -= move.step;
    }
    s.inclination = move.value;
  }
  if (moves == kSearchIterations) return ResultNotConverged;
  return classifyConvergence(s.velocity, target);
}

}  // namespace

ResultCode findInclinationForDistance(double distance) {
  ProcessTable sizing;
  return findInclinationFor(distance, 0, kCoastDistance, sizing);
}

ResultCode findInclinationForTime(double time) {
  ProcessTable sizing;
  return findInclinationFor(0, time, kCoastTime, sizing);
}

ResultCode coastPoweredZero(double distance, double time, int limitation, ProcessTable& table) {
  return coast(distance, time, limitation, table, nullptr, false);
}

ResultCode tableCoastPoweredZero(double distance, double time, int limitation, GraphRecord& graph,
                                 ProcessTable& table, bool graphSwitch) {
  return coast(distance, time, limitation, table, graphSwitch ? &graph : nullptr, true);
}

ResultCode runCoasting(GraphRecord& graph, ProcessTable& table) {
  SimulationState& s = simulationState();
  const int target = workingSettings().simulationVariant;
  const int64_t option = s.inclinationOption;
  if (target != 0 && target != 1) return 0;
  if (option < 0 || option > 2) return ResultIllegalInput;
  const int limitation = static_cast<int>(option);
  const double distance = s.distance;
  const double time = s.sectorTime;
  bool graphSwitch = workingSettings().expressGraph != 0;
  // The poised velocity of an unlimited run: the coasting runs after the
  // search start from startVelocity and must not replace it.
  double poised = 0;
  ResultCode code = 0;
  double tableDistance = 0, tableTime = 0;

  if (target == 0) {
    code = checkRollingGradient();
    if (code != 0) return code;
    if (limitation == kCoastUnlimited) {
      findPoisedVelocity();
      poised = s.velocity;
      s.sectorTime = s.distance = 0;
      code = coastPoweredZero(0, 0, kCoastUnlimited, table);
    } else if (limitation == kCoastDistance) {
      s.sectorTime = 0;
      tableDistance = distance;
      code = coastPoweredZero(distance, 0, kCoastDistance, table);
    } else {
      s.distance = 0;
      tableTime = time;
      code = coastPoweredZero(0, time, kCoastTime, table);
    }
  } else {
    if (!(s.velocity > 0)) return ResultVelocityTooSmall;
    if (limitation == kCoastUnlimited) {
      poised = s.velocity;
      code = findPoisedInclination();
      s.sectorTime = s.distance = 0;
      coastPoweredZero(0, 0, kCoastUnlimited, table);
    } else if (limitation == kCoastDistance) {
      code = findInclinationFor(distance, 0, kCoastDistance, table);
      s.sectorTime = 0;
      tableDistance = distance;
      graphSwitch = true;
    } else {
      code = findInclinationFor(0, time, kCoastTime, table);
      s.distance = 0;
      tableTime = time;
      graphSwitch = true;
    }
  }

  if (code == 0) {
    if (allocateProcessTable(table)) {
      code = tableCoastPoweredZero(tableDistance, tableTime, limitation, graph, table, graphSwitch);
      if (code != 0) releaseProcessTable(table);
    }
  }
  if (limitation == kCoastUnlimited) s.velocity = poised;
  return code;
}

SimulationKindRegistration coastingKind() {
  SimulationKindRegistration kind;
  kind.titleFormat = "inclination and velocity powered zero which calculation target is '%s'";
  kind.variantNames[0] = "final velocity";
  kind.variantNames[1] = "inclination";
  kind.transient = true;
  kind.graphMode = kGraphCoasting;
  kind.run = runCoasting;
  kind.section = reportCoasting;
  kind.afterReport = printCoastingTable;
  return kind;
}

}  // namespace velkora
