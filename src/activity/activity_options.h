#pragma once
// The options of the activity analysis and of the rider calibration that live
// in the extension settings (base/extension_settings.h). At their defaults the
// analysis is the one without them.

#include <string_view>

namespace velkora {

// 1: the inclination is the least-squares slope of the recorded altitude
// against the recorded distance (activity/robust_gradient.h).
inline constexpr std::string_view kRobustGradientKey = "robustGradient";
// Seconds the recorded altitude lags behind the position (found by a
// calibration); used with the robust gradient.
inline constexpr std::string_view kAltitudeLagKey = "altitudeLag";
// What the last calibration found (activity/likely_range.h).
inline constexpr std::string_view kCalibrationBiasKey = "calibration.biasPct";
inline constexpr std::string_view kCalibrationSpreadKey = "calibration.spreadPct";
inline constexpr std::string_view kCalibrationProfileKey = "calibration.profile";

// Range of the altitude lag, s.
inline constexpr double kMaxAltitudeLag = 30.0;

// The options register during static initialisation (activity_options.cpp);
// calling this keeps them in every program that registers the activity
// commands, whether or not it reads them.
void keepActivityOptions();

bool robustGradientEnabled();
double altitudeLagSeconds();

}  // namespace velkora
