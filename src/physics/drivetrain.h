#pragma once
// The drivetrain: how power travels along the chain of four places
// pedaling -> crank -> hub -> thrust (wheel), with the shell loss (pedals to
// crank), the mission loss (crank to hub) and the wheel loss (hub to road),
// and the optional e-Assist motor at the crank or the hub. Every conversion
// writes the twelve chain values of SimulationState: pedalingPower,
// crankPower, hubPower, thrustPower (W); pedalingTorque, crankTorque,
// hubTorque, wheelTorque (Nm); pedalForce, chainringTension, sprocketTension,
// thrustForce (kgf). Nothing here allocates.
//
// Geometry: a shaft at n rpm turns at n / 60 x 2 pi rad/s; a chainring or
// sprocket of z teeth has a pitch radius of z x 2.0212677772670706 / 1000 m;
// the crank arm is crankLength / 1000 m; the driven wheel rolls on
// (wheelDiameter[1] / 2 + tyreSize[1]) / 1000 m; at v m/s it turns at
// v x 60000 / wheelCircumference[1] rpm.
//
// Losses: missionLoss (%) is a fixed share of the power. shellLoss and
// wheelLoss (%) apply at their case of torque and grow in proportion to the
// torque of their stage: loss = percentage x torque / case torque, using the
// torque on the known side of the stage (the output torque going backward,
// the input torque going forward). The effective loss is bounded to
// +-kMaxTorqueLossPercent (physics_constants.h), so that no stage ever loses
// all its power.

#include <cstdint>

namespace velkora {

// The gear in use for a forward conversion.
struct GearState {
  double cadence;  // rpm
  double ratio;    // chainring teeth / sprocket teeth
  int32_t chainringTeeth;
  int32_t sprocketTeeth;
};

// Effective torque-dependent loss (%) of a stage: percentage x torque /
// case torque, bounded to +-kMaxTorqueLossPercent; 0 when it is not a number.
double torqueDependentLoss(double lossPercent, double torque, double caseTorque);

// Backward conversion from the wheel power P (W) at velocity v (m/s) to the
// pedaling power; returns 0. v <= 0 or P <= 0 gives an all-zero chain, zero
// cadence and the lowest gear's teeth in currentGearTeeth. Otherwise the gear
// is the one nearest to the usual cadence at v, and cadence and
// currentGearTeeth are set.
int powerChainFromWheel(double velocity, double wheelPower);

// The chain from the wheel to the pedals, shared by the solvers' backward
// conversion and the prediction: wheelPower with the wheel turning at
// omegaWheel (rad/s, > 0) and the crank at omegaCrank. Sets thrustPower,
// wheelTorque, hubPower, hubTorque and crankPower, then, when the crank
// turns, crankTorque, pedalingPower, pedalingTorque and pedalForce (a crank
// that does not turn pedals nothing: those four 0, a crank motor's figures
// too). A hub or crank motor (motor, MotorNone for none) takes motorShare
// at its stage (applyAssist). Tensions and forces beyond pedalForce are the
// caller's.
void chainBackwardFromWheel(double wheelPower, double omegaWheel, double omegaCrank, int32_t motor, double motorShare);

// Forward conversion from pedalingPower (set by the caller) at the gear
// state; returns 0. A crank that does not turn (cadence or ratio <= 0) carries
// no power, torque or force: the whole chain is 0.
int powerChainFromPedals(const GearState& gear);

// e-Assist ratio (e-power / human power) at velocity v (m/s): the first range
// whose end speed (kph) is >= v x 3.6 decides; type none 0, constant its
// ratio, linear from the previous range's end and ratio to its own. Above
// every range 0.
double assistRatioForSpeed(double velocity);

// Motor share at the motor's place (crank: crankPower, crankTorque,
// chainringTension; hub: hubPower, hubTorque, sprocketTension), motorShare
// s = a / (a + 1) for an assist ratio a. assistPower = min(P s, maxAssistPower);
// the effective share s' is s, or maxAssistPower / P when the motor is at its
// maximum; assistTorque = s' T, assistForce = s' F. The place one step
// upstream gets the human part: crank motor pedalingPower = (1 - s') P x 100 /
// (100 - L) with L the shell loss; hub motor crankPower = (1 - s') P x 100 /
// (100 - L) with L = missionLoss. No positive power at the place: no assist.
// Returns 0.
int applyAssist(double motorShare, double lossPercent, int32_t motorLocation);

// powerChainFromWheel with the motor of the profile (none, crank or hub): the
// hub motor takes its share after the hub power is known, the crank motor
// after the crank power; assistPower, assistTorque and assistForce are set
// (0 without a motor). Returns 0.
int powerChainFromWheelAssisted(double velocity, double wheelPower);

// powerChainFromPedals with the motor adding e = min(P a, maxAssistPower) at
// its place (crank: after the shell loss; hub: after the mission loss) for
// the assist ratio a at velocity v (m/s); assistPower = e, assistTorque and
// assistForce the motor's torque and chain force at that place. Returns 0.
int powerChainFromPedalsAssisted(const GearState& gear, double velocity);

}  // namespace velkora
