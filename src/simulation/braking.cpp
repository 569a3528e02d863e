#include "simulation/braking.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/profile_record.h"
#include "physics/brake_heat.h"
#include "physics/gear_table.h"
#include "physics/physics_constants.h"
#include "physics/resistances.h"
#include "physics/simulation_state.h"
#include "physics/solvers.h"
#include "platform/platform.h"
#include "simulation/braking_internal.h"
#include "simulation/coasting.h"
#include "simulation/motion_integration.h"

namespace velkora {
namespace braking_detail {

int strideFor(int steps, int budget) {
  if (steps <= budget || budget <= 0) return 1;
  return (steps + budget - 1) / budget;
}

void ThinnedGraph::open(GraphRecord& record, int steps) {
  const int stride = strideFor(std::max(steps, 0), kBrakingGraphBudget);
  MotionGraph::open(record, kGraphBraking, std::max(steps, 0) / stride + 1, stride);
}

namespace {

void brakingGraphRow(double* cells, double t, double v, double x) {
  cells[0] = t;
  cells[1] = v * 3.6;
  cells[2] = x;
  cells[3] = brakeTemperatureOf(0);
  cells[4] = brakeTemperatureOf(1);
}

}  // namespace

void ThinnedGraph::append(double t, double v, double x) {
  MotionGraph::append([&](double* cells) { brakingGraphRow(cells, t, v, x); });
}

int brakingGear(double velocity) {
  const SimulationState& s = simulationState();
  const int count = std::clamp(profileRecord().gearCount, 1, kGearTableCapacity);
  return std::clamp(startingGear(s.decelStartGearMode, s.decelStartGear, velocity), 0, count - 1);
}

MotionStep motionRow(double t, double v, double a, double x, int gear) {
  const GearEntry& entry = gearTable().gears[gear];
  MotionStep row;
  row.time = t;
  row.velocity = v;
  row.acceleration = a;
  row.distance = x;
  row.frontTeeth = chainringTeethOf(entry);
  row.rearTeeth = sprocketTeethOf(entry);
  row.ratio = entry.ratio;
  const double wheelRpm = v * 60000.0 / profileRecord().wheelCircumference[1];
  row.cadence = entry.ratio > 0 ? wheelRpm / entry.ratio : 0.0;
  row.gearIndex = gear;
  return row;
}

double stepLength() {
  const SimulationState& s = simulationState();
  return s.decelIntervalMode == 1 ? s.decelInterval : 0.01;
}

namespace {

// The step terms of braking (the frame is MotionFrame's): the brake's
// thrust, a constant force (thrust power = force v g) or a constant power
// (force from the wheel torque above 30 rpm), against the mean resistance:
//   a = (Pt - (Rprev + R) / 2) / (Mi v);
// the load shares follow the thrust force, a force beyond the grip of the
// tyres warns of a slip. The run ends at the ending velocity (the crossing
// step cut), at the limit distance (the overshoot tau taken back), or where
// the bicycle settles; the heat of each step goes to the brakes.
struct Braking : MotionKind {
  SimulationState& s = simulationState();
  const ProfileRecord& p = profileRecord();
  const BrakingOptions& o;
  double mass = 0, inertialMass = 0, slopeCosine = 0, wheelRadius = 0, force = 0;
  int gear = 0;
  double sumPower = 0, sumTorque = 0, sumForce = 0;
  ResultCode code = 0;

  explicit Braking(const BrakingOptions& options) : o(options) {}

  void startStep(MotionFrame&) {
    if (o.plain) return;
    s.pedalingPower = 0;
    s.pedalingTorque = 0;
    s.pedalForce = 0;
  }

  MotionStep row(const MotionFrame& frame) const {
    return motionRow(o.timeOffset + frame.t, frame.v, frame.a, o.distanceOffset + frame.x, gear);
  }

  void graphRow(const MotionFrame& frame, double* cells) const {
    brakingGraphRow(cells, o.timeOffset + frame.t, frame.v, o.distanceOffset + frame.x);
  }

  void drive(MotionFrame& frame) {
    const double v = frame.v;
    const double wheelRpm = v * 60000.0 / p.wheelCircumference[1];
    if (o.constantPower) {
      s.thrustPower = s.power;
      if (wheelRpm > 30) {
        s.wheelTorque = s.power / (wheelRpm / 60.0 * 2.0 * kPi);
        s.thrustForce = s.wheelTorque / kGravity / wheelRadius;
      }
    } else {
      s.thrustForce = force;
      s.thrustPower = force * v * kGravity;
      if (wheelRpm > 30) s.wheelTorque = s.thrustPower / (wheelRpm / 60.0 * 2.0 * kPi);
    }
    s.maxThrustPower = std::min(s.maxThrustPower, s.thrustPower);
  }

