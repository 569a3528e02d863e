/*
 * Turns a ride's track points into smoothed headings, speeds, accelerations and gradients, then
 * into summary figures. analyseTrack decodes into the caller's array, has markEffectiveSectors
 * number the stretches ridden at or above a threshold speed, and hands the same array to
 * refineTrack, which works in place. summariseAnalysedTrack reads that array afterwards and writes
 * times, distances, averages and maxima to the activity model, so it needs the sector numbers and
 * refined values to be there. Sector 0 marks a point that does not count as ridden. The order of
 * steps matters: distances feed speeds, speeds feed accelerations, and gradients feed the check on
 * accelerations.
 */
#include "activity/track_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "activity/activity_options.h"
#include "activity/robust_gradient.h"
#include "activity/saturate.h"
#include "base/settings_record.h"
#include "fit/fit_result.h"
#include "ride/track_points.h"

namespace velkora {
namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
constexpr double kGravity = 9.80665;         // m/s2
constexpr double kSlowForInclination = 2.0;  // m/s: no gradient below this speed
// Start value of the search for the smallest step; a track without a step of 1 to 3599 s keeps it.
constexpr uint32_t kInitialInterval = 3600;  // s

// Time step from point i - 1 to point i, unsigned as the recording stores it
// (a backward step is a huge step).
uint32_t timeStep(std::span<const TrackPoint> p, std::size_t i) { return p[i].timestamp - p[i - 1].timestamp; }

// The member of every point into a scratch array (the values before a step).
template <class Member>
void copyOut(std::span<const TrackPoint> points, Member member, std::vector<double>& out) {
  out.resize(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) out[i] = points[i].*member;
}

// Trimmed moving mean of one member over every point, from a copy; the
// window is restricted to the point's sector when `inSector` is set.
template <class Member>
void smoothMember(std::span<TrackPoint> points, Member member, int window, bool inSector) {
  if (window == 0 || points.empty()) return;
  // The windows must read unsmoothed values: working directly on the points would feed each result
  // into the next means.
  std::vector<double> before;
  copyOut(points, member, before);
  const int h = smoothingHalfWidth(window);
  for (std::size_t i = 0; i < points.size(); ++i) {
    points[i].*member = inSector ? trimmedMeanInSector(before, points, i, h) : trimmedMean(before, i, h);
  }
}

// Window of point i: indices lo .. hi inclusive.
void windowBounds(std::size_t n, std::size_t i, int halfWidth, std::size_t& lo, std::size_t& hi) {
  // Needs n of at least 1, as n - 1 would wrap. Windows are cut at the ends, not shifted: with n =
  // 10, i = 1 and a half width of 3 the window is 0 .. 4, five values instead of seven.
  const std::size_t h = static_cast<std::size_t>(halfWidth);
  lo = i >= h ? i - h : 0;
  hi = std::min(n - 1, i + h);
}

// Range of the headings of a window shifted by k degrees.
struct Spread {
  double smallest;
  double largest;
  int count;
};

// Only points with the same sector number as point i take part, and i itself lies in the window,
// so count is at least 1 and the infinities are replaced.
Spread headingSpread(std::span<const double> headings, std::span<const TrackPoint> points, std::size_t i,
                     std::size_t lo, std::size_t hi, double k) {
  Spread s{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 0};
  for (std::size_t j = lo; j <= hi; ++j) {
    if (points[j].effective != points[i].effective) continue;
    const double v = std::fmod(headings[j] + k, 360.0);
    s.smallest = std::min(s.smallest, v);
    s.largest = std::max(s.largest, v);
    ++s.count;
  }
  return s;
}

// Mean of the values added, weighted by the time each point stands for; a
// set whose weights add up to 0 gives the plain mean, and no value 0.
class Mean {
 public:
  void add(double value, double weight) {
    sum_ += value;
    ++count_;
    weightedSum_ += value * weight;
    weight_ += weight;
  }
  double value() const {
    if (weight_ > 0) return weightedSum_ / weight_;
    return count_ ? sum_ / static_cast<double>(count_) : 0.0;
  }

 private:
  double sum_ = 0;
  std::size_t count_ = 0;
  double weightedSum_ = 0;
  double weight_ = 0;
};

}  // namespace

int clearTrackPoints(std::span<TrackPoint> points) {
  // An empty span may hold a null pointer, which memset must not be given even for 0 bytes.
  if (!points.empty()) std::memset(points.data(), 0, points.size_bytes());
  return 0;
}

