#include "base/profile_record.h"
#include "physics/drivetrain.h"
#include "physics/physics_constants.h"
#include "physics/simulation_state.h"

namespace velkora {

double assistRatioForSpeed(double velocity) {
  const ProfileRecord& profile = profileRecord();
  const double kph = velocity * 3.6;
  // The end of a range belongs to it. Speeds reach here as kph / 3.6, and
  // kph / 3.6 x 3.6 can come out a rounding step above kph (30 kph gives
  // 30.000000000000004), so the end is compared in m/s, converted the same
  // way as the speed itself.
  int32_t range = 0;
  while (range < 3 && !(profile.assistRangeEnd[range] / 3.6 >= velocity)) ++range;
  if (range == 3) return 0.0;
  switch (profile.assistRangeType[range]) {
    case AssistRangeConstant:
      return profile.assistRatio[range];
    case AssistRangeLinear: {
      // From the previous range's end and ratio (whatever that range's type)
      // to this range's end and ratio. The first range starts at 0 kph; the
      // profile page offers it no linear type, but a profile file may.
      const double e0 = range > 0 ? profile.assistRangeEnd[range - 1] : 0.0;
      const double a0 = range > 0 ? profile.assistRatio[range - 1] : 0.0;
      const double span = profile.assistRangeEnd[range] - e0;
      if (!(span > 0.0)) return profile.assistRatio[range];
      return (kph - e0) / span * (profile.assistRatio[range] - a0) + a0;
    }
    default:
      return 0.0;
  }
}

int applyAssist(double motorShare, double lossPercent, int32_t motorLocation) {
  const ProfileRecord& profile = profileRecord();
  SimulationState& state = simulationState();
  double* power = nullptr;
  double torque = 0.0;
  double force = 0.0;
  double* upstream = nullptr;
  if (motorLocation == MotorCrank) {
    power = &state.crankPower;
    torque = state.crankTorque;
    force = state.chainringTension;
    upstream = &state.pedalingPower;
  } else if (motorLocation == MotorHub) {
    power = &state.hubPower;
    torque = state.hubTorque;
    force = state.sprocketTension;
    upstream = &state.crankPower;
  } else {
    return 0;
  }
  const double p = *power;
  double share = 0.0;
  if (p > 0.0) {
    // The motor gives its share until it reaches its maximum power.
    const double motor = p * motorShare;
    if (motor < profile.maxAssistPower) {
      state.assistPower = motor;
      share = motorShare;
    } else {
      state.assistPower = profile.maxAssistPower;
      share = profile.maxAssistPower / p;
    }
  } else {
    state.assistPower = 0.0;
  }
  state.assistTorque = share * torque;
  state.assistForce = share * force;
  *upstream = (1.0 - share) * p * 100.0 / (100.0 - lossPercent);
  return 0;
}

}  // namespace velkora
