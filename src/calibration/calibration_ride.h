#pragma once
// One ride read for a calibration: its analysed points (the track analysis
// of the prediction), the recorded altitude and distance before the
// smoothing (for the robust gradient and its lag), the measured power and
// cadence, and for every point the model's power at the wheel split into the
// parts a calibration scales (calibration_fit.h).

#include <cstdint>
#include <string>
#include <vector>

#include "activity/robust_gradient.h"
#include "activity/track_analysis.h"
#include "ride/activity_model.h"

namespace velkora {

struct RideSample {
  uint32_t time = 0;         // s since the first point
  bool moving = false;       // in an effective sector
  double speed = 0;          // m/s
  double inclination = 0;    // % (the gradient in use)
  double cadence = 0;        // rpm, recorded
  double measured = 0;       // W, recorded (pedalling)
  double measuredWheel = 0;  // W, the recorded power taken to the wheel
  double base = 0;           // W at the wheel: climbing and accelerating
  double rolling = 0;        // W at the wheel: rolling resistance
  double air = 0;            // W at the wheel: air drag
};

struct CalibrationRide {
  std::string name;  // the file name shown
  uint32_t records = 0;
  bool hasPower = false;  // a power meter recorded
  bool hasCadence = false;
  AnalysisOptions options = 0;
  double unrealInclination = 0;  // %, the analysis limit
  std::vector<TrackPoint> points;
  std::vector<RawTrackSample> raw;
  std::vector<double> analysisInclination;  // the track analysis' own gradient
  std::vector<RideSample> samples;
  double lag = 0;                 // s, altitude lag in use
  RobustGradientCounts gradient;  // where the robust gradient stood
  bool robust = false;            // the robust gradient is in use
};

// Reads and analyses a ride with the analyse settings of workingSettings():
// 0, or the FIT result code (32 when the ride has no effective sector). The
// loaded activity (activityModel) is left as it was.
uint32_t readCalibrationRide(const std::string& path, CalibrationRide& ride);

// The gradient in use: the analysis' own, or the robust one with the lag.
void setRideGradient(CalibrationRide& ride, bool robust, double lag);

// The model's wheel power parts of every point for the profile in use
// (profileRecord) and the analyse settings, as the prediction computes them.
// The simulation state is left as it was.
void evaluateRide(CalibrationRide& ride);

// Predicted pedalling power (W) of a wheel power at a speed: the drivetrain
// backward as the prediction takes it; 0 when the wheel needs no power.
double pedallingPowerForWheel(double speed, double wheelPower);

}  // namespace velkora
