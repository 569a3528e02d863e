// The report section of inclination and velocity powered zero (kind 4) and
// its process table.
#include <cmath>

#include "physics/simulation_state.h"
#include "platform/platform.h"
#include "simulation/coasting.h"

namespace velkora {
namespace {

// Replaces NaN and infinity by 0 so the columns stay numeric; in the report such a value looks the
// same as a true zero.
double shown(double v) { return std::isfinite(v) ? v : 0.0; }

constexpr const char* kCoastingProcessTitle = "\tprocess of inclination and velocity powered zero as follows\n";

}  // namespace

void reportCoasting() {
  using platform::appendLine;
  using platform::appendToPane;
  using platform::kLowerPane;
  const SimulationState& s = simulationState();
  // The limitation is read from the simulation state, as are the figures below it, so the run must
  // have finished before the report.
  const int64_t limitation = s.inclinationOption;
  if (limitation == kCoastUnlimited) {
    appendToPane(kLowerPane, "\n");
    appendLine(kLowerPane, "\t%s\t\t\t:%9.3lf per\n", "inclination", shown(s.inclination));
    appendLine(kLowerPane, "\t%s\t:%9.3lf kph\n", "final poised velocity", shown(s.velocity * 3.6));
    appendToPane(kLowerPane, "\n");
    appendToPane(kLowerPane, "\tdiverse drag as force and power as follows:\n");
    // One format serves the six drag rows: the force in kgf first, then its power in W.
    const char* drag = "\t%s\t\t:%9.3lf kgf,%9.3lf W\n";
    appendLine(kLowerPane, drag, "shell air drag", shown(s.shellAirDrag), shown(s.shellAirDragPower));
    appendLine(kLowerPane, drag, "human air drag", shown(s.humanAirDrag), shown(s.humanAirDragPower));
    appendLine(kLowerPane, drag, "wheel air drag", shown(s.wheelAirDrag), shown(s.wheelAirDragPower));
    appendLine(kLowerPane, drag, "total air drag", shown(s.totalAirDrag), shown(s.airDragPower));
    appendLine(kLowerPane, drag, "rolling drag", shown(s.rollingDrag), shown(s.rollingDragPower));
    // At the poised velocity the slope force balances the other drags, so on a descent this row
    // carries the opposite sign to the air and rolling rows.
    appendLine(kLowerPane, drag, "gradient drag", shown(s.gradientDrag), shown(s.gradientDragPower));
  } else {
    // Only distance is tested; whatever else is not unlimited is headed as a time limit in
    // seconds.
    if (limitation == kCoastDistance)
      appendLine(kLowerPane, "-- starting velocity is %6.3lf kph, limitted %6.3lf m\n", shown(s.startVelocity * 3.6),
                 shown(s.distance));
    else
      appendLine(kLowerPane, "-- starting velocity is %6.3lf kph, limitted %6.3lf sec\n", shown(s.startVelocity * 3.6),
                 shown(s.sectorTime));
    appendToPane(kLowerPane, "\n");
    appendLine(kLowerPane, "\t%s\t\t\t:%9.3lf per\n", "inclination", shown(s.inclination));
    appendLine(kLowerPane, "\t%s\t\t:%9.3lf kph\n", "ending velocity", shown(s.velocity * 3.6));
    appendToPane(kLowerPane, "\n");
    // Both quantities are printed for either limitation: one repeats the limit in the heading, the
    // other is what the run gave.
    appendLine(kLowerPane, "\t%s\t\t\t:%9.3lf sec\n", "sector time", shown(s.sectorTime));
    appendLine(kLowerPane, "\t%s\t\t\t:%9.3lf m\n", "distance", shown(s.distance));
  }
  appendToPane(kLowerPane, "\n");
}

void printCoastingTable(ResultCode code, ProcessTable& table) {
  // Any nonzero code, even one that is not fatal, prints no rows and leaves the table as it is.
  if (code != 0 || !table.allocated()) return;
  printProcessHeader(kCoastingProcessTitle, 0, 0);
  printProcessRows(table);
  // The release comes last because the rows are read from the table; a caller cannot use its
  // contents after a successful print.
  releaseProcessTable(table);
}

}  // namespace velkora