// Haversine formula. Working with the sines of half the differences keeps precision for points a
// few metres apart, where the arc cosine form loses its digits.
double greatCircleDistance(double lat1, double long1, double lat2, double long2) {
  const double phi1 = lat1 * kRadiansPerDegree;
  const double phi2 = lat2 * kRadiansPerDegree;
  const double dLambda = (long2 - long1) * kRadiansPerDegree;
  const double sinHalfPhi = std::sin((phi2 - phi1) / 2.0);
  const double sinHalfLambda = std::sin(dLambda / 2.0);
  double x = std::cos(phi2) * std::cos(phi1) * sinHalfLambda * sinHalfLambda + sinHalfPhi * sinHalfPhi;
  // Rounding can carry nearly antipodal points a hair past 1.
  x = std::clamp(x, 0.0, 1.0);
  // The arc sine gives half the central angle, so it is multiplied by the diameter, not the
  // radius.
  return std::asin(std::sqrt(x)) * kEarthDiameter;
}

double initialBearing(double lat1, double long1, double lat2, double long2) {
  const double phi1 = lat1 * kRadiansPerDegree;
  const double phi2 = lat2 * kRadiansPerDegree;
  const double dLambda = (long2 - long1) * kRadiansPerDegree;
  const double y = std::sin(dLambda) * std::cos(phi2);
  const double x = std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLambda);
  // atan2 gives -180 to 180 degrees. Adding 360 before the fmod makes west, -90, come out as 270.
  double bearing = std::fmod(std::atan2(y, x) / kRadiansPerDegree + 360.0, 360.0);
  // fmod of a value a hair below 360 keeps it; the range is [0, 360).
  if (bearing >= 360.0) bearing -= 360.0;
  return bearing;
}

// Drops one smallest and one largest value, so a single outlier cannot pull the mean: 4, 5, 30, 6,
// 5 gives (50 - 30 - 4) / 3 = 5.33. A window of one or two values would leave nothing to divide
// by, so the value itself is returned. The values must not be empty.
double trimmedMean(std::span<const double> values, std::size_t i, int halfWidth) {
  std::size_t lo, hi;
  windowBounds(values.size(), i, halfWidth, lo, hi);
  if (hi - lo + 1 <= 2) return values[i];
  double sum = 0, smallest = values[lo], largest = values[lo];
  for (std::size_t j = lo; j <= hi; ++j) {
    const double v = values[j];
    sum += v;
    smallest = std::min(smallest, v);
    largest = std::max(largest, v);
  }
  return (sum - largest - smallest) / static_cast<double>(hi - lo + 1 - 2);
}

double trimmedMeanInSector(std::span<const double> values, std::span<const TrackPoint> points, std::size_t i,
                           int halfWidth) {
  std::size_t lo, hi;
  windowBounds(values.size(), i, halfWidth, lo, hi);
  const uint32_t sector = points[i].effective;
  int count = 0;
  // The extremes start from point i, not from lo as in trimmedMean, because the point at lo may
  // belong to another sector.
  double sum = 0, smallest = values[i], largest = values[i];
  for (std::size_t j = lo; j <= hi; ++j) {
    if (points[j].effective != sector) continue;
    const double v = values[j];
    sum += v;
    smallest = std::min(smallest, v);
    largest = std::max(largest, v);
    ++count;
  }
  if (count <= 2) return values[i];
  return (sum - largest - smallest) / (count - 2);
}

void rebuildDistances(std::span<TrackPoint> points) {
  if (points.empty()) return;
  // Distances are running totals from the first point, and each sum builds on the one just
  // written, so the loop has to go forwards.
  points[0].distance = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    points[i].distance = points[i - 1].distance + greatCircleDistance(points[i - 1].latitude, points[i - 1].longitude,
                                                                      points[i].latitude, points[i].longitude);
  }
}

void rebuildSpeeds(std::span<TrackPoint> points) {
  const std::size_t n = points.size();
  if (n < 2) return;  // no step to take a speed from
  const uint32_t first = timeStep(points, 1);
  // No step leads to the first point, so it takes the speed of the step after it: 18 m in 2 s
  // gives 9 m/s at points 0 and 1. With no time between them both get 0.
  points[0].speed = first == 0 ? 0.0 : (points[1].distance - points[0].distance) / first;
  for (std::size_t i = 1; i < n; ++i) {
    const uint32_t dt = timeStep(points, i);
    // Two records of the same second: the speed stays.
    points[i].speed = dt == 0 ? points[i - 1].speed : (points[i].distance - points[i - 1].distance) / dt;
  }
}

