#include "physics/drivetrain.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "base/profile_record.h"
#include "physics/gear_table.h"
#include "physics/physics_constants.h"
#include "physics/simulation_state.h"

namespace velkora {
namespace {

double angularSpeed(double rpm) { return rpm / 60.0 * 2.0 * kPi; }

double pitchRadius(int32_t teeth) { return teeth * kPitchRadiusPerTooth; }

bool sameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// The crank arm and the rear rolling radius (m) change only with the
// profile: kept with the values they came from, so that the chain of every
// step does without their divisions (the same values give the same bits).
struct Arms {
  bool known = false;
  double crankLength = 0, wheelDiameter = 0, tyreSize = 0;
  double crankArm = 0, rollingRadius = 0;
};

const Arms& armsOf(const ProfileRecord& profile) {
  thread_local Arms arms;
  if (!arms.known || !sameBits(arms.crankLength, profile.crankLength) ||
      !sameBits(arms.wheelDiameter, profile.wheelDiameter[1]) || !sameBits(arms.tyreSize, profile.tyreSize[1])) {
    arms.crankArm = profile.crankLength / 1000.0;
    arms.rollingRadius = (profile.wheelDiameter[1] * 0.5 + profile.tyreSize[1]) / 1000.0;
    arms.crankLength = profile.crankLength;
    arms.wheelDiameter = profile.wheelDiameter[1];
    arms.tyreSize = profile.tyreSize[1];
    arms.known = true;
  }
  return arms;
}

double crankArm(const ProfileRecord& profile) { return armsOf(profile).crankArm; }

double rollingRadius(const ProfileRecord& profile) { return armsOf(profile).rollingRadius; }

int32_t motorOf(const ProfileRecord& profile) {
  const int32_t m = profile.motorLocation;
  return (m == MotorCrank || m == MotorHub) ? m : MotorNone;
}

void clearAssist(SimulationState& state) {
  state.assistPower = 0.0;
  state.assistTorque = 0.0;
  state.assistForce = 0.0;
}

// Backward conversion, wheel power P at velocity v to the pedals.
//
// At the wheel, turning at nw = v x 60000 / circumference rpm (omega_w):
//   wheelTorque = P / omega_w.
// Wheel stage, loss lw from the output (wheel) torque:
//   hubPower = P x 100 / (100 - lw),  hubTorque = hubPower / omega_w.
// Mission stage, fixed loss lm:
//   crankPower = hubPower x 100 / (100 - lm).
// A hub motor takes its share here (applyAssist), leaving the human part of
// the crank power. The gear is the one a rider at the usual cadence would
// use at v; the crank turns at cadence = nw / (zc / zs) (omega_c):
//   crankTorque = crankPower / omega_c.
// Shell stage, loss ls from the output (crank) torque:
//   pedalingPower = crankPower x 100 / (100 - ls).
// A crank motor takes its share here. Then
//   pedalingTorque = pedalingPower / omega_c, pedalForce = that / g / crank arm,
//   thrustForce = wheelTorque / g / rolling radius,
//   sprocketTension, chainringTension = hub, crank torque / g / pitch radius,
// and the motor's force follows from its torque at its place.
int backward(double velocity, double wheelPower, int32_t motor, double motorShare) {
  ProfileRecord& profile = profileRecord();
  SimulationState& state = simulationState();
  if (!(velocity > 0.0) || !(wheelPower > 0.0)) {
    clearPowerChain(state);
    state.cadence = 0.0;
    const GearEntry& lowest = gearTable().gears[0];
    profile.currentGearTeeth[0] = chainringTeethOf(lowest);
    profile.currentGearTeeth[1] = sprocketTeethOf(lowest);
    if (motor != MotorNone) clearAssist(state);
    return 0;
  }
  const double circumference = profile.wheelCircumference[1];
  const double wheelRpm = velocity * 60000.0 / circumference;
  const double omegaWheel = angularSpeed(wheelRpm);

  const int32_t gear = findNearestGear(velocity * 60000.0 / (profile.cadenceUsual * circumference));
  const GearEntry& entry = gearTable().gears[gear];
  const int32_t zc = chainringTeethOf(entry);
  const int32_t zs = sprocketTeethOf(entry);
  profile.currentGearTeeth[0] = zc;
  profile.currentGearTeeth[1] = zs;
  state.cadence = wheelRpm / (static_cast<double>(zc) / static_cast<double>(zs));

  chainBackwardFromWheel(wheelPower, omegaWheel, angularSpeed(state.cadence), motor, motorShare);
  state.thrustForce = state.wheelTorque / kGravity / rollingRadius(profile);
  state.sprocketTension = state.hubTorque / kGravity / pitchRadius(zs);
  state.chainringTension = state.crankTorque / kGravity / pitchRadius(zc);
  if (motor == MotorCrank) state.assistForce = state.assistTorque / kGravity / pitchRadius(zc);
  if (motor == MotorHub) state.assistForce = state.assistTorque / kGravity / pitchRadius(zs);
  return 0;
}

// Forward conversion, pedalingPower at the gear state to the wheel.
//
// The crank turns at omega_c = cadence / 60 x 2 pi, the wheel at
// omega_w = omega_c x ratio.
//   pedalingTorque = pedalingPower / omega_c, pedalForce = that / g / crank arm;
// shell stage, loss ls from the input (pedaling) torque:
//   crankPower = (100 - ls) pedalingPower / 100  (+ a crank motor's e),
//   crankTorque = crankPower / omega_c, chainringTension = that / g / pitch(zc);
// mission stage:
//   hubPower = (100 - lm) crankPower / 100  (+ a hub motor's e),
//   hubTorque = hubPower / omega_w, sprocketTension = that / g / pitch(zs);
// wheel stage, loss lw from the input (hub) torque:
//   thrustPower = (100 - lw) hubPower / 100, wheelTorque = thrustPower / omega_w,
//   thrustForce = wheelTorque / g / rolling radius.
// The motor adds e = min(P a, maxAssistPower) to the power P at its place;
// its torque is e / omega there.
int forward(const GearState& gear, int32_t motor, double assistRatio) {
  const ProfileRecord& profile = profileRecord();
  SimulationState& state = simulationState();
  const double omegaCrank = angularSpeed(gear.cadence);
  const double omegaWheel = omegaCrank * gear.ratio;
  if (!(omegaCrank > 0.0) || !(omegaWheel > 0.0)) {
    clearPowerChain(state);
    if (motor != MotorNone) clearAssist(state);
    return 0;
  }
  state.pedalingTorque = state.pedalingPower / omegaCrank;
  state.pedalForce = state.pedalingTorque / kGravity / crankArm(profile);
  const double shellLoss = torqueDependentLoss(profile.shellLoss, state.pedalingTorque, profile.shellLossTorque);
  state.crankPower = (100.0 - shellLoss) * state.pedalingPower / 100.0;
  if (motor == MotorCrank) {
    const double e = std::fmin(state.crankPower * assistRatio, profile.maxAssistPower);
    state.assistPower = e;
    state.assistTorque = e / omegaCrank;
    state.assistForce = state.assistTorque / kGravity / pitchRadius(gear.chainringTeeth);
    state.crankPower += e;
  }
  state.crankTorque = state.crankPower / omegaCrank;
  state.chainringTension = state.crankTorque / kGravity / pitchRadius(gear.chainringTeeth);

  state.hubPower = (100.0 - profile.missionLoss) * state.crankPower / 100.0;
  if (motor == MotorHub) {
    const double e = std::fmin(state.hubPower * assistRatio, profile.maxAssistPower);
    state.assistPower = e;
    state.assistTorque = e / omegaWheel;
    state.assistForce = state.assistTorque / kGravity / pitchRadius(gear.sprocketTeeth);
    state.hubPower += e;
  }
  state.hubTorque = state.hubPower / omegaWheel;
  state.sprocketTension = state.hubTorque / kGravity / pitchRadius(gear.sprocketTeeth);

  const double wheelLoss = torqueDependentLoss(profile.wheelLoss, state.hubTorque, profile.wheelLossTorque);
  state.thrustPower = (100.0 - wheelLoss) * state.hubPower / 100.0;
  state.wheelTorque = state.thrustPower / omegaWheel;
  state.thrustForce = state.wheelTorque / kGravity / rollingRadius(profile);
  return 0;
}

}  // namespace

double torqueDependentLoss(double lossPercent, double torque, double caseTorque) {
  const double loss = lossPercent * torque / caseTorque;
  if (std::isnan(loss)) return 0.0;
  if (loss > kMaxTorqueLossPercent) return kMaxTorqueLossPercent;
  if (loss < -kMaxTorqueLossPercent) return -kMaxTorqueLossPercent;
  return loss;
}

void chainBackwardFromWheel(double wheelPower, double omegaWheel, double omegaCrank, int32_t motor, double motorShare) {
  const ProfileRecord& profile = profileRecord();
  SimulationState& state = simulationState();
  state.thrustPower = wheelPower;
  state.wheelTorque = wheelPower / omegaWheel;
  const double wheelLoss = torqueDependentLoss(profile.wheelLoss, state.wheelTorque, profile.wheelLossTorque);
  state.hubPower = wheelPower * 100.0 / (100.0 - wheelLoss);
  state.hubTorque = state.hubPower / omegaWheel;
  state.crankPower = state.hubPower * 100.0 / (100.0 - profile.missionLoss);
  if (motor == MotorHub) {
    // The motor's force follows from its torque once the tensions are known.
    state.sprocketTension = 0.0;
    applyAssist(motorShare, profile.missionLoss, MotorHub);
  }
  if (!(omegaCrank > 0.0)) {
    // The crank does not turn: nothing is pedalled.
    state.crankTorque = 0.0;
    state.pedalingPower = 0.0;
    state.pedalingTorque = 0.0;
    state.pedalForce = 0.0;
    if (motor == MotorCrank) clearAssist(state);
    return;
  }
  state.crankTorque = state.crankPower / omegaCrank;
  const double shellLoss = torqueDependentLoss(profile.shellLoss, state.crankTorque, profile.shellLossTorque);
  state.pedalingPower = state.crankPower * 100.0 / (100.0 - shellLoss);
  if (motor == MotorCrank) {
    state.chainringTension = 0.0;
    applyAssist(motorShare, shellLoss, MotorCrank);
  }
  state.pedalingTorque = state.pedalingPower / omegaCrank;
  state.pedalForce = state.pedalingTorque / kGravity / crankArm(profile);
}

int powerChainFromWheel(double velocity, double wheelPower) { return backward(velocity, wheelPower, MotorNone, 0.0); }

int powerChainFromPedals(const GearState& gear) { return forward(gear, MotorNone, 0.0); }

int powerChainFromWheelAssisted(double velocity, double wheelPower) {
  const int32_t motor = motorOf(profileRecord());
  if (motor == MotorNone) {
    clearAssist(simulationState());
    return backward(velocity, wheelPower, MotorNone, 0.0);
  }
  const double a = assistRatioForSpeed(velocity);
  return backward(velocity, wheelPower, motor, a / (a + 1.0));
}

int powerChainFromPedalsAssisted(const GearState& gear, double velocity) {
  const int32_t motor = motorOf(profileRecord());
  if (motor == MotorNone) {
    clearAssist(simulationState());
    return forward(gear, MotorNone, 0.0);
  }
  return forward(gear, motor, assistRatioForSpeed(velocity));
}

}  // namespace velkora
