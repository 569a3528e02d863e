#pragma once
// Steady-state power balance: at constant velocity the wheel power equals the
// resistance power (resistances.h) and the drivetrain (drivetrain.h) tells
// what the rider gives at the chosen power base. Two questions: the power a
// velocity needs (one evaluation) and the velocity a power holds (a search).
// Both have e-Assist twins. The solvers keep no state of their own; they
// leave the last evaluated drags and chain in SimulationState and allocate
// nothing.
//
// Results are ResultXxx flags (physics_constants.h): fatal 0x2, 0x4, 0x8,
// 0x4000; warnings 0x20000, 0x100000. Every combination is valid.
//
// Power base: 0 pedaling, 1 crank, 2 hub, 3 thrust (a base outside 0..3 is
// the pedaling place, as in chainPower).

#include <cstdint>

namespace velkora {

// How near an achieved value is to its target:
//   target 0: |a| > 0.5 -> ResultSeekFailed, |a| > 0.1 -> ResultSeekInaccurate, else 0;
//   otherwise: off by more than 5 % of |target| -> ResultSeekFailed, by more
//   than 1 % -> ResultSeekInaccurate, else 0.
// A value that is not a finite number (either argument) is a failure,
// ResultSeekFailed, never a success.
uint32_t classifyConvergence(double achieved, double target);

// Power (W, at base) that velocity (m/s) needs: prepareSlopeForces, the wheel
// power at the velocity, the backward chain. Returns the flags of the
// resistance evaluation (0 or ResultOverMaxPoweredVelocity).
uint32_t powerForVelocity(int32_t base, double velocity, double& power);

// powerForVelocity with the e-Assist motor; the seven assist values
// (assistPower .. assistForceMean) are set to 0 before the chain is computed.
uint32_t powerForVelocityAssisted(int32_t base, double velocity, double& power);

// Velocity (m/s) at which the chain power at base equals targetPower (W).
// The in value of velocity is not used; the search always starts at 11 m/s.
// A negative result becomes 0 with ResultTooShortPower; 5000 iterations give
// ResultNotConverged; otherwise the result is classified (classifyConvergence).
uint32_t velocityForPower(int32_t base, double& velocity, double targetPower);

// velocityForPower with the e-Assist motor. A target human power that falls
// into the step at the assist cut-off (just below the end of the last active
// range the motor helps, just above it does not) gives ResultAssistGap and
// the two samples assistCutoffSpeed / assistCutoffPower and
// assistCutoffSpeedAbove / assistCutoffPowerAbove.
uint32_t velocityForPowerAssisted(int32_t base, double& velocity, double targetPower);

// Cadence theory: the velocity at which the SimulationState's power is the
// pedaling power, search from 11 m/s with a 6 m/s step, into
// SimulationState::velocity without clamping (a negative result stays and sets
// ResultTooShortPower).
uint32_t velocityForCadencePower();

// Gear combination: the chain at SimulationState::velocity; sets power,
// torque, force (pedaling place), cadencePoweredMax (from the profile) and
// maxPower (the parabola's maximum through power at cadence). Returns the
// flags of the resistance evaluation.
uint32_t evaluateAtVelocity();

// requiredPowerAtMaxCadence = cmax x P x cmax / (2 cmax - c) / c with
// cmax = the profile's cadencePoweredMax: the maximum of the power-cadence
// parabola P(c) = Pmax c (2 cmax - c) / cmax^2 that passes through power P (W)
// at cadence c (rpm). 0 when c = 0, and 0 when c = 2 cmax (where the parabola
// is 0 for every maximum). Returns 0.
int maxPowerAtPoweredMaxCadence(double power, double cadence);

// Time step of a transient run (s): the step 1 / n, n in {2, 4, 5, 8, 10,
// 20, 25, 40, 50, 100} (1000 / n whole), nearest to wanted; 0.5 s wins a tie,
// among the others the smaller step wins.
double chooseTimeStep(double wanted);

}  // namespace velkora
