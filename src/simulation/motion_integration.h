#pragma once
// Shared pieces of the time-stepped runs (acceleration, deceleration,
// braking, coasting): the run frame every step of them goes through, the
// pedaling runs' part of it, the pedaling power curve, the step length rule, the
// starting gear, the signed resistance power at the wheel, the shift-up rule,
// the running sums of the power chain, the choice between the plain and the
// e-Assist operations, and the power search scheme that the searches of
// these runs repeat.
//
// Nothing here allocates; the runs call these every integration step.
//
// Units: velocities m/s, powers W, torques Nm, forces kgf, times s, cadences
// rpm; M = riderBikeMass, Mi = equivalentTotalMass (kg, with the rotating
// wheels).

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "base/profile_record.h"
#include "physics/drivetrain.h"
#include "physics/gear_table.h"
#include "physics/resistances.h"
#include "physics/simulation_state.h"
#include "platform/platform.h"
#include "simulation/graph_record.h"
#include "simulation/process_table.h"
#include "simulation/result_code.h"
#include "simulation/training.h"

namespace velkora {

// --- the rider's power -----------------------------------------------------
//
// Pedaling power at cadence c for the maximal power P (at the powered-max
// cadence Cm): P / Cm^2 x (2 Cm - c) x c, a parabola that peaks with P at Cm
// and is 0 at 0 and 2 Cm. A rider spinning beyond 2 Cm (or at a negative
// cadence) gives nothing rather than a negative power, and a profile without
// a powered-max cadence gives 0.
double pedalingPowerOnCurve(double maxPower, double cadence);

// The same curve for one maximal power, its scale P / Cm^2 taken once.
struct PowerCurve {
  double cm = 0;     // cadencePoweredMax
  double scale = 0;  // P / Cm^2
  explicit PowerCurve(double maxPower);
  double at(double cadence) const {
    if (!(cm > 0) || !(cadence > 0) || !(cadence < 2 * cm)) return 0.0;
    return scale * (2 * cm - cadence) * cadence;
  }
};

// --- e-Assist twins ----------------------------------------------------------
//
// True when the profile has a motor (motorLocation not 0): every run then
// takes the assisted operations of the physics core.
bool assistedRun();
// powerForVelocity / velocityForPower, assisted when assistedRun().
uint32_t runPowerForVelocity(int32_t base, double velocity, double& power);
uint32_t runVelocityForPower(int32_t base, double& velocity, double power);
// powerChainFromPedals, or its assisted form at velocity v.
void runChainFromPedals(const GearState& gear, double velocity);

// --- resistance ----------------------------------------------------------------
//
// The signed resistance power at the wheel (W) at velocity v on the run's
// inclination: prepareSlopeForces, then resistancePowerAtWheel. Negative
// where the slope pulls harder than the drags. (powerForVelocity on the
// thrust link reads the same power through the drivetrain, which carries no
// negative power: it is 0 there.) Leaves the drags in SimulationState.
double wheelResistancePower(double velocity);

// --- step length and starting gear -----------------------------------------------
//
// Step length of a run: mode 1 ("input") the recording interval; mode 0
// ("auto") chooseTimeStep(0.5 / r^2) with the ratio r = vr x 60000 /
// (cadenceUsual x rear circumference) at the reference velocity vr. Returns
// 0 when no positive finite step follows (an interval of 0 or less, a
// profile without cadence or wheel): such a run cannot advance.
double runTimeStep(int32_t intervalMode, double interval, double referenceVelocity);

// Starting gear: mode 0 ("automatic") the gear nearest to the ratio at
// which the starting velocity gives the usual cadence (the lowest gear from
// rest); mode 1 ("select") the selected entry, held inside the gear table.
int32_t startingGear(int32_t gearMode, int32_t selectedGear, double startVelocity);

// Ratio r0 = v x 60000 / (cadenceUsual x rear circumference), 0 when the
// profile gives no divisor.
double ratioForUsualCadence(double velocity);

// The gear state of a gear-table entry at velocity v: ratio from the teeth,
// cadence v x 60000 / (rear circumference x ratio).
GearState gearStateAt(int32_t gear, double velocity);

// Shift up after a step: when g is below the top entry and v is above the
// entry's shift-up speed, move up one entry at a time, adding to the shift
// count n the changes of chainring and sprocket index, and stop when
// v - meanResistance / Mi x n x Ts is below the new entry's shift-up speed
// or v is not above it. Returns n (0: no shift); the caller pauses for
// n x shiftingTimeLoss.
int32_t shiftUp(int32_t& gear, double velocity, double meanResistance);

// --- the chain over a run ------------------------------------------------------------
//
// The twelve chain values, and the three motor values of the e-Assist table
// runs, summed over a run (value x step), with the maxima of the four powers.
struct ChainSums {
  double power[4] = {};       // pedaling, crank, hub, thrust: W s
  double torque[4] = {};      // pedaling, crank, hub, wheel: Nm s
  double force[4] = {};       // pedal, chainring, sprocket, thrust: kgf s
  double assist[3] = {};      // assistPower, assistTorque, assistForce
  double maxPower[4] = {};    // W
  double maxAssistPower = 0;  // W

