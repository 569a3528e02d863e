#pragma once
// Power and velocity (command 801, simulation kind 0): the power a velocity
// needs or the velocity a power reaches on the run's inclination, with the
// training figures of a ride of a given time or distance, an optional graph
// of the power chain and the drags over velocity, and its report section.

#include "simulation/graph_record.h"
#include "simulation/result_code.h"
#include "simulation/simulation_executor.h"

namespace velkora {

// Kind 0 of the executor, after setupSimulationState: the solver of the
// target (simulationVariant 0 "power", 1 "velocity", else nothing), the
// required power at powered-max cadence, the training factors and, when
// frequencyBandPowerVelocity is set, the graph. The graph is computed on a
// copy of the run's values: the report shows the run's own figures whether
// the graph is on or off.
ResultCode runPowerAndVelocity(GraphRecord& graph);

// 100 points from 0 to the velocity (m/s) of the chain and the drags,
// evaluated with the plain solver; published.
void fillPowerVelocityGraphOverVelocity(GraphRecord& graph, double velocity);
// The same up to the velocity that the power (W at base) reaches.
void fillPowerVelocityGraphOverPower(GraphRecord& graph, int base, double power);

// The kind-0 section of the report.
void reportPowerAndVelocity();

// Kind 0 for the executor: the frame, runPowerAndVelocity (which computes
// its own training factors) and the section.
SimulationKindRegistration powerVelocityKind();

}  // namespace velkora
