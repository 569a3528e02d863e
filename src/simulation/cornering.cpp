/*
 * Solves a corner for its velocity, line radius or friction margin, then graphs and reports the
 * result. The dialog stores the inputs and the target in the working settings;
 * runCriticalCornering reads the target there and the quantities from the shared SimulationState.
 * solveCornering writes its result back into that state, and the graphs, the pedaling power and
 * the report take it from there, so the solve has to come first. The friction is read from the
 * profile at each use. Velocities are m/s in the state and kph in edits, curves and text.
 */
#include "simulation/cornering.h"

#include <cmath>
#include <cstdio>

#include "base/profile_record.h"
#include "base/settings.h"
#include "base/settings_record.h"
#include "physics/physics_constants.h"
#include "physics/simulation_state.h"
#include "physics/solvers.h"
#include "platform/platform.h"
#include "simulation/simulation_executor.h"

namespace velkora {
namespace {

// 100 points span 99 intervals, so the curves divide by kCurvePoints - 1 to land exactly on the
// end value.
constexpr int kCurvePoints = 100;

double friction() { return profileRecord().frictionCoefficientCombined; }

// (1 - m) mu g: the lateral acceleration (m/s2) the tyres may take.
double lateralGrip(double margin) { return (1.0 - margin) * friction() * kGravity; }

// The point count is set before the record is initialized; when this returns false the callers
// draw nothing.
bool openCurve(GraphRecord& graph) {
  graph.npoints = kCurvePoints;
  return initGraphRecord(graph, kGraphCornering);
}

// The text goes through "%s" so that a percent sign in it is not taken as a format; a name longer
// than the field is cut and still terminated.
void nameSeries(GraphRecord& graph, int series, const char* text) {
  std::snprintf(graph.seriesNames[static_cast<std::size_t>(series)].text, sizeof(GraphText::text), "%s", text);
}

void nameRadiusUnderMargin(GraphRecord& graph, double margin) {
  char name[64];
  std::snprintf(name, sizeof name, "corner radius(m) under %5.3lf safty margin", margin);
  nameSeries(graph, 1, name);
}

}  // namespace

ResultCode solveCornering(int target) {
  SimulationState& s = simulationState();
  const double m = s.frictionSafetyMargin;
  switch (target) {
    case kCorneringVelocity: {
      const double a = lateralGrip(m);
      // The negated comparisons also reject NaN, which would pass a plain "< 0" test. A radius or
      // grip of exactly 0 is accepted and gives velocity 0.
      if (!(s.cornerRadius >= 0) || !(a >= 0) || !std::isfinite(a * s.cornerRadius)) {
        s.velocity = 0;
        return ResultIllegalInput;
      }
      s.velocity = std::sqrt(a * s.cornerRadius);
      return 0;
    }
    case kCorneringRadius: {
      const double a = lateralGrip(m);
      // The grip is a divisor here, so unlike in the velocity case it must be above 0.
      if (!(a > 0) || !std::isfinite(s.velocity)) {
        s.cornerRadius = 0;
        return ResultIllegalInput;
      }
      s.cornerRadius = s.velocity * s.velocity / a;
      return 0;
    }
    case kCorneringMargin: {
      const double rmu = s.cornerRadius * friction();
      // Guards the division below. The undefined margin is returned with code 0, so the run goes
      // on to the graph and the power.
      if (rmu == 0 || !std::isfinite(rmu)) {
        s.frictionSafetyMargin = kCorneringMarginUndefined;
        return 0;
      }
      // The margin is not clamped. With r = 25 m, mu = 0.5 and g about 9.81, 10 m/s leaves about
      // 0.18, while 12 m/s gives about -0.17: more grip is needed than the tyres have.
      s.frictionSafetyMargin = 1.0 - s.velocity * s.velocity / (rmu * kGravity);
      return 0;
    }
    default:
      return 0;
  }
}

void graphCorneringVelocity(GraphRecord& graph) {
  const SimulationState& s = simulationState();
  const double a = lateralGrip(s.frictionSafetyMargin);
  // The grip is tested first, so the graph record is not touched when there is no curve to draw.
  // The negated test stops NaN as well.
  if (!(a >= 0) || !openCurve(graph)) return;
  nameRadiusUnderMargin(graph, s.frictionSafetyMargin);
  for (int i = 0; i < kCurvePoints; ++i) {
    // The radius runs evenly from 0 to the corner's own radius, so the last point is the solved
    // corner.
    const double r = i * s.cornerRadius / (kCurvePoints - 1);
    graph.at(i, 0) = std::sqrt(a * r) * 3.6;
    graph.at(i, 1) = r;
  }
  publishGraphRecord(graph);
}

void graphCorneringRadius(GraphRecord& graph) {
  const SimulationState& s = simulationState();
  const double a = lateralGrip(s.frictionSafetyMargin);
  if (!(a > 0) || !openCurve(graph)) return;
  nameRadiusUnderMargin(graph, s.frictionSafetyMargin);
  for (int i = 0; i < kCurvePoints; ++i) {
    // Here the velocity is evenly spaced and the radius grows with its square: point 33 has a
    // third of the velocity and a ninth of the radius.
    const double v = i * s.velocity / (kCurvePoints - 1);
    graph.at(i, 0) = v * 3.6;
    graph.at(i, 1) = v * v / a;
  }
  publishGraphRecord(graph);
}

void graphCorneringMargin(GraphRecord& graph) {
  const SimulationState& s = simulationState();
  // Margins up to 0.5 keep (1 - m) >= 0.5: only the friction can leave no grip.
  if (!(friction() > 0) || !openCurve(graph)) return;
  nameSeries(graph, 0, "safty margin ratio");
  char name[64];
  std::snprintf(name, sizeof name, "corner radius(m) for %5.3lf kph", s.velocity * 3.6);
  nameSeries(graph, 1, name);
  for (int i = 0; i < kCurvePoints; ++i) {
    // Covers margins 0 to 0.5 whatever margin was solved. The radius at the last point is twice
    // that at the first, because half the grip is left.
    const double m = i * 0.5 / (kCurvePoints - 1);
    graph.at(i, 0) = m;
    graph.at(i, 1) = s.velocity * s.velocity / lateralGrip(m);
  }
  publishGraphRecord(graph);
}

ResultCode runCriticalCornering(GraphRecord& graph) {
  SimulationState& s = simulationState();
  const int target = workingSettings().simulationVariant;
  // A target outside the enum ends the run with code 0 before the state is changed.
  if (target < kCorneringVelocity || target > kCorneringMargin) return 0;
  const ResultCode solved = solveCornering(target);
  // Only a fatal code stops here; otherwise the returned code is that of the power calculation
  // below.
  if (isFatal(solved)) return solved;
  if (workingSettings().frequencyBandCornering) {
    if (target == kCorneringVelocity) graphCorneringVelocity(graph);
    if (target == kCorneringRadius) graphCorneringRadius(graph);
    if (target == kCorneringMargin) graphCorneringMargin(graph);
  }
  double power = 0;
  // With a motor in the profile the assisted solver is used, so that e-Assist shares in holding
  // the velocity.
  const ResultCode code = profileRecord().motorLocation != MotorNone
                              ? powerForVelocityAssisted(PowerBasePedaling, s.velocity, power)
                              : powerForVelocity(PowerBasePedaling, s.velocity, power);
  s.power = power;
  // Must follow the assignment of s.power, which it takes as input.
  maxPowerAtPoweredMaxCadence(s.power, s.cadence);
  return code;
}

void reportCriticalCornering() {
  using platform::appendLine;
  using platform::appendToPane;
  using platform::kLowerPane;
  const SimulationState& s = simulationState();
  const ProfileRecord& profile = profileRecord();
  appendToPane(kLowerPane, "\n");
  appendLine(kLowerPane, "\t%s\t:%9.3lf kph\n", "cornering velocity", s.velocity * 3.6);
  appendLine(kLowerPane, "\t%s\t:%9.3lf m\n", "cornering line radius", s.cornerRadius);
  appendLine(kLowerPane, "\t%s\t:%9.3lf (ratio)\n", "friction safty margin", s.frictionSafetyMargin);
  // The undefined margin is negative too, so this warning also appears when the radius or the
  // friction is 0.
  if (s.frictionSafetyMargin < 0)
    appendToPane(kLowerPane, "\tminor friction safty margin means over velocity and the bike would slip and fall\n");
  appendToPane(kLowerPane, "\n");
  // The two formats differ only in the tabs after the label, which line up the columns for long
  // and short labels.
  const char* chain = "\t%s\t\t:%9.3lf W  ,%9.3lf Nm ,%9.3lf kgf\n";
  const char* inner = "\t%s\t\t\t:%9.3lf W  ,%9.3lf Nm ,%9.3lf kgf\n";
  appendLine(kLowerPane, "\t\t\t\t\t %9s    ,%9s    ,%9s\n", "power", "torque", "force");
  appendLine(kLowerPane, chain, "power of pedaling", s.pedalingPower, s.pedalingTorque, s.pedalForce);
  appendLine(kLowerPane, inner, "-- crank", s.crankPower, s.crankTorque, s.chainringTension);
  appendLine(kLowerPane, inner, "-- hub", s.hubPower, s.hubTorque, s.sprocketTension);
  appendLine(kLowerPane, chain, "-- thrust(wheel)", s.thrustPower, s.wheelTorque, s.thrustForce);
  if (profile.motorLocation != MotorNone)
    appendLine(kLowerPane, inner, "e-Assist", s.assistPower, s.assistTorque, s.assistForce);
  appendToPane(kLowerPane, "\n");
  appendLine(kLowerPane, "\t%s\t\t\t:%9.3lf rpm geared %2d/%2d\n", "cadence", s.cadence, profile.currentGearTeeth[0],
             profile.currentGearTeeth[1]);
  appendLine(kLowerPane, "\t%s\t\t:%9.3lf W case of %5.1lf rpm cadence\n", "required power",
             s.requiredPowerAtMaxCadence, profile.cadencePoweredMax);
  appendToPane(kLowerPane, "\n");
}

// --- dialog 2026 ------------------------------------------------------------------

CriticalCorneringDialog::CriticalCorneringDialog() : DialogModel("critical cornering") {
  using platform::ButtonRole;
  // The order of the entries must match CorneringTarget, since the selected index is stored as the
  // target.
  addCombo(5611, "calculation target", {"velocity", "line radius", "safty margin"});
  addReal(5621, 5631, "cornering velocity", "kph", "%5.1lf", 1.0, 0, 200, "a velocity");
  addReal(5622, 5632, "cornering line radius", "m", "%5.1lf", 1.0, 0, 1000, "a corner radius");
  // The upper limit of 0.5 is also the end of the margin curve; a calculated margin may lie
  // outside this range.
  addReal(5623, 5633, "friction safty margin", "ratio", "%5.1lf", 0.1, 0, 0.5, "a friction safty margin");
  addCheckBox(3026, "save as default");
  addButton(1, "Calculate", ButtonRole::Check, 1).isDefault = true;
  addButton(2, "Cancel", ButtonRole::Close, 2);
}

void CriticalCorneringDialog::onCreate() {
  const SettingsRecord& from = initialSettings();
  const SettingsRecord& working = workingSettings();
  const int target = working.simulationVariant;
  // simulationVariant may hold another kind's larger target, which falls back to velocity here.
  setSelection(5611, target >= 0 && target < 3 ? target : 0);
  setValue(5621, from.simVelocity[5] * 3.6);
  setValue(5622, from.cornerRadius);
  setValue(5623, from.frictionSafetyMargin);
  setChecked(3026, working.saveAsDefaultSimulation[5] != 0);
}

void CriticalCorneringDialog::onRefresh() {
  const int target = selection(5611);
  // The quantity to be calculated is greyed and the other two stay open as inputs.
  setEnabled(5621, target != kCorneringVelocity);
  setEnabled(5622, target != kCorneringRadius);
  setEnabled(5623, target != kCorneringMargin);
}

bool CriticalCorneringDialog::accept(int) {
  SettingsRecord& w = workingSettings();
  w.simulationVariant = selection(5611);
  // Index 5 is this simulation's kind, the same slot that onCreate reads. The greyed edit's value
  // is stored along with the others.
  w.simVelocity[5] = value(5621) / 3.6;
  w.cornerRadius = value(5622);
  w.frictionSafetyMargin = value(5623);
  w.saveAsDefaultSimulation[5] = checked(3026) ? 1u : 0u;
  return true;
}

int prepareCriticalCorneringCommand(int commandId) {
  if (commandId != 806) return 2;
  CriticalCorneringDialog dialog;
  return platform::runModalDialog(dialog);
}

SimulationKindRegistration criticalCorneringKind() {
  SimulationKindRegistration kind;
  kind.titleFormat = "critical cornering which calculation target is '%s'";
  // The names are indexed by CorneringTarget, so a new target needs an entry here as well as in
  // the combo.
  kind.variantNames[0] = "cornering velocity";
  kind.variantNames[1] = "cornering line radius";
  kind.variantNames[2] = "friction safty margin";
  kind.graphMode = kGraphCornering;
  // The executor passes a process table to every kind; this run fills none, so the lambda drops
  // it.
  kind.run = [](GraphRecord& graph, ProcessTable&) { return runCriticalCornering(graph); };
  kind.section = reportCriticalCornering;
  return kind;
}

}  // namespace velkora
