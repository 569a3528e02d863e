// The report section of acceleration (kind 1) and the reference value of the
// acceleration and deceleration titles.
#include <cmath>
#include <cstdio>

#include "base/profile_record.h"
#include "base/settings_record.h"
#include "physics/physics_constants.h"
#include "physics/simulation_state.h"
#include "platform/platform.h"
#include "simulation/acceleration.h"
#include "simulation/training.h"

namespace velkora {
namespace {

// A value the report prints: never a NaN or an infinity (those only come
// from records outside the dialogs' limits).
double shown(double v) { return std::isfinite(v) ? v : 0.0; }

}  // namespace

// Reads the simulation state as the last run left it, so call it after the solver has finished. A
// factor outside 0 to 8 gives an empty string.
std::string formatReferenceValue() {
  const SettingsRecord& settings = workingSettings();
  const SimulationState& s = simulationState();
  int factor = settings.simulationVariant;
  // Factors 0 to 2 mean the same for both kinds. Deceleration 3 becomes 4 and prints the sector
  // time, 6 becomes 7 and prints gravity.
  if (settings.simulationKind == 2 && factor >= 3) ++factor;
  char text[64];
  switch (factor) {
    case 0:
    case 2:
    case 8:
      std::snprintf(text, sizeof text, "%5.3lf W", shown(s.power));
      break;
    case 1:
    case 3:
      std::snprintf(text, sizeof text, "%5.3lf W", shown(s.meanPowerTarget));
      // The searches leave the maximal power they found in power, so the mean power the user
      // entered has to come from meanPowerTarget.
      break;
    case 4:
      std::snprintf(text, sizeof text, "%5.3lf sec", shown(s.sectorTime));
      break;
    case 5:
      std::snprintf(text, sizeof text, "%5.1lf m", shown(s.distance));
      break;
    case 6:
      std::snprintf(text, sizeof text, "%5.3lf mpss", shown(s.accel));
      break;
    case 7:
      std::snprintf(text, sizeof text, "%5.3lf G", shown(s.gravity));
      break;
    default:
      text[0] = '\0';
      break;
  }
  return text;
}

// The result code is ignored: the line is the same for a failed run. Velocities are kept in m/s,
// so 10 m/s prints as 36.000 kph.
void reportAccelerationHeader(ResultCode) {
  const SimulationState& s = simulationState();
  platform::appendLine(platform::kLowerPane,
                       " -- inclination %5.3lf per, starting velocity is %6.3lf kph, ending velocity is %6.3lf kph\n",
                       shown(s.inclination), shown(s.startVelocity * 3.6), shown(s.endVelocity * 3.6));
}

void reportAcceleration() {
  using platform::appendLine;
  using platform::appendToPane;
  using platform::kLowerPane;
  const SimulationState& s = simulationState();
  const ProfileRecord& profile = profileRecord();
  const int factor = workingSettings().simulationVariant;

  // True only when the run stopped short of the ending velocity; a run that reached it prints no
  // such line.
  if (s.velocity < s.endVelocity)
    appendLine(kLowerPane, "reached to %5.3lf kph screened under %8.6lf mpss\n", shown(s.velocity * 3.6),
               kAccelerationFloor);
  appendToPane(kLowerPane, "\n");
  if (factor == 8) {
    appendToPane(kLowerPane, "\tacceleration refered constant power is not realistic simulation but chimerical one\n");
    appendToPane(kLowerPane, "\tat least while low velocity cause the power is converted due to the cadence\n\n");
  }
  appendLine(kLowerPane, "\t\t\t\t\t %9s    ,%9s    ,%9s    ,%9s\n", "mean", "maximal", "torque", "force");

  // Powers in kW once the thrust maximum reaches 10 kW.
  const bool kilo = !(std::fabs(s.maxThrustPower) < 10000);
  // Divides the two power columns only; torque and force keep their units. A thrust maximum of
  // 9999 W prints in W, one of 10000 W as 10.000 kW, and one that is NaN also selects kW.
  const double scale = kilo ? 1000.0 : 1.0;
  // Both formats must take a name and four doubles in the order row passes them. The shorter names
  // of the inner rows need a third tab.
  const char* outer = kilo ? "\t%s\t\t:%9.3lf kW ,%9.3lf kW ,%9.3lf Nm ,%9.3lf kgf\n"
                           : "\t%s\t\t:%9.3lf W  ,%9.3lf W  ,%9.3lf Nm ,%9.3lf kgf\n";
  const char* inner = kilo ? "\t%s\t\t\t:%9.3lf kW ,%9.3lf kW ,%9.3lf Nm ,%9.3lf kgf\n"
                           : "\t%s\t\t\t:%9.3lf W  ,%9.3lf W  ,%9.3lf Nm ,%9.3lf kgf\n";
  auto row = [&](const char* format, const char* name, double mean, double maximal, double torque, double force) {
    appendLine(kLowerPane, format, name, shown(mean / scale), shown(maximal / scale), shown(torque), shown(force));
  };
  // The maximum of the pedaling power is held in requiredPowerAtMaxCadence, unlike the other rows,
  // which have a max field of their own.
  row(outer, "power of pedaling", s.meanPedalingPower, s.requiredPowerAtMaxCadence, s.meanPedalingTorque,
      s.meanPedalForce);
  row(inner, "-- crank", s.meanCrankPower, s.maxCrankPower, s.meanCrankTorque, s.meanChainringTension);
  row(inner, "-- hub", s.meanHubPower, s.maxHubPower, s.meanHubTorque, s.meanSprocketTension);
  row(outer, "-- thrust(wheel)", s.meanThrustPower, s.maxThrustPower, s.meanWheelTorque, s.meanThrustForce);
  if (profile.motorLocation != 0)
    row(inner, "e-Assist", s.assistPowerMean, s.assistPowerMax, s.assistTorqueMean, s.assistForceMean);

  appendToPane(kLowerPane, "\n");
  // Factor 8 runs at constant power, without the power-cadence parabola, so there is no peak at a
  // cadence to report.
  if (factor < 8)
    appendLine(kLowerPane, "\t%s\t\t:%9.3lf W case of %5.1lf rpm cadence\n", "required power", shown(s.power),
               profile.cadencePoweredMax);
  appendLine(kLowerPane, "\t%s\t\t\t:%9.3lf sec\n", "sector time", shown(s.sectorTime));
  // One acceleration in three units: 0.5 m/s2 prints as 0.500 mpss and 1.800 kphs, then as its
  // share of kGravity.
  const char* accele = "\t%s\t\t\t:%9.3lfmpss,%9.3lfkphs,%9.3lf G\n";
  appendLine(kLowerPane, accele, "mean accele", shown(s.accel), shown(s.accel * 3.6), shown(s.accel / kGravity));
  appendLine(kLowerPane, accele, "-- maximal", shown(s.maxAccel), shown(s.maxAccel * 3.6),
             shown(s.maxAccel / kGravity));
  appendLine(kLowerPane, "\t%s\t\t\t:%9.3lf m\n", "distance", shown(s.distance));
  // The training factors rest on pedaling, so a run whose maximal pedaling power is zero or NaN
  // leaves them out.
  if (s.requiredPowerAtMaxCadence > 0) reportTrainingFactors();
}

}  // namespace velkora
