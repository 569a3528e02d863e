#pragma once
// Track analysis: turns the decoded TrackPoint array of a recorded ride into
// a usable track. It fills in distance and speed where the file lacks them,
// cuts the ride into effective sectors (moving at or above the threshold
// speed, without gaps in the recording), smooths positions, headings,
// distances, speeds and altitudes with trimmed moving means, derives the
// heading, inclination and acceleration of every point, rejects unreal
// inclinations and accelerations, and summarises the analysed track into the
// analysed copies of ActivityCounts and ActivitySummary.
//
// Point values written here (TrackPoint, fit/activity_model.h):
//   effective     sector number 1, 2, ... (0 outside every sector)
//   heading       degrees [0, 360), bearing to the next point (the last
//                 point repeats the one before)
//   inclination   per cent
//   distance      m, cumulative (decoded or rebuilt from positions, smoothed)
//   speed         m/s (decoded or rebuilt from distance, smoothed)
//   acceleration  m/s2 (0 for the last point)
// latitude, longitude and altitude may be replaced by smoothed values.
//
// Zero steps: real recordings repeat timestamps (two records in one second)
// and positions (a paused GPS). Every division by a time or distance step is
// guarded, so no point ever holds a value that is not a finite number:
//   - the speed rebuild keeps the previous speed over a zero time step (the
//     first speed is 0 when its step is zero);
//   - an acceleration over a zero time (or distance) step is 0;
//   - an inclination over a zero distance step is 0;
//   - the smallest recording interval of the sector logic ignores zero
//     steps, so a repeated timestamp neither splits the ride into one-point
//     sectors nor hides the real interval;
//   - an inclination or acceleration that still comes out non-finite (a
//     distance step too small for the altitude step) counts as 0.
//
// Uneven recording. Most devices record "smart": a point when something
// changes, at steps of one to ten seconds or more. A ride counts as recorded
// at a constant interval when at least 90 % of its steps (those longer than
// 0 and not longer than the pause step below) equal its smallest interval;
// otherwise it is uneven. A constant-interval ride is analysed as always:
// sectors break at every step longer than the smallest interval, and the
// moving time and distance count the steps of exactly that interval. On an
// uneven ride:
//   - a sector breaks only at a pause, a step longer than kPauseStep (10 s)
//     or twice the smallest interval, whichever is longer (and at slow
//     points, as always);
//   - the moving time and distance count every step between two points of
//     one sector, and the means of the analysed summary are weighted by the
//     time each point stands for (half of each counted step on either side
//     of it);
//   - the distance smoothing averages step speeds (distance step / time
//     step) and multiplies the mean by the point's own time step, so a long
//     step keeps its length; pauses, repeated timestamps and steps back in
//     time keep their distance step as recorded.

#include <cstdint>
#include <span>
#include <vector>

#include "fit/fit_file.h"
#include "ride/activity_model.h"

