/*
 * Turns a predicted average power into a likely low and high value. The spread comes from the
 * stored calibration while its fingerprint still matches the profile, and otherwise from fixed
 * uncertainties weighted by the power shares.
 */
#include "activity/likely_range.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "activity/activity_options.h"
#include "base/extension_settings.h"

namespace velkora {
namespace {

// Relative standard deviations (fractions) of what an uncalibrated profile
// does not know.
constexpr double kDragAreaSd = 0.15;
constexpr double kWindSd = 0.10;
constexpr double kRollingSd = 0.20;
constexpr double kMassSd = 0.03;
constexpr double kDrivetrainSd = 0.02;

}  // namespace

// Values are compared as text with six significant digits, so a smaller change goes unnoticed.
// Changing the field order or a format here makes stored calibrations stop matching.
std::string calibrationFingerprint(const ProfileRecord& p) {
  char buffer[320];
  std::snprintf(buffer, sizeof buffer, "%.6g %d %.6g %d %.6g %.6g %.6g %.6g %.6g %d %d %.6g", p.bodyWeight,
                p.ridingPosition, p.torsoAngle, p.shellType, p.shellAeroRatio, p.rollingCoefficient[0],
                p.rollingCoefficient[1], p.equipmentWeight, p.equipmentWeightExceptWheels, p.wear, p.helmet,
                p.pelotonDragRatio);
  return buffer;
}

bool profileIsCalibrated(const ProfileRecord& profile) {
  const std::string stored = extensionValue(kCalibrationProfileKey);
  return !stored.empty() && stored == calibrationFingerprint(profile);
}

double likelyPowerSpreadPct(const ProfileRecord& profile, const PowerShares& s) {
  if (profileIsCalibrated(profile)) {
    const double bias = extensionDouble(kCalibrationBiasKey);
    const double stored = extensionDouble(kCalibrationSpreadKey);
    // Squaring drops the sign of the bias, so reading too high or too low widens the range
    // equally; the larger of this and the stored spread wins.
    const double fromBias = std::sqrt(bias * bias + kConditionsSpreadPct * kConditionsSpreadPct);
    return std::max(stored, fromBias);
  }
  // Independent errors add as squares: shares of 0.7 aero, 0.2 rolling and 0.1 gravity give 0.126,
  // 0.04 and 0.003, and with the drivetrain's 0.02 about 13.4 percent.
  const double aero = s.aero * std::hypot(kDragAreaSd, kWindSd);
  const double rolling = s.rolling * kRollingSd;
  const double mass = s.gravity * kMassSd;
  return 100.0 * std::sqrt(aero * aero + rolling * rolling + mass * mass + kDrivetrainSd * kDrivetrainSd);
}

PowerRange likelyAveragePowerRange(double predictedAverageW, const ProfileRecord& profile, const PowerShares& shares) {
  const double spread = likelyPowerSpreadPct(profile, shares) / 100.0;
  // The factor is held at 0 so that a very wide spread cannot make the low end negative.
  const double low = predictedAverageW * std::max(0.0, 1.0 - kRangeZ * spread);
  const double high = predictedAverageW * (1.0 + kRangeZ * spread);
  return {low, high};
}

PowerRange likelyAveragePowerRange(double predictedAverageW, const PowerShares& shares) {
  return likelyAveragePowerRange(predictedAverageW, profileRecord(), shares);
}

PowerRange likelyAveragePowerRange(double predictedAverageW) {
  return likelyAveragePowerRange(predictedAverageW, PowerShares{});
}

std::string formatPowerWithRange(double predictedAverageW, const PowerRange& range) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%.0f W (likely %.0f..%.0f W)", predictedAverageW, range.low, range.high);
  return buffer;
}

}  // namespace velkora