void distancesFromSpeeds(std::span<TrackPoint> points) {
  const std::size_t n = points.size();
  if (n == 0) return;
  const uint32_t pause = recordingSteps(points).pauseStep;
  points[0].distance = 0;
  for (std::size_t i = 1; i < n; ++i) {
    const uint32_t dt = timeStep(points, i);
    // Mean of the two end speeds times the step: 8 and 10 m/s over 2 s add 18 m. A pause adds
    // nothing, and neither does a backward clock, whose unsigned step is huge.
    const double step = dt <= pause ? (points[i - 1].speed + points[i].speed) * 0.5 * dt : 0.0;
    points[i].distance = points[i - 1].distance + step;
  }
}

RecordingSteps recordingSteps(std::span<const TrackPoint> points) {
  // The search below stops at an interval of 1 s, since no smaller step than that can follow.
  RecordingSteps r{kInitialInterval, 0, false};
  const std::size_t n = points.size();
  // Smallest recording interval; a repeated timestamp (step 0) is no interval.
  for (std::size_t i = 1; i < n && r.interval > 1; ++i) {
    const uint32_t step = timeStep(points, i);
    if (step != 0 && step < r.interval) r.interval = step;
  }
  // At least twice the interval, so that on a sparsely recorded ride one missing record does not
  // count as a pause: an interval of 10 s gives 20 s or more.
  r.pauseStep = std::max(kPauseStep, r.interval * 2);
  // Repeated timestamps and pauses are left out of both counts. Of 100 remaining steps, 89 at the
  // interval make the ride uneven (890 < 900) and 90 do not; a track without countable steps is
  // not uneven.
  std::size_t steps = 0, regular = 0;
  for (std::size_t i = 1; i < n; ++i) {
    const uint32_t step = timeStep(points, i);
    if (step == 0 || step > r.pauseStep) continue;
    ++steps;
    if (step == r.interval) ++regular;
  }
  // Nearly every step at the smallest interval: a constant-interval ride.
  r.uneven = regular * 10 < steps * 9;
  return r;
}

// Picks how missing figures are filled in. With neither distance nor speed, both come from the
// positions; with distance alone, speeds come from it; with speed alone, distances are summed from
// it. These three cases exclude each other, so one source never overwrites another.
AnalysisOptions recordedFieldOptions(const FieldFlags& flags) {
  AnalysisOptions options = 0;
  if ((flags.positionFlags & 0x01) && (flags.positionFlags & 0x10)) options |= kAnalysePositions;
  const bool distance = flags.distanceSpeedFlags & 0x01;
  const bool speed = flags.distanceSpeedFlags & 0x10;
  if (!distance && !speed) options |= kAnalyseRebuildDistance;
  if (distance && !speed) options |= kAnalyseRebuildSpeed;
  if (!distance && speed) options |= kAnalyseDistanceFromSpeed;
  // The form over distance divides by the distance step instead of the time step, see
  // computeAccelerations.
  if (distance && speed && !(flags.timestampFlags & 1)) options |= kAnalyseAccelerationOverDistance;
  return options;
}

// Numbers the sectors from 1 without gaps and returns 0 when there is one, 1 when there is none.
// Missing distances and speeds have to be filled in first, because the speed decides. With a
// threshold of 1 m/s and even steps, speeds 5 0 5 5 0 5 become sectors 0 0 1 1 0 2: the lone first
// point is dropped once the next sector starts, while a lone last point stays.
int markEffectiveSectors(std::span<TrackPoint> points, double thresholdSpeed, AnalysisOptions options) {
  const std::size_t n = points.size();
  if (options & kAnalyseRebuildDistance) rebuildDistances(points);
  if (options & (kAnalyseRebuildDistance | kAnalyseRebuildSpeed)) rebuildSpeeds(points);
  if (options & kAnalyseDistanceFromSpeed) distancesFromSpeeds(points);
  if (n == 0) return 1;

  // Longest step inside a sector: the smallest recording interval, or the
  // pause step of an unevenly recorded ride.
  const uint32_t interval = recordingSteps(points).sectorStep();

  uint32_t sector = points[0].speed >= thresholdSpeed ? 1 : 0;
  // Number of points in the current sector; 0 as long as no sector has begun, so the first one
  // found gets number 1.
  uint32_t run = sector;
  points[0].effective = sector;
  for (std::size_t i = 1; i < n; ++i) {
    TrackPoint& p = points[i];
    if (p.speed < thresholdSpeed) {
      p.effective = 0;
      continue;
    }
    // A sector goes on only if the point before is in it and the step is short enough. A fast
    // point after a gap therefore opens a new sector even without a slow point between.
    if (points[i - 1].effective != 0 && timeStep(points, i) <= interval) {
      p.effective = sector;
      ++run;
      continue;
    }
    if (run == 1) {
      // The current sector is a single point: drop it and reuse its number.
      for (std::size_t j = i; j-- > 0;) {
        // With a run of 1 just one point carries this number, so the scan backwards may stop at
        // the first match.
        if (points[j].effective == sector) {
          points[j].effective = 0;
          break;
        }
      }
    } else {
      ++sector;
    }
    p.effective = sector;
    run = 1;
  }
  return sector == 0 ? 1 : 0;
}

