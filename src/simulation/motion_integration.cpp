/*
 * Supplies the working parts of the time-stepped pedaling runs: the power curve, gear choice, step
 * length, graph rows and the running sums. PedalingRun holds one run: begin seeds the MotionFrame,
 * the frame's loop calls drive at each step, and finish writes the results. The steps communicate
 * through the shared SimulationState: drive leaves the chain there, account adds it to the sums,
 * and cross takes back the part beyond the ending velocity. A step must therefore be accounted
 * before it is cut, and before another drive replaces its chain.
 */
#include "simulation/motion_integration.h"

#include <algorithm>
#include <cstdlib>

#include "base/profile_record.h"
#include "physics/physics_constants.h"
#include "physics/resistances.h"
#include "physics/simulation_state.h"
#include "physics/solvers.h"

namespace velkora {
namespace {

// Held to the table's capacity, so count - 1 is a valid index. An empty table gives 0, and callers
// then see a top entry of -1.
int32_t gearCountInTable() {
  const int32_t n = profileRecord().gearCount;
  return n < 0 ? 0 : (n > kGearTableCapacity ? kGearTableCapacity : n);
}

}  // namespace

double pedalingPowerOnCurve(double maxPower, double cadence) { return PowerCurve(maxPower).at(cadence); }

// scale divides by cm squared and is not finite for a cm of 0, which is why at() tests cm before
// using it. With 400 W at 100 rpm the scale is 0.04, and 50 rpm gives 0.04 x 150 x 50 = 300 W.
PowerCurve::PowerCurve(double maxPower) : cm(profileRecord().cadencePoweredMax), scale(maxPower / (cm * cm)) {}

bool assistedRun() { return profileRecord().motorLocation != MotorNone; }

uint32_t runPowerForVelocity(int32_t base, double velocity, double& power) {
  return assistedRun() ? powerForVelocityAssisted(base, velocity, power) : powerForVelocity(base, velocity, power);
}

uint32_t runVelocityForPower(int32_t base, double& velocity, double power) {
  return assistedRun() ? velocityForPowerAssisted(base, velocity, power) : velocityForPower(base, velocity, power);
}

void runChainFromPedals(const GearState& gear, double velocity) {
  if (assistedRun())
    powerChainFromPedalsAssisted(gear, velocity);
  else
    powerChainFromPedals(gear);
}

double wheelResistancePower(double velocity) {
  prepareSlopeForces();
  double power = 0;
  resistancePowerAtWheel(velocity, power);
  return power;
}

// The factor 60000 turns m/s into mm per minute, to match a circumference in mm and a cadence in
// rpm. At 10 m/s, 90 rpm and 2100 mm the ratio is 600000 / 189000, about 3.17.
double ratioForUsualCadence(double velocity) {
  const ProfileRecord& profile = profileRecord();
  const double divisor = profile.cadenceUsual * profile.wheelCircumference[1];
  // Written as a negated test so that a NaN divisor also returns 0.
  if (!(divisor > 0)) return 0.0;
  return velocity * 60000.0 / divisor;
}

double runTimeStep(int32_t intervalMode, double interval, double referenceVelocity) {
  if (intervalMode == 1) return interval > 0 && std::isfinite(interval) ? interval : 0.0;
  const double r = ratioForUsualCadence(referenceVelocity);
  // The wanted step shrinks with the square of the ratio: a ratio of 2 asks for 0.125 s, a ratio
  // of 4 for about 0.031 s.
  const double wanted = 0.5 / (r * r);
  // A reference velocity of 0 wants an endless step: the longest one.
  if (std::isnan(wanted)) return 0.0;
  return chooseTimeStep(wanted);
}

int32_t startingGear(int32_t gearMode, int32_t selectedGear, double startVelocity) {
  if (gearMode == 1) {
    const int32_t top = gearCountInTable() - 1;
    // The upper bound comes first: with an empty table top is -1, and the next line then raises
    // the result to 0.
    if (selectedGear > top) selectedGear = top;
    return selectedGear < 0 ? 0 : selectedGear;
  }
  return findNearestGear(ratioForUsualCadence(startVelocity));
}

GearState gearStateAt(int32_t gear, double velocity) {
  const ProfileRecord& profile = profileRecord();
  // An index outside the table's capacity falls back to entry 0, not to the nearest entry.
  const GearEntry& entry = gearTable().gears[gear < 0 ? 0 : (gear >= kGearTableCapacity ? 0 : gear)];
  GearState state{};
  state.chainringTeeth = chainringTeethOf(entry);
  state.sprocketTeeth = sprocketTeethOf(entry);
  // A sprocket without teeth gives ratio 0, which makes the divisor and then the cadence 0 instead
  // of dividing by zero.
  state.ratio = state.sprocketTeeth != 0 ? static_cast<double>(state.chainringTeeth) / state.sprocketTeeth : 0.0;
  const double divisor = profile.wheelCircumference[1] * state.ratio;
  state.cadence = divisor != 0 ? velocity * 60000.0 / divisor : 0.0;
  return state;
}

int32_t shiftUp(int32_t& gear, double velocity, double meanResistance) {
  const ProfileRecord& profile = profileRecord();
  const GearEntry* gears = gearTable().gears;
  const int32_t top = gearCountInTable() - 1;
  if (gear < 0 || gear >= top || !(velocity > gears[gear].speedAtShiftUpCadence)) return 0;
  const double perShift = meanResistance / profile.equivalentTotalMass * profile.shiftingTimeLoss;
  int32_t n = 0;
  while (gear < top) {
    const GearEntry& from = gears[gear];
    const GearEntry& to = gears[gear + 1];
    ++gear;
    // n accumulates over all entries passed, so the expected speed loss grows with each move. With
    // single index changes, v = 9, perShift = 0.2 and shift-up speeds 8, 8.5 and 9.5, the first
    // move leaves 8.8, enough to go on; the second leaves 8.6, below 9.5, and the result is 2.
    n += std::abs(to.chainringIndex - from.chainringIndex) + std::abs(to.sprocketIndex - from.sprocketIndex);
    const double up = to.speedAtShiftUpCadence;
    if (velocity - perShift * n < up || !(velocity > up)) break;
  }
  return n;
}

void MotionGraph::open(GraphRecord& record, int mode, int rowCapacity, int rowStride) {
  graph = &record;
  stride = rowStride;
  record.npoints = rowCapacity;
  capacity = record.npoints;
  if (!initGraphRecord(record, mode)) {
    // With graph null, append and publish do nothing, so a run continues without its graph.
    graph = nullptr;
    return;
  }
  rows = 0;
  calls = 0;
}

void MotionGraph::publish(int limit) {
  if (!graph) return;
  // npoints held the capacity until now; it drops to the rows really filled. Clearing the pointer
  // afterwards makes a second call harmless.
  graph->npoints = std::min(rows, limit);
  publishGraphRecord(*graph);
  graph = nullptr;
}

void PedalingRun::begin(MotionFrame& frame, double dt, int32_t gearMode, int32_t selectedGear, ProcessTable& table,
                        bool tableRun, GraphRecord* graph) {
  assisted = assistedRun();
  record = tableRun;
  withAssist = assisted && record;
  gear = startingGear(gearMode, selectedGear, s.startVelocity);
  frame.h = dt;
  frame.v = s.startVelocity;
  // The thrust power that holds the starting velocity: the table's first
  // row shows it; the resistance before the first step is its signed form.
  double holding = 0;
  runPowerForVelocity(PowerBaseThrust, s.startVelocity, holding);
  // Gives the first step a previous resistance to average with. The frame's loop calls
  // resistancePowerAtWheel without preparing the slope forces, so the preparation made here has to
  // precede it.
  frame.resistance = wheelResistancePower(s.startVelocity);
  made = gearStateAt(gear, frame.v);
  madeGear = gear;
  curve = PowerCurve(s.power);
  // A plain run stops here: its frame keeps a null table, so it writes no rows and shows no
  // progress.
  if (!record) return;
  frame.table = &table;
  frame.rows = MotionFrame::Rows::EveryStep;
  frame.progress = platform::ProgressRange{s.startVelocity, s.endVelocity, s.startVelocity};
  frame.progressOf = &frame.v;
  // Must read the sector time now, because finish overwrites that field with the run's own time.
  openPowerBins(bins, s.sectorTime);
  const double c = made.cadence;
  s.pedalingPower = holding;
  // Torque is power over angular velocity: 200 W at 90 rpm (9.42 rad/s) gives about 21.2 Nm, and a
  // 170 mm crank turns that into about 12.7 kgf. From rest the cadence is 0 and both values stay
  // 0. The first drive replaces them.
  s.pedalingTorque = c != 0 ? holding / (c / 60.0 * 2.0 * kPi) : 0.0;
  s.pedalForce = c != 0 ? s.pedalingTorque / kGravity / (profile.crankLength / 1000.0) : 0.0;
  if (graph) {
    motionGraph.open(*graph, kGraphMotion, table.count);
    if (motionGraph.graph) frame.graph = &motionGraph;
  }
}

MotionStep PedalingRun::row(const MotionFrame& frame) const {
  MotionStep step;
  step.previousResistancePower = frame.previousResistance;
  step.resistancePower = frame.resistance;
  step.velocity = frame.v;
  step.acceleration = frame.a;
  step.distance = frame.x;
  step.time = frame.t;
  step.frontTeeth = made.chainringTeeth;
  step.rearTeeth = made.sprocketTeeth;
  step.ratio = made.ratio;
  step.cadence = made.cadence;
  // Not gear: a shift after the step may already have moved it, while the chain values still
  // belong to the old gear.
  step.gearIndex = madeGear;
  return step;
}

void PedalingRun::graphRow(const MotionFrame& frame, double* cells) const {
  const double row[7] = {frame.t, frame.v * 3.6, frame.x, frame.a, s.pedalingPower, s.pedalingTorque, made.cadence};
  for (int j = 0; j < 7; ++j) cells[j] = row[j];
}

GearState PedalingRun::gearAt(double velocity) {
  // Only a changed gear index refreshes the kept values, so the profile and gear table must not
  // change during a run.
  if (keptGear != gear) {
    kept = gearStateAt(gear, 0.0);
    keptDivisor = profile.wheelCircumference[1] * kept.ratio;
    keptGear = gear;
  }
  GearState state = kept;
  state.cadence = keptDivisor != 0 ? velocity * 60000.0 / keptDivisor : 0.0;
  return state;
}

void PedalingRun::drive(MotionFrame& frame, bool kick, double kickVelocity) {
  made = gearAt(frame.v);
  madeGear = gear;
  // Decided before the pause is reduced, so a pause lasts whole steps: 0.5 s with steps of 0.2 s
  // coasts for three steps, 0.6 s.
  paused = pause > 0;
  if (paused) {
    // The cleared chain is what account would add, so paused time counts in the means with zero
    // power.
    clearPowerChain(s);
    if (assisted) clearAssistChain();
    pause -= frame.h;
    return;
  }
  // At rest the cadence is 0 and the curve yields no power, so the bicycle could not start. Only
  // the cadence is borrowed from the higher velocity; the chain still runs at frame.v.
  if (kick) made.cadence = gearAt(frame.v + kickVelocity).cadence;
  s.pedalingPower = constantPower ? s.power : curve.at(made.cadence);
  runChainFromPedals(made, frame.v);
}

void PedalingRun::account(double dt) {
  sums.add(dt, withAssist);
  if (record) accumulatePowerBins(bins, dt, s.pedalingPower);
}

void PedalingRun::cross(MotionFrame& frame) {
  // The frame's loop ends before its own time and row updates, so the cut adds the time here. With
  // v = 10.2, end = 10 and dv = 0.5, f is 0.4 and 0.6 of the step counts.
  const double f = frame.cutAtVelocity(s.endVelocity);
  sums.cut(frame.h, f, withAssist);
  frame.showProgress();
  // The crossing step keeps its row; the final state follows it.
  frame.nextRow();
}

void PedalingRun::afterShift(int32_t shifts) {
  // Two index changes at 0.5 s each pause for 1 s. Without a shift, a pause still running is left
  // alone.
  if (shifts > 0) pause = shifts * profile.shiftingTimeLoss;
}

void PedalingRun::finish(MotionFrame& frame, ProcessTable& table) {
  const double t = frame.t;
  s.accel = t > 0 ? (s.endVelocity - s.startVelocity) / t : 0.0;
  s.sectorTime = t;
  s.distance = frame.x;
  s.velocity = frame.v;
  s.maxAccel = maxAccel;
  sums.store(t, withAssist);
  if (!record) {
    table.count = frame.count;
    return;
  }
  // The final state: where the run ended, beside the chain of its last step
  // in that step's gear and at its cadence.
  frame.finishRows(*this);
  trainingFactors().normalizedPower = normalizedPower(bins);
  // The limit drops the graph row of a step that began but did not complete: a run stopped in its
  // tenth step has ten graph rows, frame.row is 9, and nine are published.
  motionGraph.publish(frame.row);
}

void clearAssistChain() {
  SimulationState& s = simulationState();
  s.assistPower = 0;
  s.assistTorque = 0;
  s.assistForce = 0;
}

void ChainSums::add(double dt, bool withAssist) {
  const SimulationState& s = simulationState();
  // The order within these arrays must match cut and store, which address the sums by the same
  // indexes.
  const double powers[4] = {s.pedalingPower, s.crankPower, s.hubPower, s.thrustPower};
  const double torques[4] = {s.pedalingTorque, s.crankTorque, s.hubTorque, s.wheelTorque};
  const double forces[4] = {s.pedalForce, s.chainringTension, s.sprocketTension, s.thrustForce};
  for (int k = 0; k < 4; ++k) {
    power[k] += powers[k] * dt;
    torque[k] += torques[k] * dt;
    force[k] += forces[k] * dt;
    if (powers[k] > maxPower[k]) maxPower[k] = powers[k];
  }
  if (withAssist) {
    assist[0] += s.assistPower * dt;
    assist[1] += s.assistTorque * dt;
    assist[2] += s.assistForce * dt;
    if (s.assistPower > maxAssistPower) maxAssistPower = s.assistPower;
  }
}

// Of a 0.1 s step at 300 W with f = 0.4, 12 of the 30 W s are taken back. The maxima are not
// lowered, since the step did reach that power.
void ChainSums::cut(double dt, double f, bool withAssist) {
  const SimulationState& s = simulationState();
  const double share = dt * f;
  const double powers[4] = {s.pedalingPower, s.crankPower, s.hubPower, s.thrustPower};
  const double torques[4] = {s.pedalingTorque, s.crankTorque, s.hubTorque, s.wheelTorque};
  const double forces[4] = {s.pedalForce, s.chainringTension, s.sprocketTension, s.thrustForce};
  for (int k = 0; k < 4; ++k) {
    power[k] -= powers[k] * share;
    torque[k] -= torques[k] * share;
    force[k] -= forces[k] * share;
  }
  if (withAssist) {
    assist[0] -= s.assistPower * share;
    assist[1] -= s.assistTorque * share;
    assist[2] -= s.assistForce * share;
  }
}

// t has to be the time after the cut, so that sums and time cover the same span.
void ChainSums::store(double t, bool withAssist) const {
  SimulationState& s = simulationState();
  // A run that ended in its first step has no time to take a mean over.
  auto mean = [t](double sum) { return t > 0 ? sum / t : 0.0; };
  s.meanPedalingPower = mean(power[0]);
  s.meanCrankPower = mean(power[1]);
  s.meanHubPower = mean(power[2]);
  s.meanThrustPower = mean(power[3]);
  s.meanPedalingTorque = mean(torque[0]);
  s.meanCrankTorque = mean(torque[1]);
  s.meanHubTorque = mean(torque[2]);
  s.meanWheelTorque = mean(torque[3]);
  s.meanPedalForce = mean(force[0]);
  s.meanChainringTension = mean(force[1]);
  s.meanSprocketTension = mean(force[2]);
  s.meanThrustForce = mean(force[3]);
  s.requiredPowerAtMaxCadence = maxPower[0];
  s.maxCrankPower = maxPower[1];
  s.maxHubPower = maxPower[2];
  s.maxThrustPower = maxPower[3];
  if (withAssist) {
    s.assistPowerMean = mean(assist[0]);
    s.assistTorqueMean = mean(assist[1]);
    s.assistForceMean = mean(assist[2]);
    s.assistPowerMax = maxAssistPower;
  }
}

}  // namespace velkora
