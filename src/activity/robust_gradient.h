#pragma once
// The robust gradient (option robustGradient): the inclination of a point is
// the least-squares slope of the recorded altitude against the recorded
// distance over the points within +-halfWidth metres of it, in its own
// effective sector. The track analysis' one-step difference after a short
// smoothing follows every altitude step of a barometer or a GPS; the slope
// over 100 m or more does not.
//
// A point keeps the gradient it had (the analysis' own) where the slope is
// not to be trusted:
//   - the window is not mostly filled: fewer than kMinWindowPoints points,
//     or the points reach less than half the half width on either side (the
//     ends of a sector, a gap in the recording);
//   - distance and speed disagree in the window: the distance steps and the
//     recorded speed x time differ by more than kDistanceSpeedTolerance
//     (a GPS jump, a wheel sensor against GPS distance);
//   - the slope is beyond the unreal inclination limit.
//
// Altitude lag: some devices record the barometric altitude late. With a lag
// of L seconds the altitude of a point is the one recorded L s after it
// (interpolated in time within the sector); a negative lag takes an earlier
// one.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ride/activity_model.h"

namespace velkora {

inline constexpr double kRobustHalfWidth = 50.0;       // m
inline constexpr double kRobustHalfWidthFast = 100.0;  // m, fast hilly rides
inline constexpr std::size_t kMinWindowPoints = 5;
inline constexpr double kDistanceSpeedTolerance = 0.05;

// What the gradient reads of each point before the analysis smooths it.
struct RawTrackSample {
  uint32_t timestamp;  // s
  double distance;     // m (recorded, or rebuilt from the positions)
  double altitude;     // m
  double speed;        // m/s (recorded, or rebuilt from the distance)
};

std::vector<RawTrackSample> captureRawSamples(std::span<const TrackPoint> points);

struct RobustGradientCounts {
  std::size_t robust = 0;       // points given the slope
  std::size_t sparse = 0;       // kept: the window was not mostly filled
  std::size_t disagreeing = 0;  // kept: distance and speed disagree
  std::size_t unreal = 0;       // kept: beyond the unreal limit
};

// The half width for a ride: kRobustHalfWidthFast when its moving points
// average above 30 kph and it climbs more than 10 m per km, else
// kRobustHalfWidth.
double robustHalfWidth(std::span<const RawTrackSample> raw, std::span<const TrackPoint> points);

// Replaces inclination[i] (per cent; the analysis' gradient on entry) by the
// robust slope where it can be trusted. points give the effective sectors;
// raw is captureRawSamples of the same points before the analysis smoothed
// them.
RobustGradientCounts robustInclinations(std::span<const RawTrackSample> raw, std::span<const TrackPoint> points,
                                        double lagSeconds, double halfWidth, double unrealInclination,
                                        std::span<double> inclination);

// The same over the points' own inclinations.
RobustGradientCounts applyRobustGradient(std::span<const RawTrackSample> raw, std::span<TrackPoint> points,
                                         double lagSeconds, double unrealInclination);

}  // namespace velkora
