#include "physics/solvers.h"

#include <cmath>

#include "base/profile_record.h"
#include "physics/drivetrain.h"
#include "physics/physics_constants.h"
#include "physics/resistances.h"
#include "physics/simulation_state.h"

namespace velkora {
namespace {

constexpr int kMaxIterations = 5000;
constexpr double kStartVelocity = 11.0;     // m/s
constexpr double kStartStep = 2.0;          // m/s
constexpr double kCadenceTheoryStep = 6.0;  // m/s
constexpr double kStartTolerance = 0.001;   // W
constexpr double kToleranceGrowth = 1.4;    // every 50 iterations

struct SearchOutcome {
  double velocity;  // m/s, the last one updated
  double achieved;  // W at base, of the last evaluation
  uint32_t flags;   // of the last evaluation
  bool exhausted;   // all iterations used
};

// One-dimensional search of the velocity whose chain power at base meets the
// target.
//
// The power p(v) rises with v wherever the wheel power is positive (the
// resistance power is rolling and gradient drag times v plus an air term in
// (v + w)^3; the chain only scales it, with upward steps at gear changes).
// Starting at v0 with step h, the search moves up while p < P and down
// otherwise; the step is halved only on a turn from rising to falling, so the
// search approaches the solution from above, halving its step each time it
// overshoots it. It ends when |P - p| is below the tolerance, which starts at
// 0.001 W and grows by 1.4 after iterations 0, 50, 100, ... so that a target
// inside a small step of p (gear change) is still met approximately. Where
// the slope alone drives the bicycle the chain is zero, p = 0 < P, and the
// search keeps rising until the wheel power turns positive.
template <typename Evaluate>
SearchOutcome searchVelocity(int32_t base, double target, double start, double step, Evaluate&& evaluate) {
  const SimulationState& state = simulationState();
  double v = start;
  double h = step;
  bool rising = false;
  double tolerance = kStartTolerance;
  uint32_t flags = 0;
  double p = 0.0;
  int i = 0;
  while (i < kMaxIterations) {
    flags = evaluate(v);
    p = chainPower(state, base);
    if (tolerance > std::fabs(target - p)) break;
    if (target > p) {
      rising = true;
      v += h;
    } else {
      if (rising) {
        h *= 0.5;
        rising = false;
      }
      v -= h;
    }
    if (i % 50 == 0) tolerance *= kToleranceGrowth;
    ++i;
  }
  return SearchOutcome{v, p, flags, i == kMaxIterations};
}

uint32_t evaluatePlain(double velocity) {
  double wheelPower = 0.0;
  const uint32_t flags = resistancePowerAtWheel(velocity, wheelPower);
  powerChainFromWheel(velocity, wheelPower);
  return flags;
}

void clearAssistValues(SimulationState& state) {
  state.assistPower = 0.0;
  state.assistTorque = 0.0;
  state.assistForce = 0.0;
  state.assistPowerMax = 0.0;
  state.assistPowerMean = 0.0;
  state.assistTorqueMean = 0.0;
  state.assistForceMean = 0.0;
}

uint32_t evaluateAssisted(double velocity) {
  double wheelPower = 0.0;
  const uint32_t flags = resistancePowerAtWheel(velocity, wheelPower);
  clearAssistValues(simulationState());
  powerChainFromWheelAssisted(velocity, wheelPower);
  return flags;
}

// The power-cadence parabola P(c) = Pmax c (2 cmax - c) / cmax^2 rises from
// 0 at c = 0 to Pmax at cmax and falls back to 0 at 2 cmax. Solving it for
// the maximum through a known power P at cadence c:
//   Pmax = cmax x P x cmax / (2 cmax - c) / c.
// At c = 0 and c = 2 cmax every parabola passes through 0 W: no maximum
// follows from the power there, and 0 stands for it.
double parabolaMaximum(double power, double cadence, double cadenceMax) {
  if (cadence == 0.0) return 0.0;
  const double falling = 2.0 * cadenceMax - cadence;
  if (falling == 0.0) return 0.0;
  return cadenceMax * power * cadenceMax / falling / cadence;
}

}  // namespace

uint32_t classifyConvergence(double achieved, double target) {
  if (!std::isfinite(achieved) || !std::isfinite(target)) return ResultSeekFailed;
  if (target == 0.0) {
    if (achieved > 0.5 || achieved < -0.5) return ResultSeekFailed;
    if (achieved > 0.1 || achieved < -0.1) return ResultSeekInaccurate;
    return 0;
  }
  // The band is a share of the target's size, so that it is the same on
  // both sides of a negative target too.
  const double size = std::fabs(target);
  if (achieved > target + 0.05 * size || achieved < target - 0.05 * size) return ResultSeekFailed;
  if (achieved > target + 0.01 * size || achieved < target - 0.01 * size) return ResultSeekInaccurate;
  return 0;
}

uint32_t powerForVelocity(int32_t base, double velocity, double& power) {
  prepareSlopeForces();
  const uint32_t flags = evaluatePlain(velocity);
  power = chainPower(simulationState(), base);
  return flags;
}

uint32_t powerForVelocityAssisted(int32_t base, double velocity, double& power) {
  prepareSlopeForces();
  double wheelPower = 0.0;
  const uint32_t flags = resistancePowerAtWheel(velocity, wheelPower);
  clearAssistValues(simulationState());
  powerChainFromWheelAssisted(velocity, wheelPower);
  power = chainPower(simulationState(), base);
  return flags;
}

uint32_t velocityForPower(int32_t base, double& velocity, double targetPower) {
  prepareSlopeForces();
  const SearchOutcome found = searchVelocity(base, targetPower, kStartVelocity, kStartStep, evaluatePlain);
  uint32_t flags = found.flags;
  velocity = found.velocity;
  if (velocity < 0.0) {
    velocity = 0.0;
    flags |= ResultTooShortPower;
  }
  if (found.exhausted) return flags | ResultNotConverged;
  return flags | classifyConvergence(found.achieved, targetPower);
}

// The assisted search.
//
// The motor's share depends on the speed range, so the human power is
// monotone only within a range and steps up where assistance ends. The search
// first finds the range that holds the target: the first range whose end
// speed needs at least the target power without the motor (the assisted
// power there is lower still). Above every range the plain search answers.
// Otherwise the assisted search starts inside that range (half the first
// range's end, or the previous range's end). A result more than 5 % off means
// the target lies in the step at the cut-off: no velocity gives it; the two
// sides of the step are sampled for the report.
uint32_t velocityForPowerAssisted(int32_t base, double& velocity, double targetPower) {
  const ProfileRecord& profile = profileRecord();
  SimulationState& state = simulationState();
  prepareSlopeForces();
  int32_t range = 0;
  for (; range < 3; ++range) {
    double power = 0.0;
    powerForVelocity(PowerBasePedaling, profile.assistRangeEnd[range] / 3.6, power);
    if (chainPower(state, base) >= targetPower) break;
  }
  if (range == 3) {
    const uint32_t flags = velocityForPower(base, velocity, targetPower);
    state.assistPower = 0.0;
    state.assistTorque = 0.0;
    state.assistForce = 0.0;
    return flags;
  }
  const double startKph = range == 0 ? profile.assistRangeEnd[0] * 0.5 : profile.assistRangeEnd[range - 1];
  const SearchOutcome found = searchVelocity(base, targetPower, startKph / 3.6, kStartStep, evaluateAssisted);
  uint32_t flags = found.flags;
  velocity = found.velocity;
  if (velocity < 0.0) {
    velocity = 0.0;
    flags |= ResultTooShortPower;
  }
  if (found.exhausted) return flags | ResultNotConverged;
  const uint32_t quality = classifyConvergence(found.achieved, targetPower);
  if (quality != ResultSeekFailed) return flags | quality;

  for (int32_t r = 0; r < 3; ++r) {
    if (profile.assistRangeType[r] != AssistRangeNone) state.assistCutoffSpeed = profile.assistRangeEnd[r];
  }
  state.assistCutoffSpeedAbove = state.assistCutoffSpeed + 0.001;
  double sample = 0.0;
  powerForVelocityAssisted(PowerBasePedaling, state.assistCutoffSpeed / 3.6, sample);
  state.assistCutoffPower = sample;
  powerForVelocityAssisted(PowerBasePedaling, state.assistCutoffSpeedAbove / 3.6, sample);
  state.assistCutoffPowerAbove = sample;
  return flags | ResultAssistGap;
}

uint32_t velocityForCadencePower() {
  SimulationState& state = simulationState();
  prepareSlopeForces();
  const double target = state.power;
  const SearchOutcome found =
      searchVelocity(PowerBasePedaling, target, kStartVelocity, kCadenceTheoryStep, evaluatePlain);
  uint32_t flags = found.flags;
  state.velocity = found.velocity;
  if (found.velocity < 0.0) flags |= ResultTooShortPower;
  if (found.exhausted) return flags | ResultNotConverged;
  return flags | classifyConvergence(found.achieved, target);
}

uint32_t evaluateAtVelocity() {
  SimulationState& state = simulationState();
  prepareSlopeForces();
  const uint32_t flags = evaluatePlain(state.velocity);
  const double cadenceMax = profileRecord().cadencePoweredMax;
  state.power = state.pedalingPower;
  state.torque = state.pedalingTorque;
  state.force = state.pedalForce;
  state.cadencePoweredMax = cadenceMax;
  state.maxPower = parabolaMaximum(state.pedalingPower, state.cadence, cadenceMax);
  return flags;
}

int maxPowerAtPoweredMaxCadence(double power, double cadence) {
  simulationState().requiredPowerAtMaxCadence = parabolaMaximum(power, cadence, profileRecord().cadencePoweredMax);
  return 0;
}

double chooseTimeStep(double wanted) {
  double best = 0.5;
  double bestDifference = std::fabs(best - wanted);
  for (int n = 100; n >= 2; --n) {
    if (1000 % n != 0) continue;
    const double step = 1.0 / n;
    const double difference = std::fabs(step - wanted);
    if (difference < bestDifference) {
      bestDifference = difference;
      best = step;
    }
  }
  return best;
}

}  // namespace velkora