// The closer the points, the more position noise counts against each step, so short steps get
// wider windows. A mean step of 4 m gives 5, 6 m gives 3, and from 7 m on 0 switches the smoothing
// off.
int positionSmoothingWindow(std::span<const TrackPoint> points) {
  double sum = 0;
  const std::size_t steps = points.size() > 1 ? points.size() - 1 : 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    sum +=
        greatCircleDistance(points[i - 1].latitude, points[i - 1].longitude, points[i].latitude, points[i].longitude);
  }
  const double mean = steps ? sum / static_cast<double>(steps) : 0.0;
  if (mean < 5.0) return 5;
  if (mean < 7.0) return 3;
  return 0;
}

int trackSmoothingWindow(std::span<const TrackPoint> points) {
  double sum = 0;
  std::size_t steps = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double step = points[i].distance - points[i - 1].distance;
    // Steps under 1 m, such as those of a standstill, would pull the mean down and widen the
    // window for the whole ride.
    if (step >= 1.0) {
      sum += step;
      ++steps;
    }
  }
  const double mean = steps ? sum / static_cast<double>(steps) : 0.0;
  if (mean < 3.0) return 7;
  if (mean < 5.0) return 5;
  if (mean < 9.0) return 3;
  // Not 0: the callees take a window of 0 as smoothing switched off, which would also skip the
  // limits on gradients and accelerations.
  return 1;
}

void smoothPositions(std::span<TrackPoint> points, int window) {
  // Kept within the sector, so that positions before and after a stop are not mixed.
  smoothMember(points, &TrackPoint::latitude, window, true);
  smoothMember(points, &TrackPoint::longitude, window, true);
}

void smoothHeadings(std::span<TrackPoint> points, int window) {
  if (window == 0 || points.empty()) return;
  std::vector<double> before;
  copyOut(points, &TrackPoint::heading, before);
  const int h = smoothingHalfWidth(window);
  for (std::size_t i = 0; i < points.size(); ++i) {
    std::size_t lo, hi;
    windowBounds(points.size(), i, h, lo, hi);
    // Headings on both sides of north spread widely; shifted by 180 degrees
    // they lie together.
    double k = 0;
    Spread s = headingSpread(before, points, i, lo, hi, k);
    // Example: 350, 0 and 10 degrees spread over 350. Shifted they are 170, 180 and 190, a spread
    // of 20 with a trimmed mean of 180.
    if (s.largest - s.smallest >= 90.0) {
      k = 180;
      s = headingSpread(before, points, i, lo, hi, k);
    }
    // Still more than 90 degrees apart is a real turn, not a crossing of north, and an average
    // would point in a direction nobody rode. The heading stays as it was.
    if (s.count <= 2 || s.largest - s.smallest > 90.0) continue;
    double sum = 0;
    for (std::size_t j = lo; j <= hi; ++j) {
      if (points[j].effective == points[i].effective) sum += std::fmod(before[j] + k, 360.0);
    }
    const double mean = (sum - s.largest - s.smallest) / (s.count - 2);
    // Takes the shift back: a mean of 180 with k = 180 gives 360, which fmod turns into 0. With k
    // = 0 the mean comes out unchanged.
    points[i].heading = std::fmod((360.0 - k) + mean, 360.0);
  }
}

