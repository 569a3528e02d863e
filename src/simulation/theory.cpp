/*
 * Solves the three kinds of theory calculation and prints their results, all on the one shared
 * simulation state. theoryDriver loads the state from the working settings, computes the chosen
 * target and reports it. Only after a code of 0 does it go on to the real performance under the
 * current profile, which overwrites the same state, so the first report has to be printed before
 * that. Pedaling power is modelled as a parabola over cadence, with its peak at the powered-max
 * cadence and no power at 0 or at twice that cadence.
 */
#include "simulation/theory.h"

#include <cmath>
#include <cstdio>

#include "base/profile_record.h"
#include "base/settings_record.h"
#include "physics/gear_table.h"
#include "physics/physics_constants.h"
#include "physics/resistances.h"
#include "physics/simulation_state.h"
#include "physics/solvers.h"
#include "platform/platform.h"

namespace velkora {
namespace {

using platform::appendLine;
using platform::appendToPane;
using platform::kLowerPane;

// Rows are theory kinds and columns are targets, in the order of the entries in the dialogs'
// target lists. A null marks a target the kind does not have.
const char* const kTargets[3][4] = {
    {"cadence", "power", "cadence powered max", "maximal power"},
    {"cadence", "power", "torque, forca", nullptr},
    {"cadence", "velocity", "gear teeth", nullptr},
};

// Turns rpm into rad/s: 90 rpm is about 9.42.
double omega(double cadence) { return cadence / 60.0 * 2.0 * kPi; }
// The profile holds millimetres, the formulas need metres: 170 becomes 0.17.
double crankArm() { return profileRecord().crankLength / 1000.0; }

// A needed input is 0: the theory values are cleared.
TheoryCode missingInput(SimulationState& s) {
  // Only the pedal values are cleared; velocity, teeth and ratio stay as they are.
  s.cadence = 0;
  s.power = 0;
  s.cadencePoweredMax = 0;
  s.maxPower = 0;
  s.torque = 0;
  s.force = 0;
  return TheoryMissingInput;
}

// Torque and force of the pedals from power and cadence.
void torqueAndForceFromPower(SimulationState& s) {
  if (s.cadence > 0) {
    // For example, 300 W at 90 rpm is 300 / 9.42, about 31.8 Nm.
    s.torque = s.power / omega(s.cadence);
  } else {
    s.torque = 0;  // no pedaling, no crank torque
  }
  const double arm = crankArm();
  // Dividing by gravity turns newtons into kgf: 31.8 Nm on a 170 mm crank is about 19.1 kgf. A
  // crank length of 0 gives a force of 0 instead of a division by zero.
  s.force = arm > 0 ? s.torque / kGravity / arm : 0.0;
}

void lowestGear(SimulationState& s) {
  // Entry 0 is taken as the lowest gear, so the table must hold at least one entry.
  const GearEntry& gear = gearTable().gears[0];
  s.frontTeeth = chainringTeethOf(gear);
  s.rearTeeth = sprocketTeethOf(gear);
  s.gearRatio = gear.ratio;
}

// In millimetres, which is why the formulas below carry the factor 60000: 60 seconds times 1000
// mm.
double rearCircumference() { return profileRecord().wheelCircumference[1]; }

// The four values are tied by P = pmax * c * (2 * cmax - c) / cmax^2, and each target solves this
// for one of them from the other three. With cmax 100 rpm and pmax 400 W, 50 rpm gives 150 * 400 *
// 50 / 10000 = 300 W. An input of exactly 0 counts as not given.
TheoryCode cadenceTheory(SimulationState& s, int target) {
  const double c = s.cadence, p = s.power, cmax = s.cadencePoweredMax, pmax = s.maxPower;
  switch (target) {
    case 0:  // cadence from power on the parabola (the lower root)
      if (p == 0 || cmax == 0 || pmax == 0) return missingInput(s);
      // Above the peak the square root below would be taken of a negative number.
      if (p > pmax) return TheoryIllegalInput;
      if (p == pmax) {
        s.cadence = cmax;
        return 0;
      }
      // For 300 W with cmax 100 and pmax 400 the square root is 100, so the cadence is (200 - 100)
      // / 2 = 50 rpm. The other root, 150 rpm, lies beyond the peak.
      s.cadence = (2 * cmax - std::sqrt((cmax * cmax - cmax * cmax * p / pmax) * 4)) * 0.5;
      break;
    case 1:  // power at the cadence
      if (c == 0 || cmax == 0 || pmax == 0) return missingInput(s);
      s.power = (2 * cmax - c) * pmax * c / (cmax * cmax);
      break;
    case 2: {  // powered-max cadence (the larger root)
      if (c == 0 || p == 0 || pmax == 0) return missingInput(s);
      if (p > pmax) return TheoryIllegalInput;
      if (p == pmax) {
        s.cadencePoweredMax = c;
        return 0;
      }
      // For 300 W at 50 rpm with pmax 400 the roots are about 33 and 100 rpm. The larger one
      // places the given cadence on the rising side of the parabola, in agreement with target 0.
      const double root = std::sqrt((pmax * c - p * c) * (4 * pmax * c));
      const double lower = (2 * pmax * c - root) / (2 * p);
      const double upper = (2 * pmax * c + root) / (2 * p);
      s.cadencePoweredMax = upper > lower ? upper : lower;
      break;
    }
    case 3:  // maximal power of the parabola through power at cadence
      if (c == 0 || p == 0 || cmax == 0) return missingInput(s);
      // At or beyond twice the powered-max cadence no parabola gives a
      // positive power: the input cannot be met.
      if (c >= 2 * cmax || c < 0) return TheoryIllegalInput;
      // With 300 W at 50 rpm and cmax 100 this gives 400 W.
      s.maxPower = maximalPowerThrough(p, c, cmax);
      break;
    default:
      return 0;
  }
  torqueAndForceFromPower(s);
  return 0;
}

TheoryCode pedalingDynamics(SimulationState& s, int target) {
  const double arm = crankArm();
  // One of torque and force is the input and the other is derived from it before the switch, so
  // the tests for a torque of 0 also cover an input given as force. For target 2 both are results,
  // so neither is read here.
  if (target == 0 || target == 1) {
    if (s.torqueForceInput == 1)
      s.torque = arm * (s.force * kGravity);
    else if (s.torqueForceInput == 0)
      s.force = arm > 0 ? s.torque / kGravity / arm : 0.0;
  }
  switch (target) {
    case 0:
      if (s.power == 0 || s.torque == 0) return missingInput(s);
      // For example, 300 W at 31.83 Nm gives 90 rpm.
      s.cadence = s.power * 60 / (s.torque * 2 * kPi);
      break;
    case 1:
      if (s.cadence == 0 || s.torque == 0) return missingInput(s);
      s.power = omega(s.cadence) * s.torque;
      break;
    case 2:
      if (s.cadence == 0 || s.power == 0) return missingInput(s);
      break;  // torque and force follow below
    default:
      return 0;
  }
  // The powered-max cadence is not asked for in this dialog; it comes from this kind's slot in the
  // settings.
  s.maxPower = maximalPowerThrough(s.power, s.cadence, s.cadencePoweredMax);
  torqueAndForceFromPower(s);
  return 0;
}

// The kind-2 "cadence" case: the cadence of the velocity in the given teeth.
TheoryCode cadenceInGear(SimulationState& s) {
  // At standstill the entered teeth are replaced by the lowest gear, so the state still holds a
  // real gear.
  if (s.velocity == 0) {
    s.cadence = 0;
    lowestGear(s);
    return TheoryMissingInput;
  }
  if (s.frontTeeth <= 0 || s.rearTeeth <= 0) return missingInput(s);
  s.gearRatio = static_cast<double>(s.frontTeeth) / s.rearTeeth;
  const double circumference = rearCircumference();
  // 10 m/s on a 2100 mm circumference at ratio 3.0 gives 600000 / 6300, about 95.2 rpm.
  s.cadence = circumference > 0 ? s.velocity * 60000 / (circumference * s.gearRatio) : 0.0;
  return 0;
}

// The gear for velocity and cadence: nearest of the profile's gears, or any
// tooth pair within the profile's ranges.
TheoryCode gearTeeth(SimulationState& s, int searchMode) {
  const double v = s.velocity, c = s.cadence;
  const double circumference = rearCircumference();
  // The negated comparison also catches a circumference that is NaN.
  if (v == 0 || c == 0 || !(circumference > 0)) {
    s.velocity = 0;
    s.cadence = 0;
    s.requiredRatio = 0;
    lowestGear(s);
    return TheoryMissingInput;
  }
  // The ratio that meets velocity and cadence exactly: 10 m/s at 90 rpm on 2100 mm needs 600000 /
  // 189000, about 3.17.
  const double q = v * 60000 / (circumference * c);
  s.requiredRatio = q;
  const ProfileRecord& profile = profileRecord();
  if (searchMode == 1) {
    const GearEntry& gear = gearTable().gears[findNearestGear(q)];
    s.frontTeeth = chainringTeethOf(gear);
    s.rearTeeth = sprocketTeethOf(gear);
    s.gearRatio = gear.ratio;
  } else {
    // A count outside the array is not clamped but replaced by 1, so the search then uses only the
    // first ring or sprocket.
    const int rings = profile.chainringCount >= 1 && profile.chainringCount <= 3 ? profile.chainringCount : 1;
    const int sprockets = profile.sprocketCount >= 1 && profile.sprocketCount <= 15 ? profile.sprocketCount : 1;
    // The loops count upwards, so the profile must list chainrings from largest to smallest and
    // sprockets from smallest to largest. In the opposite order the range is empty and the lowest
    // gear is taken. Tooth counts between the listed ones are tried as well.
    const int fromFront = profile.chainringTeeth[rings - 1], toFront = profile.chainringTeeth[0];
    const int fromRear = profile.sprocketTeeth[0], toRear = profile.sprocketTeeth[sprockets - 1];
    double best = 1000.0;
    for (int f = fromFront; f <= toFront; ++f) {
      for (int r = fromRear; r <= toRear; ++r) {
        if (r <= 0) continue;
        const double ratio = static_cast<double>(f) / r;
        // The strict comparison keeps the first of several equal ratios: for a wanted 2.0, 34/17
        // is tried before 36/18 and stays.
        if (std::fabs(q - ratio) < best) {
          best = std::fabs(q - ratio);
          s.frontTeeth = f;
          s.rearTeeth = r;
          s.gearRatio = ratio;
        }
      }
    }
    if (best == 1000.0) lowestGear(s);  // no tooth pair in the ranges
  }
  // Keeps the velocity and adapts the cadence to the gear found: a wanted 3.17 met by a 3.0 gear
  // turns 90 rpm into about 95.2 rpm.
  s.cadence = s.gearRatio > 0 ? c * q / s.gearRatio : 0.0;
  return 0;
}

TheoryCode gearCombination(SimulationState& s, int target) {
  TheoryCode code = 0;
  switch (target) {
    case 0:
      code = cadenceInGear(s);
      break;
    case 1:
      if (s.cadence == 0) {
        s.velocity = 0;
        lowestGear(s);
        return TheoryMissingInput;
      }
      if (s.frontTeeth <= 0 || s.rearTeeth <= 0) return missingInput(s);
      s.gearRatio = static_cast<double>(s.frontTeeth) / s.rearTeeth;
      // The reverse of cadenceInGear: 100 rpm at ratio 3.0 on 2100 mm is 630000 / 60000 = 10.5
      // m/s.
      s.velocity = rearCircumference() * s.gearRatio * s.cadence / 60000;
      break;
    case 2:
      code = gearTeeth(s, s.gearSearchMode);
      break;
    default:
      return 0;
  }
  if (code == 0) torqueAndForceFromPower(s);
  return code;
}

// A value the reports print: never a NaN or an infinity (those only come
// from records outside the dialogs' and pages' limits).
double shown(double v) { return std::isfinite(v) ? v : 0.0; }

}  // namespace

// Solves the parabola for its peak, given one point on it. At cadence cmax the result is the power
// itself. A cadence that is 0, negative, NaN or at least twice cmax gives 0, which also keeps both
// divisors above zero.
double maximalPowerThrough(double power, double cadence, double cmax) {
  if (!(cadence > 0) || cadence >= 2 * cmax) return 0.0;
  return cmax * power * cmax / (2 * cmax - cadence) / cadence;
}

const char* theoryTargetName(int kind, int target) {
  if (kind < 0 || kind > 2 || target < 0 || target > 3) return "";
  const char* name = kTargets[kind][target];
  return name ? name : "";
}

void setupTheoryState() {
  const SettingsRecord& w = workingSettings();
  const ProfileRecord& profile = profileRecord();
  SimulationState& s = simulationState();
  // A kind outside 0..2 reads slot 0 here, while computeTheory tests the stored kind itself and
  // then computes nothing.
  const int k = w.theoryKind >= 0 && w.theoryKind <= 2 ? w.theoryKind : 0;
  s.windSpeed = profile.windSpeed;
  s.airDensityRatio = profile.airPressure / kStandardPressure;
  s.cadence = w.theoryCadence[k];
  s.power = w.theoryPower[k];
  s.torque = w.theoryTorque[k];
  s.force = w.theoryForce[k];
  s.cadencePoweredMax = w.theoryCadencePoweredMax[k];
  s.maxPower = w.theoryMaxPower[k];
  s.velocity = w.theoryVelocity[k];
  s.inclination = w.theoryInclination[k];
  s.frontTeeth = w.gearFrontTooth;
  s.rearTeeth = w.gearRearTooth;
  s.gearSearchMode = w.gearCombinationInput;
  s.torqueForceInput = w.pedalingInput;
  computeRollingCoefficient(0.0);
}

TheoryCode computeTheory() {
  const SettingsRecord& w = workingSettings();
  SimulationState& s = simulationState();
  switch (w.theoryKind) {
    case 0:
      return cadenceTheory(s, w.theoryVariant);
    case 1:
      return pedalingDynamics(s, w.theoryVariant);
    case 2:
      return gearCombination(s, w.theoryVariant);
    default:
      return 0;
  }
}

// Continues from the state computeTheory left. Kinds 0 and 1 first get a velocity for cadence and
// power, then the nearest gear of the profile, and are evaluated there. Kind 2 already has its
// velocity and gear and is evaluated directly. The codes of the steps are combined with or, so a
// later success does not hide an earlier message.
TheoryCode computeRealPerformance() {
  const SettingsRecord& w = workingSettings();
  SimulationState& s = simulationState();
  const int k = w.theoryKind, t = w.theoryVariant;
  TheoryCode code = 0;
  if (k == 0 || k == 1) {
    code = velocityForCadencePower();
    code |= gearTeeth(s, 1);
    if ((k == 0 && t != 1) || (k == 1 && t == 2)) code |= cadenceInGear(s);
    code |= evaluateAtVelocity();
  } else if (k == 2) {
    code = evaluateAtVelocity();
  }
  // The maximal power through the evaluated cadence (none beyond twice the
  // powered-max cadence).
  s.maxPower = maximalPowerThrough(s.pedalingPower, s.cadence, s.cadencePoweredMax);
  // A code with any of its low 15 bits set moves up four bits. An illegal input 0x1 becomes 0x10,
  // which reportTheoryCode still treats as fatal but without the line for 0x1.
  if (code & 0x7FFF) code <<= 4;
  return code;
}

// Returns true only for a fatal code, which tells the caller to stop its report. Bits 0 to 15 are
// fatal and bits 16 to 30 are warnings, which may occur together: 0x500000 prints both the maximal
// velocity and the short power lines.
bool reportTheoryCode(TheoryCode code) {
  if (code == 0) return false;
  if (code & 0xFFFF) {
    platform::appendStatusText(", with fatal error");
    appendToPane(kLowerPane, "alert :\n");
    if (code & 0x1) appendToPane(kLowerPane, "illegal variate value\n");
    return true;
  }
  if (code & 0x7FFF0000) {
    platform::appendStatusText(", with any warning");
    appendToPane(kLowerPane, "warning :\n");
    if (code & 0x40000) appendToPane(kLowerPane, "non-sence variate value\n");
    if (code & 0x100000) appendToPane(kLowerPane, "over maximal velocity under current profile\n");
    if (code & 0x200000) appendToPane(kLowerPane, "velocity not converged under current profile\n");
    if (code & 0x400000) appendToPane(kLowerPane, "too short power under current profile\n");
  }
  return false;
}

// Clears the pane and restarts the status line, so it has to come before reportRealPerformance,
// which only appends.
void reportTheory(TheoryCode code) {
  const SettingsRecord& w = workingSettings();
  const SimulationState& s = simulationState();
  const int k = w.theoryKind;
  platform::clearPane(kLowerPane);
  platform::setStatusText("status : ");
  const char* titles[3] = {"cadence theory which calculation target is '%s'",
                           "pedaling dynamics which calculation target is '%s'",
                           "gear combination which calculation target is '%s'"};
  char title[260];
  std::snprintf(title, sizeof title, titles[k >= 0 && k <= 2 ? k : 0], theoryTargetName(k, w.theoryVariant));
  platform::appendStatusText(title);
  appendToPane(kLowerPane, std::string("\n ") + title + "\n");
  if (reportTheoryCode(code)) return;
  appendToPane(kLowerPane, "\n");
  if (k == 0 || k == 1) {
    appendLine(kLowerPane, "\t%s\t\t\t:%7.1lf rpm\n", "cadence", shown(s.cadence));
    appendLine(kLowerPane, "\t%s\t\t:%7.1lf W\n", "pedaling power", shown(s.power));
    appendLine(kLowerPane, "\t%s\t\t\t:%7.1lf Nm\n", "-- torque", shown(s.torque));
    appendLine(kLowerPane, "\t%s\t\t\t:%7.1lf kgf\n", "-- force", shown(s.force));
    appendLine(kLowerPane, "\t%s\t:%7.1lf rpm\n", "cadence powered max", shown(s.cadencePoweredMax));
    appendLine(kLowerPane, "\t%s\t\t:%7.1lf W\n", "maximal power", shown(s.maxPower));
  } else if (k == 2) {
    appendLine(kLowerPane, "\t%s\t\t\t:%7.1lf rpm\n", "cadence", shown(s.cadence));
    appendLine(kLowerPane, "\t%s\t\t\t:%7.1lf kph\n", "velocity", shown(s.velocity * 3.6));
    appendLine(kLowerPane, "\t%s\t:%5d\n", "front chainring tooth", s.frontTeeth);
    appendLine(kLowerPane, "\t%s\t:%5d\n", "rear cluster tooth", s.rearTeeth);
    appendLine(kLowerPane, "\t%s\t\t\t:%9.3lf\n", "gear ratio", shown(s.gearRatio));
    // Shows the ratio that was asked for beside the one found, since the nearest gear seldom
    // matches it exactly.
    if (w.theoryVariant == 2) {
      appendLine(kLowerPane, "\t%s\t:%9.3lf case of %4.1lf rpm\n", "expected gear ratio", shown(s.requiredRatio),
                 w.cadenceUsual);
      if (w.gearCombinationInput == 0)
        appendToPane(kLowerPane,
                     "\t-- case of unuse current mission profile,\n"
                     "\t-- teeth coverage both of chainring and cluster are same as current profile\n");
    }
  }
  appendToPane(kLowerPane, "\n");
}

void reportRealPerformance(TheoryCode code) {
  const SettingsRecord& w = workingSettings();
  const SimulationState& s = simulationState();
  const int k = w.theoryKind;
  if (reportTheoryCode(code)) return;
  appendLine(kLowerPane, "\treal performance with inclination %5.3lf per and current profile as follows:\n",
             s.inclination);
  if (k == 0 || k == 1) {
    appendLine(kLowerPane, "\t%s\t\t\t:%7.1lf kph for the power\n", "velocity", shown(s.velocity * 3.6));
    appendLine(kLowerPane, "\t%s\t\t:%7.1lf rpm, geared %2d/%2d ratio %5.3lf\n", "expected cadence", shown(s.cadence),
               s.frontTeeth, s.rearTeeth, shown(s.gearRatio));
  } else {
    appendLine(kLowerPane, "\t%s\t\t:%7.1lf W\n", "pedaling power", shown(s.power));
  }
  appendLine(kLowerPane, "\t%s\t\t\t:%7.1lf Nm\n", "-- torque", shown(s.torque));
  appendLine(kLowerPane, "\t%s\t\t\t:%7.1lf kgf\n", "-- force", shown(s.force));
  appendLine(kLowerPane, "\t%s\t:%7.1lf rpm\n", "cadence powered max", shown(s.cadencePoweredMax));
  // This is the maximal power recomputed from the evaluated pedaling power, not the one printed by
  // reportTheory.
  appendLine(kLowerPane, "\t%s\t\t:%7.1lf W\n", "-- required power", shown(s.maxPower));
  appendToPane(kLowerPane, "\n");
}

uint32_t theoryDriver() {
  setupTheoryState();
  TheoryCode code = computeTheory();
  reportTheory(code);
  // Any code other than 0, a warning included, skips the real performance. When that step runs,
  // its code replaces the first one as the result.
  if (code == 0) {
    code = computeRealPerformance();
    reportRealPerformance(code);
  }
  return code;
}

}  // namespace velkora
