/*
 * Describes the settings record as a table of fields and translates between element names such as
 * "simVelocity[0]" and a pair of field and index. The table gives each member's name, offset, type
 * and count, so code that walks it needs no knowledge of the struct itself. Lookup searches the
 * table first and judges the index only afterwards, which is how it can tell an unknown name from
 * a bad index. Building a name is the reverse step and yields the spelling that the lookup
 * accepts.
 */
#include "base/settings_fields.h"

#include <charconv>
#include <cstring>

#include "base/profile_field_table.h"

namespace velkora {
namespace {

using S = SettingsRecord;

// One entry per member, in the order of the struct. A member added to SettingsRecord needs its
// entry here at the same place: the lookup below and the checks in stored_limits.cpp see a field
// only through this table.
constexpr RecordField kSettingsFields[] = {
    VELKORA_FIELD(S, reserved0),
    VELKORA_FIELD(S, reserved4),
    VELKORA_FIELD(S, screenWidth),
    VELKORA_FIELD(S, screenHeight),
    VELKORA_FIELD(S, reserved20),
    VELKORA_FIELD(S, windowLeft),
    VELKORA_FIELD(S, windowTop),
    VELKORA_FIELD(S, windowRight),
    VELKORA_FIELD(S, windowBottom),
    VELKORA_FIELD(S, reserved52),
    VELKORA_FIELD(S, windowWidth),
    VELKORA_FIELD(S, windowHeight),
    VELKORA_FIELD(S, reserved76),
    VELKORA_FIELD(S, saveAsDefaultProfile),
    VELKORA_FIELD(S, saveAsDefaultCourse),
    VELKORA_FIELD(S, saveAsDefaultPeloton),
    VELKORA_FIELD(S, saveAsDefaultPreference),
    VELKORA_FIELD(S, saveAsDefaultTheory),
    VELKORA_FIELD(S, saveAsDefaultSimulation),
    VELKORA_FIELD(S, reserved188),
    VELKORA_FIELD(S, saveAsDefaultGps),
    VELKORA_FIELD(S, theoryKind),
    VELKORA_FIELD(S, theoryVariant),
    VELKORA_FIELD(S, simulationKind),
    VELKORA_FIELD(S, simulationVariant),
    VELKORA_FIELD(S, profileFileName),
    VELKORA_FIELD(S, reserved508),
    VELKORA_PROFILE_BLOCK_TABLE(S),
    VELKORA_FIELD(S, useFtpForTraining),
    VELKORA_FIELD(S, energyEfficiency),
    VELKORA_FIELD(S, processIntervalMode),
    VELKORA_FIELD(S, recordingInterval),
    VELKORA_FIELD(S, specificHeat),
    VELKORA_FIELD(S, emittance),
    VELKORA_FIELD(S, expressGraph),
    VELKORA_FIELD(S, frequencyBandPowerVelocity),
    VELKORA_FIELD(S, frequencyBandCornering),
    VELKORA_FIELD(S, initialValuesMode),
    VELKORA_FIELD(S, theoryCadence),
    VELKORA_FIELD(S, theoryPower),
    VELKORA_FIELD(S, theoryTorque),
    VELKORA_FIELD(S, theoryForce),
    VELKORA_FIELD(S, theoryCadencePoweredMax),
    VELKORA_FIELD(S, theoryMaxPower),
    VELKORA_FIELD(S, theoryVelocity),
    VELKORA_FIELD(S, theoryInclination),
    VELKORA_FIELD(S, pedalingInput),
    VELKORA_FIELD(S, gearCombinationInput),
    VELKORA_FIELD(S, gearFrontTooth),
    VELKORA_FIELD(S, gearRearTooth),
    VELKORA_FIELD(S, simVelocity),
    VELKORA_FIELD(S, simPower),
    VELKORA_FIELD(S, simForce),
    VELKORA_FIELD(S, simStartVelocity),
    VELKORA_FIELD(S, simEndVelocity),
    VELKORA_FIELD(S, simLegTime),
    VELKORA_FIELD(S, simAccele),
    VELKORA_FIELD(S, simGravity),
    VELKORA_FIELD(S, simDistance),
    VELKORA_FIELD(S, simInclination),
    VELKORA_FIELD(S, brakingPatternValue),
    VELKORA_FIELD(S, simOption),
    VELKORA_FIELD(S, brakingIntervalDistance),
    VELKORA_FIELD(S, brakingTotalDistance),
    VELKORA_FIELD(S, gearSelection),
    VELKORA_FIELD(S, initialKickTime),
    VELKORA_FIELD(S, inclinationOption),
    VELKORA_FIELD(S, reserved2108),
    VELKORA_FIELD(S, cornerRadius),
    VELKORA_FIELD(S, frictionSafetyMargin),
    VELKORA_FIELD(S, powerVelocityOptions),
    VELKORA_FIELD(S, reserved2148),
    VELKORA_FIELD(S, gpsThresholdSpeed),
    VELKORA_FIELD(S, gpsDetectBraking),
    VELKORA_FIELD(S, gpsLimitPowerPrediction),
    VELKORA_FIELD(S, gpsThresholdPower),
    VELKORA_FIELD(S, expressOption),
    VELKORA_FIELD(S, reserved2180),
    VELKORA_FIELD(S, expressUnrealInclination),
    VELKORA_FIELD(S, expressUnrealAcceleration),
    VELKORA_FIELD(S, analyseOptions),
    VELKORA_FIELD(S, analyseUnrealInclination),
    VELKORA_FIELD(S, analyseUnrealAcceleration),
    VELKORA_FIELD(S, analyseWindSpeed),
    VELKORA_FIELD(S, analyseTemperature),
    VELKORA_FIELD(S, analyseIntOptions),
    VELKORA_FIELD(S, createOptions),
    VELKORA_FIELD(S, combineOptions),
    VELKORA_FIELD(S, convertOptions),
    VELKORA_FIELD(S, addOptions),
    VELKORA_FIELD(S, divideOptions),
    VELKORA_FIELD(S, excludeOptions),
    VELKORA_FIELD(S, timestampOptions),
    VELKORA_FIELD(S, reserved2412),
};

}  // namespace

std::span<const RecordField> settingsFields() { return kSettingsFields; }

// Splits the name at the first '[' and compares the part before it with whole field names, so a
// prefix such as "simVel" finds nothing. Case counts as well.
ElementLookup findSettingsElement(std::string_view name, FieldElement& out) {
  const size_t open = name.find('[');
  const std::string_view base = name.substr(0, open);
  const RecordField* field = nullptr;
  for (const RecordField& f : kSettingsFields) {
    if (base == f.name) field = &f;
  }
  if (field == nullptr) return ElementLookup::UnknownField;
  // Set before the index is looked at, because callers are promised the field on BadIndex too.
  out.field = field;

  // The field is known from here on: a malformed or missing index is a bad
  // index of that field.
  const bool isArray = field->type != FieldType::Char && field->count > 1;
  // Without a bracket only a scalar or a text is complete. A text has a count above 1, its
  // characters, yet is addressed as one element with index 0.
  if (open == std::string_view::npos) {
    if (isArray) return ElementLookup::BadIndex;
    out.index = 0;
    return ElementLookup::Found;
  }
  // The bracket was found, so open + 1 is at most the length of the name and substr cannot throw;
  // "simPower[" leaves an empty rest.
  const std::string_view rest = name.substr(open + 1);
  // Two characters are the least that can hold a digit and the closing bracket, so "simPower[]"
  // fails here, as does an index on a scalar or a text.
  if (!isArray || rest.size() < 2 || rest.back() != ']') return ElementLookup::BadIndex;
  const std::string_view digits = rest.substr(0, rest.size() - 1);
  uint32_t index = 0;
  // The target is unsigned, so from_chars takes neither a sign nor leading blanks and reports
  // overflow through ec. Comparing ptr with the end rejects trailing characters such as "1x". With
  // six elements, "simVelocity[5]" passes and "simVelocity[6]" is a bad index.
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (ec != std::errc() || ptr != digits.data() + digits.size() || index >= field->count)
    return ElementLookup::BadIndex;
  // Written on success only; after BadIndex the caller's index is what it was before.
  out.index = index;
  return ElementLookup::Found;
}

// The index is ignored for scalars and texts and is not compared with the count, so the caller
// must pass one below field.count for the name to be found again.
std::string elementName(const RecordField& field, uint32_t index) {
  if (field.type == FieldType::Char || field.count == 1) return field.name;
  return std::string(field.name) + "[" + std::to_string(index) + "]";
}

}  // namespace velkora
