#pragma once
// The gear table of the profile: every chainring and sprocket combination,
// lowest gear first (room for 45 entries).

#include <cstdint>

namespace velkora {

inline constexpr int32_t kGearTableCapacity = 45;

struct GearEntry {
  double ratio;                     // chainring teeth / sprocket teeth
  int32_t chainringIndex;           // into chainringTeeth (0 = outer ring)
  int32_t sprocketIndex;            // into sprocketTeeth (0 = top, smallest)
  double speedAtUsualCadence;       // m/s
  double speedAtPoweredMaxCadence;  // m/s
  double speedAtShiftUpCadence;     // m/s
  double speedAtShiftDownCadence;   // m/s
};

// profileRecord().gearCount entries are valid.
struct GearTable {
  GearEntry gears[kGearTableCapacity];
};

// The process-wide gear table (one home, reset for tests).
GearTable& gearTable();
void resetGearTable();  // zero-fills

// Fills the gear table, profileRecord().gearCount and the top-gear velocity;
// returns 0.
//
// The sprockets are split between the chainrings with one overlapping
// sprocket between neighbours; the innermost ring runs from the largest
// sprocket down, each further ring starts on the sprocket where the ring
// before ended, or on a larger one so that a front shift never drops the
// cadence by more than cadenceShiftUp / cadenceShiftDown, and the outer ring
// ends on the top sprocket. Each speed is cadence x ratio x rear wheel
// circumference / 60000. topGearVelocity (SimulationState) is the last gear's
// speed at powered-max cadence.
//
// Counts outside the profile page's limits (1-3 rings, 1-15 sprockets) are
// taken at the nearest limit; the table never leaves the sprockets in use nor
// its 45 entries.
int buildGearTable();

// Index of the gear whose ratio is nearest to the wanted ratio (the first of
// equally near gears; 0 when nothing is nearer than 1000).
int32_t findNearestGear(double wantedRatio);

// Chainring and sprocket teeth of a gear-table entry.
int32_t chainringTeethOf(const GearEntry& gear);
int32_t sprocketTeethOf(const GearEntry& gear);

}  // namespace velkora
