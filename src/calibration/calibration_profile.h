#pragma once
// A calibration expressed through the profile's own inputs, within the
// limits of the pages that edit them:
//   air drag      torso angle (riding position "typed"); where the torso
//                 angle reaches 0 degrees, the aero shell ratio below that
//   rolling       both tyres' rolling coefficients, scaled alike
// so that the profile sheet shows the result, profile files store it and
// every simulation uses it. Every air drag part of the model grows with the
// square of the air speed, so one scale of the whole drag is one set of
// inputs at every speed.

#include <string>

#include "base/profile_record.h"
#include "base/settings_record.h"
#include "calibration/calibration_fit.h"

namespace velkora {

struct CalibratedInputs {
  int32_t ridingPosition = 0;
  double torsoAngle = 0;  // degrees
  int32_t shellType = 0;
  double shellAeroRatio = 1;
  double rollingCoefficient[2] = {0, 0};
};

struct CalibrationProposal {
  CalibratedInputs inputs;
  double airScale = 1;      // of the whole air drag, as the inputs give it
  double rollingScale = 1;  // of the rolling resistance
  std::string limitNote;    // "" or which page limit stopped the fit
};

// The inputs of a profile that a calibration writes.
CalibratedInputs inputsOf(const ProfileRecord& profile);

// The scale factors the inputs can reach within the page limits.
FitBounds calibrationBounds(const ProfileRecord& profile);

// The inputs that scale the profile's air drag by airScale and its rolling
// resistance by rollingScale (as near as the page limits let them).
CalibrationProposal proposeInputs(const ProfileRecord& profile, double rollingScale, double airScale);

// Effective drag area (m2): the air drag at 10 m/s of still air at sea level
// (1.225 kg/m3) over the dynamic pressure, with the profile's drafting.
double effectiveDragArea(const ProfileRecord& profile);
// Effective rolling coefficient on a flat road: the tyres' combined
// coefficient with the road, wetness and tyre width factors.
double effectiveRollingCoefficient(const ProfileRecord& profile);

// The profile with the inputs, its derived values made again (a copy: the
// profile in use is not changed).
ProfileRecord withInputs(const ProfileRecord& profile, const CalibratedInputs& inputs);

// Into the working profile as the profile sheet puts its values: the
// settings' profile block, then profileRecord(), its derived values and the
// gear table. The user keeps it with Save Current Profile.
void applyCalibratedInputs(const CalibratedInputs& inputs, SettingsRecord& working);

}  // namespace velkora
