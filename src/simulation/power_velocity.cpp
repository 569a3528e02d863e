/*
 * Solves a ride for the power a velocity needs or the velocity a power reaches, then prepares its
 * graph and report text. The figures travel through the shared simulation state: the solver leaves
 * the chain and the drags there, and the graph rows and the report read them back. The graph
 * solves for other velocities and so overwrites that state, which is why the run's values are
 * copied before it and restored after it. The report has to come after the run.
 */
#include "simulation/power_velocity.h"

#include <cmath>

#include "base/profile_record.h"
#include "base/settings_record.h"
#include "physics/simulation_state.h"
#include "physics/solvers.h"
#include "platform/platform.h"
#include "simulation/training.h"

namespace velkora {
namespace {

constexpr int kGraphPoints = 100;

// One graph row from the chain and drags that the last evaluation left.
void writeRow(GraphRecord& graph, int i, double velocity, uint32_t flags) {
  const SimulationState& s = simulationState();
  if (flags == 0) {
    graph.at(i, 0) = velocity * 3.6;
    // Columns 1 to 3 are cut off at 0, and a NaN also becomes 0 because it fails the comparison;
    // columns 4 to 7 keep their sign.
    graph.at(i, 1) = s.pedalingPower > 0 ? s.pedalingPower : 0.0;
    graph.at(i, 2) = s.crankPower > 0 ? s.crankPower : 0.0;
    graph.at(i, 3) = s.hubPower > 0 ? s.hubPower : 0.0;
    graph.at(i, 4) = s.thrustPower;
    graph.at(i, 5) = s.airDragPower;
    graph.at(i, 6) = s.rollingDragPower;
    graph.at(i, 7) = s.gradientDragPower;
    return;
  }
  // Above the top gear's speed at powered-max cadence: the last row below it
  // is repeated, the drags are left at 0.
  for (int j = 0; j < 5; ++j) graph.at(i, j) = i > 0 ? graph.at(i - 1, j) : 0.0;
}

void fillGraph(GraphRecord& graph, int base, double topVelocity) {
  graph.npoints = kGraphPoints;
  if (!initGraphRecord(graph, kGraphPowerVelocity)) return;
  for (int i = 0; i < kGraphPoints; ++i) {
    // The product is a double, so dividing by the int 99 does not truncate: with a top of 19.8 m/s
    // the step is 0.2, row 50 is at 10 m/s and row 99 at the top.
    const double v = i * topVelocity / (kGraphPoints - 1);
    double power = 0;
    // Called for what it leaves in the simulation state; writeRow must follow before another
    // evaluation, and power itself is not used.
    const uint32_t flags = powerForVelocity(base, v, power);
    writeRow(graph, i, v, flags);
  }
  publishGraphRecord(graph);
}

// Keeps the run's values while the graph evaluates other velocities, and
// puts them back afterwards (the chain also leaves the current gear in the
// profile record).
class RunValuesKept {
 public:
  RunValuesKept() : state_(simulationState()), profile_(profileRecord()) {}
  // Runs on leaving the scope and overwrites both records whole, so nothing written to them in
  // between survives.
  ~RunValuesKept() {
    simulationState() = state_;
    profileRecord() = profile_;
  }
  RunValuesKept(const RunValuesKept&) = delete;
  RunValuesKept& operator=(const RunValuesKept&) = delete;

