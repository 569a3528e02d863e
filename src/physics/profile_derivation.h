#pragma once
// Values derived from the profile record (masses, wheel diameters and
// circumferences, brake surfaces, training floors). Called at start-up, after
// the profile or condition sheet changed something and after a profile load,
// always followed by buildGearTable (physics/gear_table.h).

#include <array>

namespace velkora {

// Fills the derived fields of profileRecord(); returns 0. In this order:
// tyre and wheel weight totals (g); wheelDiameter = inches x 622 / 28 (mm) and
// wheelCircumference = (diameter + 2 x tyre size) x pi (mm) per wheel; with
// weightExceptWheels the equipment weight (kg) = wheels and tyres / 1000 +
// equipmentWeightExceptWheels; riderBikeMass = body + equipment;
// equivalentBikeMass = wheels x 0.0005 + equipment + tyres x 0.0009 (the
// rotating-mass allowance); equivalentTotalMass = that + body; in air density
// mode 0 the air pressure from altitude and temperature; the brake surface
// areas; the training level floors.
int deriveProfileValues();

// Braking surface (m2) of each wheel's brake into brakeSurfaceArea:
// rim brake, rim depth d (mm; below 30 mm taken as (d + 30) / 2): both flanks
// of a ring, (wheelDiameter - d / 2) x pi x d x 2; disc brake, rotor diameter
// D (mm): both faces, (D / 2)^2 x pi x 2. Sizes are the brakePartSize entries
// of the side's selected system (system x 2 + side). Returns 0.
int computeBrakeSurfaceAreas();

// Lower power bound (W) of training levels 1-7: ftp x {0, 0.56, 0.76, 0.91,
// 1.06, 1.21, 1.51}. One home, reset for tests.
std::array<double, 7>& trainingLevelFloor();
void resetTrainingLevelFloor();  // zero-fills

}  // namespace velkora