  // Adds the chain of SimulationState for a step of dt (and its motor values
  // when withAssist); the maxima follow the powers.
  void add(double dt, bool withAssist);
  // Takes back the part f of the last step (its chain is still in
  // SimulationState).
  void cut(double dt, double f, bool withAssist);
  // Means (sum / t; 0 for t 0) and maxima into SimulationState: the mean*
  // fields, requiredPowerAtMaxCadence (the pedaling maximum), maxCrankPower,
  // maxHubPower, maxThrustPower, and with the motor assistPowerMean,
  // assistTorqueMean, assistForceMean and assistPowerMax.
  void store(double t, bool withAssist) const;
};

// Zeroes the motor's three momentary values (a shift pause of an assisted
// run: the motor stops with the rider).
void clearAssistChain();

// --- the run frame --------------------------------------------------------------------
//
// The rows of a graph written once per step (modes 2 to 4): every stride-th
// step gives a row while the capacity lasts.
struct MotionGraph {
  GraphRecord* graph = nullptr;
  int stride = 1;
  int capacity = 0;
  int rows = 0;
  long calls = 0;

  // A record of rowCapacity rows of the mode, keeping every rowStride-th
  // step; no graph when the record cannot be had.
  void open(GraphRecord& record, int mode, int rowCapacity, int rowStride = 1);
  // One call per step: fill(cells) writes the columns of the row when the
  // step keeps one.
  template <typename Fill>
  void append(Fill&& fill) {
    if (!graph) return;
    const long call = calls++;
    if (call % stride != 0 || rows >= capacity) return;
    fill(&graph->at(rows, 0));
    ++rows;
  }
  // npoints = the rows written (at most limit), handed to the graph store.
  void publish(int limit = INT_MAX);
};

struct MotionFrame;

// What a kind of run need not supply: no terms before the rows, after the
// step or at the time limit.
struct MotionKind {
  void startStep(MotionFrame&) {}
  void afterStep(MotionFrame&, double) {}
  void timeUp(MotionFrame&) {}
};

// The state of a time-stepped run and the frame that every step goes
// through, whatever moves the bicycle; the kind of run supplies the terms of
// the steps (its forces, its acceleration, its end) through `run`:
//   1. kind.startStep, then the rows at the start of the step: the process
//      row kind.row and the graph row kind.graphRow;
//   2. kind.drive: the forces at v (the chain, the thrust);
//   3. the resistance power R at the velocity the step heads for, v + a h,
//      averaged with the last one: meanResistance = (Rprev + R) / 2;
//   4. kind.accelerate (frame, meanResistance) sets a; false ends the run
//      with the state the step began with;
//   5. the trapezoid rule: dv = a h, x += (v + dv / 2) h, v += dv;
//   6. kind.ended: true ends the run, after cutting the step that crossed the
//      ending velocity (cutAtVelocity) or a limit;
//   7. kind.afterStep (frame, meanResistance), then count + 1, t + h, the
//      next row, the progress, and at the time limit kind.timeUp.
// Velocities m/s, distances m, times s, resistance powers W (signed).
struct MotionFrame {
  enum class Rows {
    // A row at the start of every step; a step that does not complete leaves
    // its row to the final state; the run stops when the table is full.
    EveryStep,
    // Every tableStride-th step adds a row while the table has room; the
    // final state follows the last row; the run goes on past a full table.
    Thinned,
  };

