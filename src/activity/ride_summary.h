#pragma once
// One ride of a season as a row of figures: the load of command 901, then
// the analysis the menu offers for the ride (903's analysis and prediction
// when there is something to predict, 902's express analysis when cadence
// and power are recorded, none when the ride has no source of speed), so a
// ride's row agrees with its panes. A ride the load refuses as incoherent in
// its record definitions only is unified in memory first
// (fit/unify_records.h). Load and training figures:
//
//   elapsed        s, last record time - first record time (901)
//   moving         s, the analysed timer (902 / 903)
//   distance       km, speeds kph, heart rates bpm, cadence rpm, average
//                  power W: the analysed summary (the loaded summary when
//                  the ride cannot be analysed)
//   ascent         m, the sum of the rises of the analysed altitude between
//                  neighbouring points of one sector (none without altitude)
//   power          recorded ("meter"), predicted by 903 ("predicted"), or
//                  "none"
//   normalized power, work, IF, TSS: from the points' power over the ride's
//                  one-second series (powerLoad below), against the
//                  profile's ftp
//   brake maxima   Celsius, the highest brake temperatures 903 predicts over
//                  the points, with braking detection on
//
// summariseRide works on the calling thread's settings, profile and activity
// model: the season's workers call it inside a ThreadStateScope.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "ride/activity_model.h"

namespace velkora {

enum class PowerSource { None, Meter, Predicted };
const char* PowerSourceName(PowerSource source);  // "none", "meter", "predicted"

struct RideSummary {
  std::string file;             // the path as found
  uint32_t startTimestamp = 0;  // FIT time of the first record, 0 when not loaded
  uint32_t result = 0;          // 0, or the code that refused the ride
  std::string message;          // the status text of a refused ride
  bool unified = false;         // its record definitions were unified in memory
  std::string sport;
  std::optional<double> elapsedS, movingS, distanceKm, ascentM, avgSpeedKph, maxSpeedKph;
  std::optional<double> avgHeartRate, maxHeartRate, avgCadence;
  PowerSource powerSource = PowerSource::None;
  std::optional<double> avgPowerW, powerLowW, powerHighW, normalizedPowerW, intensityFactor, tss, workKj;
  std::optional<double> frontBrakeMaxC, rearBrakeMaxC;
};

// The power of a ride as a one-second series: a point's power holds over
// the step to the next point when that step is 1..kPauseStep s; a longer
// step is a pause and adds nothing; a repeated timestamp adds nothing; the
// last point adds one second.
//   seconds          length of the series
//   normalizedPower  W, the fourth root of the mean fourth power of the
//                    30-second rolling mean (none below 30 s)
//   workKj           kJ, the sum of the series / 1000
struct PowerLoad {
  double seconds = 0;
  std::optional<double> normalizedPower;
  double workKj = 0;
};
PowerLoad powerLoad(std::span<const TrackPoint> points);

// IF = NP / ftp, TSS = seconds x NP x IF / (ftp x 3600) x 100; none without
// NP or with an ftp that is not above 0.
struct TrainingStress {
  std::optional<double> intensityFactor;
  std::optional<double> tss;
};
TrainingStress trainingStress(const PowerLoad& load, double ftp);

// Loads, analyses and summarises one ride (nothing is reported).
RideSummary summariseRide(const std::string& path);

// "2020-11-07T19:14:40Z" for a FIT time.
std::string IsoUtcTime(uint32_t fitTimestamp);

}  // namespace velkora
