/*
 * Moves the profile between the ProfileRecord, the settings records and a file of fixed size. The
 * settings contain a block laid out like the ProfileRecord, so one field table with its offsets
 * serves both in either direction. Derived fields are left out of those copies, and brake entries
 * go across only for the system in use. A file holds a version followed by the encoded record; it
 * is decoded and checked in a local copy before the current profile is replaced.
 */
#include "profile/profile_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/file_io.h"
#include "base/printable_text.h"
#include "base/profile_field_table.h"
#include "base/record_layout.h"
#include "base/settings.h"
#include "base/stored_limits.h"
#include "platform/platform.h"

namespace velkora {
namespace {

constexpr size_t kBlockInSettings = offsetof(SettingsRecord, bodyHeight);  // 512
constexpr uint32_t kConditionStart = offsetof(ProfileRecord, windSpeed);   // 624

// Adding a field's ProfileRecord offset to this address gives the same field in the settings:
// windSpeed, at 624 in the record, lies at 512 + 624 = 1136 in SettingsRecord.
uint8_t* settingsBlock(SettingsRecord& s) { return reinterpret_cast<uint8_t*>(&s) + kBlockInSettings; }
const uint8_t* settingsBlock(const SettingsRecord& s) {
  return reinterpret_cast<const uint8_t*>(&s) + kBlockInSettings;
}
uint8_t* recordBytes(ProfileRecord& r) { return reinterpret_cast<uint8_t*>(&r); }

// Goes by the first eight letters only, so a field that carries data must not have a name starting
// with "reserved".
bool isGap(const RecordField& f) { return std::strncmp(f.name, "reserved", 8) == 0; }

// Fields of the profile copies besides the brake entries: the rider and
// equipment block without the derived masses and wheel diameters.
bool isProfileCopyField(const RecordField& f) {
  if (f.offset >= kConditionStart || isGap(f)) return false;
  switch (f.offset) {
    case offsetof(ProfileRecord, equivalentBikeMass):
    case offsetof(ProfileRecord, riderBikeMass):
    case offsetof(ProfileRecord, equivalentTotalMass):
    case offsetof(ProfileRecord, wheelDiameter):
    // The brake arrays are left to the per-side loop in copyProfileBlock; copied whole, they would
    // overwrite the entries of the system not in use.
    case offsetof(ProfileRecord, brakeMaterial):
    case offsetof(ProfileRecord, brakePartWeight):
    case offsetof(ProfileRecord, brakePartSize):
      return false;
    default:
      return true;
  }
}

// Copies the profile fields from one block to another (both in the layout of
// the block); the brake arrays only at the entries of each side's selected
// system, read from the destination's brakeSystem after it has been copied.
template <class ToBlock>
void copyProfileBlock(uint8_t* to, const uint8_t* from, ToBlock brakeSystemOf) {
  for (const RecordField& f : profileBlockFields()) {
    if (isProfileCopyField(f)) std::memcpy(to + f.offset, from + f.offset, f.size());
  }
  for (int side = 0; side < 2; ++side) {
    const int e = selectedBrakeEntry(brakeSystemOf(side), side);
    // A negative entry means there is none for this side, and its brake values in the destination
    // stay as they are.
    if (e < 0) continue;
    constexpr size_t material = offsetof(ProfileRecord, brakeMaterial);
    constexpr size_t weight = offsetof(ProfileRecord, brakePartWeight);
    constexpr size_t size = offsetof(ProfileRecord, brakePartSize);
    // Materials take 4 bytes an entry, weights and sizes 8. Entry 3 is therefore at byte 12 of the
    // materials and byte 24 of the other two arrays.
    std::memcpy(to + material + 4 * e, from + material + 4 * e, 4);
    std::memcpy(to + weight + 8 * e, from + weight + 8 * e, 8);
    std::memcpy(to + size + 8 * e, from + size + 8 * e, 8);
  }
}

void setTheoryCadences(SettingsRecord& s, double usual, double poweredMax) {
  for (int k = 0; k < 3; ++k) {
    s.theoryCadence[k] = usual;
    s.theoryCadencePoweredMax[k] = poweredMax;
  }
}

// The characters after the last '/'.
std::string fileNameOf(const std::string& path) {
  // A path without a slash is returned whole.
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Clearing first removes the tail of a longer earlier name, and copying at most size - 1 bytes
// keeps the closing zero.
void setProfileFileName(SettingsRecord& s, const std::string& name) {
  std::memset(s.profileFileName, 0, sizeof s.profileFileName);
  std::memcpy(s.profileFileName, name.data(), std::min(name.size(), sizeof s.profileFileName - 1));
}

void statusWithName(const char* format, const std::string& name) {
  platform::setStatusText(platform::formatText(format, printableText(name).c_str()));
}

// Covers each element of the floating-point fields; other field types cannot hold NaN or infinity.
bool allFinite(const ProfileRecord& record) {
  for (const RecordField& f : profileRecordFields()) {
    if (f.type != FieldType::F64) continue;
    for (uint32_t i = 0; i < f.count; ++i) {
      if (!std::isfinite(readF64Element(f, &record, i))) return false;
    }
  }
  return true;
}

}  // namespace

// Also writes to the settings, whose theory cadences are reset to the usual and powered maximum
// cadences, so the argument cannot be const.
void applyProfileFromSettings(SettingsRecord& settings) {
  ProfileRecord& record = profileRecord();
  copyProfileBlock(recordBytes(record), settingsBlock(settings), [&](int side) { return record.brakeSystem[side]; });
  setTheoryCadences(settings, settings.cadenceUsual, settings.cadencePoweredMax);
}

void applyConditionFromSettings(const SettingsRecord& settings) {
  ProfileRecord& record = profileRecord();
  for (const RecordField& f : profileBlockFields()) {
    if (f.offset >= kConditionStart)
      std::memcpy(recordBytes(record) + f.offset, settingsBlock(settings) + f.offset, f.size());
  }
}

// The reverse of applyProfileFromSettings. Condition fields, from windSpeed on, are not copied
// back.
void settingsFromProfile(SettingsRecord& settings) {
  const ProfileRecord& record = profileRecord();
  copyProfileBlock(settingsBlock(settings), reinterpret_cast<const uint8_t*>(&record),
                   [&](int side) { return settings.brakeSystem[side]; });
  setTheoryCadences(settings, record.cadenceUsual, record.cadencePoweredMax);
}

int loadProfileFile(const std::string& path, SettingsRecord& working) {
  // One byte more than a profile file holds tells a longer file apart.
  uint8_t bytes[kProfileFileSize + 1];
  size_t n = 0;
  // A pipe or a device in the file's place is not waited on: it is a file
  // that cannot be read.
  const SmallFileRead read = readSmallFile(path, bytes, sizeof bytes, n);
  if (read == SmallFileRead::Missing) {
    platform::setStatusText("status : failed to open an existing file");
    return 1;
  }
  // A length of 0 fails the size test below, so an unreadable file gets the same message as a
  // damaged one.
  if (read == SmallFileRead::Unreadable) n = 0;

  const std::string name = fileNameOf(path);
  // Decoding into a copy keeps the current profile intact when the file is refused.
  ProfileRecord loaded = profileRecord();
  // The order matters: the length is tested first, so the version and the record are read only
  // from bytes that were filled. A longer file gives kProfileFileSize + 1 and fails here.
  const bool readable = n == kProfileFileSize && readU32le(bytes) == kProfileFileVersion &&
                        decodeRecord(profileRecordFields(), bytes + kProfileHeaderSize, sizeof(ProfileRecord),
                                     &loaded) == sizeof(ProfileRecord) &&
                        profileRecordAcceptable(loaded);
  if (!readable) {
    statusWithName("status : failed to read a file '%s'", name);
    return 1;
  }
  profileRecord() = loaded;
  setProfileFileName(working, name);
  statusWithName("status : success to load current profile from '%s'", name);
  return 0;
}

int saveProfileFile(const std::string& path, SettingsRecord& working) {
  const ProfileRecord& record = profileRecord();
  uint8_t bytes[kProfileFileSize] = {};
  writeU32le(bytes, kProfileFileVersion);
  encodeRecord(profileRecordFields(), &record, bytes + kProfileHeaderSize);
  // The finite test comes first, so a record with NaN or infinity never reaches the disk and a
  // file already at that path is left alone.
  if (!allFinite(record) || !writeFileAtomically(path, bytes, sizeof bytes)) {
    platform::setStatusText("status : failed to write current profile to a file");
    return 1;
  }
  // The name is taken over only after a successful write, so a failed save keeps the earlier one.
  const std::string name = fileNameOf(path);
  setProfileFileName(working, name);
  statusWithName("status : success to save current profile to '%s'", name);
  return 0;
}

}  // namespace velkora
