/*
 * Replaces the gradient of track points by the slope of a line fitted to altitude against distance
 * in a window around each point. The raw samples must be captured before the analysis smooths the
 * points, since the fit reads distance, altitude, speed and time from them and takes only the
 * sectors and the fallback gradient from the points. The altitudes are first shifted by the lag,
 * then each window is grown, checked and fitted, and a point that fails a check keeps the gradient
 * it came with.
 */
#include "activity/robust_gradient.h"

#include <algorithm>
#include <cmath>

namespace velkora {
namespace {

constexpr double kFastSpeed = 30.0 / 3.6;  // m/s
constexpr double kHillyClimb = 10.0;       // m per km

// Altitudes of the points shifted by the lag, interpolated in time within
// each sector; NaN where the shifted time leaves the sector.
std::vector<double> laggedAltitudes(std::span<const RawTrackSample> raw, std::span<const TrackPoint> points,
                                    double lag) {
  const std::size_t n = points.size();
  std::vector<double> out(n, std::nan(""));
  std::size_t start = 0;
  while (start < n) {
    if (points[start].effective == 0) {
      ++start;
      continue;
    }
    std::size_t end = start;
    while (end < n && points[end].effective == points[start].effective) ++end;
    std::size_t k = start;
    for (std::size_t i = start; i < end; ++i) {
      // Without a lag each point takes its own altitude directly, so points that share a timestamp
      // keep their separate altitudes.
      if (lag == 0.0) {
        out[i] = raw[i].altitude;
        continue;
      }
      const double t = raw[i].timestamp + lag;
      if (t < raw[start].timestamp || t > raw[end - 1].timestamp) continue;
      if (k < start) k = start;
      while (k + 1 < end && raw[k + 1].timestamp <= t) ++k;
      while (k > start && raw[k].timestamp > t) --k;
      if (k + 1 >= end || raw[k].timestamp == t) {
        out[i] = raw[k].altitude;
        continue;
      }
      const double t0 = raw[k].timestamp;
      const double t1 = raw[k + 1].timestamp;
      // With a lag of 1.5 s, a point at 10 s looks up 11.5 s: between 100 m at 11 s and 102 m at
      // 12 s, f is 0.5 and the altitude 101 m. The test on t1 guards the division.
      const double f = t1 > t0 ? (t - t0) / (t1 - t0) : 0.0;
      out[i] = raw[k].altitude + f * (raw[k + 1].altitude - raw[k].altitude);
    }
    start = end;
  }
  return out;
}

}  // namespace

std::vector<RawTrackSample> captureRawSamples(std::span<const TrackPoint> points) {
  std::vector<RawTrackSample> raw(points.size());
  for (std::size_t i = 0; i < points.size(); ++i)
    raw[i] = {points[i].timestamp, points[i].distance, points[i].altitude, points[i].speed};
  return raw;
}

// Sums time, distance and climb over neighbouring points of one sector, reading raw and points by
// the same index, so raw must hold a sample for each point. A sector of 36 km in 3600 s with 450 m
// of climb averages 10 m/s and 12.5 m per km, passes both limits and gets the wide window.
double robustHalfWidth(std::span<const RawTrackSample> raw, std::span<const TrackPoint> points) {
  double time = 0, distance = 0, climb = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (points[i].effective == 0 || points[i].effective != points[i - 1].effective) continue;
    const double dt = static_cast<double>(raw[i].timestamp) - raw[i - 1].timestamp;
    const double dd = raw[i].distance - raw[i - 1].distance;
    const double da = raw[i].altitude - raw[i - 1].altitude;
    if (!(dt > 0) || !std::isfinite(dd) || !std::isfinite(da)) continue;
    time += dt;
    distance += dd;
    if (da > 0) climb += da;
  }
  if (!(time > 0) || !(distance > 0)) return kRobustHalfWidth;
  const bool fast = distance / time > kFastSpeed;
  const bool hilly = climb / (distance / 1000.0) > kHillyClimb;
  return fast && hilly ? kRobustHalfWidthFast : kRobustHalfWidth;
}

