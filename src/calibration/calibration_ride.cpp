/*
 * Turns a recorded ride into the wheel power parts that a calibration scales. A ride is read once;
 * then setRideGradient writes the chosen gradient into its points and evaluateRide computes the
 * samples from them, in that order. These two steps can be repeated with another lag without
 * reading the file again. Loading and physics work on the program's shared activity model and
 * simulation state, so reading and evaluating copy that state first and put it back.
 * pedallingPowerForWheel does not, and leaves this to its callers.
 */
#include "calibration/calibration_ride.h"

#include <cmath>

#include "activity/prediction.h"
#include "base/profile_record.h"
#include "base/settings.h"
#include "fit/fit_file.h"
#include "fit/fit_result.h"
#include "physics/drivetrain.h"
#include "physics/resistances.h"
#include "physics/simulation_state.h"
#include "ride/fit_source.h"
#include "ride/track_points.h"
#include "ride/unifying_load.h"

namespace velkora {
namespace {

constexpr double kMinEfficiency = 0.5;  // a wheel/pedal ratio below this is no drivetrain

// A single NaN would otherwise spread through every block sum and fit that uses the point.
double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

uint32_t readCalibrationRide(const std::string& path, CalibrationRide& ride) {
  // The load below fills the shared model, so the copy has to be taken before it. It goes back on
  // success and failure alike.
  const ActivityModel keep = activityModel();
  const size_t slash = path.rfind('/');
  ride = CalibrationRide{};
  // The name as it may be shown: no control characters, at most 60 bytes.
  ride.name.clear();
  for (const char c : (slash == std::string::npos ? path : path.substr(slash + 1)).substr(0, 60)) {
    const unsigned char u = static_cast<unsigned char>(c);
    ride.name += (u < 0x20 || u == 0x7f) ? '?' : c;
  }
  FitFileBuffer buffer;
  uint32_t code = readFitSource(buffer, path.c_str(), FitSourceFailure::Quiet);
  // A device that redefines its records mid-ride is unified in memory.
  bool unified = false;
  if (code == 0) code = runActivityLoadUnifying(buffer, RecordedFieldRule::ValidValue, unified);
  if (code == 0) {
    ActivityModel& model = activityModel();
    const SettingsRecord& settings = workingSettings();
    // What the calibration needs of the loaded model is copied into the ride here, because the
    // model itself is put back at the end.
    ride.records = model.counts.recordCount;
    ride.hasPower = (model.flags.powerFlags & 1) != 0;
    ride.hasCadence = (model.flags.cadenceFlags & 1) != 0;
    ride.options = buildAnalysisOptions(settings, model.flags);
    ride.unrealInclination = settings.analyseUnrealInclination;
    ride.points.assign(ride.records, TrackPoint{});
    std::span<TrackPoint> points(ride.points);
    code = DecodeTrackPoints(buffer, points, FitInvalidValues::NoValue);
    // Dividing by 3.6 takes km/h to m/s. The marking runs only when the decoding succeeded.
    if (code == 0 && markEffectiveSectors(points, settings.gpsThresholdSpeed / 3.6, ride.options) != 0)
      code = ResultFitNoEffectiveSector;
    if (code == 0) {
      // The raw samples must be captured before refineTrack works on the points; the robust
      // gradient and its lag need the values before smoothing.
      ride.raw = captureRawSamples(points);
      refineTrack(points, settings.analyseUnrealInclination, settings.analyseUnrealAcceleration, ride.options);
      ride.analysisInclination.resize(points.size());
      for (std::size_t i = 0; i < points.size(); ++i) ride.analysisInclination[i] = points[i].inclination;
    }
  }
  releaseFitData(buffer);
  activityModel() = keep;
  // A failed ride keeps its name and record count for the report but no points.
  if (code != 0) ride.points.clear();
  return code;
}

void setRideGradient(CalibrationRide& ride, bool robust, double lag) {
  ride.robust = robust;
  ride.lag = robust ? lag : 0.0;
  // Starts from the analysis' own gradient on each call, so trying several lags in turn does not
  // build one result on another. For a flat course this copy is used unchanged, even with the
  // robust gradient on.
  std::vector<double> inclination = ride.analysisInclination;
  ride.gradient = RobustGradientCounts{};
  if (robust && !(ride.options & kAnalyseFlatCourse)) {
    ride.gradient = robustInclinations(ride.raw, ride.points, lag, robustHalfWidth(ride.raw, ride.points),
                                       ride.unrealInclination, inclination);
  }
  for (std::size_t i = 0; i < ride.points.size(); ++i) ride.points[i].inclination = inclination[i];
}

double pedallingPowerForWheel(double speed, double wheelPower) {
  // Written as negations so that NaN also gives 0.
  if (!(wheelPower > 0) || !(speed > 0)) return 0.0;
  // The result comes back through the shared simulation state, which this call overwrites.
  powerChainFromWheel(speed, wheelPower);
  return finiteOr(simulationState().pedalingPower, 0.0);
}

void evaluateRide(CalibrationRide& ride) {
  SimulationState& state = simulationState();
  const SimulationState keep = state;
  const SettingsRecord& settings = workingSettings();
  const ActivityModel keepModel = activityModel();
  const AnalysisOptions o = ride.options;
  // The prediction's own start: the temperature of the analyse settings
  // unless the ride records its own.
  if (!(o & (kAnalyseRecordTemperature | kAnalyseSummaryTemperature))) {
    state.ambientTemperature = settings.analyseTemperature;
  }
  preparePrediction(o);
  std::span<TrackPoint> points(ride.points);
  ride.samples.assign(points.size(), RideSample{});
  const uint32_t first = points.empty() ? 0 : points.front().timestamp;
  const double mass = profileRecord().equivalentTotalMass;
  for (std::size_t i = 0; i < points.size(); ++i) {
    RideSample& s = ride.samples[i];
    TrackPoint& p = points[i];
    s.time = p.timestamp - first;
    s.moving = p.effective != 0;
    s.speed = finiteOr(p.speed, 0.0);
    s.inclination = finiteOr(p.inclination, 0.0);
    s.cadence = finiteOr(p.cadence, 0.0);
    s.measured = ride.hasPower ? std::max(finiteOr(p.power, 0.0), 0.0) : 0.0;
    // A standing point keeps its time and measured power but has all power parts at 0.
    if (!(s.speed > 0)) continue;
    preparePointPhysics(points, o, i);
    double resistance = 0;
    // The total is not used; the call is made for the separate parts it leaves in the simulation
    // state.
    resistancePowerAtWheel(s.speed, resistance);
    s.rolling = finiteOr(state.rollingDragPower, 0.0);
    s.air = finiteOr(state.airDragPower, 0.0);
    // Acceleration takes mass * acceleration * speed: 80 kg gaining 0.1 m/s2 at 10 m/s needs 80 W.
    // Downhill or slowing down, base can be negative.
    s.base = finiteOr(state.gradientDragPower, 0.0) + finiteOr(p.acceleration, 0.0) * s.speed * mass;
    if (s.measured > 0) {
      // The drivetrain backward at the measured power gives its efficiency.
      const double pedal = pedallingPowerForWheel(s.speed, s.measured);
      // If 200 W at the wheel would need 205 W at the pedals, the efficiency is 0.976 and 200 W
      // measured become about 195 W at the wheel. A ratio outside 0.5 to 1 is replaced by 1, which
      // leaves the measured power as it is.
      const double efficiency = pedal > 0 ? s.measured / pedal : 1.0;
      s.measuredWheel = s.measured * (efficiency >= kMinEfficiency && efficiency <= 1.0 ? efficiency : 1.0);
    }
  }
  state = keep;
  activityModel() = keepModel;
}

}  // namespace velkora
