#pragma once
// Acceleration (command 802, simulation kind 1): a rider speeds up from
// startVelocity to endVelocity on the run's inclination, shifting up on the
// way, with a power that follows the power-cadence parabola (maximal power
// `power`) or stays constant. The searches adjust the power until the run
// meets a mean power, a sector time, a distance or a mean acceleration.
//
// Every solver reads and writes SimulationState; the plain runs and the
// searches leave their number of integration steps in table.count, the table
// runs fill the process table (count + 1 rows at most), the graph (mode 2)
// and the power bins of the normalized power. With an e-Assist motor in the
// profile every operation is taken in its assisted form.

#include <string>

#include "simulation/graph_record.h"
#include "simulation/process_table.h"
#include "simulation/result_code.h"
#include "simulation/simulation_executor.h"

namespace velkora {

// The pedaling power falls below this acceleration (m/s2): the run ends.
inline constexpr double kAccelerationFloor = 0.00025;
// A run ends at this time (s).
inline constexpr double kRunTimeLimit = 900.0;

// The integration with the parabolic power curve of maximal power `power`.
ResultCode runAccelerationMaxiPower(ProcessTable& table);
// The integration with constant pedaling power `power`.
ResultCode runAccelerationConstantPower(ProcessTable& table);

// Searches of the maximal power (left in `power`) for a target:
// meanPowerTarget = `power` as entered; `sectorTime`; `distance`; `accel`.
ResultCode searchAccelerationMeanPower(ProcessTable& table);
ResultCode searchAccelerationSectorTime(ProcessTable& table);
ResultCode searchAccelerationDistance(ProcessTable& table);
ResultCode searchAccelerationAccele(ProcessTable& table);

// The runs again, filling the allocated table and, with graphSwitch, the
// graph (published at the end); the normalized power goes to
// trainingFactors().
ResultCode tableAccelerationMaxiPower(GraphRecord& graph, ProcessTable& table, bool graphSwitch);
ResultCode tableAccelerationConstantPower(GraphRecord& graph, ProcessTable& table, bool graphSwitch);

// Kind 1 of the executor, after setupSimulationState: the solver of the
// reference factor (simulationVariant), then the table run.
ResultCode runAcceleration(GraphRecord& graph, ProcessTable& table);

// The reference value of an acceleration or deceleration title ("800.000 W",
// "15.000 sec", ...), by reference factor; deceleration factors from 3 on
// are the acceleration factor one above.
std::string formatReferenceValue();
// The kind-1 lines before the result messages and the section after them.
void reportAccelerationHeader(ResultCode code);
void reportAcceleration();

// Kind 1 for the executor.
SimulationKindRegistration accelerationKind();

}  // namespace velkora