RobustGradientCounts robustInclinations(std::span<const RawTrackSample> raw, std::span<const TrackPoint> points,
                                        double lagSeconds, double halfWidth, double unrealInclination,
                                        std::span<double> inclination) {
  RobustGradientCounts counts;
  const std::size_t n = points.size();
  if (raw.size() != n || inclination.size() != n) return counts;
  const std::vector<double> altitude = laggedAltitudes(raw, points, lagSeconds);
  for (std::size_t i = 0; i < n; ++i) {
    const uint32_t sector = points[i].effective;
    // Points skipped here keep their gradient and enter none of the four counts.
    if (sector == 0 || !std::isfinite(altitude[i]) || !std::isfinite(raw[i].distance)) continue;
    const double d0 = raw[i].distance;
    std::size_t lo = i;
    while (lo > 0 && points[lo - 1].effective == sector && d0 - raw[lo - 1].distance <= halfWidth) --lo;
    std::size_t hi = i;
    while (hi + 1 < n && points[hi + 1].effective == sector && raw[hi + 1].distance - d0 <= halfWidth) ++hi;

    // Sums about the point itself keep the figures small.
    double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, minX = 0, maxX = 0;
    // Both sums measure the length of the window, one from the distance steps and one from the
    // mean speed of each step times its duration.
    double steps = 0, travelled = 0;
    for (std::size_t j = lo; j <= hi; ++j) {
      if (j > lo) {
        steps += raw[j].distance - raw[j - 1].distance;
        const double dt = static_cast<double>(raw[j].timestamp) - raw[j - 1].timestamp;
        travelled += 0.5 * (raw[j].speed + raw[j - 1].speed) * dt;
      }
      if (!std::isfinite(altitude[j]) || !std::isfinite(raw[j].distance)) continue;
      const double x = raw[j].distance - d0;
      const double y = altitude[j] - altitude[i];
      sw += 1;
      sx += x;
      sy += y;
      sxx += x * x;
      sxy += x * y;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
    }
    // With a half width of 50 m the window must reach at least 25 m to both sides; a one-sided
    // window would give the slope ahead or behind, not the slope at the point.
    if (sw < static_cast<double>(kMinWindowPoints) || -minX < 0.5 * halfWidth || maxX < 0.5 * halfWidth) {
      ++counts.sparse;
      continue;
    }
    // Steps of 100 m against 106 m from the speed differ by 0.06 and fail. A NaN in the steps
    // fails the first test, because it is written as a negation.
    if (!(steps > 0) || !std::isfinite(travelled) || std::fabs(travelled / steps - 1.0) > kDistanceSpeedTolerance) {
      ++counts.disagreeing;
      continue;
    }
    // For x of -50, -25, 0, 25 and 50 m on an even 5 per cent climb, sx is 0, sxx 6250 and sxy
    // 312.5, so the slope is 0.05 x 100 = 5.
    const double denominator = sxx - sx * sx / sw;
    const double slope = denominator > 0 ? (sxy - sx * sy / sw) / denominator * 100.0 : std::nan("");
    if (!std::isfinite(slope) || std::fabs(slope) > unrealInclination) {
      ++counts.unreal;
      continue;
    }
    inclination[i] = slope;
    ++counts.robust;
  }
  return counts;
}

RobustGradientCounts applyRobustGradient(std::span<const RawTrackSample> raw, std::span<TrackPoint> points,
                                         double lagSeconds, double unrealInclination) {
  std::vector<double> inclination(points.size());
  // The present gradients are copied in first, so that points the fit passes over get their own
  // value back in the final loop.
  for (std::size_t i = 0; i < points.size(); ++i) inclination[i] = points[i].inclination;
  const RobustGradientCounts counts =
      robustInclinations(raw, points, lagSeconds, robustHalfWidth(raw, points), unrealInclination, inclination);
  for (std::size_t i = 0; i < points.size(); ++i) points[i].inclination = inclination[i];
  return counts;
}

}  // namespace velkora
