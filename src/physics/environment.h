#pragma once
// The air around the rider: air pressure from altitude and temperature, and
// the drafting ratio of riding in a group (peloton).

#include <cstdint>

namespace velkora {

// Barometric formula:
//   p = 1013.25 x (1 - 0.0065 x altitude / (temperature + 273.15))^5.2559 hPa.
// The temperature enters only here (the model has no separate density term).
// Where the base of the power is not positive (altitudes far beyond the
// condition page's limits, or a temperature at or below absolute zero) the
// pressure is 0 hPa, never a NaN.
double airPressureFromAltitude(double temperatureCelsius, double altitudeMeters);  // hPa

// Drafting ratio in the simulation (peloton mode "calculate"), from the
// profile's peloton values, for an air speed va (m/s):
//   n < 2 riders: 1.0;
//   ne = n below 15 riders, else n / 10 + 15;
//   r = (1 / ne^0.2) x (vc / (va x 3.6))^0.2 x (d / 50)^0.2
//       with vc = pelotonVelocity (kph) and d = pelotonWheelDistance (cm);
//   rotating the top of the train: r = ((n - 1) r + 1) / n;
//   result min(r, 1).
// With no air speed or a tail wind faster than the rider (va <= 0) there is
// no drafting benefit: the ratio is 1.0. A result that is not a number also
// counts as 1.0 (riding alone).
double draftingRatio(double airSpeed);  // ratio <= 1

// Drafting ratio shown on the peloton page, from the page's working values:
// mode 0 ("input ratio") min(ratio, 1); mode 1 ("calculate") the formula of
// draftingRatio with 40 kph in place of vc and the page's velocity (kph) in
// place of va x 3.6. The page recomputes it while the user types, so any
// value can arrive: a velocity <= 0 gives 1.0, and a result that is not a
// number (a negative distance typed) gives 1.0.
double draftingRatioForPage(double ratio, double velocityKph, int32_t number, int32_t wheelDistanceCm, int32_t rotate,
                            int32_t mode);

}  // namespace velkora
