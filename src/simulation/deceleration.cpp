#include "simulation/deceleration.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/profile_record.h"
#include "base/settings_record.h"
#include "physics/brake_heat.h"
#include "physics/gear_table.h"
#include "physics/physics_constants.h"
#include "physics/resistances.h"
#include "physics/simulation_state.h"
#include "physics/solvers.h"
#include "platform/platform.h"
#include "simulation/acceleration.h"
#include "simulation/braking.h"
#include "simulation/coasting.h"
#include "simulation/motion_integration.h"
#include "simulation/training.h"

namespace velkora {
namespace {

bool finite(double v) { return std::isfinite(v); }

bool inputsUsable(const SimulationState& s) {
  return finite(s.power) && finite(s.startVelocity) && finite(s.endVelocity) && finite(s.inclination) &&
         s.endVelocity >= 0;
}

int32_t gearsInTable() { return std::clamp(profileRecord().gearCount, 0, kGearTableCapacity); }

// Shift down after a step: while g > 0 and v is below the entry's
// shift-down speed, move down one entry at a time, adding the changes of
// chainring and sprocket index to n, and stop when v - meanResistance / Mi x
// n x Ts is below the new entry's shift-up speed or v is not below its
// shift-down speed. Returns n.
int32_t shiftDown(int32_t& gear, double velocity, double meanResistance) {
  const ProfileRecord& profile = profileRecord();
  const GearEntry* gears = gearTable().gears;
  if (gear <= 0 || gear >= gearsInTable() || !(velocity < gears[gear].speedAtShiftDownCadence)) return 0;
  const double perShift = meanResistance / profile.equivalentTotalMass * profile.shiftingTimeLoss;
  int32_t n = 0;
  while (gear > 0) {
    const GearEntry& from = gears[gear];
    const GearEntry& to = gears[gear - 1];
    --gear;
    n += std::abs(to.chainringIndex - from.chainringIndex) + std::abs(to.sprocketIndex - from.sprocketIndex);
    if (velocity - perShift * n < to.speedAtShiftUpCadence || !(velocity < to.speedAtShiftDownCadence)) break;
  }
  return n;
}

struct TableRecording {
  ProcessTable* table = nullptr;
  GraphRecord* graph = nullptr;
};

// The velocity at which the rider coasts with zero power: the poise of the
// signed wheel power (0 where the slope cannot keep the bike rolling).
double coastingVelocity() {
  SimulationState& s = simulationState();
  const double kept = s.velocity;
  findPoisedVelocity();
  const double v = s.velocity;
  s.velocity = kept;
  return v;
}

// The velocity that the pedaling power `power` holds on the gradient.
double sustainedVelocity(double power) {
  if (power == 0) return coastingVelocity();
  double v = 0;
  runVelocityForPower(PowerBasePedaling, v, power);
  return v;
}

// The step terms of deceleration (see deceleration.h; the frame is
// MotionFrame's, the pedaling PedalingRun's): the power balance at every
// step, the run ends at the ending velocity (the crossing step cut) or where
// the power holds the bicycle, the gears shift down, and no wheel-spin
// check: the load shares stay as the run began.
struct Deceleration : PedalingRun {
  double inertia = 0;
  ResultCode code = 0;

  void drive(MotionFrame& frame) { PedalingRun::drive(frame, false, 0.0); }

  bool accelerate(MotionFrame& frame, double meanResistance) {
    const double next = (s.thrustPower - meanResistance) / (inertia * frame.v);
    if (!finite(next)) {
      code |= ResultIllegalInput;
      return false;
    }
    // The power holds the bicycle: the run ends with the state before the step.
    if (std::fabs(next) < kAccelerationFloor) return false;
    frame.a = next;
    if (std::fabs(next) > std::fabs(maxAccel)) maxAccel = next;
    account(frame.h);
    return true;
  }

  bool ended(MotionFrame& frame) {
    if (!(frame.v <= s.endVelocity)) return false;
    cross(frame);
    return true;
  }

  void afterStep(MotionFrame& frame, double meanResistance) { afterShift(shiftDown(gear, frame.v, meanResistance)); }

