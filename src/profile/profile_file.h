#pragma once
// Copies between the settings' profile block and the ProfileRecord, and the
// profile files (".pro", 876 bytes: u32 version 2, 16 zero bytes, then the
// 856-byte ProfileRecord).

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/profile_record.h"
#include "base/settings_record.h"

namespace velkora {

constexpr uint32_t kProfileFileVersion = 2;
constexpr size_t kProfileHeaderSize = 20;
constexpr size_t kProfileFileSize = kProfileHeaderSize + sizeof(ProfileRecord);  // 876

// The rider and equipment entries (bodyHeight .. assistRatio, without the
// derived masses and wheel diameters; of the brake arrays only the entries
// of each side's selected system) into profileRecord(). Also sets the
// settings' theoryCadence and theoryCadencePoweredMax from its cadences.
void applyProfileFromSettings(SettingsRecord& settings);
// The course condition and peloton entries (windSpeed .. pelotonRotate) into
// profileRecord().
void applyConditionFromSettings(const SettingsRecord& settings);
// The reverse of applyProfileFromSettings over the same fields (the
// condition is not copied back).
void settingsFromProfile(SettingsRecord& settings);

// Reads a profile file into profileRecord() and names it in the settings'
// profileFileName; reports on the status line. A file that cannot be opened,
// is not 876 bytes, is of another version, holds values that are not finite
// numbers or values outside the limits of the pages that edit them
// (stored_limits.h) changes nothing. Returns 0 on success, 1 on failure.
int loadProfileFile(const std::string& path, SettingsRecord& working);
// Writes profileRecord() as a profile file (complete or not at all) and names
// it in the settings' profileFileName; reports on the status line. Returns 0
// on success, 1 on failure.
int saveProfileFile(const std::string& path, SettingsRecord& working);

}  // namespace velkora
