#include "simulation/braking.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "physics/gear_table.h"
#include "physics/physics_constants.h"
#include "physics/resistances.h"
#include "physics/simulation_state.h"
#include "physics/solvers.h"
#include "platform/platform.h"
#include "base/profile_record.h"
#include "physics/brake_heat.h"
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
  graph = &record;
  stride = strideFor(std::max(steps, 0), kBrakingGraphBudget);
  record.npoints = std::max(steps, 0) / stride + 1;
  capacity = record.npoints;
  if (!initGraphRecord(record, kGraphBraking)) {
    graph = nullptr;
    return;
  }
  rows = 0;
  calls = 0;
}

void ThinnedGraph::append(double t, double v, double x) {
  if (!graph) return;
  const long call = calls++;
  if (call % stride != 0 || rows >= capacity) return;
  graph->at(rows, 0) = t;
  graph->at(rows, 1) = v * 3.6;
  graph->at(rows, 2) = x;
  graph->at(rows, 3) = brakeTemperatureOf(0);
  graph->at(rows, 4) = brakeTemperatureOf(1);
  ++rows;
}

void ThinnedGraph::publish() {
  if (!graph) return;
  graph->npoints = rows;
  publishGraphRecord(*graph);
  graph = nullptr;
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

// The braking run of every pattern and stage. See braking.h for the
// integration.
ResultCode integrateBraking(const BrakingOptions& o) {
  SimulationState& s = simulationState();
  ProfileRecord& p = profileRecord();
  if (!(s.endVelocity < s.startVelocity) || !(s.endVelocity >= 0) || !std::isfinite(s.startVelocity))
    return ResultIllegalInput;
  const double h = o.h;
  if (!(h > 0) || !std::isfinite(h)) return ResultIllegalInput;
  const double mass = p.riderBikeMass;
  const double inertialMass = p.equivalentTotalMass;
  const double slopeCosine = std::cos(std::atan(s.inclination / 100.0));
  const double wheelRadius = (p.wheelDiameter[1] / 2.0 + p.tyreSize[1]) / 1000.0;  // m
  const int gear = brakingGear(s.startVelocity);

  const double force = s.force;
  // The slope forces are prepared once, from the load shares the previous
  // run left (a table run after its plain run, or the force found by a
  // search, starts with the rolling drag of that braking force); the table
  // run's row bound keeps a run that needs one step more than its plain run
  // within the table.
  double R = wheelResistancePower(s.startVelocity);
  int count = 1;
  double t = 0, x = 0, v = s.startVelocity, a = 0;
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
  double sumPower = 0, sumTorque = 0, sumForce = 0;
  ResultCode code = 0;
  int row = 0;
  long step = 0;
  platform::ProgressRange progress{s.startVelocity, s.endVelocity, s.startVelocity};

  for (;; ++step) {
    if (!o.plain) {
      s.pedalingPower = 0;
      s.pedalingTorque = 0;
      s.pedalForce = 0;
    }
    // A table run that needs more steps than its plain run counted (it may
    // start from other load shares) runs on to its end; only its rows stop
    // at the table's capacity.
    if (o.table && row <= o.table->count) {
      if (step % o.tableStride == 0) {
        recordProcessRow(motionRow(o.timeOffset + t, v, a, o.distanceOffset + x, gear), *o.table, row);
        ++row;
      }
    }
    if (o.graph) o.graph->append(o.timeOffset + t, v, o.distanceOffset + x);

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
    const double Rprev = R;
    resistancePowerAtWheel(v + a * h, R);
    a = (s.thrustPower - (Rprev + R) / 2.0) / (inertialMass * v);
    computeRollingCoefficient(s.thrustForce);
    if (std::fabs(s.thrustForce) > slopeCosine * mass * p.frictionCoefficientCombined) code |= ResultSlipAndFall;
    if (std::fabs(a) > std::fabs(s.maxAccel)) s.maxAccel = a;
    if (!std::isfinite(a)) {
      code |= ResultNotConverged;
      break;
    }
    if (std::fabs(a) < kStillAcceleration) break;
    sumPower += s.thrustPower * h;
    sumTorque += s.wheelTorque * h;
    sumForce += s.thrustForce * h;
    const double dv = a * h;
    const double vStart = v;
    x += (v + dv / 2.0) * h;
    v += dv;
    if (o.heat) brakeHeatStep(s.thrustPower, h, vStart);
    if (v <= s.endVelocity) {
      const double f = (v - s.endVelocity) / dv;
      sumPower -= s.thrustPower * h * f;
      sumTorque -= s.wheelTorque * h * f;
      sumForce -= s.thrustForce * h * f;
      x -= (s.endVelocity + v) / 2.0 * h * f;
      t += (1.0 - f) * h;
      v = s.endVelocity;
      if (o.heat) undoLastHeatStep(f);
      break;
    }
    if (x >= o.limitDistance) {
      const double tau = (x - o.limitDistance) / v;
      if (o.heat) undoLastHeatStep(tau / h);
      t += h - tau;
      v -= tau * a;
      x = o.limitDistance;
      break;
    }
    if (o.progress) {
      progress.current = v;
      platform::stepProgressRange(progress);
    }
    ++count;
    t += h;
    if (t >= kBrakingTimeLimit) {
      code |= ResultNotConverged;
      break;
    }
  }

  if (o.table) {
    recordProcessRow(motionRow(o.timeOffset + t, v, a, o.distanceOffset + x, gear), *o.table,
                     std::min(row, o.table->count));
    o.table->count = std::min(row, o.table->count);
  }
  s.velocity = v;
  s.sectorTime = t;
  s.distance = x;
  if (o.plainTable) o.plainTable->count = count;
  if (o.plain || o.table) {
    s.accel = t > 0 ? (s.endVelocity - s.startVelocity) / t : 0.0;
    s.meanThrustPower = t > 0 ? sumPower / t : 0.0;
    s.meanWheelTorque = t > 0 ? sumTorque / t : 0.0;
    s.meanThrustForce = t > 0 ? sumForce / t : 0.0;
    s.meanPedalingPower = s.meanCrankPower = s.meanHubPower = 0;
    s.meanPedalingTorque = s.meanCrankTorque = s.meanHubTorque = 0;
    s.meanPedalForce = s.meanChainringTension = s.meanSprocketTension = 0;
  }
  return code;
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
