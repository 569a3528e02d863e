#pragma once
// Shared pieces of the time-stepped runs (acceleration, deceleration,
// braking, coasting): the pedaling power curve, the step length rule, the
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

#include <cmath>
#include <cstdint>

#include "physics/drivetrain.h"
#include "physics/gear_table.h"
#include "platform/platform.h"
#include "simulation/result_code.h"

namespace velkora {

// --- the rider's power -----------------------------------------------------
//
// Pedaling power at cadence c for the maximal power P (at the powered-max
// cadence Cm): P / Cm^2 x (2 Cm - c) x c, a parabola that peaks with P at Cm
// and is 0 at 0 and 2 Cm. A rider spinning beyond 2 Cm (or at a negative
// cadence) gives nothing rather than a negative power, and a profile without
// a powered-max cadence gives 0.
double pedalingPowerOnCurve(double maxPower, double cadence);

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
  double power[4] = {};   // pedaling, crank, hub, thrust: W s
  double torque[4] = {};  // pedaling, crank, hub, wheel: Nm s
  double force[4] = {};   // pedal, chainring, sprocket, thrust: kgf s
  double assist[3] = {};  // assistPower, assistTorque, assistForce
  double maxPower[4] = {};  // W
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
ResultCode searchPower(double& power, double step, double tolerance, const SearchProbe& first,
                       RunAt&& runAt) {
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
