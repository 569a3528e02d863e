#pragma once
// The gear table of the profile: every chainring and sprocket combination,
// lowest gear first (room for 45 entries).

namespace velkora {

// Fills the gear table, profileRecord().gearCount and the top-gear velocity;
// returns 0.
int buildGearTable();

}  // namespace velkora