void smoothDistances(std::span<TrackPoint> points, int window) {
  const std::size_t n = points.size();
  if (window == 0 || n == 0) return;
  const int h = smoothingHalfWidth(window);
  if (!recordingSteps(points).uneven) {
    // Smooths the step lengths and adds them up again, since averaging the running totals
    // themselves would distort both ends. The steps are taken before the first distance is
    // rewritten.
    std::vector<double> steps(n);
    // Stands for the missing step before the first point. While distances do not fall it is the
    // smallest value of its window, so the trimming removes it.
    steps[0] = 0;
    for (std::size_t i = 1; i < n; ++i) steps[i] = points[i].distance - points[i - 1].distance;
    for (std::size_t i = 1; i < n; ++i) {
      points[i].distance = points[i - 1].distance + trimmedMean(steps, i, h);
    }
    return;
  }
  // Uneven steps: the trimmed mean of the step speeds around the point, over
  // the point's own time step. Steps without time (a repeated timestamp) and
  // pauses (or a clock that went back) have no riding speed: they keep their
  // distance and stay out of the windows.
  const uint32_t pause = recordingSteps(points).pauseStep;
  std::vector<double> speeds(n, 0.0);
  // A time of 0 marks a step that is not smoothed and does not enter its neighbours' windows.
  std::vector<uint32_t> dts(n, 0);
  std::vector<double> steps(n, 0.0);
  for (std::size_t i = 1; i < n; ++i) {
    const uint32_t dt = timeStep(points, i);
    steps[i] = points[i].distance - points[i - 1].distance;
    if (dt != 0 && dt <= pause) {
      dts[i] = dt;
      speeds[i] = steps[i] / dt;
    }
  }
  for (std::size_t i = 1; i < n; ++i) {
    double step = steps[i];
    if (dts[i] != 0) {
      std::size_t lo, hi;
      windowBounds(n, i, h, lo, hi);
      lo = std::max<std::size_t>(lo, 1);
      double sum = 0, smallest = speeds[i], largest = speeds[i];
      int count = 0;
      for (std::size_t j = lo; j <= hi; ++j) {
        if (dts[j] == 0) continue;
        sum += speeds[j];
        smallest = std::min(smallest, speeds[j]);
        largest = std::max(largest, speeds[j]);
        ++count;
      }
      // Example: step speeds 8, 9 and 20 m/s leave 9 m/s after trimming, and a point with a step
      // of 2 s then advances 18 m. Averaging step lengths instead would mix short and long
      // intervals.
      const double speed = count > 2 ? (sum - largest - smallest) / (count - 2) : speeds[i];
      step = speed * dts[i];
    }
    points[i].distance = points[i - 1].distance + step;
  }
}

void smoothSpeeds(std::span<TrackPoint> points, int window) { smoothMember(points, &TrackPoint::speed, window, false); }

void smoothAltitudes(std::span<TrackPoint> points, int window) {
  smoothMember(points, &TrackPoint::altitude, window, false);
}

// Each value describes the way from its point to the next one, so the last point has none and gets
// 0.
void computeAccelerations(std::span<TrackPoint> points, AnalysisOptions options) {
  const std::size_t n = points.size();
  if (n == 0) return;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const TrackPoint& a = points[i];
    const TrackPoint& b = points[i + 1];
    double acceleration = 0;
    // Both forms agree under steady acceleration: from 8 to 10 m/s over 18 m gives 9 * 2 / 18 = 1
    // m/s2, and the same change within 2 s gives 2 / 2 = 1.
    if (options & kAnalyseAccelerationOverDistance) {
      const double ds = b.distance - a.distance;
      // v dv/ds; a point that does not move has no acceleration over distance.
      if (ds != 0) acceleration = (b.speed + a.speed) * 0.5 * (b.speed - a.speed) / ds;
    } else {
      const uint32_t dt = b.timestamp - a.timestamp;
      // Two records of the same second: no acceleration between them.
      if (dt != 0) acceleration = (b.speed - a.speed) / dt;
    }
    points[i].acceleration = std::isfinite(acceleration) ? acceleration : 0.0;
  }
  points[n - 1].acceleration = 0;
}

