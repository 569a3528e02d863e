#pragma once
// Rides generated from the model itself, for the calibration: a rider of
// known drag and rolling resistance rides a rolling course at 1 s; the power
// meter records what the model says the ride took, the barometer records
// the altitude late by a known lag, and the recorded altitude, speed and
// power carry noise. A calibration starting from another profile must find
// the rider's drag, rolling resistance and lag again. Shared by the tests
// and the calibration benchmark.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "../activity/ride_fixture.h"
#include "activity/prediction.h"
#include "base/profile_record.h"
#include "calibration/calibration_ride.h"
#include "physics/resistances.h"
#include "physics/simulation_state.h"

namespace velkora::model_ride {

struct ModelRideSpec {
  std::size_t seconds = 5400;
  double lag = 6.0;            // s the recorded altitude lags
  double altitudeNoise = 0.3;  // m, 1 SD
  double speedNoise = 0.05;    // m/s, 1 SD
  double powerNoise = 0.02;    // share of the power, 1 SD
  double temperature = 20.0;   // Celsius (the analyse settings' default)
  bool power = true;           // a power meter records
  uint32_t seed = 7;
};

// Grade (fraction) of the course at distance s (m).
inline double courseGrade(double s) {
  return 0.05 * std::sin(2 * 3.14159265358979 * s / 3000.0) + 0.02 * std::sin(2 * 3.14159265358979 * s / 700.0 + 1.0);
}
// Altitude (m) of the course at distance s: the integral of the grade.
inline double courseAltitude(double s) {
  const double pi = 3.14159265358979;
  return 200.0 - 0.05 * 3000.0 / (2 * pi) * std::cos(2 * pi * s / 3000.0) -
         0.02 * 700.0 / (2 * pi) * std::cos(2 * pi * s / 700.0 + 1.0);
}

// The ride of `rider` (profileRecord() is set to it while the power is made
// and restored after). Speeds follow the grade (slower uphill) with a slow
// swing; the wheel power is the model's for the exact speed, acceleration,
// grade and air density; where the wheel needs none the rider coasts
// (cadence 0, power 0).
inline ride_fixture::Ride generateRide(const ProfileRecord& rider, const ModelRideSpec& spec) {
  using namespace ride_fixture;
  ProfileRecord& record = profileRecord();
  const ProfileRecord keepProfile = record;
  const SimulationState keepState = simulationState();
  record = rider;

  std::mt19937 random(spec.seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  const std::size_t n = spec.seconds;
  std::vector<double> s(n + 1), v(n + 1);
  s[0] = 0;
  for (std::size_t t = 0; t <= n; ++t) {
    v[t] = std::clamp(9.0 - 60.0 * courseGrade(s[t]) + 2.0 * std::sin(2 * 3.14159265358979 * t / 400.0), 4.0, 16.0);
    if (t < n) s[t + 1] = s[t] + v[t];
  }

  Ride ride;
  ride.fields = kGps | kCadence | (spec.power ? kPower : 0u);
  ride.samples.resize(n);
  const double lat0 = 45.0, lon0 = 7.0, metresPerDegree = 111195.0;
  SimulationState& state = simulationState();
  for (std::size_t t = 0; t < n; ++t) {
    Sample& out = ride.samples[t];
    out.timestamp = 1000000000u + static_cast<uint32_t>(t);
    out.lat = semicircles(lat0 + s[t] / metresPerDegree);
    out.lon = semicircles(lon0);
    // The altitude of the place the rider was lag seconds ago.
    const double back = static_cast<double>(t) - spec.lag;
    double sBack = 0;
    if (back <= 0) {
      sBack = s[0] + back * v[0];
    } else {
      const std::size_t k = static_cast<std::size_t>(back);
      const double f = back - static_cast<double>(k);
      sBack = s[k] + f * (s[k + 1] - s[k]);
    }
    out.altitude = rawAltitude(courseAltitude(sBack) + spec.altitudeNoise * normal(random));
    out.distance = static_cast<uint32_t>(std::lround(s[t] * 100.0));
    out.speed = static_cast<uint16_t>(std::lround(std::max(0.0, v[t] + spec.speedNoise * normal(random)) * 1000.0));

    // The model's power at the wheel, as the prediction takes it.
    const double grade = courseGrade(s[t]);
    state.windSpeed = 0;
    state.inclination = grade * 100.0;
    state.airDensityRatio = predictionDensityRatio(courseAltitude(s[t]), spec.temperature);
    computeRollingCoefficient(0.0);
    prepareSlopeForces();
    double wheel = 0;
    resistancePowerAtWheel(v[t], wheel);
    wheel += (v[t + 1] - v[t]) * v[t] * rider.equivalentTotalMass;
    if (wheel > 0) {
      const double pedal = pedallingPowerForWheel(v[t], wheel) * (1.0 + spec.powerNoise * normal(random));
      out.power = static_cast<uint16_t>(std::lround(std::max(pedal, 1.0)));
      out.cadence = 85;
    } else {
      out.power = 0;
      out.cadence = 0;
    }
  }
  ride.sessions[0].elapsed = ride.sessions[0].timer = static_cast<uint32_t>(n * 1000);
  ride.sessions[0].distance = static_cast<uint32_t>(s[n - 1] * 100.0);
  record = keepProfile;
  simulationState() = keepState;
  return ride;
}

}  // namespace velkora::model_ride
