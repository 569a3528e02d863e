#pragma once
// Command 903 "Analyse And Predict" and the prediction it shares with the
// analysed-file commands: for every analysed track point the power that the
// rider's profile needs for the recorded speed and acceleration on the
// analysed inclination against the wind, converted to the chosen place of the
// drivetrain, the cadence in the gear a rider at usual cadence would choose,
// and, with braking detection, the braking force and the heat of both brakes.
//
// Point values written (TrackPoint, fit/activity_model.h):
//   cadence        rpm (predicted, or 0 where the wheel needs no power)
//   power          W at the power base (0 where the wheel needs no power)
//   temperature    Celsius: the prediction temperature unless the file has
//                  record temperatures
//   brakingForce   kgf
//   front/rearBrakeTemperature  Celsius
//   front/rearBrakeHeat         J taken up during the step to the point
//   front/rearBrakeRadiate      J given off during that step
//   front/rearBrakeResidual     J stored after the step
//
// Every value written is a finite number: a point whose physics has no
// defined result (no speed, no crank speed, an altitude outside the
// atmosphere formula) gets 0 W, 0 rpm or the air temperature instead.

#include <cstdint>
#include <memory>
#include <span>

#include "activity/track_analysis.h"
#include "base/settings_record.h"
#include "fit/fit_file.h"
#include "platform/dialog_model.h"
#include "ride/activity_model.h"

namespace velkora {

// Option bits added by the prediction commands (beside those of the track
// analysis).
// The record temperature field exists (the file's average may be 0).
inline constexpr AnalysisOptions kAnalyseRecordTemperature = 0x200;
// The file has an average temperature but no record temperature field.
inline constexpr AnalysisOptions kAnalyseSummaryTemperature = 0x400;
inline constexpr AnalysisOptions kPredictCadenceOption = 0x10000;
inline constexpr AnalysisOptions kPredictPowerOption = 0x20000;
// Power base (0 pedaling .. 3 thrust) in bits 12-13.
inline constexpr int kPowerBaseShift = 12;
inline constexpr AnalysisOptions kPowerBaseMask = 0x3000;

inline int32_t powerBaseOf(AnalysisOptions options) {
  return static_cast<int32_t>((options & kPowerBaseMask) >> kPowerBaseShift);
}
// The predicted-field flags of the remarkable-fields table (0x10 cadence,
// 0x20 power).
inline uint32_t predictedFieldsOf(AnalysisOptions options) { return (options >> 12) & 0x30; }

// The option word of 903, 904 and 910 from the analyse settings and the
// loaded field flags.
AnalysisOptions buildAnalysisOptions(const SettingsRecord& settings, const FieldFlags& flags);

// Dialog 2053 "analyse and predict". Opens with the analyse settings of
// `initial` (savedSettings or workingSettings, as initialValuesMode says)
// adjusted by the loaded activity's field flags and the summary's average
// temperature, and the "save as default" box of `working`; "Analysis" checks
// the limits in order and stores the values into `working`.
class AnalyseAndPredictDialog : public platform::DialogModel {
 public:
  static constexpr int kFlatCourse = 7111;
  static constexpr int kSmoothing = 7112;
  static constexpr int kPredictCadence = 7113;
  static constexpr int kPredictPower = 7114;
  static constexpr int kPowerBase = 7121;
  static constexpr int kInclination = 7131;
  static constexpr int kInclinationSpin = 7141;
  static constexpr int kAcceleration = 7132;
  static constexpr int kAccelerationSpin = 7142;
  static constexpr int kWindSpeed = 7133;
  static constexpr int kWindSpeedSpin = 7143;
  static constexpr int kTemperature = 7134;
  static constexpr int kTemperatureSpin = 7144;
  static constexpr int kWindDirection = 7151;
  static constexpr int kWindDirectionSpin = 7161;
  static constexpr int kSaveAsDefault = 3052;
  static constexpr int kAnalysis = 1;
  static constexpr int kCancel = 2;

  AnalyseAndPredictDialog(const SettingsRecord& initial, SettingsRecord& working, const FieldFlags& flags,
                          int8_t summaryTemperature);

 protected:
  void onCreate() override;
  void onRefresh() override;
  bool accept(int buttonId) override;

 private:
  const SettingsRecord& initial_;
  SettingsRecord& working_;
  FieldFlags flags_;
  int8_t summaryTemperature_;
};

// Preparation of 903 (and the nested dialog of 910) on the main thread: runs
// dialog 2053 over initialSettings() and workingSettings() with the loaded
// activity; returns its result (1 Analysis, 2 Cancel).
int runAnalyseAndPredictDialog(int commandId);

// The driver of 903 (worker thread): 0, or the failing code (reported).
uint32_t analyseAndPredict();

// The prediction over an analysed point array. Returns 0.
int predictActivity(std::span<TrackPoint> points, AnalysisOptions options);

// --- the steps, for the commands and the tests ------------------------------------

void preparePrediction(AnalysisOptions options);
void preparePointPhysics(std::span<TrackPoint> points, AnalysisOptions options, std::size_t i);
// Power needed at the wheel at point i (W): the acceleration term (unless the
// file records neither timestamp nor distance) plus the resistance power.
// 0 for a point that does not move.
double wheelPowerAtTrackPoint(std::span<const TrackPoint> points, AnalysisOptions options, std::size_t i);
// power[i] (wheel power) back along the drivetrain with the point's own speed
// and cadence; the chain values go to SimulationState.
void powerChainAtTrackPoint(std::span<const TrackPoint> points, std::size_t i);
void powerChainAtTrackPointAssisted(std::span<const TrackPoint> points, std::size_t i);
void detectBraking(std::span<TrackPoint> points, AnalysisOptions options);
void brakeHeatStep(std::span<TrackPoint> points, double wheelPower, std::size_t i);

// Air pressure ratio (p / 1013.25) at an altitude (m) and temperature
// (Celsius); 0 where the formula has no real value.
double predictionDensityRatio(double altitude, double temperature);

// Longest time step a brake heat step integrates, s. A longer step is a gap
// in the recording, not braking or cooling that the file saw.
inline constexpr uint32_t kMaxBrakeHeatStep = 3600;

// --- shared by 903, 904 and 910 -----------------------------------------------------

// The analysed and predicted points of a source already read into `source`:
// allocates recordCount points of the loaded model into `storage` (`points`
// views them), runs analyseTrack with the analyse limits and predictActivity,
// copies the loaded counts and summary into the analysed ones and
// summarises. On a non-zero code the file data is released and nothing is
// reported.
uint32_t analyseAndPredictSource(FitFileBuffer& source, AnalysisOptions options, std::unique_ptr<TrackPoint[]>& storage,
                                 std::span<TrackPoint>& points);

}  // namespace velkora