void computeInclinations(std::span<TrackPoint> points, double unrealInclination, int window) {
  const std::size_t n = points.size();
  if (n == 0) return;
  if (n == 1) {
    points[0].inclination = 0;  // no step to take a gradient from
    return;
  }
  // Gradient in percent: 3 m up over 50 m is 6. A step without distance counts as flat.
  auto gradient = [&](std::size_t from, std::size_t to) {
    const double ds = points[to].distance - points[from].distance;
    return ds == 0 ? 0.0 : (points[to].altitude - points[from].altitude) * 100.0 / ds;
  };
  std::vector<double> g(n);
  g[0] = gradient(0, 1);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    // Slow riding means tiny distance steps that blow up altitude noise: at 1 m/s, a jump of 0.5 m
    // within a second would read as 50 %.
    if (points[i].speed < kSlowForInclination) {
      g[i] = 0;
      continue;
    }
    g[i] = gradient(i, i + 1);
    // Set to 0 before the averaging below, so that the outlier does not spread to the points
    // around it. Without smoothing the value is kept.
    if (window != 0 && std::fabs(g[i]) > unrealInclination) g[i] = 0;  // unreal
  }
  g[n - 1] = gradient(n - 2, n - 1);
  // A distance step too small for its altitude step gives no gradient.
  for (double& v : g) {
    if (!std::isfinite(v)) v = 0;
  }
  if (window == 0) {
    for (std::size_t i = 0; i < n; ++i) points[i].inclination = g[i];
    return;
  }
  const int h = smoothingHalfWidth(window);
  for (std::size_t i = 0; i < n; ++i) {
    const double v = trimmedMean(g, i, h);
    points[i].inclination = std::isfinite(v) ? v : 0.0;
  }
}

void rejectUnrealAccelerations(std::span<TrackPoint> points, double unrealAcceleration, int window) {
  const std::size_t n = points.size();
  if (window == 0 || n == 0) return;
  std::vector<double> a(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Inclination is in percent, so incl / sqrt(incl^2 + 100^2) is the sine of the slope angle. At
    // -10 % gravity adds 0.976 m/s2, which raises the limit downhill, while a climb lowers it.
    const double incl = points[i].inclination;
    // The part of gravity along the slope (negative uphill).
    const double slope = incl == 0 ? 0.0 : incl * -kGravity / std::sqrt(incl * incl + 100.0 * 100.0);
    // Only values above the limit are dropped; hard braking, however strong, passes. The points'
    // inclinations must have been computed before.
    a[i] = points[i].acceleration <= slope + unrealAcceleration ? points[i].acceleration : 0.0;
  }
  const int h = smoothingHalfWidth(window);
  for (std::size_t i = 0; i < n; ++i) points[i].acceleration = trimmedMean(a, i, h);
}

// Works in place and in a fixed order, each step reading what the earlier ones wrote. Without
// kAnalyseSmoothing the window is 0, which turns the smoothing and limit steps off but still
// computes headings, accelerations and gradients.
int refineTrack(std::span<TrackPoint> points, double unrealInclination, double unrealAcceleration,
                AnalysisOptions options) {
  const std::size_t n = points.size();
  if ((options & kAnalysePositions) && (options & kAnalyseSmoothing)) {
    const int w = positionSmoothingWindow(points);
    if (w != 0) smoothPositions(points, w);
  }
  if ((options & kAnalysePositions) && n >= 2) {
    for (std::size_t i = 0; i + 1 < n; ++i) {
      points[i].heading =
          initialBearing(points[i].latitude, points[i].longitude, points[i + 1].latitude, points[i + 1].longitude);
    }
    // The last point has no next one to aim at, so it keeps the direction of the step before.
    points[n - 1].heading = points[n - 2].heading;
  }
  // markEffectiveSectors already did this once, but the positions may have been smoothed since, so
  // the distances have to follow them.
  if (options & kAnalyseRebuildDistance) rebuildDistances(points);

  // Chosen once, before distances are smoothed, so that the later steps share one window.
  const int w = (options & kAnalyseSmoothing) ? trackSmoothingWindow(points) : 0;
  smoothHeadings(points, w);
  smoothDistances(points, w);
  // Speeds derived from distance must be taken again from the smoothed distances; recorded speeds
  // are left for smoothSpeeds alone.
  if (options & (kAnalyseRebuildDistance | kAnalyseRebuildSpeed)) rebuildSpeeds(points);
  smoothSpeeds(points, w);
  computeAccelerations(points, options);
  if (options & kAnalyseFlatCourse) {
    for (TrackPoint& p : points) p.inclination = 0;
  } else {
    smoothAltitudes(points, w);
    computeInclinations(points, unrealInclination, w);
  }
  rejectUnrealAccelerations(points, unrealAcceleration, w);
  return 0;
}

