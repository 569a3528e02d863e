#pragma once
// ProfileRecord: the one description of rider, bicycle and course that the
// physical model reads (856 bytes, little-endian, natural alignment). Profile
// files store it byte for byte after a 20-byte header.

#include <cstddef>
#include <cstdint>

#include "base/profile_fields.h"

namespace velkora {

struct ProfileRecord {
  VELKORA_PROFILE_BLOCK_FIELDS
  // Derived values (deriveProfileValues, buildGearTable, load and friction
  // operations) and the working values of the braking simulations.
  int32_t currentGearTeeth[2];         // 708 chainring, sprocket of the current gear
  int32_t gearCount;                   // 716 entries of the gear table
  double tyreWeightTotal;              // 720 g
  double loadShare[2];                 // 728 share of the weight, front / rear
  double rollingCoefficientCombined;   // 744
  double frictionCoefficientCombined;  // 752
  double frictionShare[2];             // 760
  double wheelCircumference[2];        // 776 mm
  double brakeSurfaceArea[2];          // 792
  double brakeHeat[2];                 // 808 J taken up by each brake
  double brakeRadiate[2];              // 824 J given off, stored negative
  double brakeTemperature[2];          // 840 Celsius
};

static_assert(sizeof(ProfileRecord) == 856, "ProfileRecord is 856 bytes");
VELKORA_CHECK_PROFILE_BLOCK(ProfileRecord, 0)
static_assert(offsetof(ProfileRecord, currentGearTeeth) == 708);
static_assert(offsetof(ProfileRecord, gearCount) == 716);
static_assert(offsetof(ProfileRecord, tyreWeightTotal) == 720);
static_assert(offsetof(ProfileRecord, loadShare) == 728);
static_assert(offsetof(ProfileRecord, rollingCoefficientCombined) == 744);
static_assert(offsetof(ProfileRecord, frictionCoefficientCombined) == 752);
static_assert(offsetof(ProfileRecord, frictionShare) == 760);
static_assert(offsetof(ProfileRecord, wheelCircumference) == 776);
static_assert(offsetof(ProfileRecord, brakeSurfaceArea) == 792);
static_assert(offsetof(ProfileRecord, brakeHeat) == 808);
static_assert(offsetof(ProfileRecord, brakeRadiate) == 824);
static_assert(offsetof(ProfileRecord, brakeTemperature) == 840);

// The process-wide profile record (one home, reset for tests).
ProfileRecord& profileRecord();
void resetProfileRecord();  // zero-fills the record

}  // namespace velkora