 private:
  SimulationState state_;
  ProfileRecord profile_;
};

ResultCode runKindZero(GraphRecord& graph, ProcessTable&) { return runPowerAndVelocity(graph); }

// A value the report prints: never a NaN or an infinity (those only come
// from records outside the dialogs' and pages' limits).
double shown(double v) { return std::isfinite(v) ? v : 0.0; }

}  // namespace

void fillPowerVelocityGraphOverVelocity(GraphRecord& graph, double velocity) {
  fillGraph(graph, PowerBasePedaling, velocity);
}

// The end of the axis is solved anew with the plain solver, also for an assisted run. The state
// must still hold the run's velocity, which top carries into the solver.
void fillPowerVelocityGraphOverPower(GraphRecord& graph, int base, double power) {
  double top = simulationState().velocity;
  velocityForPower(base, top, power);
  fillGraph(graph, base, top);
}

ResultCode runPowerAndVelocity(GraphRecord& graph) {
  SimulationState& s = simulationState();
  const bool assisted = profileRecord().motorLocation != MotorNone;
  // A target other than 0 or 1 runs no solver and draws no graph; code stays 0 and the two calls
  // after the branches still run.
  const int target = workingSettings().simulationVariant;
  ResultCode code = 0;
  if (target == 0) {
    double power = 0;
    code = assisted ? powerForVelocityAssisted(PowerBasePedaling, s.velocity, power)
                    : powerForVelocity(PowerBasePedaling, s.velocity, power);
    s.power = power;
  } else if (target == 1) {
    double velocity = s.velocity;
    code = assisted ? velocityForPowerAssisted(s.powerBase, velocity, s.power)
                    : velocityForPower(s.powerBase, velocity, s.power);
    s.velocity = velocity;
  }
  // Needs the solved power, so it follows the branches. Both calls also precede the copy below, so
  // what they write to the state is kept.
  maxPowerAtPoweredMaxCadence(s.power, s.cadence);
  computeTrainingFactors(0);

  if (workingSettings().frequencyBandPowerVelocity && (target == 0 || target == 1)) {
    // Must be a named object: it lives to the end of this block, so the values are back before the
    // return, while an unnamed temporary would restore them before the graph ran.
    const RunValuesKept kept;
    if (target == 0)
      fillPowerVelocityGraphOverVelocity(graph, s.velocity);
    else
      fillPowerVelocityGraphOverPower(graph, s.powerBase, s.power);
  }
  return code;
}

void reportPowerAndVelocity() {
  using platform::appendLine;
  using platform::appendToPane;
  using platform::kLowerPane;
  const SimulationState& s = simulationState();
  const ProfileRecord& profile = profileRecord();
  const char* chain = "\t%s\t\t:%9.3lf W  ,%9.3lf Nm ,%9.3lf kgf\n";
  const char* chainInner = "\t%s\t\t\t:%9.3lf W  ,%9.3lf Nm ,%9.3lf kgf\n";
  appendToPane(kLowerPane, "\n");
  appendLine(kLowerPane, "\t\t\t\t\t %9s    ,%9s    ,%9s\n", "power", "torque", "force");
  appendLine(kLowerPane, chain, "power of pedaling", shown(s.pedalingPower), shown(s.pedalingTorque),
             shown(s.pedalForce));
  appendLine(kLowerPane, chainInner, "-- crank", shown(s.crankPower), shown(s.crankTorque), shown(s.chainringTension));
  appendLine(kLowerPane, chainInner, "-- hub", shown(s.hubPower), shown(s.hubTorque), shown(s.sprocketTension));
  appendLine(kLowerPane, chain, "-- thrust(wheel)", shown(s.thrustPower), shown(s.wheelTorque), shown(s.thrustForce));
  if (profile.motorLocation > 0)
    appendLine(kLowerPane, chainInner, "e-Assist", shown(s.assistPower), shown(s.assistTorque), shown(s.assistForce));
  appendToPane(kLowerPane, "\n");
  appendLine(kLowerPane, "\t%s\t\t\t:%9.3lf kph\n", "velocity", shown(s.velocity * 3.6));
  // The teeth come from the profile record, which the graph's evaluations change; they are the
  // run's own only because RunValuesKept restored them.
  appendLine(kLowerPane, "\t%s\t\t\t:%9.3lf rpm geared %2d/%2d\n", "cadence", shown(s.cadence),
             profile.currentGearTeeth[0], profile.currentGearTeeth[1]);
  const double required = s.requiredPowerAtMaxCadence > 0 ? shown(s.requiredPowerAtMaxCadence) : 0.0;
  appendLine(kLowerPane, "\t%s\t\t:%9.3lf W case of %5.1lf rpm cadence\n", "required power", required,
             profile.cadencePoweredMax);
  appendToPane(kLowerPane, "\n\tdiverse drag as force and power as follows:\n");
  const char* drag = "\t%s\t\t:%9.3lf kgf,%9.3lf W\n";
  appendLine(kLowerPane, drag, "shell air drag", shown(s.shellAirDrag), shown(s.shellAirDragPower));
  appendLine(kLowerPane, drag, "human air drag", shown(s.humanAirDrag), shown(s.humanAirDragPower));
  appendLine(kLowerPane, drag, "wheel air drag", shown(s.wheelAirDrag), shown(s.wheelAirDragPower));
  appendLine(kLowerPane, drag, "total air drag", shown(s.totalAirDrag), shown(s.airDragPower));
  appendLine(kLowerPane, drag, "rolling drag", shown(s.rollingDrag), shown(s.rollingDragPower));
  appendLine(kLowerPane, drag, "gradient drag", shown(s.gradientDrag), shown(s.gradientDragPower));
  reportTrainingFactors();
}

SimulationKindRegistration powerVelocityKind() {
  SimulationKindRegistration kind;
  kind.titleFormat = "power and velocity which calculation target is '%s'";
  // The index is the simulationVariant that runPowerAndVelocity tests: 0 solves for power, 1 for
  // velocity.
  kind.variantNames[0] = "power";
  kind.variantNames[1] = "velocity";
  kind.graphMode = kGraphPowerVelocity;
  kind.run = runKindZero;
  kind.section = reportPowerAndVelocity;
  return kind;
}

}  // namespace velkora
