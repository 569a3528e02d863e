#pragma once
// The ride graph of commands 902, 903 and 910: altitude, speed and power
// (recorded, or predicted with the likely range of the prediction as a band)
// over the distance of the analysed track, and the predicted brake
// temperatures when braking detection is on. The series hold the effective
// points of the analysis (at most kRideGraphPoints of them, evenly picked).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "activity/track_analysis.h"
#include "ride/activity_model.h"

namespace velkora {

inline constexpr std::size_t kRideGraphPoints = 2000;

struct RideGraph {
  std::vector<double> distanceKm, altitudeM, speedKph, powerW, powerLowW, powerHighW, frontBrakeC, rearBrakeC;
  bool altitude = false;   // the ride records altitude
  bool power = false;      // recorded or predicted
  bool predicted = false;  // the power is predicted (with its band)
  bool brakes = false;     // braking detection was on
};

// The graph of analysed points. `lowShare` / `highShare` turn a predicted
// power into its band (low = power x lowShare).
RideGraph rideGraphOf(std::span<const TrackPoint> points, const FieldFlags& flags, AnalysisOptions options, bool brakes,
                      double lowShare, double highShare);

// Loads and analyses the file as the command does (902: the express
// analysis; 903 and 910: analysis and prediction) with the working settings;
// nothing is reported. 0, or the code that refused the ride.
uint32_t rideGraphForCommand(const std::string& path, int command, RideGraph& graph);

}  // namespace velkora