namespace velkora {

// The option word built by the commands that analyse a track.
using AnalysisOptions = uint32_t;
// "smoothing GPS data, outlier rejection"
inline constexpr AnalysisOptions kAnalyseSmoothing = 0x1;
// Latitude and longitude are recorded: compute headings (and smooth the
// positions together with kAnalyseSmoothing).
inline constexpr AnalysisOptions kAnalysePositions = 0x10;
// Neither distance nor speed is recorded: distance from the positions, speed
// from the distance.
inline constexpr AnalysisOptions kAnalyseRebuildDistance = 0x20;
// Distance but no speed is recorded: speed from the distance.
inline constexpr AnalysisOptions kAnalyseRebuildSpeed = 0x40;
// Distance and speed but no timestamp: acceleration over distance.
inline constexpr AnalysisOptions kAnalyseAccelerationOverDistance = 0x80;
// Flat course: every inclination is 0.
inline constexpr AnalysisOptions kAnalyseFlatCourse = 0x100;
// Speed but no distance is recorded: distance from the speed over time.
inline constexpr AnalysisOptions kAnalyseDistanceFromSpeed = 0x800;

// The bits above that follow from the record fields of the loaded activity
// (kAnalysePositions, the rebuilds and kAnalyseAccelerationOverDistance).
AnalysisOptions recordedFieldOptions(const FieldFlags& flags);

// A step longer than this (s) is a pause on an unevenly recorded ride.
inline constexpr uint32_t kPauseStep = 10;

// How a ride was recorded, from the steps between its timestamps.
struct RecordingSteps {
  uint32_t interval;   // smallest step longer than 0 (3600 when there is none)
  uint32_t pauseStep;  // max(kPauseStep, 2 x interval)
  bool uneven;         // fewer than 90 % of the steps up to pauseStep equal interval
  // Longest step that keeps two moving points in one sector: interval on a
  // constant-interval ride, pauseStep on an uneven one.
  uint32_t sectorStep() const { return uneven ? pauseStep : interval; }
};
RecordingSteps recordingSteps(std::span<const TrackPoint> points);

// Which pair of outlier limits analyseTrack takes from workingSettings.
enum class AnalysisLimits {
  Express,  // expressUnrealInclination, expressUnrealAcceleration (902)
  Analyse,  // analyseUnrealInclination, analyseUnrealAcceleration (903, 904)
};

// Diameter of the earth used by the great-circle distances, m.
inline constexpr double kEarthDiameter = 1.2742e7;

// Every value of every point becomes 0. Returns 0.
int clearTrackPoints(std::span<TrackPoint> points);

// DecodeTrackPoints (FIT invalid values read as "no value"), the effective
// sectors with the threshold gpsThresholdSpeed (kph) and refineTrack with the
// limits of the caller. Returns the decoder's code, 32 when no effective
// sector exists, else 0. On a non-zero code the file data is released.
uint32_t analyseTrack(FitFileBuffer& source, std::span<TrackPoint> points, AnalysisOptions options,
                      AnalysisLimits limits);

// Haversine distance in m between two positions in degrees.
double greatCircleDistance(double lat1, double long1, double lat2, double long2);
// Bearing in degrees [0, 360) from the first position towards the second.
double initialBearing(double lat1, double long1, double lat2, double long2);

// Distance and speed rebuilds asked for by the options, then the sector
// numbers; threshold in m/s. Returns 1 when no sector was found, else 0.
int markEffectiveSectors(std::span<TrackPoint> points, double thresholdSpeed, AnalysisOptions options);

// Smoothing, headings, inclinations and accelerations (steps below). The
// unreal limits are in per cent and m/s2. Returns 0.
int refineTrack(std::span<TrackPoint> points, double unrealInclination, double unrealAcceleration,
                AnalysisOptions options);

// Fills the analysed ActivitySummary and adjusts the analysed ActivityCounts
// of activityModel() from the effective points. On a constant-interval ride
// the moving time counts the steps of the summary's minInterval, or of the
// track's own interval when a repeated timestamp left minInterval at 0. The caller copies the loaded
// counts and summary into the analysed ones first. Returns 0.
int summariseAnalysedTrack(std::span<const TrackPoint> points);

// --- the steps, for the commands and the tests ------------------------------------

// Half width of the trimmed moving mean of window parameter w: (w + 2) / 2.
inline int smoothingHalfWidth(int window) { return (window + 2) / 2; }

// Mean of the great-circle steps between consecutive points: below 5 m 5,
// below 7 m 3, else 0 (no smoothing).
int positionSmoothingWindow(std::span<const TrackPoint> points);
// Mean of the distance steps of at least 1 m: below 3 m 7, below 5 m 5,
// below 9 m 3, else 1. (A mean over no steps counts as 0.)
int trackSmoothingWindow(std::span<const TrackPoint> points);

void smoothPositions(std::span<TrackPoint> points, int window);
void smoothHeadings(std::span<TrackPoint> points, int window);
void smoothDistances(std::span<TrackPoint> points, int window);
void smoothSpeeds(std::span<TrackPoint> points, int window);
void smoothAltitudes(std::span<TrackPoint> points, int window);
// window 0: raw gradients without the unreal limit.
void computeInclinations(std::span<TrackPoint> points, double unrealInclination, int window);
void rejectUnrealAccelerations(std::span<TrackPoint> points, double unrealAcceleration, int window);

// Distance from the positions (point 0 at 0 m).
void rebuildDistances(std::span<TrackPoint> points);
// Speed from the distance: every point takes the speed of the step that
// ends at it (distance step / time step); point 0 that of the first step. A
// zero time step keeps the speed before it.
void rebuildSpeeds(std::span<TrackPoint> points);
// Distance from the speed (point 0 at 0 m): each step adds the mean of its
// two end speeds times its time step; a step longer than the pause step of
// the ride adds nothing (the rider stood).
void distancesFromSpeeds(std::span<TrackPoint> points);
// Acceleration of every point towards the next one (over time, or over
// distance with kAnalyseAccelerationOverDistance); 0 for the last point.
void computeAccelerations(std::span<TrackPoint> points, AnalysisOptions options);

// Trimmed moving mean of values[i] over i - h .. i + h (existing indices; with
// sectors given, only those with the sector of i): (sum - largest -
// smallest) / (count - 2) when the window holds more than two values, else
// values[i] unchanged.
double trimmedMean(std::span<const double> values, std::size_t i, int halfWidth);
double trimmedMeanInSector(std::span<const double> values, std::span<const TrackPoint> points, std::size_t i,
                           int halfWidth);

}  // namespace velkora
