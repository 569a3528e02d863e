/*
 * Reduces one ride file to a row of figures. The file is loaded into the activity model, whose
 * analysis mode picks the express analysis, the full analysis with prediction, or a plain decoding
 * of the records; the resulting points and summary fill the row. Power load and training stress
 * come last, because they need both the points and the decision where the power came from. A
 * failure on the way returns a row with a code and message in place of the figures.
 */
#include "activity/ride_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "activity/activity_report.h"
#include "activity/express_source_data.h"
#include "activity/likely_range.h"
#include "activity/prediction.h"
#include "activity/track_analysis.h"
#include "base/profile_record.h"
#include "base/settings.h"
#include "fit/fit_result.h"
#include "fit/unify_records.h"
#include "ride/fit_source.h"
#include "ride/fit_status.h"
#include "ride/track_points.h"
#include "ride/unifying_load.h"

namespace velkora {
namespace {

constexpr uint32_t kFitEpochToUnix = 631065600;  // 1989-12-31 00:00:00 UTC
constexpr std::size_t kRollingSeconds = 30;

double kphOf(uint16_t millimetresPerSecond) { return millimetresPerSecond * 3.6 / 1000.0; }

// Only the record definitions differ: the unify step makes the ride whole.
std::optional<double> ascentOf(std::span<const TrackPoint> points) {
  if (!(activityModel().flags.altitudeFlags & 1)) return std::nullopt;
  double ascent = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const TrackPoint& a = points[i - 1];
    const TrackPoint& b = points[i];
    // Only pairs inside one sector count, so a height change across a gap between sectors adds
    // nothing. Altitudes of 100, 103, 101 and 104 m in one sector give 3 + 3 = 6 m.
    if (a.effective == 0 || a.effective != b.effective) continue;
    const double rise = b.altitude - a.altitude;
    if (rise > 0 && std::isfinite(rise)) ascent += rise;
  }
  return ascent;
}

// The figures of the loaded (or analysed) summary.
void takeSummary(RideSummary& row, const ActivitySummary& s, const FieldFlags& f) {
  row.avgSpeedKph = kphOf(s.avgSpeed);
  row.maxSpeedKph = kphOf(s.maxSpeed);
  // A figure without its flag stays empty instead of 0, which a reader would take for a
  // measurement.
  if (f.heartRateFlags & 1) {
    row.avgHeartRate = s.avgHeartRate;
    row.maxHeartRate = s.maxHeartRate;
  }
  if (f.cadenceFlags & 1) row.avgCadence = s.avgCadence;
}

// The likely range of a predicted average power, for the profile in use.
void predictedPowerRange(RideSummary& row) {
  if (!row.avgPowerW) return;
  const PowerRange range = likelyAveragePowerRange(*row.avgPowerW);
  row.powerLowW = range.low;
  row.powerHighW = range.high;
}

}  // namespace

const char* PowerSourceName(PowerSource source) {
  switch (source) {
    case PowerSource::Meter:
      return "meter";
    case PowerSource::Predicted:
      return "predicted";
    default:
      return "none";
  }
}

// Expands the points into one value per second, then slides a window over that series. It reads
// only power and timestamps, not the effective sectors, so points that were decoded but never
// analysed work as well.
PowerLoad powerLoad(std::span<const TrackPoint> points) {
  std::vector<double> series;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double power = std::isfinite(points[i].power) ? points[i].power : 0.0;
    uint32_t hold = 1;
    if (i + 1 < points.size()) {
      const uint32_t next = points[i + 1].timestamp;
      // A timestamp that runs backwards counts as a step of 0, so the unsigned difference cannot
      // wrap.
      const uint32_t step = next > points[i].timestamp ? next - points[i].timestamp : 0;
      hold = step <= kPauseStep ? step : 0;
    }
    series.insert(series.end(), hold, power);
  }
  PowerLoad load;
  load.seconds = static_cast<double>(series.size());
  double sum = 0;
  for (double p : series) sum += p;
  load.workKj = sum / 1000.0;
  if (series.size() < kRollingSeconds) return load;
  double window = 0;
  double fourth = 0;
  std::size_t windows = 0;
  for (std::size_t i = 0; i < series.size(); ++i) {
    window += series[i];
    if (i >= kRollingSeconds) window -= series[i - kRollingSeconds];
    // The first full window ends at index 29, so a series of 30 seconds has one window and one of
    // 100 seconds has 71.
    if (i + 1 < kRollingSeconds) continue;
    const double mean = window / static_cast<double>(kRollingSeconds);
    fourth += mean * mean * mean * mean;
    ++windows;
  }
  // The fourth power favours hard efforts: windows of 100 and 300 W give about 253 W, where their
  // plain mean is 200.
  load.normalizedPower = std::pow(fourth / static_cast<double>(windows), 0.25);
  return load;
}

TrainingStress trainingStress(const PowerLoad& load, double ftp) {
  TrainingStress stress;
  if (!load.normalizedPower || !(ftp > 0) || !std::isfinite(ftp)) return stress;
  const double np = *load.normalizedPower;
  stress.intensityFactor = np / ftp;
  // An hour at 200 W normalized against an ftp of 250 W has an intensity factor of 0.8 and scores
  // 3600 x 200 x 0.8 / (250 x 3600) x 100 = 64.
  stress.tss = load.seconds * np * *stress.intensityFactor / (ftp * 3600.0) * 100.0;
  return stress;
}

