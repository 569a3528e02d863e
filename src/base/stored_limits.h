#pragma once
// Limits of the values that the parameter file and profile files carry: the
// ranges of the property pages that edit them (profile, condition and
// preference sheets) and the ranges of the coded values (selections, kinds,
// switches). A page never stores a value outside its limits, so a stored
// value outside them comes from a damaged or foreign file: the parameter
// file gives such a field its first-run default, a profile file holding one
// is refused. Nothing downstream then computes with a value a page would not
// accept.

#include <cstdint>
#include <span>

#include "base/profile_record.h"
#include "base/record_layout.h"
#include "base/settings_record.h"

namespace velkora {

// Which elements of a field its limits cover.
enum class LimitScope {
  All,
  UsedChainrings,  // chainringTeeth below chainringCount
  UsedSprockets,   // sprocketTeeth below sprocketCount
  SelectedBrakes,  // the brake entries of each side's selected system
  EnteredWeight,   // the bike weight the equip page edits: without
                   // wheels when weightExceptWheels is set, else the total
};

struct StoredLimit {
  const char* name;
  double min;
  double max;
  LimitScope scope = LimitScope::All;
};

// Limits of the profile block (the same names in both records).
std::span<const StoredLimit> profileBlockLimits();
// Limits of the settings fields outside the profile block.
std::span<const StoredLimit> settingsOnlyLimits();

// Every checked element of the settings outside its limits (or not a finite
// number) takes its value from `defaults`. The settings' brake arrays are
// checked whole: each entry serves a system once it is selected. Returns the
// number of elements replaced.
int replaceOutOfRangeSettings(SettingsRecord& settings, const SettingsRecord& defaults);

// True when every checked value of the record lies within its limits and
// every real of the record is a finite number.
bool profileRecordAcceptable(const ProfileRecord& record);

// Whether element `index` of a settings field lies within its limits, given
// the rest of the record (true for fields without limits). `min` and `max`
// receive the limits when the field has them.
bool settingsElementInRange(const RecordField& field, const SettingsRecord& settings, uint32_t index,
                            double* min = nullptr, double* max = nullptr);

}  // namespace velkora
