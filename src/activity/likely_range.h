#pragma once
// How far a predicted average power can be trusted: the likely range of the
// power a rider really rode when the model predicts `predictedAverageW`.
//
// Calibrated profile (the profile in use is the one a calibration wrote, as
// calibration.profile records it): the range comes from the calibration's
// cross-check (fit on the first half of each ride, error on the second):
//   spread = sqrt(calibration.biasPct^2 + kConditionsSpreadPct^2)   (1 SD, %)
// where kConditionsSpreadPct stands for what changes from one day to the
// next (wind, position, tyre pressure) and a single cross-check cannot see.
//
// Otherwise the spread follows from documented assumptions about what the
// profile does not know, each a relative standard deviation, weighted by the
// share of the power it acts on (PowerShares):
//   effective drag area 15 %, wind on the air drag 10 % (aero share),
//   rolling resistance 20 % (rolling share), mass 3 % (climbing and
//   acceleration share), drivetrain loss 2 % (all of it);
//   spread = sqrt(sum of (share x deviation)^2).
// In both cases the range is predicted x (1 -/+ 1.96 spread): about 95 % of
// rides fall inside it.

#include <string>

#include "base/profile_record.h"

namespace velkora {

struct PowerRange {
  double low;   // W
  double high;  // W
};

// Shares of the predicted power spent against each resistance (sum 1).
struct PowerShares {
  double aero = 0.60;     // air drag
  double rolling = 0.15;  // rolling resistance
  double gravity = 0.25;  // climbing and acceleration (the mass)
};

inline constexpr double kConditionsSpreadPct = 2.5;
inline constexpr double kRangeZ = 1.96;

// Relative 1 SD spread (%) of a predicted average power: from the calibration
// when `profile` is the calibrated one, else from the assumptions.
double likelyPowerSpreadPct(const ProfileRecord& profile, const PowerShares& shares);

// The range for the profile in use (profileRecord()) with the typical shares.
PowerRange likelyAveragePowerRange(double predictedAverageW);
PowerRange likelyAveragePowerRange(double predictedAverageW, const PowerShares& shares);
PowerRange likelyAveragePowerRange(double predictedAverageW, const ProfileRecord& profile, const PowerShares& shares);

// The inputs of a profile that a calibration sets or depends on, as text: a
// calibration stores it (calibration.profile) and the range uses the
// calibration only while the profile in use gives the same text.
std::string calibrationFingerprint(const ProfileRecord& profile);
bool profileIsCalibrated(const ProfileRecord& profile);

// "123 W (likely 105..141 W)"
std::string formatPowerWithRange(double predictedAverageW, const PowerRange& range);

}  // namespace velkora