std::string IsoUtcTime(uint32_t fitTimestamp) {
  // Days to a civil date (proleptic Gregorian), from the Unix epoch.
  const int64_t unix = static_cast<int64_t>(fitTimestamp) + kFitEpochToUnix;
  const int64_t days = unix / 86400;
  const int64_t seconds = unix % 86400;
  // The shift counts days from 1 March of year 0, which puts the leap day at the end of a counted
  // year. For FIT time 973710880, days is 18573 and z is 738041, giving era 5, doe 7556, yoe 20,
  // doy 251 and mp 8, which is 7 November 2020.
  const int64_t z = days + 719468;
  const int64_t era = z / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March, so 10 and 11 are January and February, and the next line moves
  // those two into the following civil year.
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char text[96];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

RideSummary summariseRide(const std::string& path) {
  RideSummary row;
  row.file = path;
  // A refused ride keeps its name, start and sport; its figures stay empty.
  auto refuse = [&](uint32_t code) {
    // The lambda sees row by reference, so a refusal carries what was known by then: after a
    // failed read the start is still 0, after a failed analysis it is the loaded one.
    RideSummary refused;
    refused.file = path;
    refused.startTimestamp = row.startTimestamp;
    refused.sport = row.sport;
    refused.unified = row.unified;
    refused.result = code;
    refused.message = FitStatusMessage(path.c_str(), code);
    return refused;
  };
  FitFileBuffer buffer;
  if (const uint32_t code = readFitSource(buffer, path.c_str(), FitSourceFailure::Quiet); code != 0) {
    return refuse(code);
  }
  const uint32_t code = runActivityLoadUnifying(buffer, RecordedFieldRule::ValidValue, row.unified);
  if (code != 0) return refuse(code);

  ActivityModel& model = activityModel();
  const ActivitySummary& loaded = model.summary;
  row.startTimestamp = loaded.firstTimestamp;
  row.sport = model.counts.sessionCount > 0 ? SportName(model.counts.sessionSports[0])
              : model.counts.lapCount > 0   ? SportName(model.counts.lapSports[0])
                                            : "";
  row.elapsedS = loaded.lastTimestamp > loaded.firstTimestamp ? loaded.lastTimestamp - loaded.firstTimestamp : 0;

  const SettingsRecord& settings = workingSettings();
  std::unique_ptr<TrackPoint[]> storage;
  std::span<TrackPoint> points;
  AnalysisOptions options = 0;
  const bool recordedPower = model.flags.powerFlags & 1;
  if (model.analysisMode == kAnalysisImpossible) {
    // No source of speed: the loaded figures, and the power of the records.
    const std::size_t count = model.counts.recordCount;
    // The trailing parentheses zero the points before decoding, and nothrow turns a failed
    // allocation into a refused ride instead of an exception.
    storage.reset(new (std::nothrow) TrackPoint[count == 0 ? 1 : count]());
    if (!storage) return refuse(ResultFitReadFailed);
    points = std::span<TrackPoint>(storage.get(), count);
    if (DecodeTrackPoints(buffer, points, FitInvalidValues::NoValue) != 0) return refuse(ResultFitReadFailed);
    takeSummary(row, loaded, model.flags);
    // With neither of these bits set, the speeds just taken are withdrawn again and the distance
    // stays empty.
    if (!(model.flags.distanceSpeedFlags & 0x11)) {
      row.avgSpeedKph.reset();
      row.maxSpeedKph.reset();
    } else {
      row.distanceKm = loaded.totalDistance / 100000.0;
    }
    if (recordedPower) row.avgPowerW = loaded.avgPower;
  } else {
    uint32_t analysed = 0;
    if (model.analysisMode == kNothingToPredict) {
      options = expressAnalysisOptions(settings, model.flags);
      analysed = expressSourcePoints(buffer, options, storage, points);
    } else {
      options = buildAnalysisOptions(settings, model.flags);
      analysed = analyseAndPredictSource(buffer, options, storage, points);
    }
    if (analysed != 0) return refuse(analysed);
    const ActivitySummary& s = model.analysedSummary;
    row.movingS = s.totalTimerTime / 1000.0;
    // The divisor takes centimetres to kilometres: 4250000 becomes 42.5.
    row.distanceKm = s.totalDistance / 100000.0;
    row.ascentM = ascentOf(points);
    takeSummary(row, s, model.flags);
    // A predicted cadence only fills the place takeSummary left empty, so a recorded one is kept.
    if ((options & kPredictCadenceOption) && !row.avgCadence) row.avgCadence = s.avgCadence;
    if (recordedPower || (options & kPredictPowerOption)) row.avgPowerW = s.avgPower;
    if ((options & kPredictPowerOption) && settings.gpsDetectBraking != 0) {
      // Over every point: a ride that never brakes keeps its brakes at the
      // air's temperature.
      double front = -273.15, rear = -273.15;
      for (const TrackPoint& p : points) {
        front = std::max(front, p.frontBrakeTemperature);
        rear = std::max(rear, p.rearBrakeTemperature);
      }
      if (!points.empty()) {
        row.frontBrakeMaxC = front;
        row.rearBrakeMaxC = rear;
      }
    }
  }
  releaseFitData(buffer);

  // Recorded power takes precedence over predicted power, and only the predicted kind gets a
  // likely range further down.
  row.powerSource = recordedPower                     ? PowerSource::Meter
                    : (options & kPredictPowerOption) ? PowerSource::Predicted
                                                      : PowerSource::None;
  if (row.powerSource != PowerSource::None) {
    const PowerLoad load = powerLoad(points);
    // An ftp of 0 leaves the intensity factor and TSS empty, while normalized power and work are
    // still filled.
    const TrainingStress stress = trainingStress(load, profileRecord().ftp);
    row.normalizedPowerW = load.normalizedPower;
    row.workKj = load.workKj;
    row.intensityFactor = stress.intensityFactor;
    row.tss = stress.tss;
  }
  if (row.powerSource == PowerSource::Predicted) predictedPowerRange(row);
  return row;
}

}  // namespace velkora
