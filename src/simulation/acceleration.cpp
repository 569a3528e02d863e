#include "simulation/acceleration.h"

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
#include "simulation/training.h"

namespace velkora {
namespace {

// The pedaling of the kick from rest is computed this much faster (m/s),
// so that the cranks turn before the wheel does.
constexpr double kKickVelocity = 0.025;
constexpr double kKickVelocityConstantPower = 1.4;

bool finite(double v) { return std::isfinite(v); }

// The inputs a run cannot start from, whatever the dialog let through.
bool inputsUsable(const SimulationState& s) {
  return finite(s.power) && finite(s.startVelocity) && finite(s.endVelocity) && finite(s.inclination) &&
         s.startVelocity >= 0;
}

// What the table run keeps beside the plain run.
struct TableRecording {
  ProcessTable* table = nullptr;
  GraphRecord* graph = nullptr;  // null without the graph switch
};

// The step terms of acceleration (the frame is MotionFrame's, the pedaling
// PedalingRun's).
//
// The thrust power Pt of the step's chain against the mean resistance:
//   a = (Pt - (Rprev + R) / 2) / (Mi v)
// (power balance of the accelerated equivalent mass Mi). From rest the power
// balance has no velocity to divide by: during the kick the thrust force
// acts against the slope force,
//   a = (Ft - sin(atan(g / 100)) M) x 9.80665 / Mi   (Ft, M in kgf, kg),
// pedaled faster than the wheel turns (kickVelocity). The run ends at the
// ending velocity, where the crossing step is cut, or when the acceleration
// fades; the gears shift up.
struct Acceleration : PedalingRun {
  double mass = 0, inertia = 0;
  double slopeForce = 0;  // kgf
  double kickVelocity = 0;
  bool kick = false;
  ResultCode code = 0;

  void drive(MotionFrame& frame) {
    kick = !pauseAhead() && s.startVelocity == 0 && frame.t < s.initialKickTime;
    PedalingRun::drive(frame, kick, kickVelocity);
  }

  bool accelerate(MotionFrame& frame, double meanResistance) {
    double& a = frame.a;
    if (kick) {
      a = (s.thrustForce - slopeForce) * kGravity / inertia;
    } else if (frame.v > 0) {
      a = (s.thrustPower - meanResistance) / (inertia * frame.v);
    } else {
      // At rest after the kick (or without one): nothing to accelerate.
      code |= ResultCannotAccelerate;
      return false;
    }
    if (!finite(a)) {
      code = ResultIllegalInput;
      return false;
    }
    if (!kick && !paused && a < kAccelerationFloor) {
      code |= a < 0 ? ResultCannotAccelerate : ResultPowerFaded;
      return false;
    }
    // The bicycle would roll backwards (a kick or a shift pause on a climb
    // too steep for the power): it cannot accelerate.
    if (frame.v + a * frame.h <= 0) {
      code |= ResultCannotAccelerate;
      return false;
    }
    computeRollingCoefficient(s.thrustForce);
    if (s.thrustForce > profile.loadShare[1] * profile.frictionCoefficientCombined * mass) code |= ResultWheelSpin;
    maxAccel = std::max(maxAccel, a);
    account(frame.h);
    return true;
  }

  bool ended(MotionFrame& frame) {
    if (!(frame.v >= s.endVelocity)) return false;
    cross(frame);
    return true;
  }

  void afterStep(MotionFrame& frame, double meanResistance) { afterShift(shiftUp(gear, frame.v, meanResistance)); }