// Returns 0, the decoder's code, or ResultFitNoEffectiveSector when nothing was ridden fast
// enough. Both failures release the FIT data here; after success it is still held.
uint32_t analyseTrack(FitFileBuffer& source, std::span<TrackPoint> points, AnalysisOptions options,
                      AnalysisLimits limits) {
  if (const uint32_t code = DecodeTrackPoints(source, points, FitInvalidValues::NoValue); code != 0) {
    releaseFitData(source);
    return code;
  }
  const SettingsRecord& settings = workingSettings();
  // The setting is in km/h and the points are in m/s: 5.4 km/h becomes 1.5 m/s.
  if (markEffectiveSectors(points, settings.gpsThresholdSpeed / 3.6, options) != 0) {
    releaseFitData(source);
    return ResultFitNoEffectiveSector;
  }
  const bool express = limits == AnalysisLimits::Express;
  const double unrealInclination = express ? settings.expressUnrealInclination : settings.analyseUnrealInclination;
  // The robust gradient (an option, off by default) serves the prediction:
  // it reads the altitude and distance as recorded, before the smoothing.
  const bool robust = !express && !(options & kAnalyseFlatCourse) && robustGradientEnabled();
  std::vector<RawTrackSample> raw;
  if (robust) raw = captureRawSamples(points);
  refineTrack(points, unrealInclination,
              express ? settings.expressUnrealAcceleration : settings.analyseUnrealAcceleration, options);
  if (robust) applyRobustGradient(raw, points, altitudeLagSeconds(), unrealInclination);
  return 0;
}

