/*
 * Checks stored values against tables of inclusive ranges and either replaces the bad ones or
 * reports them. Limits name their fields by text, and the field table of the record at hand turns
 * the name into an offset and a type, so the limits of the profile block serve both record types.
 * A scope decides which elements of an array count, based on other values of the same record.
 * Settings are repaired element by element from a record of defaults, while a profile is accepted
 * or refused as a whole.
 */
#include "base/stored_limits.h"

#include <cmath>
#include <cstring>

#include "base/profile_field_table.h"
#include "base/settings_fields.h"

namespace velkora {
namespace {

using S = LimitScope;

// Ranges of the property pages (min and max inclusive) and of the coded
// values. Counts come before the arrays they govern, brakeSystem before the
// brake arrays and weightExceptWheels before the weights: the scope of an
// array is decided from values already checked.
constexpr StoredLimit kProfileBlockLimits[] = {
    // human
    {"bodyHeight", 100, 250},
    {"bodyWeight", 30, 200},
    {"ridingPosition", 0, 5},
    {"torsoAngle", 0, 90},
    {"cadenceUsual", 30, 300},
    {"cadencePoweredMax", 30, 300},
    {"cadenceShiftUp", 30, 300},
    {"cadenceShiftDown", 30, 300},
    {"ftp", 100, 700},
    // equip
    {"wear", 0, 4},
    {"helmet", 0, 2},
    {"weightExceptWheels", 0, 1},
    {"equipmentWeight", 5, 30, S::EnteredWeight},
    {"equipmentWeightExceptWheels", 5, 30, S::EnteredWeight},
    {"shellType", 0, 1},
    {"shellAeroRatio", 0.3, 1},
    // shift
    {"shiftingTimeLoss", 0, 1},
    {"crankLength", 100, 200},
    {"chainringCount", 1, 3},
    {"chainringTeeth", 28, 70, S::UsedChainrings},
    {"sprocketCount", 1, 15},
    {"sprocketTeeth", 8, 40, S::UsedSprockets},
    // wheel and the wheel-resistance prediction
    {"frontWheelWeight", 250, 2500},
    {"rearWheelWeight", 250, 2500},
    {"wheelSizeInch", 10, 30},
    {"wheelResist", 10, 70},
    {"wheelResistVelocity", 40, 50},
    {"wheelPredictTarget", 0, 1},
    {"rimDepth", 10, 300},
    {"spokeCount", 3, 36},
    {"modelYear", 1970, 2100},
    // tyre
    {"tyreSize", 18, 50},
    {"tyreWeight", 100, 700},
    {"rollingCoefficient", 0.001, 0.01},
    {"frictionCoefficient", 0.4, 1.1},
    // brake
    {"brakeSystem", 0, 1},
    {"brakeMaterial", 0, 2, S::SelectedBrakes},
    {"brakePartWeight", 50, 700, S::SelectedBrakes},
    {"brakePartSize", 10, 300, S::SelectedBrakes},
    // loss
    {"shellLoss", 0, 15},
    {"shellLossTorque", 10, 300},
    {"missionLoss", 0, 15},
    {"wheelLoss", 0, 15},
    {"wheelLossTorque", 10, 300},
    // e-Assist
    {"motorLocation", 0, 2},
    {"maxAssistPower", 0, 9999},
    {"assistRangeType", 0, 2},
    {"assistRangeEnd", 0, 100},
    {"assistRatio", 0, 10},
    // course
    {"windSpeed", -30, 30},
    {"airDensityMode", 0, 1},
    {"altitude", -100, 10000},
    {"temperature", -50, 50},
    {"airPressure", 0, 1500},
    {"roadBpn", 40, 100},
    {"roadWetness", 0, 2},
    // peloton
    {"pelotonMode", 0, 1},
    {"pelotonDragRatio", 0.3, 1},
    {"pelotonVelocity", 30, 100},
    {"pelotonNumber", 2, 100},
    {"pelotonWheelDistance", 5, 300},
    {"pelotonRotate", 0, 1},
};

// Ranges of settings outside the profile block. The upper ends of theoryKind and simulationKind
// follow the array sizes in SettingsRecord, three and six entries, so they must change together.
constexpr StoredLimit kSettingsOnlyLimits[] = {
    {"theoryKind", 0, 2},
    {"theoryVariant", 0, 3},
    {"simulationKind", 0, 5},
    {"simulationVariant", 0, 8},
    // preferences
    {"useFtpForTraining", 0, 1},
    {"energyEfficiency", 0.1, 0.5},
    {"processIntervalMode", 0, 1},
    {"recordingInterval", 0.01, 0.1},
    {"specificHeat", 0.1, 1},
    {"emittance", 0.1, 1},
    {"expressGraph", 0, 1},
    {"frequencyBandPowerVelocity", 0, 1},
    {"frequencyBandCornering", 0, 1},
    {"initialValuesMode", 0, 1},
    {"gpsThresholdSpeed", 0, 20},
    {"gpsDetectBraking", 0, 1},
    {"gpsLimitPowerPrediction", 0, 1},
    {"gpsThresholdPower", 0, 5000},
};

// Linear search for the exact name; null when this record type has no such field.
const RecordField* findField(std::span<const RecordField> fields, const char* name) {
  for (const RecordField& f : fields) {
    if (std::strcmp(f.name, name) == 0) return &f;
  }
  return nullptr;
}

// Finds the element at offset + element size x index, so processIntervalMode[1] lies at 1232 + 4 =
// 1236. The index is not checked here, callers keep it below the count. Both integer types fit
// into a double without loss; a text has no numeric value and gives 0.
double elementValue(const RecordField& f, const void* record, uint32_t index) {
  const uint8_t* member = static_cast<const uint8_t*>(record) + f.offset + f.elementSize() * index;
  switch (f.type) {
    case FieldType::U32: {
      uint32_t v;
      std::memcpy(&v, member, sizeof v);
      return v;
    }
    case FieldType::I32: {
      int32_t v;
      std::memcpy(&v, member, sizeof v);
      return v;
    }
    case FieldType::F64:
      return readF64Element(f, record, index);
    case FieldType::Char:
      break;
  }
  return 0;
}

// Element `index` of the named field, as a number (0 when the record has no
// such field).
double namedValue(std::span<const RecordField> fields, const void* record, const char* name, uint32_t index = 0) {
  const RecordField* f = findField(fields, name);
  return f != nullptr && index < f->count ? elementValue(*f, record, index) : 0;
}

// Whether element `index` of a field with these limits is checked, given the
// values of the record that decide the scope.
bool covered(const StoredLimit& limit, const RecordField& f, uint32_t index, std::span<const RecordField> fields,
             const void* record, bool wholeBrakeArrays) {
  switch (limit.scope) {
    case S::All:
      return true;
    case S::UsedChainrings:
      // A chainringCount of 2 checks elements 0 and 1; the unused rest may hold anything finite. A
      // missing count reads as 0 and covers nothing.
      return index < namedValue(fields, record, "chainringCount");
    case S::UsedSprockets:
      return index < namedValue(fields, record, "sprocketCount");
    case S::SelectedBrakes: {
      // Set for settings, where both systems' entries are kept valid, and not for profiles, where
      // only the selected ones matter.
      if (wholeBrakeArrays) return true;
      // A system code other than rim (0) or disc (1) selects no entry (and
      // is itself out of range).
      for (uint32_t side = 0; side < 2; ++side) {
        // With brakeSystem {1, 0}, side 0 selects entry 1 x 2 + 0 = 2 and side 1 selects entry 0 x
        // 2 + 1 = 1. The cast is reached only for a system of 0 or 1.
        const double system = namedValue(fields, record, "brakeSystem", side);
        if ((system == 0 || system == 1) && index == static_cast<uint32_t>(system) * 2 + side) return true;
      }
      return false;
    }
    case S::EnteredWeight: {
      // Exactly one of the two weights is checked: equipmentWeightExceptWheels when the flag is
      // set, equipmentWeight when it is 0.
      const bool exceptWheels = namedValue(fields, record, "weightExceptWheels") != 0;
      return exceptWheels == (std::strcmp(f.name, "equipmentWeightExceptWheels") == 0);
    }
  }
  return true;
}

// Both comparisons are false for NaN, so NaN counts as out of range.
bool within(const StoredLimit& limit, double v) { return v >= limit.min && v <= limit.max; }

// Calls visit(field, index) for every checked element that is out of range.
template <class Visit>
void forEachOutOfRange(std::span<const StoredLimit> limits, std::span<const RecordField> fields, const void* record,
                       bool wholeBrakeArrays, Visit visit) {
  // Goes in table order and reads the scope anew for each element, because visit may have just
  // changed a value that decides it.
  for (const StoredLimit& limit : limits) {
    const RecordField* f = findField(fields, limit.name);
    // A limit without a matching field is skipped silently, so its name has to be spelled exactly
    // like the member.
    if (f == nullptr) continue;
    for (uint32_t i = 0; i < f->count; ++i) {
      if (!covered(limit, *f, i, fields, record, wholeBrakeArrays)) continue;
      if (!within(limit, elementValue(*f, record, i))) visit(*f, i);
    }
  }
}

// Searches both tables; null means the field has no limits.
const StoredLimit* limitOf(const char* name) {
  for (std::span<const StoredLimit> table : {profileBlockLimits(), settingsOnlyLimits()}) {
    for (const StoredLimit& limit : table) {
      if (std::strcmp(limit.name, name) == 0) return &limit;
    }
  }
  return nullptr;
}

}  // namespace

std::span<const StoredLimit> profileBlockLimits() { return kProfileBlockLimits; }
std::span<const StoredLimit> settingsOnlyLimits() { return kSettingsOnlyLimits; }

// Repairs in two passes, first reals that are not finite, then values outside their limits. With a
// stored chainringCount of 7 and a default of 2, the count becomes 2 before chainringTeeth is
// visited, so elements 0 and 1 are then checked. The defaults are copied without a check of their
// own, so they must be in range. Returns the number of replacements.
int replaceOutOfRangeSettings(SettingsRecord& settings, const SettingsRecord& defaults) {
  int replaced = 0;
  const auto fields = settingsFields();
  // Copies the raw bytes of one element from the same offset in defaults, which works for any
  // field type.
  auto restore = [&](const RecordField& f, uint32_t i) {
    const size_t at = f.offset + f.elementSize() * i;
    std::memcpy(reinterpret_cast<uint8_t*>(&settings) + at, reinterpret_cast<const uint8_t*>(&defaults) + at,
                f.elementSize());
    ++replaced;
  };
  // Reals without limits still have to be numbers.
  for (const RecordField& f : fields) {
    if (f.type != FieldType::F64) continue;
    for (uint32_t i = 0; i < f.count; ++i) {
      if (!std::isfinite(readF64Element(f, &settings, i))) restore(f, i);
    }
  }
  // Each limit is checked after the values that decide its scope have been
  // made sound (restore runs at once).
  for (std::span<const StoredLimit> table : {profileBlockLimits(), settingsOnlyLimits()})
    forEachOutOfRange(table, fields, &settings, true, restore);
  return replaced;
}

// Leaves the record unchanged and only judges it. The first loop covers every real, so a NaN in an
// unused array element refuses the profile, whereas a finite value there is ignored by the range
// check.
bool profileRecordAcceptable(const ProfileRecord& record) {
  const auto fields = profileRecordFields();
  for (const RecordField& f : fields) {
    if (f.type != FieldType::F64) continue;
    for (uint32_t i = 0; i < f.count; ++i) {
      if (!std::isfinite(readF64Element(f, &record, i))) return false;
    }
  }
  bool acceptable = true;
  forEachOutOfRange(profileBlockLimits(), fields, &record, false,
                    [&](const RecordField&, uint32_t) { acceptable = false; });
  return acceptable;
}

// Judges a single element, for a caller that has just set it. True also means that nothing limits
// it: no entry in the tables, a text, or an index past the end. In those cases min and max are not
// written.
bool settingsElementInRange(const RecordField& field, const SettingsRecord& settings, uint32_t index, double* min,
                            double* max) {
  const StoredLimit* limit = limitOf(field.name);
  if (limit == nullptr || field.type == FieldType::Char || index >= field.count) return true;
  // Filled in before the scope is tested, so a caller can get the limits even for an element that
  // is not checked at present.
  if (min != nullptr) *min = limit->min;
  if (max != nullptr) *max = limit->max;
  // With a sprocketCount of 11, sprocketTeeth[11] is out of scope and passes whatever its value.
  if (!covered(*limit, field, index, settingsFields(), &settings, true)) return true;
  return within(*limit, elementValue(field, &settings, index));
}

}  // namespace velkora
