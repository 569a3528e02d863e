#pragma once
// Deceleration (command 803, simulation kind 2): a rider slows down from
// startVelocity to a lower endVelocity on the run's inclination while still
// pedaling, shifting down as the velocity falls. The pedaling power follows
// the power-cadence parabola (maximal power `power`) or stays constant; the
// searches adjust the power for a mean power, a sector time, a distance or
// a mean deceleration. When the wanted deceleration needs more than coasting
// (a negative power, a target that coasting cannot reach, "PEV as maxi" on a
// slope that pulls harder than all drag) the run sets `braking` and hands
// over to the braking stages (braking.h); the report then carries the brake
// energy summary.
//
// The integration is that of acceleration with these differences: the power
// balance a = (Pt - (Rprev + R) / 2) / (Mi v) holds at every step (no kick
// from rest), the run ends on v <= endVelocity (the crossing step cut), a
// deceleration that fades (|a| < 0.00025) ends the run where the power
// settles, the gears shift down, and there is no wheel-spin check: the load
// shares and rolling coefficients stay as the run began.

#include <string>

#include "simulation/graph_record.h"
#include "simulation/process_table.h"
#include "simulation/result_code.h"
#include "simulation/simulation_executor.h"

namespace velkora {

ResultCode runDecelerationMaxiPower(ProcessTable& table);
ResultCode runDecelerationConstantPower(ProcessTable& table);
ResultCode searchDecelerationMeanPower(ProcessTable& table);
ResultCode prepareDecelerationPev(ProcessTable& table);
ResultCode searchDecelerationSectorTime(ProcessTable& table);
ResultCode searchDecelerationDistance(ProcessTable& table);
ResultCode searchDecelerationAccele(ProcessTable& table);
ResultCode tableDecelerationMaxiPower(GraphRecord& graph, ProcessTable& table, bool graphSwitch);
ResultCode tableDecelerationConstantPower(GraphRecord& graph, ProcessTable& table, bool graphSwitch);

// Kind 2 of the executor after setupSimulationState.
ResultCode runDeceleration(GraphRecord& graph, ProcessTable& table);

// The report pieces of kind 2.
std::string decelerationPaneTitle();
void reportDecelerationHeader(ResultCode code);
void reportDeceleration();

SimulationKindRegistration decelerationKind();

}  // namespace velkora