// Overwrites the analysed summary and counts in the activity model with figures from points in a
// sector. Fields are stored as scaled integers, and saturate guards the conversions.
int summariseAnalysedTrack(std::span<const TrackPoint> points) {
  ActivityModel& model = activityModel();
  ActivitySummary& s = model.analysedSummary;
  ActivityCounts& c = model.analysedCounts;
  const std::size_t n = points.size();

  // n serves as "not found" for first and last, since it is no valid index.
  std::size_t first = n, last = n, effective = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (points[i].effective == 0) continue;
    if (first == n) first = i;
    ++effective;
  }
  for (std::size_t i = n; i-- > 1;) {
    if (points[i].effective != 0) {
      last = i;
      break;
    }
  }
  // FIT stores angles in semicircles, 2^31 to 180 degrees, so 90 degrees become 1073741824. 180
  // degrees itself would be one more than an int32_t holds.
  auto semicircles = [](double degrees) { return saturate<int32_t>(2147483648.0 * degrees / 180.0); };
  if (first != n) {
    s.firstTimestamp = points[first].timestamp;
    s.firstLat = semicircles(points[first].latitude);
    s.firstLong = semicircles(points[first].longitude);
  }
  if (last != n) {
    s.lastTimestamp = points[last].timestamp;
    s.lastLat = semicircles(points[last].latitude);
    s.lastLong = semicircles(points[last].longitude);
  }

  // Moving time and distance: the steps of one recording interval, or on an
  // uneven ride every step inside a sector.
  const RecordingSteps recording = recordingSteps(points);
  const bool uneven = recording.uneven;
  // Two records in one second before the first real step leave the file's
  // minimum interval at 0; the recording interval is then the track's own.
  const uint32_t interval = s.minInterval != 0 ? s.minInterval : recording.interval;
  // Two slow points share the number 0 but are in no sector, hence the first test.
  auto inSector = [&](std::size_t from, std::size_t to) {
    return points[from].effective != 0 && points[from].effective == points[to].effective;
  };
  uint64_t movingTime = 0;
  double movingDistance = 0;
  Mean speedMean, altitudeMean, heartRateMean, temperatureMean, cadenceMean, powerMean;
  Mean brakeMean, frontMean, rearMean;
  double maxSpeed = 0, maxHeartRate = 0, maxCadence = 0, maxPower = 0;
  double maxAltitude = first != n ? points[first].altitude : 0.0;
  double maxBrake = 0, maxFront = 0, maxRear = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const TrackPoint& p = points[i];
    if (p.effective == 0) continue;
    // The time the point stands for: half of each counted step beside it.
    double weight = 1.0;
    // A point with a counted step of 2 s before it and one of 4 s after it weighs 3 s. Without
    // weights, densely recorded stretches would dominate the averages.
    if (uneven) {
      weight = 0;
      if (i > 0 && inSector(i - 1, i)) {
        const uint32_t step = timeStep(points, i);
        movingTime += step;
        movingDistance += p.distance - points[i - 1].distance;
        weight += 0.5 * step;
      }
      // Only the weight is added here; this step's time and distance are counted when the loop
      // reaches point i + 1.
      if (i + 1 < n && inSector(i, i + 1)) weight += 0.5 * timeStep(points, i + 1);
    } else {
      // Only a step of exactly one interval counts, so a gap of 5 s in a ride recorded each second
      // adds neither time nor distance. Just p has to be in a sector, so the step into a sector's
      // first point counts as well.
      const uint32_t step = p.timestamp - (i > 0 ? points[i - 1].timestamp : 0u);
      if (step == interval) {
        movingTime += step;
        movingDistance += p.distance - (i > 0 ? points[i - 1].distance : 0.0);
      }
    }
    speedMean.add(p.speed, weight);
    altitudeMean.add(p.altitude, weight);
    heartRateMean.add(p.heartRate, weight);
    temperatureMean.add(p.temperature, weight);
    maxSpeed = std::max(maxSpeed, p.speed);
    maxAltitude = std::max(maxAltitude, p.altitude);
    maxHeartRate = std::max(maxHeartRate, p.heartRate);
    maxCadence = std::max(maxCadence, p.cadence);
    maxPower = std::max(maxPower, p.power);
    // Coasting is left out of the averages: cadences 90, 0, 90 average 90, not 60. Power is
    // treated alike.
    if (p.cadence != 0) cadenceMean.add(p.cadence, weight);
    if (p.power != 0) powerMean.add(p.power, weight);
    // Brake temperatures, maxima included, are taken only at points with braking force.
    if (p.brakingForce != 0) {
      brakeMean.add(p.brakingForce, weight);
      frontMean.add(p.frontBrakeTemperature, weight);
      rearMean.add(p.rearBrakeTemperature, weight);
      maxBrake = std::max(maxBrake, p.brakingForce);
      maxFront = std::max(maxFront, p.frontBrakeTemperature);
      maxRear = std::max(maxRear, p.rearBrakeTemperature);
    }
  }

  if (movingTime > 0) {
    // Stored in ms, mm/s and cm: 18000 m in 3600 s give a time of 3600000, a speed of 5000 and a
    // distance of 1800000.
    s.totalTimerTime = saturate<uint32_t>(static_cast<double>(movingTime) * 1000.0);
    s.avgSpeed = saturate<uint16_t>(movingDistance * 1000.0 / static_cast<double>(movingTime));
    s.totalDistance = saturate<uint32_t>(movingDistance * 100.0);
  } else {
    s.totalTimerTime = 0;
    s.avgSpeed = saturate<uint16_t>(speedMean.value() * 1000.0);
    // The backward search above ends before index 0, so if only point 0 is in a sector, last is
    // unset and first stands in. The distance is then the running total at that point.
    const std::size_t end = last != n ? last : first;
    s.totalDistance = end != n ? saturate<uint32_t>(points[end].distance * 100.0) : 0u;
  }
  // Altitude is stored in fifths of a metre above -500 m, so that places below sea level fit an
  // unsigned field: 100 m becomes 3000.
  s.avgAltitude = effective ? saturate<uint16_t>((altitudeMean.value() + 500.0) * 5.0) : 0;
  s.maxAltitude = effective ? saturate<uint16_t>((maxAltitude + 500.0) * 5.0) : 0;
  s.maxSpeed = saturate<uint16_t>(maxSpeed * 1000.0);
  s.avgHeartRate = saturate<uint8_t>(heartRateMean.value());
  s.maxHeartRate = saturate<uint8_t>(maxHeartRate);
  s.avgCadence = saturate<uint8_t>(cadenceMean.value());
  s.maxCadence = saturate<uint8_t>(maxCadence);
  s.avgPower = saturate<uint16_t>(powerMean.value());
  s.maxPower = saturate<uint16_t>(maxPower);
  s.avgTemperature = saturate<int8_t>(temperatureMean.value());
  s.avgBrakingForce = brakeMean.value();
  s.maxBrakingForce = maxBrake;
  s.avgFrontBrakeTemperature = frontMean.value();
  s.maxFrontBrakeTemperature = maxFront;
  s.avgRearBrakeTemperature = rearMean.value();
  s.maxRearBrakeTemperature = maxRear;

  // Takes the dropped records out of the data message count: 1000 messages with 900 records, 850
  // of them effective, leave 950. The sum is signed because it could fall below 0 before it is
  // saturated. As recordCount is updated too, a second call changes nothing.
  if (c.compressedCount == 0) {
    // The analysed file holds only the effective records.
    const int64_t normal =
        static_cast<int64_t>(c.normalDataCount) + static_cast<int64_t>(effective) - static_cast<int64_t>(c.recordCount);
    c.normalDataCount = saturate<uint32_t>(static_cast<double>(normal));
    c.recordCount = saturate<uint32_t>(static_cast<double>(effective));
  }
  return 0;
}

}  // namespace velkora
