#pragma once
// Values derived from the profile record (masses, wheel diameters and
// circumferences, brake surfaces, training floors). Called at start-up, after
// the profile or condition sheet changed something and after a profile load,
// always followed by buildGearTable (physics/gear_table.h).

namespace velkora {

// Fills the derived fields of profileRecord(); returns 0.
int deriveProfileValues();

}  // namespace velkora