  double v = 0, x = 0, t = 0, a = 0;
  double h = 0;                  // step length
  double dv = 0;                 // velocity change of the step
  double stepStartVelocity = 0;  // v before the step moved
  double resistance = 0;         // R at the end of the last step
  double previousResistance = 0;
  int count = 1;   // steps, as the plain runs count them
  long steps = 0;  // steps begun
  double timeLimit = 900.0;

  ProcessTable* table = nullptr;  // null for a plain run
  Rows rows = Rows::EveryStep;
  int row = 0;  // where the next row goes
  int tableStride = 1;
  MotionGraph* graph = nullptr;
  platform::ProgressRange progress{};
  const double* progressOf = nullptr;  // &v, &x or &t; null: no progress

  template <typename Kind>
  void run(Kind& kind) {
    for (;; ++steps) {
      kind.startStep(*this);
      if (!openStep(kind)) break;
      kind.drive(*this);
      previousResistance = resistance;
      resistancePowerAtWheel(v + a * h, resistance);
      const double meanResistance = (previousResistance + resistance) / 2;
      if (!kind.accelerate(*this, meanResistance)) break;
      stepStartVelocity = v;
      dv = a * h;
      x += (v + dv / 2) * h;
      v += dv;
      if (kind.ended(*this)) break;
      kind.afterStep(*this, meanResistance);
      ++count;
      t += h;
      nextRow();
      showProgress();
      if (t >= timeLimit) {
        kind.timeUp(*this);
        break;
      }
    }
  }

  // The rows at the start of a step; false when the table is full and the
  // rows end the run.
  template <typename Kind>
  bool openStep(Kind& kind) {
    if (table) {
      if (rows == Rows::EveryStep) {
        if (row > table->count) return false;
        recordProcessRow(kind.row(*this), *table, row);
      } else if (row <= table->count && steps % tableStride == 0) {
        recordProcessRow(kind.row(*this), *table, row);
        ++row;
      }
    }
    if (graph) graph->append([&](double* cells) { kind.graphRow(*this, cells); });
    return true;
  }

  // The step that crossed `end`: the share f = (v - end) / dv beyond it is
  // taken back, x -= (end + v) / 2 h f, t += (1 - f) h, v = end. Returns f.
  double cutAtVelocity(double end) {
    const double f = (v - end) / dv;
    x -= (end + v) / 2 * h * f;
    t += (1 - f) * h;
    v = end;
    return f;
  }

  // A step that ends the run but keeps its row (the crossing step): the
  // final state goes to the next one.
  void nextRow() {
    if (table && rows == Rows::EveryStep) ++row;
  }

  void showProgress() {
    if (!progressOf) return;
    progress.current = *progressOf;
    platform::stepProgressRange(progress);
  }

  // The final state as the last row: EveryStep at the row the run ended on
  // (the table count lowered to it), Thinned after the last row kept.
  template <typename Kind>
  void finishRows(Kind& kind) {
    if (!table) return;
    if (rows == Rows::EveryStep) {
      if (row <= table->count) recordProcessRow(kind.row(*this), *table, row);
      if (row < table->count) table->count = row;
    } else {
      const int last = std::min(row, table->count);
      recordProcessRow(kind.row(*this), *table, last);
      table->count = last;
    }
  }
};

// --- the pedaling runs ------------------------------------------------------------------
//
// Acceleration and deceleration: the rider's power at the cadence of the
// gear (the curve or a constant power, nothing during a shift pause, when
// the bicycle coasts) goes through the drivetrain; the chain is summed over
// the run and cut at the crossing; the table run adds the power bins, the
// first row's holding power and the graph (mode 2). A row shows the state at
// the start of a step beside the chain of the step before it, in the gear
// and at the cadence that chain was made in.
struct PedalingRun : MotionKind {
  SimulationState& s = simulationState();
  const ProfileRecord& profile = profileRecord();
  bool constantPower = false;
  bool assisted = false;
  bool withAssist = false;  // the table run of an assisted profile sums the motor
  int32_t gear = 0;
  double pause = 0;     // s of shift pause left
  bool paused = false;  // the step is a shift pause
  GearState made{};     // gear state of the chain in SimulationState
  int32_t madeGear = 0;
  ChainSums sums;
  double maxAccel = 0;
  PowerBins bins;
  MotionGraph motionGraph;
  bool record = false;
  PowerCurve curve{0.0};
  // gearStateAt of the gear, its teeth, ratio and divisor kept while it lasts.
  int32_t keptGear = -1;
  GearState kept{};
  double keptDivisor = 0;
  GearState gearAt(double velocity);

