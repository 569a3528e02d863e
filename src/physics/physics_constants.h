#pragma once
// Constants of the physical model and the result flags that the physics core
// returns. Units inside the model: m, s, m/s, kg, W, Nm; forces and drags are
// kept in kilogram-force (kgf) and turned into newtons by kGravity; gradients
// in per cent, cadences in rpm, air pressure in hPa, temperatures in Celsius.

#include <cstdint>

namespace velkora {

inline constexpr double kPi = 3.14159265358979323846;

// m/s2; also newtons per kgf.
inline constexpr double kGravity = 9.80665;

// hPa at sea level.
inline constexpr double kStandardPressure = 1013.25;

// kGravity x (50 / 3.6): divides a power in W at 50 kph into a force in kgf.
inline constexpr double kPowerAt50KphToForce = 136.20347222222222;

// m per tooth of pitch radius: 12.7 / (2 pi) mm for a half-inch chain.
inline constexpr double kPitchRadiusPerTooth = 2.0212677772670706 / 1000.0;

// Upper bound of a torque-dependent loss (per cent of the power through the
// stage). The loss grows linearly with the torque from its case of torque;
// without a bound a steep climb at low speed reaches 100 % and more, where the
// chain divides by zero and then turns negative.
inline constexpr double kMaxTorqueLossPercent = 50.0;

// Result flags of the physics core (bits of a u32 result: the low 16 bits
// are fatal, the high bits warnings). The simulations add their own bits.
inline constexpr uint32_t ResultNotConverged = 0x2;                 // 5000 iterations used
inline constexpr uint32_t ResultSeekFailed = 0x4;                   // more than 5 % off
inline constexpr uint32_t ResultTooShortPower = 0x8;                // search ended below 0 m/s
inline constexpr uint32_t ResultAssistGap = 0x4000;                 // target in the assist cut-off step
inline constexpr uint32_t ResultSeekInaccurate = 0x20000;           // 1 .. 5 % off
inline constexpr uint32_t ResultOverMaxPoweredVelocity = 0x100000;  // above topGearVelocity

// Power base: the place of the drivetrain at which a power is given or
// returned.
enum PowerBase : int32_t {
  PowerBasePedaling = 0,
  PowerBaseCrank = 1,
  PowerBaseHub = 2,
  PowerBaseThrust = 3,
};

// e-Assist motor location (ProfileRecord::motorLocation).
enum MotorLocation : int32_t {
  MotorNone = 0,
  MotorCrank = 1,
  MotorHub = 2,
};

// e-Assist range type (ProfileRecord::assistRangeType).
enum AssistRangeType : int32_t {
  AssistRangeNone = 0,
  AssistRangeConstant = 1,
  AssistRangeLinear = 2,
};

}  // namespace velkora
