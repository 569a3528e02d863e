// Pattern braking (kind 3): the executor's run, the report section, the
// sector table and the registration.

#include <cmath>

#include "base/settings_record.h"
#include "physics/brake_heat.h"
#include "physics/physics_constants.h"
#include "physics/simulation_state.h"
#include "platform/platform.h"
#include "simulation/braking.h"
#include "simulation/report_format.h"

namespace velkora {

// Runs one of four braking patterns down a slope and prints its result lines, figures and tables
// to the lower pane. The run goes through the motion twice: a first pass checks the input and
// finds sizes or totals, then a second one fills the graph and, except at constant velocity, the
// table. Brake heat is global state, so it is cleared before each pass, and the energy summary is
// taken after the second. The report functions take no results as arguments apart from the code
// and the table: they read the simulation state and the working settings, so both must stay as the
// run left them until the report is printed.
ResultCode runPatternBraking(GraphRecord& graph, ProcessTable& table) {
  SimulationState& s = simulationState();
  const SettingsRecord& settings = workingSettings();
  const int graphSwitch = settings.expressGraph != 0 ? 1 : 0;
  const double total = patternBrakingGroup().brakingTotalDistance;
  ResultCode code = 0;
  switch (settings.simulationVariant) {
    case kBrakingConstantForce:
    case kBrakingCriticalFull:
      clearBrakeHeat();
      code = settings.simulationVariant == kBrakingConstantForce ? runConstantForceBraking(table)
                                                                 : runCriticalFullBraking(table);
      // Only fatal codes stop here; a run that ended with a milder code is still tabulated, and
      // that code is returned with it.
      if (isFatal(code)) return code;
      // Without this, heat left from the first pass would be carried into the recorded one and
      // raise its temperatures.
      clearBrakeHeat();
      tableConstantForceBraking(graph, table, graphSwitch);
      summarizeBrakeEnergy(s.inclination, s.distance, s.startVelocity, s.endVelocity);
      return code;
    case kBrakingConstantVelocity:
      clearBrakeHeat();
      code = runConstantVelocityBraking(table);
      // The run used the count for its number of heat steps, which are not table rows.
      table.count = 0;  // no table
      if (isFatal(code)) return code;
      clearBrakeHeat();
      graphConstantVelocityBraking(graph, graphSwitch);
      // The velocity is held, so it is passed as both start and end. The distance comes from the
      // input because the hold steps do not write s.distance.
      summarizeBrakeEnergy(s.inclination, total, s.endVelocity, s.endVelocity);
      return code;
    case kBrakingIntermittent: {
      clearBrakeHeat();
      IntermittentPlan plan;
      code = prepareIntermittentBraking(plan);
      if (isFatal(code)) return code;
      clearBrakeHeat();
      // The plan fixes the table size: 1000 m in intervals of 300 m gives 3 whole sectors and room
      // for 2 x 3 + 2 = 8 rows. The last 100 m take one coasting row if they fit in the coasting
      // length, else a coasting and a braking row.
      code = tableIntermittentBraking(graph, table, graphSwitch, plan);
      if (isFatal(code)) return code;
      // Coasting sets s.distance for a single part, so the whole distance is passed instead.
      summarizeBrakeEnergy(s.inclination, total, s.startVelocity, s.velocity);
      return code;
    }
    default:
      return 0;
  }
}

void reportBrakingPatternLine(int pattern, ResultCode code) {
  using platform::appendLine;
  using platform::kLowerPane;
  const SimulationState& s = simulationState();
  switch (pattern) {
    case kBrakingConstantForce:
      appendLine(kLowerPane, " -- inclination %5.3lf per, constant force %3.1lf kgf from %3.1lf kph to %3.1lf kph\n",
                 s.inclination, s.force, s.startVelocity * 3.6, s.endVelocity * 3.6);
      break;
    case kBrakingCriticalFull:
      appendLine(kLowerPane, " -- inclination %5.3lf per, critical full braking from %3.1lf kph to %3.1lf kph\n",
                 s.inclination, s.startVelocity * 3.6, s.endVelocity * 3.6);
      break;
    case kBrakingConstantVelocity:
      // The holding force is computed only once the velocity checks have passed. After another
      // code s.force may still be an earlier value, so it is left out of the line.
      if (code == 0)
        appendLine(kLowerPane,
                   " -- inclination %5.3lf per, velocity is constant %3.1lf kph due to braking %3.1lf kgf\n",
                   s.inclination, s.endVelocity * 3.6, s.force);
      else
        appendLine(kLowerPane, " -- inclination %5.3lf per, velocity is constant %3.1lf kph\n", s.inclination,
                   s.endVelocity * 3.6);
      break;
    case kBrakingIntermittent:
      appendLine(kLowerPane,
                 " -- inclination %5.3lf per, intermittent braking %3.1lf kgf to %3.1lf kph for every %3.1lf m\n",
                 s.inclination, s.force, s.endVelocity * 3.6, patternBrakingGroup().brakingIntervalDistance);
      break;
    default:
      break;
  }
}

void reportBrakingFigures() {
  using platform::appendLine;
  using platform::appendToPane;
  using platform::kLowerPane;
  const SimulationState& s = simulationState();
  appendToPane(kLowerPane, "\n");
  appendLine(kLowerPane, "\t\t\t\t\t %9s    ,%9s    ,%9s    ,%9s\n", "mean", "maximal", "torque", "force");
  // Braking power is negative, hence the absolute value. The maximum picks the unit for both
  // columns: with a maximum of -12000 W, a mean of -4500 W prints as -4.500 kW.
  if (std::fabs(s.maxThrustPower) < 10000)
    appendLine(kLowerPane, "\t%s\t:%9.3lf W  ,%9.3lf W  ,%9.3lf Nm ,%9.3lf kgf\n", "braking thrust power",
               s.meanThrustPower, s.maxThrustPower, s.meanWheelTorque, s.meanThrustForce);
  else
    appendLine(kLowerPane, "\t%s\t:%9.3lf kW ,%9.3lf kW ,%9.3lf Nm ,%9.3lf kgf\n", "braking thrust power",
               s.meanThrustPower / 1000.0, s.maxThrustPower / 1000.0, s.meanWheelTorque, s.meanThrustForce);
  appendToPane(kLowerPane, "\n");
  appendLine(kLowerPane, "\t%s\t\t\t:%9.3lf sec\n", "sector time", s.sectorTime);
  const char* accele = "\t%s\t\t\t:%9.3lfmpss,%9.3lfkphs,%9.3lf G\n";
  // One value in three units: -5 m/s2 prints as -5.000, -18.000 km/h per second and -0.510 G.
  appendLine(kLowerPane, accele, "mean accele", s.accel, s.accel * 3.6, s.accel / kGravity);
  appendLine(kLowerPane, accele, "-- maximal", s.maxAccel, s.maxAccel * 3.6, s.maxAccel / kGravity);
  appendLine(kLowerPane, "\t%s\t\t\t:%9.3lf m\n", "distance", s.distance);
}

void reportBrakingSection(int pattern) {
  using platform::appendLine;
  using platform::appendToPane;
  using platform::kLowerPane;
  const SimulationState& s = simulationState();
  if (pattern == kBrakingConstantForce || pattern == kBrakingCriticalFull) {
    reportBrakingFigures();
  } else {
    // Rounds to the nearest second, 125.5 giving 126. Constant velocity braking has already
    // rounded its time, so this changes only the summed time of intermittent braking.
    const int seconds = static_cast<int>(std::trunc(s.sectorTime + 0.5));
    appendToPane(kLowerPane, "\n");
    appendLine(kLowerPane, "\tin case of distance(moving) is %1.0lf m, time is %d sec(%s) as follows:\n",
               patternBrakingGroup().brakingTotalDistance, seconds, formatDuration(seconds).c_str());
  }
  reportBrakeEnergy();
  appendToPane(kLowerPane, "\n");
}

void printSectorHeader() {
  using platform::appendLine;
  using platform::appendToPane;
  using platform::kLowerPane;
  appendToPane(kLowerPane, "\n\n");
  appendToPane(kLowerPane, "\tcumulative data of motion and front brake heat at the end of each sector\n");
  // This holds because coasting and braking parts alternate and a braking part writes its row even
  // when there was nothing to brake.
  appendToPane(kLowerPane, "\t-- odd sector is acceleration powered zero, even sector is spot braking\n");
  appendToPane(kLowerPane, "\n");
  // The column order and widths must stay in step with the row format in printSectorRows.
  appendLine(kLowerPane, "%9s,%9s,%9s,%9s,%9s,%9s,%9s,%9s,%9s\n", "sector", "time", "distance", "velocity", "f.brake",
             "r.brake", "f.heat", "f.radiate", "f.residual");
  appendLine(kLowerPane, "%9s %9s,%9s,%9s,%9s,%9s,%9s.%9s,%9s\n", "", "sec", "m", "kph", "Cel", "Cel", "kJ", "kJ",
             "kJ");
}

void printSectorRows(const ProcessTable& table) {
  // The count can be larger than the allocated rows, so the smaller of the two bounds the reads.
  const int rows = std::min(table.count, table.capacity());
  for (int i = 0; i < rows; ++i) {
    const size_t k = static_cast<size_t>(i);
    // Numbering from 1 makes the coasting rows odd, as the header says. Velocity is stored in m/s
    // and converted here, while the heat columns are already in kJ.
    platform::appendLine(platform::kLowerPane, "%9d,%9.1lf,%9.1lf,%9.3lf,%9.3lf,%9.3lf,%9.3lf,%9.3lf,%9.3lf\n", i + 1,
                         table.time[k], table.distance[k], table.velocity[k] * 3.6, table.frontBrakeTemperature[k],
                         table.rearBrakeTemperature[k], table.frontHeat[k], table.frontRadiate[k],
                         table.frontResidual[k]);
  }
}

namespace {

// The registered callback receives no pattern, so it is read again from the settings that selected
// the run.
void patternLine(ResultCode code) { reportBrakingPatternLine(workingSettings().simulationVariant, code); }
void section() { reportBrakingSection(workingSettings().simulationVariant); }

void tablesAfterReport(ResultCode code, ProcessTable& table) {
  // A fatal run may have stopped before its table was complete, and the columns can be read only
  // once allocated.
  if (isFatal(code) || !table.allocated()) return;
  const int pattern = workingSettings().simulationVariant;
  if (pattern == kBrakingConstantForce || pattern == kBrakingCriticalFull) {
    printProcessHeader(kBrakingProcessTitle, 1, simulationState().tableInKilowatt);
    printProcessRows(table);
  } else if (pattern == kBrakingIntermittent) {
    printSectorHeader();
    printSectorRows(table);
  }
}

}  // namespace

// The names are stored by index, so their order must agree with the variant values the run
// switches on. A new pattern also needs its case in the run and the pattern line, and a branch in
// the table printing if it fills a table.
SimulationKindRegistration patternBrakingKind() {
  SimulationKindRegistration kind;
  kind.titleFormat = "pattern braking '%s'";
  kind.variantNames[0] = "constant force braking";
  kind.variantNames[1] = "critical full braking";
  kind.variantNames[2] = "constant velocity braking";
  kind.variantNames[3] = "intermittent braking";
  kind.transient = true;
  kind.graphMode = kGraphBraking;
  kind.run = runPatternBraking;
  kind.linesBeforeResult = patternLine;
  kind.section = section;
  kind.afterReport = tablesAfterReport;
  return kind;
}

}  // namespace velkora
