#pragma once
// Result codes of the simulation commands 801..806 and their messages.
//
// A ResultCode is a bit set: 0 = success; bits 0..14 are fatal (the report
// stops after its header, no process table, no graph for 802..805); bits 16
// and above are warnings (listed before the report body, which follows).

#include <cstdint>

#include "physics/physics_constants.h"

namespace velkora {

using ResultCode = uint32_t;

// Fatal bits (0x2, 0x4, 0x8 and 0x4000, ResultNotConverged,
// ResultSeekFailed, ResultTooShortPower and ResultAssistGap, come from the
// solvers of the physics core, as do the warnings ResultSeekInaccurate 0x20000
// and ResultOverMaxPoweredVelocity 0x100000).
inline constexpr ResultCode ResultIllegalInput = 0x1;
inline constexpr ResultCode ResultCannotDecelerate = 0x10;
inline constexpr ResultCode ResultCannotAccelerate = 0x20;
inline constexpr ResultCode ResultCannotDecelerateCoasting = 0x40;
inline constexpr ResultCode ResultGradientTooSmall = 0x80;
inline constexpr ResultCode ResultVelocityTooSmall = 0x100;
inline constexpr ResultCode ResultSectorTimeTooLong = 0x200;
inline constexpr ResultCode ResultDistanceTooLong = 0x400;
inline constexpr ResultCode ResultAcceleTooHigh = 0x800;
inline constexpr ResultCode ResultNoBrakingNeeded = 0x1000;
inline constexpr ResultCode ResultBrakingIntervalTooShort = 0x2000;
// Warning bits.
inline constexpr ResultCode ResultNonsenseValue = 0x10000;
inline constexpr ResultCode ResultWheelSpin = 0x40000;
inline constexpr ResultCode ResultSlipAndFall = 0x80000;
inline constexpr ResultCode ResultGearRatioTooLarge = 0x200000;
inline constexpr ResultCode ResultPowerFaded = 0x400000;
inline constexpr ResultCode ResultDecelerationSettlesAbove = 0x800000;

inline constexpr ResultCode kFatalMask = 0xFFFF;

inline bool isFatal(ResultCode code) { return (code & kFatalMask) != 0; }

// The values that some messages print.
struct ResultMessageValues {
  double upperLimit = 0;              // 0x200, 0x400, 0x800
  double velocity = 0;                // m/s, 0x1000
  double topGearVelocity = 0;         // m/s, 0x100000
  double assistCutoffPower = 0;       // W, 0x4000
  double assistCutoffSpeed = 0;       // kph
  double assistCutoffPowerAbove = 0;  // W
  double assistCutoffSpeedAbove = 0;  // kph
};

// Appends the status suffix and the messages of the set bits to the lower
// pane; returns true (stop the report) when a fatal bit is set. Nothing for
// code 0.
bool reportResultCode(ResultCode code, const ResultMessageValues& values);
// The same with the values of the simulation state.
bool reportResultCode(ResultCode code);

}  // namespace velkora
