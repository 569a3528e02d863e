#include "simulation/coasting.h"

#include <algorithm>
#include <cmath>

#include "base/profile_record.h"
#include "base/settings_record.h"
#include "physics/physics_constants.h"
#include "physics/resistances.h"
#include "physics/simulation_state.h"
#include "physics/solvers.h"
#include "platform/platform.h"
#include "simulation/motion_integration.h"

namespace velkora {
namespace {

constexpr double kCoastStep = 0.1;                  // s, step of the "auto" interval
constexpr double kCoastAccelerationFloor = 0.0005;  // m/s2, end of an unlimited run
constexpr double kCoastTimeLimit = 900.0;           // s
constexpr double kPoisedTolerance = 0.001;          // W
constexpr double kReachedTolerance = 0.01;          // m/s
constexpr double kInclinationStart = -3.0;          // %

bool finite(double v) { return std::isfinite(v); }

// The step terms of coasting (the frame is MotionFrame's).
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
struct Coasting : MotionKind {
  SimulationState& s = simulationState();
  double inertia = 0;
  double fromRest = 0;
  double limitDistance = 0, limitTime = 0;
  int limitation = kCoastUnlimited;
  ResultCode code = 0;
  MotionGraph coastGraph;

  // The gear only labels the row: the one a rider would be in at v.
  MotionStep row(const MotionFrame& frame) const {
    MotionStep step;
    step.gearIndex = findNearestGear(ratioForUsualCadence(frame.v));
    const GearState state = gearStateAt(step.gearIndex, frame.v);
    step.velocity = frame.v;
    step.acceleration = frame.a;
    step.distance = frame.x;
    step.time = frame.t;
    step.frontTeeth = state.chainringTeeth;
    step.rearTeeth = state.sprocketTeeth;
    step.ratio = state.ratio;
    step.cadence = state.cadence;
    return step;
  }

  void graphRow(const MotionFrame& frame, double* cells) const {
    cells[0] = frame.t;
    cells[1] = frame.v * 3.6;
    cells[2] = frame.x;
    cells[3] = frame.a;
  }

  void drive(MotionFrame&) { clearPowerChain(s); }

  bool accelerate(MotionFrame& frame, double meanResistance) {
    double& a = frame.a;
    a = frame.v == 0 ? fromRest : (0 - meanResistance) / (inertia * frame.v);
    computeRollingCoefficient(0.0);
    if (!finite(a)) {
      code = ResultIllegalInput;
      return false;
    }
    if (frame.v + a * frame.h < 0) {
      // Rolling backwards: the bicycle has stopped on a climb.
      code = ResultVelocityTooSmall;
      return false;
    }
    return true;
  }

  bool ended(MotionFrame& frame) {
    // Unlimited, the run ends where coasting no longer speeds the bicycle
    // up; that step counts neither in the steps nor in the time.
    if (limitation == kCoastUnlimited) return frame.a < kCoastAccelerationFloor;
    double tau = -1;
    if (limitation == kCoastDistance && frame.x >= limitDistance)
      tau = frame.v > 0 ? (frame.x - limitDistance) / frame.v : 0.0;
    else if (limitation == kCoastTime && frame.t >= limitTime - frame.h)
      tau = frame.t - (limitTime - frame.h);
    if (!(tau >= 0)) return false;
    frame.x -= tau * frame.v;
    frame.v -= tau * frame.a;
    frame.t += frame.h - tau;
    ++frame.count;
    frame.nextRow();
    return true;
  }
};

ResultCode coast(double limitDistance, double limitTime, int limitation, ProcessTable& table, GraphRecord* graph,
                 bool record) {
  SimulationState& s = simulationState();
  const ProfileRecord& profile = profileRecord();
  const double h = s.accelIntervalMode == 1 ? s.accelInterval : kCoastStep;
  if (!(h > 0) || !finite(h) || !finite(s.startVelocity) || s.startVelocity < 0 || !finite(s.inclination))
    return ResultIllegalInput;

  double holding = 0;
  powerForVelocity(PowerBaseThrust, s.startVelocity, holding);
  MotionFrame frame;
  frame.h = h;
  frame.timeLimit = kCoastTimeLimit;
  frame.resistance = wheelResistancePower(s.startVelocity);
  frame.v = s.startVelocity;
  Coasting run;
  run.inertia = profile.equivalentTotalMass;
  run.fromRest = -std::sin(std::atan(s.inclination / 100.0)) * profile.riderBikeMass * kGravity / run.inertia;
  run.limitDistance = limitDistance;
  run.limitTime = limitTime;
  run.limitation = limitation;

  if (record) {
    frame.table = &table;
    if (limitation != kCoastUnlimited) {
      frame.progress = platform::ProgressRange{0.0, limitation == kCoastDistance ? limitDistance : limitTime, 0.0};
      frame.progressOf = limitation == kCoastDistance ? &frame.x : &frame.t;
    }
    const double c = gearStateAt(findNearestGear(ratioForUsualCadence(frame.v)), frame.v).cadence;
    s.pedalingPower = holding;
    s.pedalingTorque = c != 0 ? holding / (c / 60.0 * 2.0 * kPi) : 0.0;
    s.pedalForce = c != 0 ? s.pedalingTorque / kGravity / (profile.crankLength / 1000.0) : 0.0;
    if (graph) {
      run.coastGraph.open(*graph, kGraphCoasting, table.count);
      if (run.coastGraph.graph) frame.graph = &run.coastGraph;
    }
  }

  frame.run(run);

  s.velocity = frame.v;
  s.sectorTime = frame.t;
  s.distance = frame.x;
  s.accel = frame.t > 0 ? (frame.v - s.startVelocity) / frame.t : 0.0;
  if (record) {
    // The final row, like every other, is labelled at its own velocity.
    frame.finishRows(run);
    run.coastGraph.publish(frame.row);
  } else {
    table.count = frame.count;
  }
  return run.code;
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
  const double share = profile.riderBikeMass * profile.rollingCoefficientCombined * tyreWidthRollingFactor() /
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
  if (coast(distance, time, limitation, sizing, nullptr, false) & ResultIllegalInput) return ResultIllegalInput;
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

ResultCode tableCoastPoweredZero(double distance, double time, int limitation, GraphRecord& graph, ProcessTable& table,
                                 bool graphSwitch) {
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
