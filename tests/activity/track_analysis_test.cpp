// Track analysis on small tracks built in code: distances and bearings, the
// effective sectors, the trimmed moving mean and its windows, the smoothing
// steps, headings around north, inclinations, accelerations, zero steps and
// the analysed summary.

#include "activity/track_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "base/settings_record.h"

namespace velkora {
namespace {

// Points at 1 s from t0, with the given speeds (m/s); distance accumulates.
std::vector<TrackPoint> track(const std::vector<double>& speeds, uint32_t t0 = 1000) {
  std::vector<TrackPoint> points(speeds.size(), TrackPoint{});
  double d = 0;
  for (size_t i = 0; i < speeds.size(); ++i) {
    points[i].timestamp = t0 + static_cast<uint32_t>(i);
    points[i].speed = speeds[i];
    if (i > 0) d += speeds[i];
    points[i].distance = d;
  }
  return points;
}

std::vector<uint32_t> sectors(const std::vector<TrackPoint>& points) {
  std::vector<uint32_t> out;
  for (const TrackPoint& p : points) out.push_back(p.effective);
  return out;
}

bool finite(const TrackPoint& p) {
  const double values[] = {p.latitude, p.longitude,    p.altitude,    p.heading,   p.inclination, p.distance,
                           p.speed,    p.acceleration, p.temperature, p.heartRate, p.cadence,     p.power};
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

TEST(GreatCircle, DistancesAndBearings) {
  // One degree of a great circle on the 1.2742e7 m diameter.
  const double degree = std::numbers::pi / 180.0 * 1.2742e7 / 2.0;
  EXPECT_NEAR(greatCircleDistance(0, 0, 1, 0), degree, 1e-6);
  EXPECT_NEAR(greatCircleDistance(0, 0, 0, 1), degree, 1e-6);
  EXPECT_NEAR(greatCircleDistance(60, 10, 60, 11), 55591.0, 10.0);  // shorter at 60 degrees
  EXPECT_EQ(greatCircleDistance(45, 7, 45, 7), 0.0);
  // Antipodes: half the circumference, never NaN.
  const double half = std::numbers::pi * 1.2742e7 / 2.0;
  EXPECT_NEAR(greatCircleDistance(0, 0, 0, 180), half, 1e-3);
  EXPECT_TRUE(std::isfinite(greatCircleDistance(45.0, 7.0, -45.0, -173.0)));

  struct Case {
    double lat1, long1, lat2, long2, bearing;
  };
  const Case cases[] = {
      {0, 0, 1, 0, 0},    {0, 0, 0, 1, 90},          {0, 0, -1, 0, 180},
      {0, 0, 0, -1, 270}, {0, 179.5, 0, -179.5, 90},  // across the date line
  };
  for (const Case& c : cases) {
    const double b = initialBearing(c.lat1, c.long1, c.lat2, c.long2);
    EXPECT_NEAR(b, c.bearing, 1e-9) << c.lat2 << "," << c.long2;
    EXPECT_GE(b, 0.0);
    EXPECT_LT(b, 360.0);
  }
  // The same point: a finite bearing.
  EXPECT_EQ(initialBearing(45, 7, 45, 7), 0.0);
}

TEST(TrimmedMean, WindowsOfThreeTwoAndMore) {
  EXPECT_EQ(smoothingHalfWidth(7), 4);
  EXPECT_EQ(smoothingHalfWidth(5), 3);
  EXPECT_EQ(smoothingHalfWidth(3), 2);
  EXPECT_EQ(smoothingHalfWidth(1), 1);

  const std::vector<double> v = {10, 1, 100, 5, 7};
  // Three values: largest and smallest go, the middle one stays.
  EXPECT_DOUBLE_EQ(trimmedMean(v, 1, 1), 10.0);
  // The first point's window holds two values: unchanged.
  EXPECT_DOUBLE_EQ(trimmedMean(v, 0, 1), 10.0);
  EXPECT_DOUBLE_EQ(trimmedMean(std::vector<double>{3, 9}, 1, 4), 9.0);
  // Five values: 1 and 100 go.
  EXPECT_DOUBLE_EQ(trimmedMean(v, 2, 2), (10.0 + 5.0 + 7.0) / 3.0);

  // Restricted to the sector: the points of other sectors are not in it.
  std::vector<TrackPoint> points(5, TrackPoint{});
  const uint32_t s[] = {1, 1, 1, 2, 2};
  for (int i = 0; i < 5; ++i) points[i].effective = s[i];
  EXPECT_DOUBLE_EQ(trimmedMeanInSector(v, points, 1, 2), 10.0);  // {10, 1, 100}
  EXPECT_DOUBLE_EQ(trimmedMeanInSector(v, points, 3, 2), 5.0);   // {5, 7}: two values
}

TEST(EffectiveSectors, SplittingAndDropping) {
  struct Case {
    const char* name;
    std::vector<double> speeds;
    std::vector<uint32_t> gapsAfter;  // a 3-s pause after these indices
    std::vector<uint32_t> expected;
    int result;
  };
  const double f = 5, s = 0.5;  // fast and slow against a 1 m/s threshold
  const Case cases[] = {
      {"one sector", {f, f, f, f}, {}, {1, 1, 1, 1}, 0},
      // Ten more steps at 1 s: a ride recorded at a constant interval.
      {"3-s pause while moving splits",
       {f, f, f, f, f, f, f, f, f, f, f, f},
       {1},
       {1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
       0},
      {"slow stretch splits", {f, f, s, s, f, f}, {}, {1, 1, 0, 0, 2, 2}, 0},
      {"lone fast point dropped", {f, f, s, f, s, f, f}, {}, {1, 1, 0, 0, 0, 2, 2}, 0},
      {"lone fast point first", {f, s, f, f}, {}, {0, 0, 1, 1}, 0},
      {"lone fast point at the end stays", {f, f, s, s, f}, {}, {1, 1, 0, 0, 2}, 0},
      {"never fast enough", {s, s, s}, {}, {0, 0, 0}, 1},
      {"starts slow", {s, f, f}, {}, {0, 1, 1}, 0},
  };
  for (const Case& c : cases) {
    std::vector<TrackPoint> points = track(c.speeds);
    for (uint32_t g : c.gapsAfter) {
      for (size_t i = g + 1; i < points.size(); ++i) points[i].timestamp += 2;
    }
    EXPECT_EQ(markEffectiveSectors(points, 1.0, 0), c.result) << c.name;
    EXPECT_EQ(sectors(points), c.expected) << c.name;
  }
  std::vector<TrackPoint> none;
  EXPECT_EQ(markEffectiveSectors(none, 1.0, 0), 1);
}

TEST(EffectiveSectors, RepeatedTimestampsKeepTheRideWhole) {
  // Two records in the first second: the recording interval is still 1 s.
  std::vector<TrackPoint> points = track({5, 5, 5, 5, 5});
  for (size_t i = 1; i < points.size(); ++i) points[i].timestamp -= 1;
  EXPECT_EQ(markEffectiveSectors(points, 1.0, 0), 0);
  EXPECT_EQ(sectors(points), (std::vector<uint32_t>{1, 1, 1, 1, 1}));

  // A backward step is a gap.
  points = track({5, 5, 5, 5});
  points[2].timestamp = 900;
  points[3].timestamp = 901;
  markEffectiveSectors(points, 1.0, 0);
  EXPECT_EQ(sectors(points), (std::vector<uint32_t>{1, 1, 2, 2}));
}

TEST(EffectiveSectors, SpeedRebuiltFromDistance) {
  struct Case {
    const char* name;
    std::vector<double> distances;
    std::vector<uint32_t> times;
    std::vector<double> speeds;
  };
  const Case cases[] = {
      // Every point takes the speed of the step that ends at it.
      {"steady then faster", {0, 4, 8, 14, 20}, {0, 1, 2, 3, 4}, {4, 4, 4, 6, 6}},
      // One noisy step disturbs one point only (the mean-of-ends rebuild
      // swung 4, 6, 0, 8, 0, ... from here on).
      {"one disturbed step", {0, 4, 9, 12, 16, 20, 24}, {0, 1, 2, 3, 4, 5, 6}, {4, 4, 5, 3, 4, 4, 4}},
      // Uneven steps: distance over each step's own time.
      {"uneven steps", {0, 10, 40, 52}, {0, 2, 7, 10}, {5, 5, 6, 4}},
      // A repeated timestamp keeps the speed before it.
      {"repeated timestamp", {0, 5, 6, 11}, {0, 1, 1, 2}, {5, 5, 5, 5}},
  };
  for (const Case& c : cases) {
    std::vector<TrackPoint> points(c.distances.size(), TrackPoint{});
    for (size_t i = 0; i < points.size(); ++i) {
      points[i].distance = c.distances[i];
      points[i].timestamp = 1000 + c.times[i];
    }
    markEffectiveSectors(points, 1.0, kAnalyseRebuildSpeed);
    for (size_t i = 0; i < points.size(); ++i) {
      EXPECT_DOUBLE_EQ(points[i].speed, c.speeds[i]) << c.name << ", point " << i;
    }
  }

  // Distance from the positions as well: 0.001 degree north per second.
  std::vector<TrackPoint> points = track({0, 0, 0});
  for (size_t i = 0; i < points.size(); ++i) {
    points[i].latitude = 45.0 + 0.001 * static_cast<double>(i);
    points[i].distance = 0;
    points[i].speed = 0;
  }
  markEffectiveSectors(points, 1.0, kAnalyseRebuildDistance);
  const double step = greatCircleDistance(45.0, 0, 45.001, 0);
  EXPECT_NEAR(points[2].distance, 2 * step, 1e-6);
  EXPECT_NEAR(points[1].speed, step, 1e-6);
  EXPECT_EQ(sectors(points), (std::vector<uint32_t>{1, 1, 1}));
}

TEST(ZeroSteps, RepeatedTimestampsAndPositionsStayFinite) {
  // A paused GPS: the same position and timestamp repeat; no distance or
  // speed recorded, so both are rebuilt from the positions.
  std::vector<TrackPoint> points(12, TrackPoint{});
  const uint32_t times[] = {0, 1, 1, 2, 3, 3, 3, 4, 5, 6, 6, 7};
  const double lats[] = {0, 1, 1, 2, 3, 3, 3, 3, 4, 5, 5, 6};
  for (size_t i = 0; i < points.size(); ++i) {
    points[i].timestamp = 5000 + times[i];
    points[i].latitude = 45.0 + lats[i] * 0.00005;
    points[i].longitude = 7.0;
    points[i].altitude = 100.0 + lats[i];
  }
  const AnalysisOptions options = kAnalyseSmoothing | kAnalysePositions | kAnalyseRebuildDistance;
  ASSERT_EQ(markEffectiveSectors(points, 1.0, options), 0);
  refineTrack(points, 25.0, 1.5, options);
  for (size_t i = 0; i < points.size(); ++i) EXPECT_TRUE(finite(points[i])) << "point " << i;

  // Decoded speeds that differ within one second, and a stop in one place.
  points = track({5, 5, 6, 6, 0, 0, 5});
  points[2].timestamp = points[1].timestamp;
  points[5].distance = points[4].distance;
  for (const AnalysisOptions o : {AnalysisOptions{0}, kAnalyseAccelerationOverDistance}) {
    std::vector<TrackPoint> copy = points;
    computeAccelerations(copy, o);
    for (const TrackPoint& p : copy) EXPECT_TRUE(std::isfinite(p.acceleration));
  }
  computeAccelerations(points, 0);
  EXPECT_EQ(points[1].acceleration, 0.0);  // the same second
  EXPECT_DOUBLE_EQ(points[0].acceleration, 0.0);
  EXPECT_DOUBLE_EQ(points[3].acceleration, -6.0);
  EXPECT_EQ(points.back().acceleration, 0.0);
}

TEST(ZeroSteps, TinyTracks) {
  // No point, one point, two points: nothing is read past the array.
  for (size_t n : {0u, 1u, 2u}) {
    std::vector<TrackPoint> points = track(std::vector<double>(n, 5.0));
    for (size_t i = 0; i < n; ++i) points[i].latitude = 45.0 + 0.0001 * static_cast<double>(i);
    const AnalysisOptions all = kAnalyseSmoothing | kAnalysePositions | kAnalyseRebuildDistance;
    markEffectiveSectors(points, 1.0, all);
    refineTrack(points, 25.0, 1.5, all);
    for (const TrackPoint& p : points) EXPECT_TRUE(finite(p));
  }
}

TEST(WindowSizes, FromTheMeanSteps) {
  struct Case {
    double step;  // m per point
    int position;
    int track;
  };
  const Case cases[] = {{2.0, 5, 7}, {4.0, 5, 5}, {6.0, 3, 3}, {8.0, 0, 3}, {12.0, 0, 1}};
  const double degreesPerMetre = 1.0 / (std::numbers::pi / 180.0 * 1.2742e7 / 2.0);
  for (const Case& c : cases) {
    std::vector<TrackPoint> points(10, TrackPoint{});
    for (size_t i = 0; i < points.size(); ++i) {
      points[i].latitude = static_cast<double>(i) * c.step * degreesPerMetre;
      points[i].distance = static_cast<double>(i) * c.step;
    }
    EXPECT_EQ(positionSmoothingWindow(points), c.position) << c.step;
    EXPECT_EQ(trackSmoothingWindow(points), c.track) << c.step;
  }
  // Steps under 1 m do not count for the track window.
  std::vector<TrackPoint> points = track({0, 12, 0.5, 0.5, 12});
  EXPECT_EQ(trackSmoothingWindow(points), 1);
}

TEST(Smoothing, HeadingsAroundNorth) {
  std::vector<TrackPoint> points(3, TrackPoint{});
  const double headings[] = {355, 5, 0};
  for (int i = 0; i < 3; ++i) {
    points[i].heading = headings[i];
    points[i].effective = 1;
  }
  smoothHeadings(points, 1);
  // 355, 5, 0 shifted by 180: 175, 185, 180 -> 180 -> back to 0, not 180.
  const double h = points[1].heading;
  EXPECT_TRUE(h < 1e-9 || h > 360 - 1e-9) << h;
  // The ends see two values only and stay.
  EXPECT_DOUBLE_EQ(points[0].heading, 355.0);
  EXPECT_DOUBLE_EQ(points[2].heading, 0.0);

  // A spread over 90 degrees with either offset stays as it is.
  const double wide[] = {0, 120, 240};
  for (int i = 0; i < 3; ++i) points[i].heading = wide[i];
  smoothHeadings(points, 1);
  EXPECT_DOUBLE_EQ(points[1].heading, 120.0);

  // Plain headings average without an offset.
  const double plain[] = {80, 100, 95};
  for (int i = 0; i < 3; ++i) points[i].heading = plain[i];
  smoothHeadings(points, 1);
  EXPECT_DOUBLE_EQ(points[1].heading, 95.0);
}

TEST(Smoothing, DistancesFollowTheTrimmedSteps) {
  std::vector<TrackPoint> points = track({0, 5, 5, 50, 5, 5});
  smoothDistances(points, 1);
  // Step 3 (50 m) is the largest of its window {5, 50, 5} and goes.
  EXPECT_DOUBLE_EQ(points[0].distance, 0.0);
  EXPECT_DOUBLE_EQ(points[1].distance, 5.0);   // window {0, 5, 5}
  EXPECT_DOUBLE_EQ(points[3].distance, 15.0);  // 10 + middle of {5, 50, 5}
  EXPECT_DOUBLE_EQ(points[5].distance, 25.0);  // the last window {5, 5}: unchanged step
}

TEST(Inclinations, RawGradientsWithoutSmoothing) {
  std::vector<TrackPoint> points = track({5, 5, 1, 5, 5, 5});
  const double altitudes[] = {100, 101, 102, 102, 150, 151};
  for (size_t i = 0; i < points.size(); ++i) points[i].altitude = altitudes[i];
  points[5].distance = points[4].distance + 5;
  computeInclinations(points, 25.0, 0);
  EXPECT_DOUBLE_EQ(points[0].inclination, 20.0);   // 1 m over 5 m
  EXPECT_DOUBLE_EQ(points[1].inclination, 100.0);  // 1 m over 1 m
  EXPECT_DOUBLE_EQ(points[2].inclination, 0.0);    // slower than 2 m/s
  EXPECT_DOUBLE_EQ(points[3].inclination, 960.0);  // no unreal rejection without smoothing
  EXPECT_DOUBLE_EQ(points[5].inclination, 20.0);   // backward difference

  // With a window the unreal ones become 0 before the mean.
  computeInclinations(points, 25.0, 1);
  for (const TrackPoint& p : points) EXPECT_LE(std::fabs(p.inclination), 25.0);

  // A point that does not move has no gradient.
  points = track({5, 0, 5});
  points[1].altitude = 10;
  computeInclinations(points, 25.0, 0);
  EXPECT_DOUBLE_EQ(points[0].inclination, 0.0);
  for (const TrackPoint& p : points) EXPECT_TRUE(std::isfinite(p.inclination));
}

TEST(RefineTrack, FlatCourseAndSmoothingOff) {
  std::vector<TrackPoint> base = track({6, 6, 7, 5, 6, 6, 8, 6, 6, 6});
  for (size_t i = 0; i < base.size(); ++i) {
    base[i].altitude = 100.0 + static_cast<double>(i % 3);
    base[i].effective = 1;
  }

  // Flat course: every inclination 0, the altitudes as they were.
  std::vector<TrackPoint> flat = base;
  refineTrack(flat, 25.0, 1.5, kAnalyseSmoothing | kAnalyseFlatCourse);
  for (size_t i = 0; i < flat.size(); ++i) {
    EXPECT_EQ(flat[i].inclination, 0.0);
    EXPECT_EQ(flat[i].altitude, base[i].altitude);
  }

  // Smoothing off: distances, speeds and altitudes untouched, raw gradients.
  std::vector<TrackPoint> raw = base;
  refineTrack(raw, 25.0, 1.5, 0);
  std::vector<TrackPoint> expected = base;
  computeInclinations(expected, 25.0, 0);
  for (size_t i = 0; i < raw.size(); ++i) {
    EXPECT_EQ(raw[i].distance, base[i].distance);
    EXPECT_EQ(raw[i].speed, base[i].speed);
    EXPECT_EQ(raw[i].altitude, base[i].altitude);
    EXPECT_EQ(raw[i].inclination, expected[i].inclination);
  }
  EXPECT_DOUBLE_EQ(raw[1].acceleration, 1.0);
  EXPECT_DOUBLE_EQ(raw[2].acceleration, -2.0);

  // Smoothing on: speeds are the trimmed means (window 1 for 6-m steps is
  // the track window 3: half width 2).
  std::vector<TrackPoint> smooth = base;
  refineTrack(smooth, 25.0, 1.5, kAnalyseSmoothing);
  EXPECT_DOUBLE_EQ(smooth[4].speed, 19.0 / 3.0);  // {7, 5, 6, 6, 8} without 5 and 8
}

TEST(RefineTrack, HeadingsFromPositions) {
  std::vector<TrackPoint> points = track({5, 5, 5});
  for (size_t i = 0; i < points.size(); ++i) points[i].longitude = 7.0 + 0.0001 * static_cast<double>(i);
  refineTrack(points, 25.0, 1.5, kAnalysePositions);
  EXPECT_NEAR(points[0].heading, 90.0, 1e-6);
  EXPECT_DOUBLE_EQ(points[2].heading, points[1].heading);
  // Without the option no heading is computed.
  std::vector<TrackPoint> none = track({5, 5, 5});
  refineTrack(none, 25.0, 1.5, 0);
  EXPECT_EQ(none[0].heading, 0.0);
}

TEST(UnrealAccelerations, OnlyTooStrongAccelerationsGo) {
  std::vector<TrackPoint> points = track({5, 5, 5, 5, 5});
  const double accelerations[] = {0.5, 3.0, -4.0, 0.2, 0.1};
  for (int i = 0; i < 5; ++i) points[i].acceleration = accelerations[i];
  points[2].inclination = 0;
  rejectUnrealAccelerations(points, 1.5, 1);
  // a = {0.5, 0 (over the limit), -4.0 (a strong deceleration stays), 0.2, 0.1}
  EXPECT_DOUBLE_EQ(points[1].acceleration, 0.0);    // middle of {0.5, 0, -4}
  EXPECT_DOUBLE_EQ(points[2].acceleration, 0.0);    // middle of {0, -4, 0.2}
  EXPECT_NEAR(points[3].acceleration, 0.1, 1e-12);  // middle of {-4, 0.2, 0.1}

  // Uphill the slope takes its share of the limit: 10 % -> -0.976 m/s2 of
  // gravity, so 0.5 m/s2 is within 1.5 m/s2 and 0.6 m/s2 is not.
  points = track({5, 5, 5});
  for (TrackPoint& p : points) {
    p.inclination = 10;
    p.acceleration = 0.5;
  }
  rejectUnrealAccelerations(points, 1.5, 1);
  EXPECT_DOUBLE_EQ(points[1].acceleration, 0.5);
  for (TrackPoint& p : points) p.acceleration = 0.6;
  rejectUnrealAccelerations(points, 1.5, 1);
  EXPECT_DOUBLE_EQ(points[1].acceleration, 0.0);
}

TEST(AnalysedSummary, FromTheEffectivePoints) {
  clearActivityModel();
  ActivityModel& model = activityModel();
  model.analysedSummary.minInterval = 1;
  model.analysedCounts.recordCount = 6;
  model.analysedCounts.normalDataCount = 10;
  std::vector<TrackPoint> points = track({5, 5, 5, 5, 5, 5});
  const double hr[] = {100, 120, 140, 160, 180, 200};
  const double cadence[] = {0, 80, 0, 90, 100, 0};
  for (size_t i = 0; i < points.size(); ++i) {
    points[i].effective = i == 0 || i == 5 ? 0 : 1;
    points[i].heartRate = hr[i];
    points[i].cadence = cadence[i];
    points[i].altitude = 100.0 + static_cast<double>(i);
    points[i].latitude = 45.0;
    points[i].longitude = -7.5;
  }
  points[3].speed = 9.5;
  points[2].brakingForce = 2.0;
  points[2].frontBrakeTemperature = 40;
  points[2].rearBrakeTemperature = 30;
  points[4].brakingForce = 4.0;
  points[4].frontBrakeTemperature = 60;
  points[4].rearBrakeTemperature = 20;
  summariseAnalysedTrack(points);
  const ActivitySummary& s = model.analysedSummary;
  EXPECT_EQ(s.firstTimestamp, 1001u);
  EXPECT_EQ(s.lastTimestamp, 1004u);
  EXPECT_EQ(s.firstLat, 536870912);
  EXPECT_EQ(s.firstLong, -89478485);
  // Four 1-s steps of 5 m (points 1..4; point 1's step from point 0 counts).
  EXPECT_EQ(s.totalTimerTime, 4000u);
  EXPECT_EQ(s.totalDistance, 2000u);
  EXPECT_EQ(s.avgSpeed, 5000u);
  EXPECT_EQ(s.maxSpeed, 9500u);
  EXPECT_EQ(s.avgHeartRate, 150u);
  EXPECT_EQ(s.maxHeartRate, 180u);
  EXPECT_EQ(s.avgCadence, 90u);  // zeros are not counted
  EXPECT_EQ(s.maxCadence, 100u);
  EXPECT_EQ(s.avgAltitude, static_cast<uint16_t>((102.5 + 500) * 5));
  EXPECT_EQ(s.maxAltitude, static_cast<uint16_t>((104.0 + 500) * 5));
  EXPECT_DOUBLE_EQ(s.avgBrakingForce, 3.0);
  EXPECT_DOUBLE_EQ(s.maxBrakingForce, 4.0);
  EXPECT_DOUBLE_EQ(s.avgFrontBrakeTemperature, 50.0);
  EXPECT_DOUBLE_EQ(s.maxRearBrakeTemperature, 30.0);
  EXPECT_EQ(s.avgPower, 0u);  // a mean over no points
  EXPECT_EQ(model.analysedCounts.recordCount, 4u);
  EXPECT_EQ(model.analysedCounts.normalDataCount, 8u);

  // Two records of one second before the first 1-s step left the file's
  // minimum interval at 0: the track's own interval counts.
  model.analysedSummary.minInterval = 0;
  summariseAnalysedTrack(points);
  EXPECT_EQ(s.totalTimerTime, 4000u);
  EXPECT_EQ(s.totalDistance, 2000u);

  // No step of the recording interval: the mean speed and the last distance.
  model.analysedSummary.minInterval = 7;
  summariseAnalysedTrack(points);
  EXPECT_EQ(s.totalTimerTime, 0u);
  EXPECT_EQ(s.avgSpeed, static_cast<uint16_t>((5 + 5 + 9.5 + 5) / 4 * 1000));
  EXPECT_EQ(s.totalDistance, 2000u);

  // Extreme values stay inside their fields.
  points[3].speed = 1e9;
  points[3].altitude = -1e6;
  points[3].latitude = 180.0;
  summariseAnalysedTrack(points);
  EXPECT_EQ(s.maxSpeed, 65535u);
  clearActivityModel();
}

// Points at the given timestamp steps (s), moving at `speed` m/s.
std::vector<TrackPoint> unevenTrack(const std::vector<uint32_t>& steps, double speed) {
  std::vector<TrackPoint> points(steps.size() + 1, TrackPoint{});
  points[0].timestamp = 5000;
  points[0].speed = speed;
  for (size_t i = 1; i < points.size(); ++i) {
    points[i].timestamp = points[i - 1].timestamp + steps[i - 1];
    points[i].distance = points[i - 1].distance + speed * steps[i - 1];
    points[i].speed = speed;
  }
  return points;
}

// Steps of a smart recording, 1 to 9 s.
const std::vector<uint32_t> kSmartSteps = {3, 5, 2, 7, 4, 6, 1, 8, 5, 3, 9, 4, 6, 2, 5, 7, 3, 4};

TEST(UnevenRecording, ClassifiedFromTheSteps) {
  struct Case {
    const char* name;
    std::vector<uint32_t> steps;
    uint32_t interval, pauseStep;
    bool uneven;
  };
  std::vector<uint32_t> mostlyOne(40, 1);
  mostlyOne[7] = 2;
  mostlyOne[20] = 4;    // 38 of 40 steps at 1 s
  mostlyOne[30] = 600;  // a pause does not count against the interval
  std::vector<uint32_t> tooFew(20, 1);
  for (size_t i = 0; i < 3; ++i) tooFew[i * 5] = 3;  // 17 of 20
  const Case cases[] = {
      {"1 s", std::vector<uint32_t>(30, 1), 1, 10, false},
      {"1 s with a few gaps", mostlyOne, 1, 10, false},
      {"1 s with too many gaps", tooFew, 1, 10, true},
      {"smart", kSmartSteps, 1, 10, true},
      {"constant 30 s", std::vector<uint32_t>(10, 30), 30, 60, false},
      {"no timestamps", std::vector<uint32_t>(10, 0), 3600, 7200, false},
  };
  for (const Case& c : cases) {
    const RecordingSteps r = recordingSteps(unevenTrack(c.steps, 5));
    EXPECT_EQ(r.interval, c.interval) << c.name;
    EXPECT_EQ(r.pauseStep, c.pauseStep) << c.name;
    EXPECT_EQ(r.uneven, c.uneven) << c.name;
    EXPECT_EQ(r.sectorStep(), c.uneven ? c.pauseStep : c.interval) << c.name;
  }
}

TEST(UnevenRecording, SectorsBreakOnlyAtPauses) {
  std::vector<uint32_t> steps = kSmartSteps;
  steps[5] = 10;   // the longest step that is no pause
  steps[11] = 11;  // a pause
  std::vector<TrackPoint> points = unevenTrack(steps, 6);
  points[15].speed = 0.5;  // slow, as always
  EXPECT_EQ(markEffectiveSectors(points, 1.0, 0), 0);
  std::vector<uint32_t> expected(points.size(), 1);
  for (size_t i = 12; i < points.size(); ++i) expected[i] = i < 15 ? 2 : 3;
  expected[15] = 0;
  EXPECT_EQ(sectors(points), expected);
}

TEST(UnevenRecording, SummaryCountsEveryStepInASector) {
  clearActivityModel();
  ActivityModel& model = activityModel();
  model.analysedSummary.minInterval = 1;
  std::vector<TrackPoint> points = unevenTrack(kSmartSteps, 7.0);
  uint32_t total = 0;
  for (uint32_t step : kSmartSteps) total += step;
  // Altitude rises by 1 m a second: its time-weighted mean lies at half the ride.
  for (TrackPoint& p : points) {
    p.effective = 1;
    p.altitude = 100.0 + (p.timestamp - 5000);
    p.heartRate = p.timestamp - 5000 < total / 2 ? 120 : 160;
  }
  summariseAnalysedTrack(points);
  const ActivitySummary& s = model.analysedSummary;
  EXPECT_EQ(s.totalTimerTime, total * 1000u);
  EXPECT_EQ(s.totalDistance, static_cast<uint32_t>(7.0 * total * 100 + 1e-6));
  EXPECT_EQ(s.avgSpeed, 7000u);
  EXPECT_EQ(s.avgAltitude, static_cast<uint16_t>((100.0 + total / 2.0 + 500) * 5));
  EXPECT_NEAR(s.avgHeartRate, 140, 2);

  // Two sectors: the step between them is no moving time.
  for (size_t i = 10; i < points.size(); ++i) points[i].effective = 2;
  summariseAnalysedTrack(points);
  EXPECT_EQ(s.totalTimerTime, (total - kSmartSteps[9]) * 1000u);
  EXPECT_EQ(s.avgSpeed, 7000u);
  clearActivityModel();
}

TEST(UnevenRecording, DistanceSmoothingKeepsLongSteps) {
  // A steady 7 m/s recorded at uneven steps: the step speeds are all alike,
  // so smoothing keeps every distance (averaging the distance steps pulled
  // each long step towards its short neighbours).
  std::vector<TrackPoint> points = unevenTrack(kSmartSteps, 7.0);
  const double end = points.back().distance;
  smoothDistances(points, 3);
  EXPECT_NEAR(points.back().distance, end, 1e-9);
  EXPECT_NEAR(points[8].distance, points[8].timestamp * 7.0 - 5000 * 7.0, 1e-9);

  // One step with a GPS jump: its speed is replaced by the trimmed mean of
  // the window, over its own time.
  points = unevenTrack(kSmartSteps, 7.0);
  for (size_t i = 6; i < points.size(); ++i) points[i].distance += 40;  // step 6 (1 s) jumps
  smoothDistances(points, 1);
  EXPECT_NEAR(points[6].distance - points[5].distance, 7.0 * kSmartSteps[5], 1e-9);
  EXPECT_NEAR(points.back().distance, end, 1e-9);

  // A pause and a clock that goes back keep their recorded distance steps;
  // the steps around them are smoothed as before.
  std::vector<uint32_t> steps = kSmartSteps;
  steps[4] = 300;
  points = unevenTrack(steps, 7.0);
  for (size_t i = 5; i < points.size(); ++i) points[i].distance -= 7.0 * 300 - 12.0;  // 12 m in the pause
  for (size_t i = 12; i < points.size(); ++i) points[i].timestamp -= 400;             // back in time
  std::vector<TrackPoint> smoothed = points;
  smoothDistances(smoothed, 1);
  EXPECT_NEAR(smoothed[5].distance - smoothed[4].distance, 12.0, 1e-9);
  EXPECT_NEAR(smoothed[12].distance - smoothed[11].distance, points[12].distance - points[11].distance, 1e-9);
  EXPECT_NEAR(smoothed.back().distance, points.back().distance, 1e-9);
}

TEST(DistanceFromSpeed, IntegratesTheSpeedOverTime) {
  std::vector<TrackPoint> points = unevenTrack({2, 4, 1, 3, 25, 2}, 0);
  const double speeds[] = {4, 6, 6, 8, 8, 5, 5};
  for (size_t i = 0; i < points.size(); ++i) {
    points[i].speed = speeds[i];
    points[i].distance = 0;
  }
  markEffectiveSectors(points, 1.0, kAnalyseDistanceFromSpeed);
  const double expected[] = {0, 10, 34, 41, 65, 65, 75};  // the 25-s pause adds nothing
  for (size_t i = 0; i < points.size(); ++i) EXPECT_DOUBLE_EQ(points[i].distance, expected[i]) << i;
}

TEST(Inclinations, NeverNonFinite) {
  // A distance step too small for its altitude step overflows the gradient.
  std::vector<TrackPoint> points = track({5, 5, 5, 5, 5, 5});
  for (size_t i = 0; i < points.size(); ++i) points[i].altitude = 100.0 + 50.0 * static_cast<double>(i % 2);
  points[2].distance = points[1].distance + 1e-320;
  points[3].distance = points[2].distance + 1e-320;
  for (int window : {0, 1, 3}) {
    std::vector<TrackPoint> p = points;
    computeInclinations(p, 25.0, window);
    for (const TrackPoint& q : p) EXPECT_TRUE(std::isfinite(q.inclination)) << window;
  }
}

TEST(AnalyseTrack, ThresholdFromTheSettings) {
  // analyseTrack over a buffer that decodes nothing (no data) finds no sector.
  resetSettingsRecords();
  workingSettings().gpsThresholdSpeed = 5;
  FitFileBuffer empty;
  std::vector<TrackPoint> points(3, TrackPoint{});
  EXPECT_EQ(analyseTrack(empty, points, 0, AnalysisLimits::Express), 32u);
}

}  // namespace
}  // namespace velkora
