// The pieces of the shared records that read the run's simulation state.
#include "base/settings_record.h"
#include "physics/simulation_state.h"
#include "simulation/process_table.h"
#include "simulation/result_code.h"

namespace velkora {

// Copies the limits, speeds and powers offered to the result messages out of the simulation state
// and passes them to the overload with two arguments. The state must still be that of the reported
// run.
bool reportResultCode(ResultCode code) {
  const SimulationState& s = simulationState();
  ResultMessageValues values;
  values.upperLimit = s.upperLimit;
  values.velocity = s.velocity;
  values.topGearVelocity = s.topGearVelocity;
  values.assistCutoffPower = s.assistCutoffPower;
  values.assistCutoffSpeed = s.assistCutoffSpeed;
  values.assistCutoffPowerAbove = s.assistCutoffPowerAbove;
  values.assistCutoffSpeedAbove = s.assistCutoffSpeedAbove;
  return reportResultCode(code, values);
}

// Motion values come from the step, but power, torque and force come from the shared state, so the
// state must still describe the same step when this is called. A row outside the table's capacity
// is dropped.
void recordProcessRow(const MotionStep& step, ProcessTable& table, int i) {
  if (i < 0 || i >= table.capacity()) return;
  const SimulationState& s = simulationState();
  const size_t k = static_cast<size_t>(i);
  table.time[k] = step.time;
  table.velocity[k] = step.velocity;
  table.accele[k] = step.acceleration;
  table.distance[k] = step.distance;
  table.frontTeeth[k] = step.frontTeeth;
  table.rearTeeth[k] = step.rearTeeth;
  table.ratio[k] = step.ratio;
  table.cadence[k] = step.cadence;
  // A braking run records thrust and wheel values instead of pedal values. With the kilowatt flag
  // set, 1500 W is stored as 1.5.
  if (s.braking == 1) {
    table.power[k] = s.tableInKilowatt == 1 ? s.thrustPower / 1000.0 : s.thrustPower;
    table.torque[k] = s.wheelTorque;
    table.force[k] = s.thrustForce;
  } else {
    table.power[k] = s.pedalingPower;
    table.torque[k] = s.pedalingTorque;
    table.force[k] = s.pedalForce;
  }
}

void printProcessHeader() {
  const SimulationState& s = simulationState();
  printProcessHeader(workingSettings().simulationKind, s.braking, s.tableInKilowatt);
}

}  // namespace velkora
