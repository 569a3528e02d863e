/*
 * Turns a ride file into plot series over distance: the ride is read, loaded and analysed, and its
 * effective points are thinned into parallel vectors. The load fills the activity model, whose
 * flags help choose the analysis options, and the analysis then supplies the points and the
 * average power behind the band. A refusal at any of these stages returns its code and leaves the
 * caller's graph as it was.
 */
#include "activity/ride_graph.h"

#include <memory>

#include "activity/express_source_data.h"
#include "activity/likely_range.h"
#include "activity/prediction.h"
#include "base/settings.h"
#include "fit/fit_file.h"
#include "ride/fit_source.h"

namespace velkora {

RideGraph rideGraphOf(std::span<const TrackPoint> points, const FieldFlags& flags, AnalysisOptions options, bool brakes,
                      double lowShare, double highShare) {
  RideGraph g;
  g.altitude = (flags.altitudeFlags & 1) && !(options & kAnalyseFlatCourse);
  g.predicted = options & kPredictPowerOption;
  g.power = g.predicted || (flags.powerFlags & 1);
  g.brakes = brakes && g.predicted;
  std::size_t effective = 0;
  for (const TrackPoint& p : points) effective += p.effective != 0;
  // Rounding the division up keeps the series within the limit: 4500 effective points give a step
  // of 3 and 1500 picks, where rounding down would give 2 and 2250.
  const std::size_t step = effective > kRideGraphPoints ? (effective + kRideGraphPoints - 1) / kRideGraphPoints : 1;
  std::size_t n = 0;
  for (const TrackPoint& p : points) {
    if (p.effective == 0) continue;
    if (n++ % step != 0) continue;
    g.distanceKm.push_back(p.distance / 1000.0);
    g.speedKph.push_back(p.speed * 3.6);
    if (g.altitude) g.altitudeM.push_back(p.altitude);
    if (g.power) g.powerW.push_back(p.power);
    if (g.predicted) {
      g.powerLowW.push_back(p.power * lowShare);
      g.powerHighW.push_back(p.power * highShare);
    }
    if (g.brakes) {
      g.frontBrakeC.push_back(p.frontBrakeTemperature);
      g.rearBrakeC.push_back(p.rearBrakeTemperature);
    }
  }
  return g;
}

uint32_t rideGraphForCommand(const std::string& path, int command, RideGraph& graph) {
  FitFileBuffer buffer;
  if (const uint32_t code = readFitSource(buffer, path.c_str(), FitSourceFailure::Quiet); code != 0) return code;
  if (const uint32_t code = runActivityLoad(buffer, RecordedFieldRule::ValidValue); code != 0) return code;
  ActivityModel& model = activityModel();
  const SettingsRecord& settings = workingSettings();
  std::unique_ptr<TrackPoint[]> storage;
  std::span<TrackPoint> points;
  AnalysisOptions options = 0;
  uint32_t code = 0;
  if (command == 902) {
    options = expressAnalysisOptions(settings, model.flags);
    code = expressSourcePoints(buffer, options, storage, points);
  } else {
    options = buildAnalysisOptions(settings, model.flags);
    code = analyseAndPredictSource(buffer, options, storage, points);
  }
  releaseFitData(buffer);
  if (code != 0) return code;
  double low = 1, high = 1;
  const double average = model.analysedSummary.avgPower;
  // The range of the average becomes two ratios for the points: an average of 200 W with a range
  // of 180 to 220 gives 0.9 and 1.1, so a 300 W point gets 270 and 330. Without a positive average
  // there is nothing to divide by and both ratios stay 1.
  if ((options & kPredictPowerOption) && average > 0) {
    const PowerRange range = likelyAveragePowerRange(average);
    low = range.low / average;
    high = range.high / average;
  }
  graph = rideGraphOf(points, model.flags, options, settings.gpsDetectBraking != 0, low, high);
  return 0;
}

}  // namespace velkora
