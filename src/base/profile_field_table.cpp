/*
 * Builds two constant tables of record fields from the shared row macro and hands them out as
 * spans: one for the profile block alone, one for the whole ProfileRecord. Code that walks a
 * record by table sees a member only if it has a row here.
 */
#include "base/profile_field_table.h"

namespace velkora {
namespace {

// The block's offsets are the same in both records; ProfileRecord starts it at 0.
constexpr RecordField kProfileBlock[] = {VELKORA_PROFILE_BLOCK_TABLE(ProfileRecord)};

// Repeats the block rows and adds the twelve members that follow the block in ProfileRecord. Rows
// stay in offset order, so a new member goes in at its place in the struct.
constexpr RecordField kProfileRecord[] = {
    VELKORA_PROFILE_BLOCK_TABLE(ProfileRecord),
    VELKORA_FIELD(ProfileRecord, currentGearTeeth),
    VELKORA_FIELD(ProfileRecord, gearCount),
    VELKORA_FIELD(ProfileRecord, tyreWeightTotal),
    VELKORA_FIELD(ProfileRecord, loadShare),
    VELKORA_FIELD(ProfileRecord, rollingCoefficientCombined),
    VELKORA_FIELD(ProfileRecord, frictionCoefficientCombined),
    VELKORA_FIELD(ProfileRecord, frictionShare),
    VELKORA_FIELD(ProfileRecord, wheelCircumference),
    VELKORA_FIELD(ProfileRecord, brakeSurfaceArea),
    VELKORA_FIELD(ProfileRecord, brakeHeat),
    VELKORA_FIELD(ProfileRecord, brakeRadiate),
    VELKORA_FIELD(ProfileRecord, brakeTemperature),
};

}  // namespace

// The offsets count from the start of the block, so for SettingsRecord the pointer used with them
// has to be that of the block at 512: torsoAngle, at 24 here, lies at 536 in that record. The span
// refers to a static array and stays valid for the whole run.
std::span<const RecordField> profileBlockFields() { return kProfileBlock; }
std::span<const RecordField> profileRecordFields() { return kProfileRecord; }

}  // namespace velkora
