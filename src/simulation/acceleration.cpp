#include "simulation/acceleration.h"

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
  return finite(s.power) && finite(s.startVelocity) && finite(s.endVelocity) &&
         finite(s.inclination) && s.startVelocity >= 0;
}

// What the table run keeps beside the plain run.
struct TableRecording {
  ProcessTable* table = nullptr;
  GraphRecord* graph = nullptr;  // null without the graph switch
};

// The acceleration integration.
//
// State: velocity v, distance x, time t, acceleration a of the last step,
// gear g, shift pause. Each step of length dt: the pedaling power at the
// cadence of the gear (0 during a shift pause, when the bicycle coasts) goes
// through the drivetrain to the thrust power Pt; the resistance power R is
// taken at the velocity the step is heading for (v + a dt) and averaged with
// the last one, so
//   a = (Pt - (Rprev + R) / 2) / (Mi v)
// (power balance of the accelerated equivalent mass Mi). From rest the power
// balance has no velocity to divide by: during the kick the thrust force
// acts against the slope force,
//   a = (Ft - sin(atan(g / 100)) M) x 9.80665 / Mi   (Ft, M in kgf, kg).
// Then v and x advance with the trapezoid rule; the step that crosses the
// ending velocity is cut at the crossing, its share f = (v - vend) / dv
// taken back from every sum.
ResultCode integrate(bool constantPower, ProcessTable& table, const TableRecording* recording) {
  SimulationState& s = simulationState();
  const ProfileRecord& profile = profileRecord();
  const bool assisted = assistedRun();
  const bool record = recording != nullptr;
  const bool withAssist = assisted && record;

  if (!inputsUsable(s) || s.power < 0 || s.startVelocity >= s.endVelocity) return ResultIllegalInput;
  double sustained = 0;
  runVelocityForPower(PowerBasePedaling, sustained, s.power);
  if (!(s.startVelocity < sustained)) return ResultTooShortPower;
  const double dt = runTimeStep(s.accelIntervalMode, s.accelInterval, sustained);
  if (!(dt > 0)) return ResultIllegalInput;

  int32_t gear = startingGear(s.accelStartGearMode, s.accelStartGear, s.startVelocity);
  ChainSums sums;
  double maxAccel = 0;
  double v = s.startVelocity, x = 0, t = 0, a = 0, pause = 0;
  // The thrust power that holds the starting velocity: the table's first
  // row shows it; the resistance before the first step is its signed form.
  double holding = 0;
  runPowerForVelocity(PowerBaseThrust, s.startVelocity, holding);
  double resistance = wheelResistancePower(s.startVelocity);
  int count = 1;
  ResultCode code = 0;
  const double mass = profile.riderBikeMass;
  const double inertia = profile.equivalentTotalMass;
  const double slopeForce = std::sin(std::atan(s.inclination / 100.0)) * mass;  // kgf
  const double kickVelocity = constantPower ? kKickVelocityConstantPower : kKickVelocity;

  PowerBins bins;
  platform::ProgressRange range{s.startVelocity, s.endVelocity, s.startVelocity};
  GraphRecord* graph = record ? recording->graph : nullptr;
  int i = 0;
  if (record) {
    openPowerBins(bins, s.sectorTime);
    const double c = gearStateAt(gear, v).cadence;
    s.pedalingPower = holding;
    s.pedalingTorque = c != 0 ? holding / (c / 60.0 * 2.0 * kPi) : 0.0;
    s.pedalForce = c != 0 ? s.pedalingTorque / kGravity / (profile.crankLength / 1000.0) : 0.0;
    if (graph) {
      graph->npoints = table.count;
      if (!initGraphRecord(*graph, kGraphMotion)) graph = nullptr;
    }
  }

  MotionStep step;
  auto describe = [&](const GearState& at) {
    step.previousResistancePower = step.resistancePower;
    step.velocity = v;
    step.acceleration = a;
    step.distance = x;
    step.time = t;
    step.frontTeeth = at.chainringTeeth;
    step.rearTeeth = at.sprocketTeeth;
    step.ratio = at.ratio;
    step.cadence = at.cadence;
    step.gearIndex = gear;
  };

  GearState state{};
  for (;;) {
    state = gearStateAt(gear, v);
    if (record) {
      if (i > table.count) break;
      describe(state);
      recordProcessRow(step, table, i);
      if (graph && i < graph->npoints) {
        const double row[7] = {t, v * 3.6, x, a, s.pedalingPower, s.pedalingTorque, state.cadence};
        for (int j = 0; j < 7; ++j) graph->at(i, j) = row[j];
      }
    }

    const bool coasting = pause > 0;
    const bool kick = !coasting && s.startVelocity == 0 && t < s.initialKickTime;
    if (coasting) {
      clearPowerChain(s);
      if (assisted) clearAssistChain();
      pause -= dt;
    } else {
      GearState drive = state;
      if (kick) drive.cadence = gearStateAt(gear, v + kickVelocity).cadence;
      s.pedalingPower = constantPower ? s.power : pedalingPowerOnCurve(s.power, drive.cadence);
      runChainFromPedals(drive, v);
    }

    const double previous = resistance;
    resistancePowerAtWheel(v + a * dt, resistance);
    step.resistancePower = resistance;
    const double meanResistance = (previous + resistance) / 2;
    if (kick) {
      a = (s.thrustForce - slopeForce) * kGravity / inertia;
    } else if (v > 0) {
      a = (s.thrustPower - meanResistance) / (inertia * v);
    } else {
      // At rest after the kick (or without one): nothing to accelerate.
      code |= ResultCannotAccelerate;
      break;
    }
    if (!finite(a)) {
      code = ResultIllegalInput;
      break;
    }
    if (!kick && !coasting && a < kAccelerationFloor) {
      code |= a < 0 ? ResultCannotAccelerate : ResultPowerFaded;
      break;
    }
    // The bicycle would roll backwards (a kick or a shift pause on a climb
    // too steep for the power): it cannot accelerate.
    if (v + a * dt <= 0) {
      code |= ResultCannotAccelerate;
      break;
    }

    computeRollingCoefficient(s.thrustForce);
    if (s.thrustForce > profile.loadShare[1] * profile.frictionCoefficientCombined * mass)
      code |= ResultWheelSpin;

    maxAccel = std::max(maxAccel, a);
    sums.add(dt, withAssist);
    if (record) accumulatePowerBins(bins, dt, s.pedalingPower);

    const double dv = a * dt;
    x += (v + dv / 2) * dt;
    v += dv;
    if (v >= s.endVelocity) {
      const double f = (v - s.endVelocity) / dv;
      sums.cut(dt, f, withAssist);
      x -= (s.endVelocity + v) / 2 * dt * f;
      t += (1 - f) * dt;
      v = s.endVelocity;
      if (record) {
        range.current = v;
        platform::stepProgressRange(range);
      }
      break;
    }

    const int32_t shifts = shiftUp(gear, v, meanResistance);
    if (shifts > 0) pause = shifts * profile.shiftingTimeLoss;

    if (record) {
      range.current = v;
      platform::stepProgressRange(range);
      ++i;
    }
    ++count;
    t += dt;
    if (t >= kRunTimeLimit) {
      code = ResultNotConverged;
      break;
    }
  }

  s.accel = t > 0 ? (s.endVelocity - s.startVelocity) / t : 0.0;
  s.sectorTime = t;
  s.distance = x;
  s.velocity = v;
  s.maxAccel = maxAccel;
  sums.store(t, withAssist);
  if (v > s.topGearVelocity) code |= ResultOverMaxPoweredVelocity;

  if (record) {
    // The final state: where the run ended, in the gear and at the cadence
    // of its last step.
    if (i <= table.count) {
      describe(state);
      recordProcessRow(step, table, i);
    }
    if (i < table.count) table.count = i;
    trainingFactors().normalizedPower = normalizedPower(bins);
    if (graph) {
      graph->npoints = std::min(i, graph->npoints);
      publishGraphRecord(*graph);
    }
  } else {
    table.count = count;
  }
  return code;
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
    case Measure::SectorTime: return s.sectorTime;
    case Measure::Distance: return s.distance;
    case Measure::Accele: return s.accel;
    default: return s.meanPedalingPower;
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

ResultCode searchAccelerationDistance(ProcessTable& table) {
  return searchFromEndPower(Measure::Distance, 0.1, table);
}

ResultCode searchAccelerationAccele(ProcessTable& table) {
  return searchFromEndPower(Measure::Accele, 0.0015, table);
}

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
  const char* names[] = {"maxi power", "mean power", "PEV as maxi", "PEV as mean", "sector time",
                         "distance", "accele", "gravity", "constant power"};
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