  void timeUp(MotionFrame&) { code |= ResultNotConverged; }
};

ResultCode integrate(bool constantPower, ProcessTable& table, const TableRecording* recording) {
  SimulationState& s = simulationState();
  const bool record = recording != nullptr;
  if (!inputsUsable(s) || s.endVelocity >= s.startVelocity) return ResultIllegalInput;
  if (s.power < 0) {
    s.braking = 1;
    return 0;
  }
  Deceleration run;
  if (!record) {
    if (coastingVelocity() >= s.startVelocity) return ResultCannotDecelerateCoasting;
    const double held = sustainedVelocity(s.power);
    if (held >= s.startVelocity) return ResultCannotDecelerate;
    if (held > s.endVelocity) run.code |= ResultDecelerationSettlesAbove;
  }
  const double dt = runTimeStep(s.decelIntervalMode, s.decelInterval, s.startVelocity);
  if (!(dt > 0)) return ResultIllegalInput;

  run.constantPower = constantPower;
  MotionFrame frame;
  frame.timeLimit = kRunTimeLimit;
  run.begin(frame, dt, s.decelStartGearMode, s.decelStartGear, table, record, record ? recording->graph : nullptr);
  run.inertia = run.profile.equivalentTotalMass;
  frame.run(run);
  run.finish(frame, table);
  return run.code;
}

// The pedaling power that holds the ending velocity on the gradient.
double powerForEndVelocity() {
  double power = 0;
  runPowerForVelocity(PowerBasePedaling, simulationState().endVelocity, power);
  return power;
}

enum class Measure { MeanPower, SectorTime, Distance, Accele };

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

double& target(Measure measure) {
  SimulationState& s = simulationState();
  switch (measure) {
    case Measure::SectorTime:
      return s.sectorTime;
    case Measure::Distance:
      return s.distance;
    case Measure::Accele:
      return s.accel;
    default:
      return s.meanPowerTarget;
  }
}

// For deceleration the power rises while the measured value is below the
// target.
SearchProbe probe(Measure measure, double wanted) {
  SearchProbe p;
  const double value = measured(measure);
  p.error = value - wanted;
  p.rise = value < wanted;
  return p;
}

// `first` is the probe of a run already made (the progress starts from its
// error); the search runs from the start power in `power`.
ResultCode searchPedaling(Measure measure, double wanted, double step, double tolerance, const SearchProbe& first,
                          ProcessTable& table) {
  SimulationState& s = simulationState();
  double power = s.power;
  const ResultCode code = searchPower(power, step, tolerance, first, [&](double p) {
    s.power = p;
    runDecelerationMaxiPower(table);
    return probe(measure, wanted);
  });
  if (code != 0) return code;
  return classifyConvergence(s.velocity, s.endVelocity);
}

ResultCode brakingStageOf(Measure measure, ProcessTable& table) {
  switch (measure) {
    case Measure::SectorTime:
      return searchBrakingSectorTime(table);
    case Measure::Distance:
      return searchBrakingDistance(table);
    case Measure::Accele:
      return searchBrakingAccele(table);
    default:
      return searchBrakingMeanPower(table);
  }
}

// Sector time, distance and accele: the coasting run and the run at the
// power for the ending velocity bound the targets.
ResultCode searchTarget(Measure measure, double tolerance, ResultCode tooFar, ProcessTable& table) {
  SimulationState& s = simulationState();
  const double wanted = target(measure);
  if (!inputsUsable(s) || !finite(wanted) || s.endVelocity >= s.startVelocity) return ResultIllegalInput;
  if (measure == Measure::Accele && wanted > 0) return ResultIllegalInput;
  const double endPower = powerForEndVelocity();
  s.power = 0;
  const ResultCode coasting = runDecelerationMaxiPower(table);
  if (isFatal(coasting)) return coasting;
  const double x0 = measured(measure);
  const SearchProbe coastingProbe = probe(measure, wanted);
  double xe = x0, start = 0;
  if (s.endVelocity != 0) {
    s.power = endPower;
    runDecelerationMaxiPower(table);
    xe = measured(measure);
    start = xe != x0 ? endPower * (xe - wanted) / (xe - x0) : 0.0;
  }
  s.upperLimit = xe;
  s.lowerLimit = x0;
  if (wanted > xe - tolerance) return coasting | tooFar;
  if (x0 > wanted) {
    target(measure) = wanted;
    s.braking = 1;
    return brakingStageOf(measure, table);
  }
  if (!finite(start)) return ResultIllegalInput;
  s.power = start;
  return searchPedaling(measure, wanted, 0.2 * start, tolerance, coastingProbe, table);
}

void clearStage() { clearBrakeHeat(); }

// The table run of the reference factor, or the braking table run when the
// solver handed over.
ResultCode tableRun(GraphRecord& graph, ProcessTable& table, bool constantPower, ResultCode code) {
  SimulationState& s = simulationState();
  if (isFatal(code)) return code;
  const int graphSwitch = workingSettings().expressGraph != 0 ? 1 : 0;
  if (s.braking == 1) {
    clearStage();
    if (constantPower)
      tableConstantPowerBraking(graph, table, graphSwitch);
    else
      tableConstantForceBraking(graph, table, graphSwitch);
    summarizeBrakeEnergy(s.inclination, s.distance, s.startVelocity, s.endVelocity);
    return code;
  }
  if (!allocateProcessTable(table)) return code;
  if (constantPower)
    tableDecelerationConstantPower(graph, table, graphSwitch != 0);
  else
    tableDecelerationMaxiPower(graph, table, graphSwitch != 0);
  return code;
}

}  // namespace

ResultCode runDecelerationMaxiPower(ProcessTable& table) { return integrate(false, table, nullptr); }

ResultCode runDecelerationConstantPower(ProcessTable& table) { return integrate(true, table, nullptr); }

ResultCode tableDecelerationMaxiPower(GraphRecord& graph, ProcessTable& table, bool graphSwitch) {
  const TableRecording recording{&table, graphSwitch ? &graph : nullptr};
  return integrate(false, table, &recording);
}

ResultCode tableDecelerationConstantPower(GraphRecord& graph, ProcessTable& table, bool graphSwitch) {
  const TableRecording recording{&table, graphSwitch ? &graph : nullptr};
  return integrate(true, table, &recording);
}

ResultCode searchDecelerationMeanPower(ProcessTable& table) {
  SimulationState& s = simulationState();
  if (!inputsUsable(s) || s.endVelocity >= s.startVelocity) return ResultIllegalInput;
  s.meanPowerTarget = s.power;
  if (s.power < 0) {
    s.braking = 1;
    clearStage();
    return searchBrakingMeanPower(table);
  }
  const double endPower = powerForEndVelocity();
  if (s.power > endPower) return ResultCannotDecelerate;
  const ResultCode first = runDecelerationMaxiPower(table);
  if (isFatal(first)) return first;
  const ResultCode code = searchPedaling(Measure::MeanPower, s.meanPowerTarget, 0.4 * endPower, 0.001,
                                         probe(Measure::MeanPower, s.meanPowerTarget), table);
  if (isFatal(code)) return code;
  if (s.requiredPowerAtMaxCadence > endPower) return code | ResultCannotDecelerate;
  return code;
}

ResultCode prepareDecelerationPev(ProcessTable& table) {
  SimulationState& s = simulationState();
  const ProfileRecord& profile = profileRecord();
  if (!inputsUsable(s) || s.endVelocity >= s.startVelocity) return ResultIllegalInput;
  const double endPower = powerForEndVelocity();
  ResultCode code = 0;
  if (s.totalDrag < 0) {
    // The slope pulls harder than all drag at the ending velocity: brake
    // with that force.
    s.power = 0;
    s.force = s.totalDrag;
    s.braking = 1;
    clearStage();
    code = runConstantForceBraking(table);
  } else {
    const double r = ratioForUsualCadence(s.endVelocity);
    const double ratio = gearTable().gears[std::clamp(findNearestGear(r), 0, kGearTableCapacity - 1)].ratio;
    const double cm = profile.cadencePoweredMax;
    const double c = ratio > 0 ? profile.cadenceUsual * r / ratio : 0.0;
    // At twice the powered-max cadence the curve gives nothing for any
    // maximum: the rider cannot pedal there.
    s.power = c > 0 && c < 2 * cm ? cm * endPower * cm / (2 * cm - c) / c : 0.0;
    code = runDecelerationMaxiPower(table);
  }
  return code & ~ResultGearRatioTooLarge;
}

ResultCode searchDecelerationSectorTime(ProcessTable& table) {
  return searchTarget(Measure::SectorTime, 0.01, ResultSectorTimeTooLong, table);
}

ResultCode searchDecelerationDistance(ProcessTable& table) {
  return searchTarget(Measure::Distance, 0.1, ResultDistanceTooLong, table);
}

ResultCode searchDecelerationAccele(ProcessTable& table) {
  return searchTarget(Measure::Accele, 0.0015, ResultAcceleTooHigh, table);
}

ResultCode runDeceleration(GraphRecord& graph, ProcessTable& table) {
  SimulationState& s = simulationState();
  ResultCode code = 0;
  switch (workingSettings().simulationVariant) {
    case 0:
      code = runDecelerationMaxiPower(table);
      if (!isFatal(code) && s.braking == 1) {
        clearStage();
        code = searchBrakingMaxiPower(table);
      }
      return tableRun(graph, table, false, code);
    case 1:
      return tableRun(graph, table, false, searchDecelerationMeanPower(table));
    case 2:
      return tableRun(graph, table, false, prepareDecelerationPev(table));
    case 3:
      return tableRun(graph, table, false, searchDecelerationSectorTime(table));
    case 4:
      return tableRun(graph, table, false, searchDecelerationDistance(table));
    case 5:
      return tableRun(graph, table, false, searchDecelerationAccele(table));
    case 6:
      s.accel = s.gravity * kGravity;
      code = searchDecelerationAccele(table);
      s.lowerLimit /= 35.30394;
      s.upperLimit /= 35.30394;
      return tableRun(graph, table, false, code);
    case 7:
      code = runDecelerationConstantPower(table);
      if (!isFatal(code) && s.braking == 1) {
        // The braking table run needs the step count of its plain run.
        clearStage();
        code = runConstantPowerBraking(table);
      }
      return tableRun(graph, table, true, code);
    default:
      return 0;
  }
}

}  // namespace velkora
