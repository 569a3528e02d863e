#pragma once
// Calibration of the rider from their own rides: the effective drag area and
// rolling resistance that make the model's power match the rides, with the
// same track analysis and physics as the prediction. The mass is the
// profile's own and is not fitted (GPS rides do not tell it apart from the
// drag). The fitted values are effective ones: they take in the wind and
// any drafting of the rides.
//
// From power (a power meter recorded): bounded least squares of the measured
// power, taken back to the wheel through the drivetrain losses, on 30 s block
// means of the pedalling points; a block counts when at least 90 % of its
// points move above 10 kph with power above 0.
//
// From coasting (cadence recorded, no power needed): stretches of at least
// 8 s with cadence 0 (and power 0 where recorded) above 15 kph, 2 s cut at
// either end, where the wheel takes no power: the slope and deceleration
// power is what rolling and air drag take. Riders brake while coasting,
// which would make the drag look too large: a stretch that rolls out to a
// stop (its speed falls below 15 kph with the cranks still) is left out,
// and the fit is the robust one of fitScalesRobust (segments decelerating
// more than the largest drag explains, and those far above the lower
// envelope, are left out).
//
// With the robust gradient on, the altitude lag is found too: the lag of
// -5..10 s that leaves the least residual (one lag for the rides given:
// calibrate the rides of one device together).
//
// Cross-check: the same fit on the first half of each ride, its error on the
// second half.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "activity/robust_gradient.h"
#include "base/profile_record.h"
#include "calibration/calibration_fit.h"
#include "calibration/calibration_profile.h"

namespace velkora {

enum class CalibrationMethod { Power, Coasting };

inline constexpr int kAltitudeLagMin = -5;  // s
inline constexpr int kAltitudeLagMax = 10;  // s
inline constexpr double kBlockSeconds = 30.0;

// Error of the predicted pedalling power against the measured one
// (predicted - measured) over every record, 0 W predicted where the rider
// does not move, and over the means of 30 s of clock time.
struct ErrorFigures {
  std::size_t points = 0;
  std::size_t blocks = 0;    // 30 s blocks
  double measuredMean = 0;   // W
  double predictedMean = 0;  // W
  double biasPct = 0;        // % of the measured mean
  double rms1 = 0;           // W, of 1 s (point) powers
  double bias30 = 0;         // W, mean of the 30 s block errors
  double rms30 = 0;          // W, of 30 s block means
  double r30 = 0;            // correlation of the 30 s block means
};

// Gradient bands: below -4 %, -4..-1, -1..1, 1..4, above 4 %.
inline constexpr std::size_t kGradientBands = 5;
const char* gradientBandName(std::size_t band);
std::size_t gradientBandOf(double inclination);

struct RideUse {
  std::string name;
  uint32_t code = 0;  // FIT result of the read (0: read)
  uint32_t records = 0;
  bool hasPower = false;
  bool hasCadence = false;
  std::size_t rows = 0;  // blocks or coasting segments found
  std::size_t firstHalfRows = 0;
  std::size_t stops = 0;          // coasting: segments rolling out to a stop, left out
  RobustGradientCounts gradient;  // robust gradient: where it stood
  std::string note;               // why it gives nothing, "" when it gives rows
};

struct CalibrationOutcome {
  int status = 1;   // 0 fitted; 1 no ride gives enough blocks or segments
  std::string why;  // status 1: the reason
  CalibrationMethod method = CalibrationMethod::Power;
  std::vector<RideUse> rides;
  bool robust = false;    // the robust gradient was in use
  double lag = 0;         // s, altitude lag in use
  bool lagFound = false;  // searched by this calibration
  FitBounds bounds{};
  ScaleFit fit;
  CalibrationProposal proposal;
  ProfileRecord before{};                                        // the profile the calibration started from
  ProfileRecord after{};                                         // with the calibrated inputs
  double dragAreaBefore = 0, dragAreaAfter = 0, dragAreaSe = 0;  // m2
  double rollingBefore = 0, rollingAfter = 0, rollingSe = 0;
  bool hasPowerFigures = false;  // a ride with power: the errors below
  ErrorFigures errorBefore, errorAfter;
  std::array<ErrorFigures, kGradientBands> bandBefore{}, bandAfter{};
  bool crossChecked = false;
  ScaleFit crossFit;
  double crossLag = 0;
  ErrorFigures cross;  // on the second halves
  bool experimental = false;
  double spreadPct = 0;  // stored for the likely range
};

// Calibrates from the rides on the profile in use (profileRecord()) with the
// analyse settings of workingSettings(); changes nothing of the program's
// state (the loaded activity, profile and simulation state stay).
CalibrationOutcome calibrateRider(const std::vector<std::string>& paths, CalibrationMethod method);

// The report (lower pane and standard output).
std::string calibrationReport(const CalibrationOutcome& outcome);

// Stores what the likely range and the robust gradient need of a fitted
// calibration into the extension settings (calibration.*, altitudeLag when
// found), for the profile `calibrated` (the one the calibration wrote).
void storeCalibration(const CalibrationOutcome& outcome, const ProfileRecord& calibrated);

}  // namespace velkora