  bool accelerate(MotionFrame& frame, double meanResistance) {
    double& a = frame.a;
    a = (s.thrustPower - meanResistance) / (inertialMass * frame.v);
    computeRollingCoefficient(s.thrustForce);
    if (std::fabs(s.thrustForce) > slopeCosine * mass * p.frictionCoefficientCombined) code |= ResultSlipAndFall;
    if (std::fabs(a) > std::fabs(s.maxAccel)) s.maxAccel = a;
    if (!std::isfinite(a)) {
      code |= ResultNotConverged;
      return false;
    }
    if (std::fabs(a) < kStillAcceleration) return false;
    sumPower += s.thrustPower * frame.h;
    sumTorque += s.wheelTorque * frame.h;
    sumForce += s.thrustForce * frame.h;
    return true;
  }

  bool ended(MotionFrame& frame) {
    const double h = frame.h;
    if (o.heat) brakeHeatStep(s.thrustPower, h, frame.stepStartVelocity);
    if (frame.v <= s.endVelocity) {
      const double f = frame.cutAtVelocity(s.endVelocity);
      sumPower -= s.thrustPower * h * f;
      sumTorque -= s.wheelTorque * h * f;
      sumForce -= s.thrustForce * h * f;
      if (o.heat) undoLastHeatStep(f);
      return true;
    }
    if (frame.x >= o.limitDistance) {
      const double tau = (frame.x - o.limitDistance) / frame.v;
      if (o.heat) undoLastHeatStep(tau / h);
      frame.t += h - tau;
      frame.v -= tau * frame.a;
      frame.x = o.limitDistance;
      return true;
    }
    return false;
  }