  void timeUp(MotionFrame&) { code = ResultNotConverged; }
};

ResultCode integrate(bool constantPower, ProcessTable& table, const TableRecording* recording) {
  SimulationState& s = simulationState();
  if (!inputsUsable(s) || s.power < 0 || s.startVelocity >= s.endVelocity) return ResultIllegalInput;
  double sustained = 0;
  runVelocityForPower(PowerBasePedaling, sustained, s.power);
  if (!(s.startVelocity < sustained)) return ResultTooShortPower;
  const double dt = runTimeStep(s.accelIntervalMode, s.accelInterval, sustained);
  if (!(dt > 0)) return ResultIllegalInput;

  Acceleration run;
  run.constantPower = constantPower;
  MotionFrame frame;
  frame.timeLimit = kRunTimeLimit;
  run.begin(frame, dt, s.accelStartGearMode, s.accelStartGear, table, recording != nullptr,
            recording ? recording->graph : nullptr);
  run.mass = run.profile.riderBikeMass;
  run.inertia = run.profile.equivalentTotalMass;
  run.slopeForce = std::sin(std::atan(s.inclination / 100.0)) * run.mass;
  run.kickVelocity = constantPower ? kKickVelocityConstantPower : kKickVelocity;
  frame.run(run);
  run.finish(frame, table);
  if (s.velocity > s.topGearVelocity) run.code |= ResultOverMaxPoweredVelocity;
  return run.code;
}

// --- searches ----------------------------------------------------------------------

// The pedaling power that holds the ending velocity on the gradient.
double powerForEndVelocity() {
  double power = 0;
  runPowerForVelocity(PowerBasePedaling, simulationState().endVelocity, power);
  return power;
}

enum class Measure { MeanPower, SectorTime, Distance, Accele };

SearchProbe probe(Measure measure, double target) {
  const SimulationState& s = simulationState();
  SearchProbe p;
  switch (measure) {
    case Measure::MeanPower:
      p.error = s.meanPedalingPower - target;
      p.rise = s.meanPedalingPower < target;
      break;
    case Measure::SectorTime:
      p.error = s.sectorTime - target;
      p.rise = s.sectorTime > target;
      break;
    case Measure::Distance:
      p.error = s.distance - target;
      p.rise = s.distance > target;
      break;
    case Measure::Accele:
      p.error = s.accel - target;
      p.rise = s.accel < target;
      break;
  }
  return p;
}

double measured(Measure measure) {
  const SimulationState& s = simulationState();
  switch (measure) {
    case Measure::SectorTime:
      return s.sectorTime;
    case Measure::Distance:
      return s.distance;
    case Measure::Accele:
      return s.accel;
    default:
      return s.meanPedalingPower;
  }
}

// The search of the maximal power from a start power and step; the codes of
// the runs inside are not kept.
ResultCode search(Measure measure, double target, double step, double tolerance, const SearchProbe& first,
                  ProcessTable& table) {
  SimulationState& s = simulationState();
  double power = s.power;
  ResultCode code = searchPower(power, step, tolerance, first, [&](double p) {
    s.power = p;
    runAccelerationMaxiPower(table);
    return probe(measure, target);
  });
  if (code != 0) return code;
  return classifyConvergence(s.velocity, s.endVelocity);
}

// The searches that start from the run at the power for the ending velocity,
// which gives the limit of the reachable targets.
ResultCode searchFromEndPower(Measure measure, double tolerance, ProcessTable& table) {
  SimulationState& s = simulationState();
  const double target = measure == Measure::SectorTime ? s.sectorTime
                        : measure == Measure::Distance ? s.distance
                                                       : s.accel;
  if (!inputsUsable(s) || !finite(target) || !(target > 0) || s.startVelocity >= s.endVelocity)
    return ResultIllegalInput;
  const double endPower = powerForEndVelocity();
  s.power = endPower;
  // A limit run that could not start leaves no limit to compare with.
  const ResultCode limitRun = runAccelerationMaxiPower(table);
  if (limitRun & (ResultIllegalInput | ResultTooShortPower)) return limitRun & kFatalMask;
  const double limit = measured(measure);
  if (!finite(limit)) return ResultIllegalInput;
  if (measure == Measure::Accele) {
    s.lowerLimit = limit;
    s.upperLimit = 0;
    if (target < limit) return ResultAcceleTooHigh;
  } else {
    s.lowerLimit = 0;
    s.upperLimit = limit;
    if (target > limit) return measure == Measure::SectorTime ? ResultSectorTimeTooLong : ResultDistanceTooLong;
  }
  return search(measure, target, 0.2 * endPower, tolerance, probe(measure, target), table);
}

// Fills the allocated table with the table run of the reference factor.
ResultCode tableRun(GraphRecord& graph, ProcessTable& table, bool constantPower, ResultCode code) {
  if (isFatal(code)) return code;
  if (!allocateProcessTable(table)) return code;
  const bool graphSwitch = workingSettings().expressGraph != 0;
  if (constantPower)
    tableAccelerationConstantPower(graph, table, graphSwitch);
  else
    tableAccelerationMaxiPower(graph, table, graphSwitch);
  return code;
}

ResultCode runKindOne(GraphRecord& graph, ProcessTable& table) { return runAcceleration(graph, table); }

}  // namespace

ResultCode runAccelerationMaxiPower(ProcessTable& table) { return integrate(false, table, nullptr); }

ResultCode runAccelerationConstantPower(ProcessTable& table) { return integrate(true, table, nullptr); }

ResultCode tableAccelerationMaxiPower(GraphRecord& graph, ProcessTable& table, bool graphSwitch) {
  const TableRecording recording{&table, graphSwitch ? &graph : nullptr};
  return integrate(false, table, &recording);
}

ResultCode tableAccelerationConstantPower(GraphRecord& graph, ProcessTable& table, bool graphSwitch) {
  const TableRecording recording{&table, graphSwitch ? &graph : nullptr};
  return integrate(true, table, &recording);
}

ResultCode searchAccelerationMeanPower(ProcessTable& table) {
  SimulationState& s = simulationState();
  if (!inputsUsable(s) || !(s.power > 0) || s.startVelocity >= s.endVelocity) return ResultIllegalInput;
  s.meanPowerTarget = s.power;
  const double target = s.power;
  const double step = 0.4 * powerForEndVelocity();
  const ResultCode first = runAccelerationMaxiPower(table);
  if (first & ResultIllegalInput) return ResultIllegalInput;
  return search(Measure::MeanPower, target, step, 0.001, probe(Measure::MeanPower, target), table);
}

ResultCode searchAccelerationSectorTime(ProcessTable& table) {
  return searchFromEndPower(Measure::SectorTime, 0.01, table);
}

ResultCode searchAccelerationDistance(ProcessTable& table) { return searchFromEndPower(Measure::Distance, 0.1, table); }

ResultCode searchAccelerationAccele(ProcessTable& table) { return searchFromEndPower(Measure::Accele, 0.0015, table); }

ResultCode runAcceleration(GraphRecord& graph, ProcessTable& table) {
  SimulationState& s = simulationState();
  ResultCode code = 0;
  switch (workingSettings().simulationVariant) {
    case 0:
      code = tableRun(graph, table, false, runAccelerationMaxiPower(table));
      break;
    case 1:
      code = tableRun(graph, table, false, searchAccelerationMeanPower(table));
      break;
    case 2:
    case 3: {
      if (!(s.startVelocity < s.endVelocity)) return ResultIllegalInput;
      s.power = powerForEndVelocity();
      if (workingSettings().simulationVariant == 2) {
        code = runAccelerationMaxiPower(table);
      } else {
        s.meanPowerTarget = s.power;
        code = searchAccelerationMeanPower(table);
      }
      code = tableRun(graph, table, false, code & ~ResultOverMaxPoweredVelocity);
      break;
    }
    case 4:
      code = tableRun(graph, table, false, searchAccelerationSectorTime(table));
      break;
    case 5:
      code = tableRun(graph, table, false, searchAccelerationDistance(table));
      break;
    case 6:
      code = tableRun(graph, table, false, searchAccelerationAccele(table));
      break;
    case 7:
      // The target in G; the search works in m/s2, and the smallest
      // reachable acceleration is kept in G like the target.
      s.accel = s.gravity * kGravity;
      code = searchAccelerationAccele(table);
      s.lowerLimit = s.lowerLimit / kGravity;
      s.upperLimit = 0;
      code = tableRun(graph, table, false, code);
      break;
    case 8:
      code = tableRun(graph, table, true, runAccelerationConstantPower(table));
      break;
    default:
      break;
  }
  return code;
}

SimulationKindRegistration accelerationKind() {
  SimulationKindRegistration kind;
  kind.titleFormat = "acceleration which calculation referer is '%s' %s";
  const char* names[] = {"maxi power", "mean power", "PEV as maxi", "PEV as mean",   "sector time",
                         "distance",   "accele",     "gravity",     "constant power"};
  for (int i = 0; i < 9; ++i) kind.variantNames[i] = names[i];
  kind.transient = true;
  kind.trainingFactors = true;
  kind.processTableTitle = kAccelerationProcessTitle;
  kind.graphMode = kGraphMotion;
  kind.run = runKindOne;
  kind.referenceValue = formatReferenceValue;
  kind.linesBeforeResult = reportAccelerationHeader;
  kind.section = reportAcceleration;
  return kind;
}

}  // namespace velkora
