#include "physics/environment.h"

#include <cmath>

#include "base/profile_record.h"
#include "physics/physics_constants.h"

namespace velkora {
namespace {

// min(r, 1) where a NaN counts as 1 (no drafting benefit).
double limitToOne(double r) { return r <= 1.0 ? r : 1.0; }

// Riders that count: up to 14 as they are, from 15 on a tenth plus 15.
double effectiveRiders(int32_t n) {
  const double riders = n;
  return n < 15 ? riders : riders / 10.0 + 15.0;
}

double rotateTopOfTrain(double r, int32_t n) {
  const double riders = n;
  return ((riders - 1.0) * r + 1.0) / riders;
}

}  // namespace

double airPressureFromAltitude(double temperatureCelsius, double altitudeMeters) {
  const double base = 1.0 - 0.0065 * altitudeMeters / (temperatureCelsius + 273.15);
  // A negative base has no real power; at or below absolute zero the
  // quotient is meaningless. Both read as no air.
  if (!(base > 0.0) || !(temperatureCelsius + 273.15 > 0.0)) return 0.0;
  const double p = kStandardPressure * std::pow(base, 5.2559);
  return p < 0.0 ? 0.0 : p;
}

double draftingRatio(double airSpeed) {
  const ProfileRecord& profile = profileRecord();
  const int32_t n = profile.pelotonNumber;
  if (n < 2) return 1.0;
  const double airSpeedKph = airSpeed * 3.6;
  if (!(airSpeedKph > 0.0)) return 1.0;
  const double vc = profile.pelotonVelocity;
  const double d = profile.pelotonWheelDistance;
  double r = (1.0 / std::pow(effectiveRiders(n), 0.2)) * (std::pow(vc, 0.2) / std::pow(airSpeedKph, 0.2)) *
             (std::pow(d, 0.2) / std::pow(50.0, 0.2));
  if (profile.pelotonRotate == 1) r = rotateTopOfTrain(r, n);
  return limitToOne(r);
}

double draftingRatioForPage(double ratio, double velocityKph, int32_t number, int32_t wheelDistanceCm, int32_t rotate,
                            int32_t mode) {
  if (mode != 1) return limitToOne(ratio);
  if (number < 2) return 1.0;
  if (!(velocityKph > 0.0)) return 1.0;
  const double d = wheelDistanceCm;
  double r = (1.0 / std::pow(effectiveRiders(number), 0.2)) * (std::pow(40.0, 0.2) / std::pow(velocityKph, 0.2)) *
             std::pow(d / 50.0, 0.2);
  if (rotate == 1) r = rotateTopOfTrain(r, number);
  return limitToOne(r);
}

}  // namespace velkora
