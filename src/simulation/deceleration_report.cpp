// The report of deceleration (kind 2): the acceleration section with the
// lines that deceleration writes differently, and its registration.

#include <cmath>
#include <cstdio>
#include <string>

#include "base/profile_record.h"
#include "base/settings_record.h"
#include "physics/brake_heat.h"
#include "physics/physics_constants.h"
#include "physics/simulation_state.h"
#include "platform/platform.h"
#include "simulation/acceleration.h"
#include "simulation/deceleration.h"
#include "simulation/training.h"

namespace velkora {
namespace {

// Position of "PEV as maxi" in the names of decelerationKind, counted from 0; kConstantPower is
// the position of "constant power" in the same list. Both have to move when that list is
// reordered.
constexpr int kPevAsMaxi = 2;
constexpr int kConstantPower = 7;

// Maps NaN and infinity to 0, so a run that produced no usable figure still prints aligned
// columns.
double shown(double v) { return std::isfinite(v) ? v : 0.0; }

// The callers print or dereference the result directly; reportDecelerationHeader takes an empty
// string as the sign of an unknown variant.
const char* factorName() { return simulationVariantName(2, workingSettings().simulationVariant); }

}  // namespace

std::string decelerationPaneTitle() {
  const SimulationState& s = simulationState();
  const int factor = workingSettings().simulationVariant;
  char line[260];
  // PEV has no reference value of its own to quote. When the total drag is negative, the slope
  // pulling harder than the resistances, the title names the thrust force instead.
  if (factor == kPevAsMaxi && s.totalDrag < 0)
    std::snprintf(line, sizeof line, "\n deceleration which calculation referer is '%s' required %5.3lf kgf\n",
                  factorName(), shown(s.thrustForce));
  else
    std::snprintf(line, sizeof line, "\n deceleration which calculation referer is '%s' %s\n", factorName(),
                  formatReferenceValue().c_str());
  std::string title = line;
  // Constant power is the last variant, so the comparison admits the variants before it. A
  // negative thrust maximum means that the wheel was held back rather than driven.
  if (factor < kConstantPower && s.maxThrustPower < 0) title += "with braking due to constant force\n";
  return title;
}

void reportDecelerationHeader(ResultCode code) {
  // A factor outside the table computed nothing: only the frame.
  if (*factorName() != '\0') reportAccelerationHeader(code);
}

void reportDeceleration() {
  using platform::appendLine;
  using platform::appendToPane;
  using platform::kLowerPane;
  const SimulationState& s = simulationState();
  const ProfileRecord& profile = profileRecord();
  const int factor = workingSettings().simulationVariant;

  // A completed run ends at or below endVelocity. A velocity still above it means the run stopped
  // early, so the line gives what was reached, with 5 m/s printed as 18.000 kph.
  if (s.velocity > s.endVelocity)
    appendLine(kLowerPane, "reached to %5.3lf kph screened under %8.6lf mpss\n", shown(s.velocity * 3.6),
               kAccelerationFloor);
  appendToPane(kLowerPane, "\n");
  if (factor == kConstantPower && s.power < 0) {
    appendToPane(kLowerPane, "\tdeceleration with braking refered constant power is not realistic simulation\n");
    appendToPane(kLowerPane, "\tbut chimerical one at least while low velocity\n");
    appendToPane(kLowerPane, "\tcause the braking power is converted due to the wheel cadence\n\n");
  }
  appendLine(kLowerPane, "\t\t\t\t\t %9s    ,%9s    ,%9s    ,%9s\n", "mean", "maximal", "torque", "force");
  // One unit serves the whole table, chosen from the thrust maximum by magnitude: -12500 W
  // switches to kW and prints as -12.500, while 9999 W stays in W. The negated test also sends NaN
  // to kW.
  const bool kilo = !(std::fabs(s.maxThrustPower) < 10000);
  const double scale = kilo ? 1000.0 : 1.0;
  const char* outer = kilo ? "\t%s\t\t:%9.3lf kW ,%9.3lf kW ,%9.3lf Nm ,%9.3lf kgf\n"
                           : "\t%s\t\t:%9.3lf W  ,%9.3lf W  ,%9.3lf Nm ,%9.3lf kgf\n";
  // Carries one tab more than the outer format because the names of these rows are shorter; the
  // columns line up only that way.
  const char* inner = kilo ? "\t%s\t\t\t:%9.3lf kW ,%9.3lf kW ,%9.3lf Nm ,%9.3lf kgf\n"
                           : "\t%s\t\t\t:%9.3lf W  ,%9.3lf W  ,%9.3lf Nm ,%9.3lf kgf\n";
  // Only the two powers are divided by the scale; torque and force keep Nm and kgf in both units.
  auto row = [&](const char* format, const char* name, double mean, double maximal, double torque, double force) {
    appendLine(kLowerPane, format, name, shown(mean / scale), shown(maximal / scale), shown(torque), shown(force));
  };
  row(outer, "power of pedaling", s.meanPedalingPower, s.requiredPowerAtMaxCadence, s.meanPedalingTorque,
      s.meanPedalForce);
  row(inner, "-- crank", s.meanCrankPower, s.maxCrankPower, s.meanCrankTorque, s.meanChainringTension);
  row(inner, "-- hub", s.meanHubPower, s.maxHubPower, s.meanHubTorque, s.meanSprocketTension);
  row(outer, "-- thrust(wheel)", s.meanThrustPower, s.maxThrustPower, s.meanWheelTorque, s.meanThrustForce);
  if (profile.motorLocation != 0)
    row(inner, "e-Assist", s.assistPowerMean, s.assistPowerMax, s.assistTorqueMean, s.assistForceMean);

  appendToPane(kLowerPane, "\n");
  // Stands outside the scaled table: the power is printed in W even if the rows above went to kW.
  if (factor < kConstantPower && s.maxThrustPower > 0)
    appendLine(kLowerPane, "\t%s\t\t:%9.3lf W case of %5.1lf rpm cadence\n", "required power", shown(s.power),
               profile.cadencePoweredMax);
  appendLine(kLowerPane, "\t%s\t\t\t:%9.3lf sec\n", "sector time", shown(s.sectorTime));
  const char* accele = "\t%s\t\t\t:%9.3lfmpss,%9.3lfkphs,%9.3lf G\n";
  // Each acceleration appears in three units from one m/s² value: -0.5 mpss gives -1.800 kphs, and
  // G is the value over kGravity.
  appendLine(kLowerPane, accele, "mean accele", shown(s.accel), shown(s.accel * 3.6), shown(s.accel / kGravity));
  appendLine(kLowerPane, accele, "-- maximal", shown(s.maxAccel), shown(s.maxAccel * 3.6),
             shown(s.maxAccel / kGravity));
  appendLine(kLowerPane, "\t%s\t\t\t:%9.3lf m\n", "distance", shown(s.distance));
  // Without positive pedaling power there is no training load to report.
  if (s.requiredPowerAtMaxCadence > 0) reportTrainingFactors();
  if (s.braking == 1) reportBrakeEnergy();
}

// Connects the functions above and runDeceleration to the executor. The variant number stored in
// the settings indexes variantNames, so the order here must equal that of factorNames in
// decelerationDialogSpec.
SimulationKindRegistration decelerationKind() {
  SimulationKindRegistration kind;
  kind.titleFormat = "deceleration which calculation referer is '%s' %s";
  const char* names[] = {"maxi power", "mean power", "PEV as maxi", "sector time",
                         "distance",   "accele",     "gravity",     "constant power"};
  // The bound is written out; it has to follow the length of names when a variant is added or
  // removed.
  for (int i = 0; i < 8; ++i) kind.variantNames[i] = names[i];
  kind.transient = true;
  kind.trainingFactors = true;
  kind.processTableTitle = kDecelerationProcessTitle;
  kind.graphMode = kGraphMotion;
  kind.run = runDeceleration;
  kind.referenceValue = formatReferenceValue;
  kind.paneTitle = decelerationPaneTitle;
  kind.linesBeforeResult = reportDecelerationHeader;
  kind.section = reportDeceleration;
  return kind;
}

}  // namespace velkora
