/*
 * Estimates power, cadence and brake heat for each point of an analysed ride. analyseAndPredict
 * reads the ride, builds the option word and hands over to analyseAndPredictSource, which analyses
 * the track before predictActivity walks the points. For each point the physics go into
 * SimulationState first, then the wheel power is worked out from them, then the drivetrain chain
 * turns that into power at the chosen base. These steps pass little by argument and share
 * SimulationState, the profile and the loaded activity, so preparePrediction must run once before
 * the points and preparePointPhysics before a point's power. Brake heat comes last, because each
 * step starts from the heat left at the point before.
 */
#include "activity/prediction.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "activity/activity_report.h"
#include "activity/express_source_data.h"
#include "app/command_executor.h"
#include "base/profile_record.h"
#include "base/settings.h"
#include "fit/fit_result.h"
#include "physics/brake_heat.h"
#include "physics/drivetrain.h"
#include "physics/gear_table.h"
#include "physics/physics_constants.h"
#include "physics/resistances.h"
#include "physics/simulation_state.h"
#include "platform/platform.h"
#include "ride/fit_source.h"
#include "ride/fit_status.h"

namespace velkora {
namespace {

constexpr double kInclinationMin = 1.0;  // %
constexpr double kInclinationMax = 100.0;
constexpr double kAccelerationMin = 0.5;  // m/s2
constexpr double kAccelerationMax = 5.0;
constexpr double kWindSpeedMin = 0.0;  // m/s
constexpr double kWindSpeedMax = 30.0;
constexpr double kTemperatureMin = 0.0;  // Celsius, spin limits only
constexpr double kTemperatureMax = 50.0;
// 360 is left out because it would be the same direction as 0.
constexpr int kWindDirectionMin = 0;  // degrees
constexpr int kWindDirectionMax = 359;

constexpr double kStefanBoltzmann = 5.67051e-8;  // W/(m2 K4)
constexpr double kKelvin = 273.15;

// What the prediction of one ride keeps beside SimulationState: whether the
// ride has any cadence (recorded or predicted) to turn the crank with.
struct PredictionContext {
  // True until predictActivity sets it, so a chain step called on its own takes the point's
  // cadence as it stands, 0 included.
  bool cadenceSource = true;
};
// One instance per thread: the value predictActivity sets holds for chain calls on the same thread
// and stays until its next run there.
PredictionContext& context() {
  thread_local PredictionContext instance;
  return instance;
}

double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// Revolutions per minute to rad/s: 90 rpm gives 90 / 60 x 2 pi = 9.42.
double angularSpeed(double rpm) { return rpm / 60.0 * 2.0 * kPi; }

// Crank speed (rpm) of a point: its own cadence; a ride without any cadence
// (none recorded, none predicted) turns the crank at the cadence of the gear
// a rider at the usual cadence would use, as the backward conversion of the
// solvers does.
double crankCadence(const TrackPoint& p) {
  // A cadence of 0 in a ride that has a cadence source is a real 0 and is returned as such; only a
  // ride without a source goes on to the gear estimate.
  if (p.cadence > 0.0 || context().cadenceSource) return p.cadence;
  const ProfileRecord& profile = profileRecord();
  const double circumference = profile.wheelCircumference[1];
  // Speed in m/s x 60000 / circumference in mm is the wheel's rpm; divided by the usual cadence it
  // is the gear ratio wanted. With 8 m/s, 2100 mm and 80 rpm: 228.6 rpm, ratio 2.86.
  const int32_t gear = findNearestGear(p.speed * 60000.0 / (profile.cadenceUsual * circumference));
  const GearEntry& entry = gearTable().gears[gear];
  const double ratio = static_cast<double>(chainringTeethOf(entry)) / static_cast<double>(sprocketTeethOf(entry));
  // Uses the ratio of the gear found, not the one wanted, so the result lies near the usual
  // cadence without matching it: 228.6 rpm in a 50/17 gear (2.94) gives 77.7 rpm.
  return p.speed * 60000.0 / circumference / ratio;
}

// The backward conversion along the chain with the point's speed and crank
// speed. motor: 0 none, 1 crank, 2 hub; share the motor share at the speed.
void chainAtPoint(const TrackPoint& p, int32_t motor, double share) {
  const ProfileRecord& profile = profileRecord();
  SimulationState& state = simulationState();
  // The point's power must still be the wheel power here; predictActivity stores it there before
  // the call and replaces it with the converted value afterwards.
  const double wheelPower = p.power;
  const double omegaWheel = angularSpeed(p.speed * 60000.0 / profile.wheelCircumference[1]);
  // Written as negated comparisons so that NaN also ends here, along with standstill and coasting,
  // and never reaches the chain.
  if (!(omegaWheel > 0.0) || !(wheelPower > 0.0)) {
    clearPowerChain(state);
    // With a motor its assist values become zero as well, so that none from an earlier point
    // remains.
    if (motor != MotorNone) {
      state.assistPower = state.assistTorque = state.assistForce = 0.0;
    }
    return;
  }
  chainBackwardFromWheel(wheelPower, omegaWheel, angularSpeed(crankCadence(p)), motor, share);
}

// Pointers to the TrackPoint members of one brake, which let brakeHeatStep treat both brakes in
// one loop. Index 0 is the front and 1 the rear, the same order as in frictionShare and
// brakeSurfaceArea.
struct BrakeSlots {
  double TrackPoint::*temperature;
  double TrackPoint::*heat;
  double TrackPoint::*radiate;
  double TrackPoint::*residual;
};
constexpr BrakeSlots kBrakeSlots[2] = {
    {&TrackPoint::frontBrakeTemperature, &TrackPoint::frontBrakeHeat, &TrackPoint::frontBrakeRadiate,
     &TrackPoint::frontBrakeResidual},
    {&TrackPoint::rearBrakeTemperature, &TrackPoint::rearBrakeHeat, &TrackPoint::rearBrakeRadiate,
     &TrackPoint::rearBrakeResidual},
};

// The specific heats and emittances of the preferences into the material
// group.
void copyMaterials() {
  // brakeHeatStep reads the material group and not the settings, so this has to run before
  // brakePoints for changed preferences to count.
  const SettingsRecord& settings = workingSettings();
  MaterialGroup& materials = materialGroup();
  for (int m = 0; m < 3; ++m) {
    materials.specificHeat[m] = settings.specificHeat[m];
    materials.emittance[m] = settings.emittance[m];
  }
}

// What a brake heat step needs of a point's physics: its wheel power and the
// braking shares of the two tyres at its inclination.
struct BrakeInput {
  double wheelPower;
  // A copy is needed because the profile holds only one pair at a time, while the heat steps run
  // after all points have been through the physics.
  double frictionShare[2];
};

// The heat steps of both brakes over the points.
void brakePoints(std::span<TrackPoint> points, std::span<const BrakeInput> inputs) {
  if (points.empty()) return;
  ProfileRecord& profile = profileRecord();
  TrackPoint& first = points[0];
  // The first point has no step leading to it, so the ride starts with brakes at air temperature
  // and no stored heat.
  first.frontBrakeResidual = first.rearBrakeResidual = 0.0;
  first.frontBrakeTemperature = first.rearBrakeTemperature = first.temperature;
  for (std::size_t i = 1; i < points.size(); ++i) {
    // brakeHeatStep takes the shares from the profile, so the pair kept for this point is put back
    // before each step.
    profile.frictionShare[0] = inputs[i].frictionShare[0];
    profile.frictionShare[1] = inputs[i].frictionShare[1];
    brakeHeatStep(points, inputs[i].wheelPower, i);
  }
}

std::unique_ptr<TrackPoint[]> allocatePoints(std::size_t count) {
  // A failed allocation gives null instead of an exception, which analyseAndPredictSource turns
  // into an error code. A count of 0 still allocates one point.
  return std::unique_ptr<TrackPoint[]>(new (std::nothrow) TrackPoint[count == 0 ? 1 : count]());
}

}  // namespace

// --- options --------------------------------------------------------------------

AnalysisOptions buildAnalysisOptions(const SettingsRecord& settings, const FieldFlags& flags) {
  AnalysisOptions o = settings.analyseOptions[1] != 0 ? kAnalyseSmoothing : 0;
  // Both bits of 0x11 must be set; one alone does not count as positions.
  if ((flags.positionFlags & 0x11) == 0x11) o |= kAnalysePositions;
  const bool distance = flags.distanceSpeedFlags & 0x01;
  const bool speed = flags.distanceSpeedFlags & 0x10;
  // At most one of the next four options is set, depending on which of distance and speed the file
  // has. A file with both gets one only when it has no timestamps.
  if (!distance && !speed) o |= kAnalyseRebuildDistance;
  if (distance && !speed) o |= kAnalyseRebuildSpeed;
  if (!distance && speed) o |= kAnalyseDistanceFromSpeed;
  if (distance && speed && flags.timestampFlags == 0) o |= kAnalyseAccelerationOverDistance;
  // Without altitude records the course is flat whatever the setting says.
  if (!(flags.altitudeFlags & 1) || settings.analyseOptions[0] != 0) o |= kAnalyseFlatCourse;
  // Record temperatures are used whenever the records carry them, whatever
  // the file's average says; only a file without them takes the summary's
  // average (or the dialog's temperature).
  if (flags.temperatureFlags & 1)
    o |= kAnalyseRecordTemperature;
  else if (flags.temperatureFlags == 2)
    o |= kAnalyseSummaryTemperature;
  // A recorded cadence or power is never replaced by a prediction option: the setting counts only
  // when the field is missing from the records.
  if (!(flags.cadenceFlags & 1) && settings.analyseIntOptions[1] != 0) o |= kPredictCadenceOption;
  if (!(flags.powerFlags & 1) && settings.analyseIntOptions[2] != 0) {
    // The clamp keeps the base within its two bits, since 4 would shift to 0x4000, outside
    // kPowerBaseMask. Base 2 gives 0x2000, and 0x22000 together with the power option.
    const int32_t base = std::clamp(settings.analyseIntOptions[3], 0, 3);
    o |= kPredictPowerOption | (static_cast<AnalysisOptions>(base) << kPowerBaseShift);
  }
  return o;
}

// --- dialog 2053 ---------------------------------------------------------------------

AnalyseAndPredictDialog::AnalyseAndPredictDialog(const SettingsRecord& initial, SettingsRecord& working,
                                                 const FieldFlags& flags, int8_t summaryTemperature)
    : DialogModel("analyse and predict"),
      initial_(initial),
      working_(working),
      flags_(flags),
      summaryTemperature_(summaryTemperature) {
  // Only builds the controls; onCreate fills them. The dialog keeps references to both settings
  // records, so they must outlive it, but its own copy of the field flags.
  addCheckBox(kFlatCourse, "simulates as a flat course");
  addCheckBox(kSmoothing, "smoothing GPS data, outlier rejection");
  addReal(kInclination, kInclinationSpin, "-- unreal inclination", "%", "%5.1lf", 0.1, kInclinationMin, kInclinationMax,
          "unreal inclination");
  addReal(kAcceleration, kAccelerationSpin, "-- unreal accele", "mpss", "%5.1lf", 0.1, kAccelerationMin,
          kAccelerationMax, "unreal acceleration");
  addHeading("case of flat course");
  addReal(kWindSpeed, kWindSpeedSpin, "wind speed", "m/s", "%5.1lf", 0.1, kWindSpeedMin, kWindSpeedMax, "wind speed");
  addInteger(kWindDirection, kWindDirectionSpin, "wind direction", "deg", "%4d", 1, kWindDirectionMin,
             kWindDirectionMax, "wind direction");
  addReal(kTemperature, kTemperatureSpin, "average temperature", "Cel.", "%5.1lf", 0.1, kTemperatureMin,
          kTemperatureMax, "average temperature");
  addCheckBox(kPredictCadence, "predict cadence");
  addCheckBox(kPredictPower, "predict power");
  addCombo(kPowerBase, "power base", {"pedaling", "crank", "hub", "thrust"});
  addCheckBox(kSaveAsDefault, "save as default");
  addButton(kAnalysis, "Analysis", platform::ButtonRole::Check, 1).isDefault = true;
  addButton(kCancel, "Cancel", platform::ButtonRole::Close, 2);
  // The average temperature is limited by its spin only.
  setCheckOrder({kInclination, kAcceleration, kWindSpeed, kWindDirection});
}

void AnalyseAndPredictDialog::onCreate() {
  const SettingsRecord& s = initial_;
  // The settings come first and the file then overrides them: no altitude records force the flat
  // course, and a recorded cadence or power unticks its prediction. buildAnalysisOptions applies
  // the same rules, so the boxes agree with the run.
  bool flat = s.analyseOptions[0] != 0;
  double temperature = s.analyseTemperature;
  bool cadence = s.analyseIntOptions[1] != 0;
  bool power = s.analyseIntOptions[2] != 0;
  if (!(flags_.altitudeFlags & 1)) flat = true;
  if (flags_.temperatureFlags == 2) temperature = summaryTemperature_;
  if (flags_.cadenceFlags & 1) cadence = false;
  if (flags_.powerFlags & 1) power = false;
  setChecked(kFlatCourse, flat);
  setChecked(kSmoothing, s.analyseOptions[1] != 0);
  setValue(kInclination, s.analyseUnrealInclination);
  setValue(kAcceleration, s.analyseUnrealAcceleration);
  setValue(kWindSpeed, s.analyseWindSpeed);
  setValue(kTemperature, temperature);
  setValue(kWindDirection, s.analyseIntOptions[0]);
  // Shown "%4d" when the dialog opens, rewritten "%d" by its spin.
  control(kWindDirection).format = "%d";
  setChecked(kPredictCadence, cadence);
  setChecked(kPredictPower, power);
  // Keeps a stored value outside 0..3 from selecting an entry the list does not have.
  setSelection(kPowerBase, std::clamp(s.analyseIntOptions[3], 0, 3));
  setChecked(kSaveAsDefault, working_.saveAsDefaultGps[1] != 0);
}

void AnalyseAndPredictDialog::onRefresh() {
  const bool smoothing = checked(kSmoothing);
  const bool flat = checked(kFlatCourse);
  const bool cadence = checked(kPredictCadence);
  const bool power = checked(kPredictPower);
  const bool positions = (flags_.positionFlags & 0x11) != 0;
  setEnabled(kInclination, smoothing && !flat);
  setEnabled(kAcceleration, smoothing);
  setEnabled(kPowerBase, power);
  // At least one prediction must be ticked. A file that records both cadence and power has both
  // boxes unticked and disabled, so the button stays disabled too.
  setEnabled(kAnalysis, cadence || power);
  setEnabled(kFlatCourse, (flags_.altitudeFlags & 1) != 0);
  setEnabled(kPredictCadence, !(flags_.cadenceFlags & 1));
  setEnabled(kPredictPower, !(flags_.powerFlags & 1));
  setEnabled(kWindSpeed, positions);
  // The direction has no effect at wind speed 0, where preparePointPhysics skips the wind
  // altogether.
  setEnabled(kWindDirection, positions && value(kWindSpeed) != 0.0);
  setEnabled(kTemperature, flags_.temperatureFlags == 0);
}

bool AnalyseAndPredictDialog::accept(int /*buttonId*/) {
  // Stores what the controls show, so adjustments made in onCreate, such as a forced flat course,
  // end up in the working settings too.
  SettingsRecord& w = working_;
  w.analyseOptions[0] = checked(kFlatCourse) ? 1 : 0;
  w.analyseOptions[1] = checked(kSmoothing) ? 1 : 0;
  w.analyseUnrealInclination = value(kInclination);
  w.analyseUnrealAcceleration = value(kAcceleration);
  w.analyseWindSpeed = value(kWindSpeed);
  w.analyseTemperature = value(kTemperature);
  w.analyseIntOptions[0] = intValue(kWindDirection);
  w.analyseIntOptions[1] = checked(kPredictCadence) ? 1 : 0;
  w.analyseIntOptions[2] = checked(kPredictPower) ? 1 : 0;
  // A negative selection, meaning no entry, is stored as base 0.
  w.analyseIntOptions[3] = std::max(0, selection(kPowerBase));
  w.saveAsDefaultGps[1] = checked(kSaveAsDefault) ? 1u : 0u;
  return true;
}

int runAnalyseAndPredictDialog(int /*commandId*/) {
  const ActivityModel& model = activityModel();
  AnalyseAndPredictDialog dialog(initialSettings(), workingSettings(), model.flags, model.summary.avgTemperature);
  return platform::runModalDialog(dialog);
}

// --- the prediction ------------------------------------------------------------------

double predictionDensityRatio(double altitude, double temperature) {
  // Barometric formula with 6.5 K lost per 1000 m. For 1000 m at 15 Celsius the base is 1 - 6.5 /
  // 288.15 = 0.9774 and the ratio about 0.887; at altitude 0 it is 1.
  const double base = 1.0 - altitude * 0.0065 / (temperature + kKelvin);
  // A base of zero or below has no real power with this exponent, and an undefined temperature
  // quotient gives NaN or infinity; all of them end as ratio 0.
  if (!(base > 0.0) || !std::isfinite(base)) return 0.0;
  const double pressure = kStandardPressure * std::pow(base, 5.2559);
  return std::isfinite(pressure) ? std::max(0.0, pressure) / kStandardPressure : 0.0;
}

void preparePrediction(AnalysisOptions o) {
  SimulationState& state = simulationState();
  const SettingsRecord& settings = workingSettings();
  // Stays 0 for the whole ride when the wind speed setting is 0, since preparePointPhysics then
  // leaves it alone; without this line the value of an earlier run would remain.
  state.windSpeed = 0.0;
  // The condition's air pressure stands until a point computes its own.
  state.airDensityRatio = profileRecord().airPressure / kStandardPressure;
  // On a flat course the slope terms are the same at every point, so they are computed once here
  // and preparePointPhysics skips them.
  if (o & kAnalyseFlatCourse) {
    state.inclination = 0.0;
    computeRollingCoefficient(0.0);
    prepareSlopeForces();
  }
  state.powerBase = std::clamp(settings.analyseIntOptions[3], 0, 3);
  // Uses the ambient temperature, so the caller must have set that in the state before this
  // function runs.
  if ((o & kAnalyseFlatCourse) && !(o & kAnalyseRecordTemperature)) {
    state.airDensityRatio = predictionDensityRatio(50.0, state.ambientTemperature);
  }
}

void preparePointPhysics(std::span<TrackPoint> points, AnalysisOptions o, std::size_t i) {
  SimulationState& state = simulationState();
  const SettingsRecord& settings = workingSettings();
  TrackPoint& p = points[i];
  if (settings.analyseWindSpeed != 0.0) {
    const double direction = settings.analyseIntOptions[0];
    // Component of the wind along the heading: the full positive speed when heading and direction
    // are equal, negative when they are opposite. Heading 30, direction 90 and 4 m/s give cos(-60)
    // x 4 = 2 m/s. An undefined heading counts as no wind.
    state.windSpeed = finiteOr(std::cos((p.heading - direction) * kPi / 180.0) * settings.analyseWindSpeed, 0.0);
  }
  if (!(o & kAnalyseFlatCourse)) {
    // The inclination has to be in the state before the two calls below, which are not given it as
    // an argument.
    state.inclination = finiteOr(p.inclination, 0.0);
    computeRollingCoefficient(0.0);
    prepareSlopeForces();
  }
  // A ride without timestamps or record temperatures keeps the air ratio of preparePrediction at
  // every point.
  if ((o & kAnalyseAccelerationOverDistance) && !(o & kAnalyseRecordTemperature)) return;
  // Set before the density below, which is computed from the point's own temperature.
  if (!(o & kAnalyseRecordTemperature)) p.temperature = state.ambientTemperature;
  // A flat course without altitude records keeps the pressure at 50 m that
  // preparePrediction set: its points all stand at altitude 0.
  if ((o & kAnalyseFlatCourse) && !(o & kAnalyseRecordTemperature) && !(activityModel().flags.altitudeFlags & 1)) {
    return;
  }
  state.airDensityRatio = predictionDensityRatio(p.altitude, p.temperature);
}

double wheelPowerAtTrackPoint(std::span<const TrackPoint> points, AnalysisOptions /*o*/, std::size_t i) {
  const TrackPoint& p = points[i];
  const double v = p.speed;
  if (!(v > 0.0) || !std::isfinite(v)) return 0.0;
  double resistance = 0.0;
  // Gets only the speed; wind, slope and air come from the shared state, so preparePointPhysics
  // must have run for this same point.
  resistancePowerAtWheel(v, resistance);
  // Neither a recorded timestamp nor a recorded distance: steady state.
  const FieldFlags& flags = activityModel().flags;
  const bool steady = !(flags.timestampFlags & 1) && !(flags.distanceSpeedFlags & 1);
  double power = resistance;
  if (!steady) {
    // Power that goes into changing speed: 0.2 m/s2 at 8 m/s with 80 kg adds 128 W. Slowing down
    // makes it negative, and the sum can fall below 0, which the brake step later reads as
    // braking.
    power += finiteOr(p.acceleration, 0.0) * v * profileRecord().equivalentTotalMass;
  }
  return finiteOr(power, 0.0);
}

void powerChainAtTrackPoint(std::span<const TrackPoint> points, std::size_t i) {
  chainAtPoint(points[i], MotorNone, 0.0);
}

void powerChainAtTrackPointAssisted(std::span<const TrackPoint> points, std::size_t i) {
  const int32_t motor = profileRecord().motorLocation;
  // A motor location other than crank or hub is treated as no motor.
  if (motor != MotorCrank && motor != MotorHub) {
    chainAtPoint(points[i], MotorNone, 0.0);
    return;
  }
  // The ratio is motor power to rider power, so the motor's share of the total is a / (a + 1):
  // ratio 1 gives 0.5, ratio 3 gives 0.75, and 0 gives no share.
  const double a = assistRatioForSpeed(points[i].speed);
  chainAtPoint(points[i], motor, a / (a + 1.0));
}

int predictActivity(std::span<TrackPoint> points, AnalysisOptions o) {
  SimulationState& state = simulationState();
  const SettingsRecord& settings = workingSettings();
  const ActivityModel& model = activityModel();
  const ProfileRecord& profile = profileRecord();
  const std::size_t count = points.size();
  const bool predictCadence = o & kPredictCadenceOption;
  const bool predictPower = o & kPredictPowerOption;
  // Set before the loop because crankCadence asks for it. A predicted cadence counts as a source,
  // since it is written to the point before the chain runs.
  context().cadenceSource = predictCadence || (model.flags.cadenceFlags & 1);

  if (!(o & (kAnalyseRecordTemperature | kAnalyseSummaryTemperature))) {
    state.ambientTemperature = settings.analyseTemperature;
  } else if (o & kAnalyseSummaryTemperature) {
    state.ambientTemperature = model.summary.avgTemperature;
  }
  // Must follow the choice of ambient temperature above, which it uses for a flat course.
  preparePrediction(o);
  const double circumference = profile.wheelCircumference[1];
  const bool assisted = profile.motorLocation != MotorNone;
  const bool limit = settings.gpsLimitPowerPrediction != 0;
  // The wheel power of every point, kept for the braking detection (which
  // would otherwise evaluate the same physics a second time).
  const bool braking = settings.gpsDetectBraking != 0 && predictPower;
  std::vector<BrakeInput> brakeInputs(braking ? count : 0);
  for (std::size_t i = 0; i < count; ++i) {
    TrackPoint& p = points[i];
    preparePointPhysics(points, o, i);
    const double v = finiteOr(p.speed, 0.0);
    // Cadence comes before power because the chain below turns the crank at the cadence stored
    // here. It is found as in crankCadence.
    if (predictCadence) {
      const int32_t gear = findNearestGear(v * 60000.0 / (profile.cadenceUsual * circumference));
      const GearEntry& entry = gearTable().gears[gear];
      const double ratio = static_cast<double>(chainringTeethOf(entry)) / static_cast<double>(sprocketTeethOf(entry));
      p.cadence = finiteOr(v * 60000.0 / (ratio * circumference), 0.0);
    }
    if (predictPower) {
      const double wheel = wheelPowerAtTrackPoint(points, o, i);
      // Taken now because the power field is about to be overwritten and the next point changes
      // the profile's friction shares.
      if (braking) brakeInputs[i] = {wheel, {profile.frictionShare[0], profile.frictionShare[1]}};
      p.power = wheel;
      // The wheel needs no drive, so the rider is taken to coast: cadence becomes 0 too, even a
      // recorded one. The exact 0 in the power field is also what brakeHeatStep tests for.
      if (wheel <= 0.0) {
        p.power = 0.0;
        p.cadence = 0.0;
      } else {
        if (assisted)
          powerChainAtTrackPointAssisted(points, i);
        else
          powerChainAtTrackPoint(points, i);
        // The chain call above left its values in the state; this picks the power at the chosen
        // base from them.
        p.power = finiteOr(chainPower(state, state.powerBase), 0.0);
        // The cap applies before smoothing, so a single excessive value enters the mean only at
        // the threshold.
        if (limit && p.power > settings.gpsThresholdPower) p.power = settings.gpsThresholdPower;
      }
    }
    platform::setProgress(static_cast<int>(static_cast<double>(i) / static_cast<double>(count) * 100.0));
  }

  if ((o & kAnalyseSmoothing) && (predictCadence || predictPower)) {
    const int w = trackSmoothingWindow(points);
    if (w != 0) {
      const int h = smoothingHalfWidth(w);
      // Each mean is taken from this copy; smoothing in place would mix already smoothed
      // neighbours into the later points.
      std::vector<double> before(count);
      auto smooth = [&](double TrackPoint::*member) {
        for (std::size_t i = 0; i < count; ++i) before[i] = points[i].*member;
        for (std::size_t i = 0; i < count; ++i) points[i].*member = trimmedMean(before, i, h);
      };
      if (predictCadence) smooth(&TrackPoint::cadence);
      if (predictPower) smooth(&TrackPoint::power);
    }
  }
  // Runs after smoothing, so the heat steps see the smoothed power, while the wheel power they get
  // is the unsmoothed one kept in the loop.
  if (braking) {
    copyMaterials();
    brakePoints(points, brakeInputs);
  } else if (settings.gpsDetectBraking != 0) {
    detectBraking(points, o);
  }
  return 0;
}

void detectBraking(std::span<TrackPoint> points, AnalysisOptions o) {
  copyMaterials();
  // The heat steps recognise braking by a predicted power of 0, so without a predicted power only
  // the materials are copied.
  if (!(o & kPredictPowerOption) || points.empty()) return;
  const ProfileRecord& profile = profileRecord();
  std::vector<BrakeInput> inputs(points.size());
  // Starts at 1 because brakePoints uses no input for the first point. The physics are evaluated
  // afresh here, which relies on preparePrediction having run.
  for (std::size_t i = 1; i < points.size(); ++i) {
    preparePointPhysics(points, o, i);
    inputs[i] = {wheelPowerAtTrackPoint(points, o, i), {profile.frictionShare[0], profile.frictionShare[1]}};
  }
  brakePoints(points, inputs);
}

void brakeHeatStep(std::span<TrackPoint> points, double wheelPower, std::size_t i) {
  const ProfileRecord& profile = profileRecord();
  const MaterialGroup& materials = materialGroup();
  TrackPoint& p = points[i];
  const TrackPoint& before = points[i - 1];
  // Whole seconds; a backward step integrates nothing, a gap in the recording
  // at most an hour.
  const int64_t step = static_cast<int64_t>(p.timestamp) - static_cast<int64_t>(before.timestamp);
  // The signed difference lets a clock that runs backwards show as negative, so going from 10 to 8
  // gives 0 seconds rather than a huge unsigned step.
  const uint32_t dt = static_cast<uint32_t>(std::clamp<int64_t>(step, 0, kMaxBrakeHeatStep));
  const double ta = finiteOr(p.temperature, 0.0);
  const double speed = finiteOr(p.speed, 0.0);
  // Braking means that the rider gives no power and the wheel still has a surplus to lose.
  const bool braking = p.power == 0.0 && wheelPower < 0.0;
  p.brakingForce = 0.0;
  // W / (m/s) is N, and dividing by gravity makes it kgf: 400 W at 8 m/s is 50 N, about 5.1 kgf.
  if (braking && speed > 0.0) p.brakingForce = std::fabs(wheelPower / (speed * kGravity));
  for (int k = 0; k < 2; ++k) {
    const BrakeSlots& slot = kBrakeSlots[k];
    // The brake part of the side's system, as the braking simulation picks it.
    const int material = brakeMaterialOf(k);
    // Heat flow into this brake in W, which is also the J added per one-second step: 400 W with a
    // share of 0.7 gives 280 J each second.
    const double q = braking ? std::fabs(wheelPower * profile.frictionShare[k]) : 0.0;
    p.*slot.heat = dt * q;
    double energy = finiteOr(before.*slot.residual, 0.0);
    // A cold brake that is not in use stays at air temperature, so the integration is skipped.
    if (!braking && energy == 0.0) {
      p.*slot.radiate = 0.0;
      p.*slot.residual = 0.0;
      p.*slot.temperature = ta;
      continue;
    }
    const double capacity = materials.specificHeat[material] * brakeMassOf(k);
    if (!(capacity > 0.0) || !std::isfinite(capacity)) {
      // A brake without mass stores no heat.
      p.*slot.radiate = 0.0;
      p.*slot.residual = 0.0;
      p.*slot.temperature = ta;
      continue;
    }
    const double area = profile.brakeSurfaceArea[k];
    const double emittance = materials.emittance[material];
    const double convection = speed * 0.5 + 7.0;  // W/(m2 K)
    double radiate = 0.0;
    // Start value for a step of 0 seconds, where the loop does not run: 2000 J in a brake of 100
    // J/K is 20 K above the air.
    double t = energy / capacity + ta;
    // One-second steps: the heat is added first, then the loss follows from the temperature that
    // results. Over the loop the old residual plus the heat taken up equals the new residual plus
    // the heat given off.
    for (uint32_t s = 0; s < dt; ++s) {
      energy += q;
      t = energy / capacity + ta;
      double loss = 0.0;
      if (t > ta) {
        // The radiation term needs absolute temperatures, the convection term below only their
        // difference.
        const double tk = t + kKelvin, ak = ta + kKelvin;
        loss = kStefanBoltzmann * emittance * area * (tk * tk * tk * tk - ak * ak * ak * ak) +
               (t - ta) * area * convection;
      }
      // The loss cannot exceed the stored heat, which keeps the energy at 0 or above and the brake
      // from cooling below the air within a step.
      if (energy > loss) {
        energy -= loss;
      } else {
        loss = energy;
        energy = 0.0;
      }
      radiate += loss;
      t = energy / capacity + ta;
    }
    p.*slot.residual = finiteOr(energy, 0.0);
    p.*slot.radiate = finiteOr(radiate, 0.0);
    p.*slot.temperature = std::max(finiteOr(t, ta), ta);
  }
}

// --- command 903 -----------------------------------------------------------------

uint32_t analyseAndPredictSource(FitFileBuffer& source, AnalysisOptions options, std::unique_ptr<TrackPoint[]>& storage,
                                 std::span<TrackPoint>& points) {
  ActivityModel& model = activityModel();
  const std::size_t count = model.counts.recordCount;
  // Emptied first, so that a caller never sees an old view after a failing return.
  points = {};
  storage = allocatePoints(count);
  if (!storage) {
    releaseFitData(source);
    return ResultFitReadFailed;
  }
  const std::span<TrackPoint> span(storage.get(), count);
  clearTrackPoints(span);
  if (const uint32_t code = analyseTrack(source, span, options, AnalysisLimits::Analyse); code != 0) {
    return code;
  }
  predictActivity(span, options);
  // The copies come before the summary; made afterwards they would overwrite what it stores in the
  // analysed values.
  model.analysedCounts = model.counts;
  model.analysedSummary = model.summary;
  summariseAnalysedTrack(span);
  // The view points into the storage, so it is valid only while the caller keeps that alive.
  points = span;
  return 0;
}

uint32_t analyseAndPredict() {
  const char* path = activityFilePath();
  FitFileBuffer buffer;
  if (const uint32_t code = readFitSource(buffer, path); code != 0) return code;
  ActivityModel& model = activityModel();
  const AnalysisOptions options = buildAnalysisOptions(workingSettings(), model.flags);

  platform::setStatusText("");
  platform::ProgressScope progress;
  platform::setProgress(0);
  std::unique_ptr<TrackPoint[]> storage;
  std::span<TrackPoint> points;
  if (const uint32_t code = analyseAndPredictSource(buffer, options, storage, points); code != 0) {
    // Ends the progress display before the failure is reported, not at the end of the function.
    progress.end();
    return ReportFitStatus(path, code);
  }
  WriteActivitySummaryReport(model.analysedCounts, model.analysedSummary, options, path, ActivityReportMode::Analysed);
  reportRemarkableFields(points, options, predictedFieldsOf(options));
  ReportFitStatus(path, ResultFitExpressed);
  return 0;
}

}  // namespace velkora
