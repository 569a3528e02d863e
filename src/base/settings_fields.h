#pragma once
// The field table of SettingsRecord: every member with its offset, type and
// element count, reserved gaps included, in offset order. The parameter file
// is written and read through it, and velkora-cli lists and sets fields by it.

#include <span>
#include <string>
#include <string_view>

#include "base/record_layout.h"
#include "base/settings_record.h"

namespace velkora {

std::span<const RecordField> settingsFields();

// One element of a field: "bodyWeight", "simVelocity[0]", "profileFileName".
struct FieldElement {
  const RecordField* field = nullptr;
  uint32_t index = 0;
};

enum class ElementLookup {
  Found,
  UnknownField,  // no field of that name
  BadIndex,      // an array without an index or out of range, or an index on a scalar
};

// On Found and BadIndex out.field is the field of that name.
ElementLookup findSettingsElement(std::string_view name, FieldElement& out);

// "simVelocity[0]" for arrays, the plain name for scalars and texts.
std::string elementName(const RecordField& field, uint32_t index);

}  // namespace velkora