  void timeUp(MotionFrame&) { code |= ResultNotConverged; }
};

}  // namespace

// The braking run of every pattern and stage. See braking.h for the
// integration.
ResultCode integrateBraking(const BrakingOptions& o) {
  SimulationState& s = simulationState();
  ProfileRecord& p = profileRecord();
  if (!(s.endVelocity < s.startVelocity) || !(s.endVelocity >= 0) || !std::isfinite(s.startVelocity))
    return ResultIllegalInput;
  const double h = o.h;
  if (!(h > 0) || !std::isfinite(h)) return ResultIllegalInput;
  Braking run(o);
  run.mass = p.riderBikeMass;
  run.inertialMass = p.equivalentTotalMass;
  run.slopeCosine = std::cos(std::atan(s.inclination / 100.0));
  run.wheelRadius = (p.wheelDiameter[1] / 2.0 + p.tyreSize[1]) / 1000.0;  // m
  run.gear = brakingGear(s.startVelocity);
  run.force = s.force;

  // The slope forces are prepared once, from the load shares the previous
  // run left (a table run after its plain run, or the force found by a
  // search, starts with the rolling drag of that braking force); the table
  // run's row bound keeps a run that needs one step more than its plain run
  // within the table.
  MotionFrame frame;
  frame.h = h;
  frame.timeLimit = kBrakingTimeLimit;
  frame.resistance = wheelResistancePower(s.startVelocity);
  frame.v = s.startVelocity;
  // A table run keeps its own maxima, as its plain run does: the plain run
  // may have started from other load shares.
  if (o.plain || o.table) {
    s.maxAccel = 0;
    s.requiredPowerAtMaxCadence = 0;
    s.maxCrankPower = 0;
    s.maxHubPower = 0;
    s.maxThrustPower = 0;
  }
  if (o.constantPower) s.maxThrustPower = s.power;
  // A table run that needs more steps than its plain run counted (it may
  // start from other load shares) runs on to its end; only its rows stop
  // at the table's capacity.
  frame.table = o.table;
  frame.rows = MotionFrame::Rows::Thinned;
  frame.tableStride = o.tableStride;
  frame.graph = o.graph;
  frame.progress = platform::ProgressRange{s.startVelocity, s.endVelocity, s.startVelocity};
  if (o.progress) frame.progressOf = &frame.v;

  frame.run(run);

  frame.finishRows(run);
  s.velocity = frame.v;
  s.sectorTime = frame.t;
  s.distance = frame.x;
  if (o.plainTable) o.plainTable->count = frame.count;
  if (o.plain || o.table) {
    const double t = frame.t;
    s.accel = t > 0 ? (s.endVelocity - s.startVelocity) / t : 0.0;
    s.meanThrustPower = t > 0 ? run.sumPower / t : 0.0;
    s.meanWheelTorque = t > 0 ? run.sumTorque / t : 0.0;
    s.meanThrustForce = t > 0 ? run.sumForce / t : 0.0;
    s.meanPedalingPower = s.meanCrankPower = s.meanHubPower = 0;
    s.meanPedalingTorque = s.meanCrankTorque = s.meanHubTorque = 0;
    s.meanPedalForce = s.meanChainringTension = s.meanSprocketTension = 0;
  }
  return run.code;
}

}  // namespace braking_detail

using namespace braking_detail;

double findCoastingPoise() {
  findPoisedVelocity();
  return simulationState().velocity;
}

ResultCode runConstantForceBraking(ProcessTable& table) {
  BrakingOptions o;
  o.h = stepLength();
  o.plainTable = &table;
  return integrateBraking(o);
}

ResultCode runConstantPowerBraking(ProcessTable& table) {
  BrakingOptions o;
  o.h = stepLength();
  o.constantPower = true;
  o.plainTable = &table;
  return integrateBraking(o);
}

namespace {

ResultCode tableBraking(GraphRecord& graph, ProcessTable& table, int graphSwitch, bool constantPower) {
  SimulationState& s = simulationState();
  if (s.startVelocity <= s.endVelocity) return 0;
  if (s.maxThrustPower <= -10000) s.tableInKilowatt = 1;
  // The plain run's steps, thinned to the table budget.
  const int steps = std::max(table.count, 0);
  const int stride = strideFor(steps, kBrakingTableBudget);
  table.count = steps / stride + (steps % stride != 0 ? 1 : 0);
  if (!allocateProcessTable(table)) return ResultIllegalInput;
  double first = 0;
  powerForVelocity(PowerBaseThrust, s.startVelocity, first);
  ThinnedGraph thinned;
  if (graphSwitch == 1) thinned.open(graph, steps);
  BrakingOptions o;
  o.h = stepLength();
  o.constantPower = constantPower;
  o.heat = true;
  o.plain = false;
  o.progress = true;
  o.table = &table;
  o.tableStride = stride;
  o.graph = graphSwitch == 1 ? &thinned : nullptr;
  const ResultCode code = integrateBraking(o);
  thinned.publish();
  return code;
}

}  // namespace

ResultCode tableConstantForceBraking(GraphRecord& graph, ProcessTable& table, int graphSwitch) {
  return tableBraking(graph, table, graphSwitch, false);
}

ResultCode tableConstantPowerBraking(GraphRecord& graph, ProcessTable& table, int graphSwitch) {
  return tableBraking(graph, table, graphSwitch, true);
}

ResultCode runCriticalFullBraking(ProcessTable& table) {
  SimulationState& s = simulationState();
  const ProfileRecord& p = profileRecord();
  if (!(s.endVelocity < s.startVelocity)) return ResultIllegalInput;
  const double mass = p.riderBikeMass;
  const double slopeCosine = std::cos(std::atan(s.inclination / 100.0));
  // The deceleration k (m/s2) whose braking force uses all the grip.
  double k = -8.2, step = -2.0, force = 0;
  bool up = false, found = false;
  for (int i = 0; i < kGripSearchIterations; ++i) {
    force = mass * k / kGravity;
    computeRollingCoefficient(force);
    const double residual = slopeCosine * p.frictionCoefficientCombined * mass + force;
    if (std::fabs(residual) < 0.0015) {
      found = true;
      break;
    }
    if (residual > 0) {
      k += step;
      up = true;
    } else {
      if (up) step *= 0.7;
      k -= step;
      up = false;
    }
  }
  if (!found) return ResultNotConverged;
  s.force = force;
  ResultCode code = runConstantForceBraking(table);
  // A force just past the grip of the shifted load: ease it off.
  while ((code & ResultSlipAndFall) != 0 && s.force < 0) {
    s.force += 0.1;
    code = runConstantForceBraking(table);
  }
  if (isFatal(code)) return code;
  return classifyConvergence(s.velocity, s.endVelocity);
}

}  // namespace velkora
