/*
 * Turns scale factors into profile inputs and back by running the model's own drag and rolling
 * functions on trial profiles. Those functions work on the global profileRecord() and
 * simulationState(), so each trial swaps a profile in, derives its values, reads the result and
 * puts both globals back; nothing else may use them meanwhile. Rolling resistance is solved by
 * arithmetic on a load-weighted mean, air drag by bisection over the torso angle and then the
 * shell ratio. Only applyCalibratedInputs() changes the profile in use for good.
 */
#include "calibration/calibration_profile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/stored_limits.h"
#include "physics/gear_table.h"
#include "physics/physics_constants.h"
#include "physics/profile_derivation.h"
#include "physics/resistances.h"
#include "physics/simulation_state.h"
#include "profile/profile_file.h"

namespace velkora {
namespace {

// Cancels out wherever two drags are compared as a ratio; effectiveDragArea() divides it out again
// through the dynamic pressure.
constexpr double kReferenceAirSpeed = 10.0;  // m/s
constexpr double kSeaLevelDensity = 1.225;   // kg/m3
// Load shares of the front and rear wheel on a flat road without thrust.
constexpr double kFlatLoadShare[2] = {0.45, 0.55};

// The shares add up to 1, so equal tyres give their own coefficient; 0.004 front and 0.006 rear
// give 0.0051.
double weightedRolling(double front, double rear) { return kFlatLoadShare[0] * front + kFlatLoadShare[1] * rear; }

struct Limit {
  double min, max;
};

// The fallback serves only when the table has no entry with exactly this name.
Limit limitOf(const char* name, Limit fallback) {
  for (const StoredLimit& l : profileBlockLimits())
    if (std::strcmp(l.name, name) == 0) return {l.min, l.max};
  return fallback;
}

// Runs fn with profileRecord() replaced by `profile` (derived values made
// again) and the simulation state kept; both are restored after.
template <class Fn>
auto withProfile(const ProfileRecord& profile, Fn fn) {
  ProfileRecord& record = profileRecord();
  // Full copies taken before anything is written, so this also works when `profile` refers to
  // profileRecord() itself.
  const ProfileRecord keep = record;
  const SimulationState keepState = simulationState();
  record = profile;
  deriveProfileValues();
  // Held by value, so a result read from the globals outlives the restore below.
  const auto result = fn();
  record = keep;
  simulationState() = keepState;
  return result;
}

// The reverse of inputsOf(). A further input has to be added to both and to
// applyCalibratedInputs(), or trial profiles and the applied profile would differ.
void putInputs(ProfileRecord& p, const CalibratedInputs& in) {
  p.ridingPosition = in.ridingPosition;
  p.torsoAngle = in.torsoAngle;
  p.shellType = in.shellType;
  p.shellAeroRatio = in.shellAeroRatio;
  p.rollingCoefficient[0] = in.rollingCoefficient[0];
  p.rollingCoefficient[1] = in.rollingCoefficient[1];
}

// Air drag (kgf) at the reference air speed, without density and drafting.
double airDragOf(const ProfileRecord& profile, const CalibratedInputs& in) {
  ProfileRecord p = profile;
  putInputs(p, in);
  return withProfile(p, [] {
    computeAirDrag(kReferenceAirSpeed, 0.0);
    const SimulationState& s = simulationState();
    return s.shellAirDrag + s.humanAirDrag + s.wheelAirDrag;
  });
}

// The torso angle (within its limits) at which the drag is `target`, by
// bisection: the drag grows with the angle.
double torsoAngleFor(const ProfileRecord& profile, CalibratedInputs in, double target, Limit limit) {
  // The target must lie between the drags at the two limits; outside them the search just runs to
  // the nearer end. Sixty halvings shrink 90 degrees to about 8e-17, and each one derives the
  // whole profile again. `in` is a copy, so the caller's angle is untouched.
  double lo = limit.min, hi = limit.max;
  for (int i = 0; i < 60; ++i) {
    const double mid = 0.5 * (lo + hi);
    in.torsoAngle = mid;
    if (airDragOf(profile, in) < target)
      lo = mid;
    else
      hi = mid;
  }
  return 0.5 * (lo + hi);
}

// The same bisection over the shell ratio, relying on the drag growing with it. The caller sets
// the shell type to 1 beforehand and may pass an upper limit below that of the page.
double shellRatioFor(const ProfileRecord& profile, CalibratedInputs in, double target, Limit limit) {
  double lo = limit.min, hi = limit.max;
  for (int i = 0; i < 60; ++i) {
    const double mid = 0.5 * (lo + hi);
    in.shellAeroRatio = mid;
    if (airDragOf(profile, in) < target)
      lo = mid;
    else
      hi = mid;
  }
  return 0.5 * (lo + hi);
}

// Air drag range the inputs reach: smallest at the lowest torso angle with
// the aero shell at its lowest ratio, largest at the highest angle with the
// shell as it is (or normal).
void airRange(const ProfileRecord& profile, double& lowest, double& highest) {
  const Limit angle = limitOf("torsoAngle", {0, 90});
  const Limit ratio = limitOf("shellAeroRatio", {0.3, 1});
  CalibratedInputs in = inputsOf(profile);
  in.ridingPosition = 0;
  in.torsoAngle = angle.min;
  in.shellType = 1;
  in.shellAeroRatio = ratio.min;
  lowest = airDragOf(profile, in);
  in = inputsOf(profile);
  in.ridingPosition = 0;
  in.torsoAngle = angle.max;
  // Only shell type 1 has its ratio raised; with another type the ratio stays as the profile has
  // it.
  if (in.shellType == 1) in.shellAeroRatio = ratio.max;
  highest = airDragOf(profile, in);
}

}  // namespace

CalibratedInputs inputsOf(const ProfileRecord& p) {
  CalibratedInputs in;
  in.ridingPosition = p.ridingPosition;
  in.torsoAngle = p.torsoAngle;
  in.shellType = p.shellType;
  in.shellAeroRatio = p.shellAeroRatio;
  in.rollingCoefficient[0] = p.rollingCoefficient[0];
  in.rollingCoefficient[1] = p.rollingCoefficient[1];
  return in;
}

FitBounds calibrationBounds(const ProfileRecord& profile) {
  const Limit rolling = limitOf("rollingCoefficient", {0.001, 0.01});
  FitBounds b{0, 0, 0, 0};
  // Both tyres at a limit give the limit of the load-weighted coefficient.
  const double mean = weightedRolling(profile.rollingCoefficient[0], profile.rollingCoefficient[1]);
  // Including 1.0 keeps the unchanged profile inside the bounds even when its tyres lie outside
  // the limits. With limits 0.001 and 0.01, a mean of 0.005 gives scales from 0.2 to 2. A mean of
  // 0 can't be scaled, so both bounds become 1.
  b.rollingMin = mean > 0 ? std::min(1.0, rolling.min / mean) : 1.0;
  b.rollingMax = mean > 0 ? std::max(1.0, rolling.max / mean) : 1.0;
  const double now = airDragOf(profile, inputsOf(profile));
  double lowest = now, highest = now;
  airRange(profile, lowest, highest);
  // airRange() uses the typed riding position while `now` has the profile's own, so the range need
  // not contain `now`; the 1.0 makes sure that it does.
  b.airMin = now > 0 ? std::min(1.0, lowest / now) : 1;
  b.airMax = now > 0 ? std::max(1.0, highest / now) : 1;
  return b;
}

CalibrationProposal proposeInputs(const ProfileRecord& profile, double rollingScale, double airScale) {
  CalibrationProposal out;
  const Limit rolling = limitOf("rollingCoefficient", {0.001, 0.01});
  const Limit angle = limitOf("torsoAngle", {0, 90});
  const Limit ratio = limitOf("shellAeroRatio", {0.3, 1});
  CalibratedInputs in = inputsOf(profile);
  // Both tyres alike; where one reaches its limit the other takes the rest.
  const double mean = weightedRolling(profile.rollingCoefficient[0], profile.rollingCoefficient[1]);
  const double rollingTarget = mean * rollingScale;
  // Both sides are scaled before the loop below looks at either, because correcting one side
  // rewrites the other.
  for (int side = 0; side < 2; ++side) in.rollingCoefficient[side] = profile.rollingCoefficient[side] * rollingScale;
  for (int side = 0; side < 2; ++side) {
    const double wanted = in.rollingCoefficient[side];
    const double held = std::clamp(wanted, rolling.min, rolling.max);
    if (held == wanted) continue;
    in.rollingCoefficient[side] = held;
    const int other = 1 - side;
    const double share = kFlatLoadShare[side], otherShare = kFlatLoadShare[other];
    // Solves the weighted mean for the other tyre. Tyres of 0.004 and 0.008 scaled by 1.5 aim at a
    // mean of 0.0093; with a limit of 0.01 the rear is held there instead of at 0.012, and the
    // front becomes (0.0093 - 0.0055) / 0.45 = 0.00844. The result is clamped as well, so a second
    // correction can't follow.
    in.rollingCoefficient[other] = std::clamp((rollingTarget - share * held) / otherShare, rolling.min, rolling.max);
  }
  const double achievedRolling =
      mean > 0 ? weightedRolling(in.rollingCoefficient[0], in.rollingCoefficient[1]) / mean : 1.0;
  // The tolerance is relative, so that rounding alone doesn't raise the note.
  if (std::fabs(achievedRolling - rollingScale) > 1e-6 * rollingScale)
    out.limitNote = "the tyres' rolling coefficient limits stop the rolling resistance";
  out.rollingScale = achievedRolling;

  const double now = airDragOf(profile, inputsOf(profile));
  const double target = now * airScale;
  // A scale of 1 leaves the riding position, angle and shell as they are instead of replacing them
  // with an equivalent typed angle.
  if (std::fabs(airScale - 1.0) > 1e-9 && now > 0) {
    in.ridingPosition = 0;  // typed: the torso angle stands as it is given
    // Both ends keep the profile's shell, so this first asks whether the torso angle alone can
    // reach the target.
    CalibratedInputs atMin = in, atMax = in;
    atMin.torsoAngle = angle.min;
    atMax.torsoAngle = angle.max;
    const double dragMin = airDragOf(profile, atMin);
    const double dragMax = airDragOf(profile, atMax);
    if (target >= dragMin && target <= dragMax) {
      in.torsoAngle = torsoAngleFor(profile, in, target, angle);
    } else if (target < dragMin) {
      // Lower than the lowest torso angle: the aero shell ratio takes the rest.
      in.torsoAngle = angle.min;
      in.shellType = 1;
      CalibratedInputs lowest = in;
      // A profile already on shell type 1 never gets a higher ratio than its own here, since the
      // drag has to fall; another type may use the range up to the page maximum.
      const double ratioTop =
          std::clamp(profile.shellType == 1 ? profile.shellAeroRatio : ratio.max, ratio.min, ratio.max);
      lowest.shellAeroRatio = ratio.min;
      // The lowest ratio gives the least drag within reach, so this makes sure the bisection has a
      // solution to find.
      if (airDragOf(profile, lowest) <= target) {
        in.shellAeroRatio = shellRatioFor(profile, in, target, {ratio.min, ratioTop});
      } else {
        in.shellAeroRatio = ratio.min;
        // The note may already hold the rolling limit, so the two are joined.
        if (!out.limitNote.empty()) out.limitNote += "; ";
        out.limitNote += "the torso angle and aero shell ratio limits stop the drag";
      }
    } else {
      // Above the range only the angle is raised; the shell stays as it is.
      in.torsoAngle = angle.max;
      if (!out.limitNote.empty()) out.limitNote += "; ";
      out.limitNote += "the torso angle limit (90 degrees) stops the drag";
    }
  }
  // Measured again on the final inputs, so it reports the scale actually reached, which is not
  // airScale when a limit stopped it.
  out.airScale = now > 0 ? airDragOf(profile, in) / now : 1.0;
  out.inputs = in;
  return out;
}

double effectiveDragArea(const ProfileRecord& profile) {
  const double drag = airDragOf(profile, inputsOf(profile));
  const double drafting = profile.pelotonMode == 1 ? 1.0 : profile.pelotonDragRatio;
  // kGravity turns kgf into N, and the dynamic pressure is 0.5 * 1.225 * 100 = 61.25 Pa, so 20 N
  // of drag is an area of about 0.327 m2. In peloton mode 1 the drag ratio is not applied.
  return drag * kGravity * drafting / (0.5 * kSeaLevelDensity * kReferenceAirSpeed * kReferenceAirSpeed);
}

double effectiveRollingCoefficient(const ProfileRecord& profile) {
  return withProfile(profile, [] {
    // Level road for this reading only; withProfile() puts the former inclination back. The
    // combined coefficient has to be read inside the function, while the swapped record is still
    // in place.
    simulationState().inclination = 0.0;
    computeRollingCoefficient(0.0);
    return profileRecord().rollingCoefficientCombined * tyreWidthRollingFactor();
  });
}

ProfileRecord withInputs(const ProfileRecord& profile, const CalibratedInputs& inputs) {
  ProfileRecord p = profile;
  putInputs(p, inputs);
  // The lambda returns the record by value after the derivation, so the caller gets a copy with
  // matching derived values.
  return withProfile(p, [] { return profileRecord(); });
}

void applyCalibratedInputs(const CalibratedInputs& in, SettingsRecord& working) {
  working.ridingPosition = in.ridingPosition;
  working.torsoAngle = in.torsoAngle;
  working.shellType = in.shellType;
  working.shellAeroRatio = in.shellAeroRatio;
  working.rollingCoefficient[0] = in.rollingCoefficient[0];
  working.rollingCoefficient[1] = in.rollingCoefficient[1];
  // The order matters: the settings have to hold the inputs before they are applied to the record,
  // and the derived values and gear table are made again from the new record. Unlike in
  // withProfile(), nothing is restored.
  applyProfileFromSettings(working);
  deriveProfileValues();
  buildGearTable();
}

}  // namespace velkora
