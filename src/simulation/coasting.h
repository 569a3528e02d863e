#pragma once
// Inclination and velocity powered zero (command 805, simulation kind 4): a
// rider who stops pedaling on a descent. The bicycle settles at the poised
// velocity, where the slope force balances the drags; or, with a
// limitation, coasts from startVelocity for a distance or a time. The
// searches find the gradient for a poised velocity or for a velocity reached
// after the distance or time.
//
// findPoisedVelocity also serves pattern braking (why no braking is needed).
//
// The searches move on the sign of the signed resistance power at the wheel
// (wheelResistancePower): negative where the slope pulls harder than the
// drags. The coasting runs have no pedaling and no e-Assist form.

#include <cstdint>

#include "simulation/graph_record.h"
#include "simulation/process_table.h"
#include "simulation/result_code.h"
#include "simulation/simulation_executor.h"

namespace velkora {

// The limitation of a coasting run (inclinationOption).
enum CoastLimitation : int {
  kCoastUnlimited = 0,  // until the acceleration fades
  kCoastDistance = 1,
  kCoastTime = 2,
};

// The steepest gradient (%) on which the bicycle does not start rolling by
// itself: g0 = tan(asin(-(M x rollingCoefficientCombined x
// tyreWidthRollingFactor) / Mi)) x 100. Coasting needs inclination <= g0 -
// 0.01.
double rollingGradient();

// ResultGradientTooSmall (velocity set to 0) when the run's inclination is
// flatter than g0 - 0.01, else 0.
ResultCode checkRollingGradient();

// The velocity (m/s, into `velocity`) at which the resistance power at the
// wheel is zero on the run's inclination: from 1.4 m/s with a step of
// 2.8 m/s, up while the slope wins (power < 0), down otherwise, the step
// shrinking to 0.3 after each upward run; ends below 0.001 W. A negative
// result becomes 0. Returns 0, ResultNotConverged after 5000 moves, or
// ResultIllegalInput when the power is not a number.
ResultCode findPoisedVelocity();

// The gradient (into `inclination`) at which `velocity` is the poised
// velocity: from -3.0 % with a step of 1.0. Returns 0 or ResultNotConverged.
ResultCode findPoisedInclination();

// The gradient at which coasting from startVelocity reaches `velocity` after
// distance D (m) or time T (s): from -3.0 % with a step of 0.1 %. Returns
// ResultNotConverged after 5000 moves, else classifyConvergence of the
// reached velocity against the target.
ResultCode findInclinationForDistance(double distance);
ResultCode findInclinationForTime(double time);

// The coasting run from startVelocity with zero power: limitation 0 until the
// acceleration falls below 0.0005 m/s2, 1 for distance D, 2 for time T.
// Leaves velocity, sectorTime, distance, accel and the drags, and its step
// count in table.count. Returns 0, ResultIllegalInput for a step or start
// the run cannot use, ResultVelocityTooSmall when the bicycle stops.
ResultCode coastPoweredZero(double distance, double time, int limitation, ProcessTable& table);
// The same run filling the allocated process table and, with graphSwitch,
// the graph (mode 4, published).
ResultCode tableCoastPoweredZero(double distance, double time, int limitation, GraphRecord& graph, ProcessTable& table,
                                 bool graphSwitch);

// Kind 4 of the executor after setupSimulationState.
ResultCode runCoasting(GraphRecord& graph, ProcessTable& table);
// The kind-4 section of the report, and the process table after it.
void reportCoasting();
void printCoastingTable(ResultCode code, ProcessTable& table);

SimulationKindRegistration coastingKind();

}  // namespace velkora
