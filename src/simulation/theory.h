#pragma once
// Cadence theory (701), pedaling dynamics (702) and gear combination (703):
// the parabolic power-cadence relation, cadence, power, crank torque and
// pedal force, and cadence, velocity and gear teeth; then the "real
// performance" of the result on the current profile.
//
// The parabola through the powered-max cadence cmax and the maximal power
// Pmax: P(c) = Pmax c (2 cmax - c) / cmax^2. It is 0 at c = 0 and at
// c = 2 cmax; between them it is positive. So a power P > 0 at a cadence c
// lies on exactly one parabola, Pmax = cmax^2 P / ((2 cmax - c) c), while
// c <= 0 or c >= 2 cmax lies on none.

#include <cstdint>

namespace velkora {

using TheoryCode = uint32_t;

inline constexpr TheoryCode TheoryIllegalInput = 0x1;      // power above the maximal power
inline constexpr TheoryCode TheoryMissingInput = 0x40000;  // a needed input is 0

// The maximal power of the parabola through power at cadence, or 0 when no
// parabola passes there (cadence <= 0 or cadence >= 2 x cmax).
double maximalPowerThrough(double power, double cadence, double cadencePoweredMax);

// Copies the theory kind's settings into the simulation state.
void setupTheoryState();
// The theory calculation of theoryKind / theoryVariant.
TheoryCode computeTheory();
// Clears the lower pane, sets the status line and writes the theory section.
void reportTheory(TheoryCode code);
// Velocity, gear and chain of the result on the current profile.
TheoryCode computeRealPerformance();
void reportRealPerformance(TheoryCode code);
// Status suffix and messages; true when the report stops.
bool reportTheoryCode(TheoryCode code);

// The driver of 701..703: set-up, theory and its report, and when the theory
// succeeded the real performance and its report. Returns the last code.
uint32_t theoryDriver();

// Report name of a theory target ("cadence", ..., "gear teeth"), or "".
const char* theoryTargetName(int kind, int target);

}  // namespace velkora