  // The frame of a run from startVelocity in steps of dt, from the starting
  // gear of mode and selection; with a table (the table run) the power bins,
  // the first row's holding power at the starting cadence, the progress over
  // the velocities and, with a graph record, the graph.
  void begin(MotionFrame& frame, double dt, int32_t gearMode, int32_t selectedGear, ProcessTable& table, bool tableRun,
             GraphRecord* graph);

  MotionStep row(const MotionFrame& frame) const;
  void graphRow(const MotionFrame& frame, double* cells) const;
  // The chain of the step at v, pedaled at the cadence of v (of v +
  // kickVelocity in the kick from rest), or nothing in a shift pause.
  void drive(MotionFrame& frame, bool kick, double kickVelocity);
  bool pauseAhead() const { return pause > 0; }
  // The sums and the power bins of a step the run takes.
  void account(double dt);
  // The crossing of endVelocity: the step cut, its row kept.
  void cross(MotionFrame& frame);
  void afterShift(int32_t shifts);
  // The results, the means, the final row, the normalized power and the
  // graph; a plain run leaves its step count in the table.
  void finish(MotionFrame& frame, ProcessTable& table);
};

// --- the search scheme --------------------------------------------------------------------
//
// A search repeats a whole run with a changed power until a measured value
// meets its target:
//   the solver runs once at the start power (the caller's limit run), then
//   every iteration runs it again, sets the progress range (start = the
//   first |error|, end = the tolerance, current = |error|) and stops when
//   |error| is below the tolerance. When the power must rise it grows by the
//   step; otherwise, if the previous move was upward, the step shrinks to
//   0.7 of itself, and the power falls by the step. Iterations 0, 50, 100,
//   ... multiply the tolerance by 1.4 after their test. 5000 iterations give
//   ResultNotConverged.
// A measured value that is not a finite number ends the search with
// ResultIllegalInput (a run on values no dialog accepts).
struct SearchProbe {
  double error = 0;   // measured - target
  bool rise = false;  // the power must rise
};

inline constexpr int kSearchIterations = 5000;

// runAt(power) runs the solver at that power and returns its probe; first is
// the probe of the run at the start power. power ends as the last power.
// Returns 0, ResultNotConverged or ResultIllegalInput; the caller classifies
// the final velocity on 0.
template <typename RunAt>
ResultCode searchPower(double& power, double step, double tolerance, const SearchProbe& first, RunAt&& runAt) {
  platform::ProgressRange range{std::fabs(first.error), tolerance, std::fabs(first.error)};
  bool rising = false;
  int i = 0;
  for (; i < kSearchIterations; ++i) {
    const SearchProbe probe = runAt(power);
    if (!std::isfinite(probe.error)) return ResultIllegalInput;
    range.current = std::fabs(probe.error);
    platform::stepProgressRange(range);
    if (std::fabs(probe.error) < tolerance) break;
    if (probe.rise) {
      rising = true;
      power += step;
    } else {
      if (rising) {
        step *= 0.7;
        rising = false;
      }
      power -= step;
    }
    if (i % 50 == 0) tolerance *= 1.4;
  }
  return i == kSearchIterations ? ResultNotConverged : 0;
}

}  // namespace velkora
