/*
 * Checks how the profile record moves between the settings, the profile file and the load and save
 * commands. The copy tests fill a record with distinct values, run a copy and compare the set of
 * changed element names with the expected set, so an extra write shows up as well as a missing
 * one. The file tests build or read 876-byte images and look at return code, status text, record
 * and directory. Records, settings and change flags are process-wide, so the fixture resets them
 * around a test, and a headless platform answers the dialogs and keeps the status text.
 */
#include "profile/profile_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <string>

#include "base/file_io.h"
#include "base/process_state.h"
#include "base/profile_field_table.h"
#include "base/record_layout.h"
#include "base/settings.h"
#include "base/settings_fields.h"
#include "base/stored_limits.h"
#include "common/first_run.h"
#include "common/temp_dir.h"
#include "platform/headless/headless_platform.h"
#include "profile/change_flags.h"
#include "profile/profile_commands.h"

namespace velkora {
namespace {

using test_support::readBytes;
using test_support::TempDir;
using test_support::writeBytes;

// Byte offset that splits the record: fields below it belong to the profile copy, fields from it
// on to the condition copy. profileCopyFields and conditionFields test against it from opposite
// sides, so the number must follow the layout if a field is added before windSpeed.
constexpr uint32_t kConditionStart = 624;  // windSpeed

// Every element of a record gets a value of its own (offset + 1 + salt).
void fillDistinct(std::span<const RecordField> fields, void* record, uint32_t salt) {
  // Char fields keep their contents, and the other non-F64 elements are written as 4 bytes. With
  // salt 3 the element at offset 8 becomes 12.25 as F64 or 12 as an integer; the quarter is exact
  // in binary, so later equality checks need no tolerance.
  for (const RecordField& f : fields) {
    for (uint32_t i = 0; i < f.count; ++i) {
      const uint32_t at = f.offset + i * f.elementSize();
      if (f.type == FieldType::F64) {
        writeF64Element(f, record, i, at + 1.25 + salt);
      } else if (f.type != FieldType::Char) {
        const uint32_t v = at + 1 + salt;
        std::memcpy(static_cast<uint8_t*>(record) + at, &v, 4);
      }
    }
  }
}

// Moves every value the pages limit into its range, keeping the values apart
// (a step of the range per element); the rest stays as fillDistinct made it.
void moveIntoLimits(std::span<const RecordField> fields, void* record) {
  for (const StoredLimit& limit : profileBlockLimits()) {
    for (const RecordField& f : fields) {
      if (std::strcmp(f.name, limit.name) != 0) continue;
      for (uint32_t i = 0; i < f.count; ++i) {
        // The share runs from 1/91 to 89/91, so v stays between min and max without touching
        // either. For limits 10 and 101, an element with (offset + i) % 89 equal to 0 gets 11, and
        // with 1 it gets 12.
        const double share = ((f.offset + i) % 89 + 1) / 91.0;
        const double v = limit.min + (limit.max - limit.min) * share;
        if (f.type == FieldType::F64) {
          writeF64Element(f, record, i, v);
        } else {
          // The cast drops the fraction toward zero, which cannot leave a range whose bounds are
          // whole numbers: 1.04 in a range from 1 to 5 becomes 1.
          const int32_t n = static_cast<int32_t>(v);
          std::memcpy(static_cast<uint8_t*>(record) + f.offset + 4 * i, &n, 4);
        }
      }
    }
  }
}

// Array elements are named with their index and char arrays as one text, the same form as the
// names written by hand in kTheoryCadences. Both sides of a set comparison must use this form, or
// equal elements would count as different.
std::string nameOf(const RecordField& f, uint32_t i) {
  return f.count > 1 && f.type != FieldType::Char ? std::string(f.name) + "[" + std::to_string(i) + "]"
                                                  : std::string(f.name);
}

// Names of the elements that differ between two records of one layout.
std::set<std::string> changed(std::span<const RecordField> fields, const void* a, const void* b) {
  std::set<std::string> names;
  for (const RecordField& f : fields) {
    // A char field is compared as one block of its full size, other fields element by element. The
    // comparison is on raw bytes and covers just the bytes that the field table describes, so both
    // records must have the layout of that table.
    const uint32_t elements = f.type == FieldType::Char ? 1 : f.count;
    const uint32_t size = f.type == FieldType::Char ? f.size() : f.elementSize();
    for (uint32_t i = 0; i < elements; ++i) {
      const uint32_t at = f.offset + i * size;
      if (std::memcmp(static_cast<const uint8_t*>(a) + at, static_cast<const uint8_t*>(b) + at, size) != 0)
        names.insert(nameOf(f, i));
    }
  }
  return names;
}

// The fields of the profile copies: bodyHeight .. assistRatio without the
// derived masses and wheel diameters, the brake arrays at the given entries.
std::set<std::string> profileCopyFields(std::initializer_list<int> brakeEntries) {
  std::set<std::string> names;
  for (const RecordField& f : profileBlockFields()) {
    const std::string n = f.name;
    // Reserved fields are recognised by their prefix, since rfind from position 0 can match just
    // at the start. The three brake arrays are left out here because a copy touches single entries
    // of them, which are added below.
    if (f.offset >= kConditionStart || n.rfind("reserved", 0) == 0 || n == "equivalentBikeMass" ||
        n == "riderBikeMass" || n == "equivalentTotalMass" || n == "wheelDiameter" || n == "brakeMaterial" ||
        n == "brakePartWeight" || n == "brakePartSize")
      continue;
    for (uint32_t i = 0; i < f.count; ++i) names.insert(nameOf(f, i));
  }
  // For {0, 3} this adds the three brake names at index 0 and at index 3. A copy that writes an
  // entry not given here makes the set comparison fail.
  for (int e : brakeEntries)
    for (const char* a : {"brakeMaterial", "brakePartWeight", "brakePartSize"})
      names.insert(std::string(a) + "[" + std::to_string(e) + "]");
  return names;
}

// Takes the fields from windSpeed to the end of the profile block with no exclusions, unlike
// profileCopyFields.
std::set<std::string> conditionFields() {
  std::set<std::string> names;
  for (const RecordField& f : profileBlockFields())
    if (f.offset >= kConditionStart)
      for (uint32_t i = 0; i < f.count; ++i) names.insert(nameOf(f, i));
  return names;
}

// The copy tests expect the first three to equal cadenceUsual and the last three
// cadencePoweredMax. They join the expected set where the settings record is the target.
const std::set<std::string> kTheoryCadences = {"theoryCadence[0]",           "theoryCadence[1]",
                                               "theoryCadence[2]",           "theoryCadencePoweredMax[0]",
                                               "theoryCadencePoweredMax[1]", "theoryCadencePoweredMax[2]"};

std::set<std::string> join(std::set<std::string> a, const std::set<std::string>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// Gives a test its own temporary directory, a headless platform and reset process state. The
// platform is installed by pointer while it is a member of the fixture, so TearDown has to
// withdraw it before the member is destroyed.
class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProcessState();
    platform::install(&headless);
  }
  void TearDown() override {
    resetProcessState();
    platform::install(nullptr);
  }

  // A profile file image of the given record.
  static std::vector<uint8_t> fileImage(const ProfileRecord& record, uint32_t version = 2) {
    // The image has the version in bytes 0 to 3, zeros up to byte 19, then the 856 encoded record
    // bytes. It bypasses saveProfileFile, so tests can produce versions and values that a load
    // must refuse.
    std::vector<uint8_t> bytes(876, 0);
    writeU32le(bytes.data(), version);
    encodeRecord(profileRecordFields(), &record, bytes.data() + 20);
    return bytes;
  }

  TempDir tmp;
  platform::HeadlessPlatform headless;
};

TEST_F(ProfileTest, ProfileFromSettingsCopiesTheSelectedBrakeEntries) {
  struct Case {
    int front, rear;
    std::initializer_list<int> entries;
  };
  // Entry = system x 2 + side: 0 front rim, 1 rear rim, 2 front disc, 3 rear disc.
  const Case cases[] = {{0, 0, {0, 1}}, {0, 1, {0, 3}}, {1, 0, {2, 1}}, {1, 1, {2, 3}}, {5, 1, {3}}};
  // System 5 would select front entry 10, beyond the four listed entries, so just the rear entry 3
  // is expected to be copied.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.front) + "/" + std::to_string(c.rear));
    SettingsRecord settings{};
    fillDistinct(settingsFields(), &settings, 0);
    // Set after the fill, which would otherwise leave offset-based numbers here instead of the
    // system of the case.
    settings.brakeSystem[0] = c.front;
    settings.brakeSystem[1] = c.rear;
    ProfileRecord& record = profileRecord();
    // The 0xA5 bytes are a background that matches none of the fill values, so an element the copy
    // skips equals the snapshot and an element it writes differs.
    std::memset(&record, 0xA5, sizeof record);
    const ProfileRecord before = record;
    applyProfileFromSettings(settings);
    EXPECT_EQ(changed(profileRecordFields(), &before, &record), profileCopyFields(c.entries));
    // The copy also writes back into the settings it was given. The fill had given these elements
    // values of their own, so equality can come just from that write.
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(settings.theoryCadence[k], settings.cadenceUsual);
      EXPECT_EQ(settings.theoryCadencePoweredMax[k], settings.cadencePoweredMax);
    }
  }
}

TEST_F(ProfileTest, SettingsFromProfileIsTheReverse) {
  ProfileRecord& record = profileRecord();
  fillDistinct(profileRecordFields(), &record, 7);
  record.brakeSystem[0] = 0;  // front rim, rear disc
  record.brakeSystem[1] = 1;
  SettingsRecord settings;
  std::memset(&settings, 0xA5, sizeof settings);
  const SettingsRecord before = settings;
  settingsFromProfile(settings);
  // The comparison spans all settings fields, so it also proves that the condition, brake entries
  // 1 and 2 and the settings outside the profile stay untouched.
  EXPECT_EQ(changed(settingsFields(), &before, &settings), join(profileCopyFields({0, 3}), kTheoryCadences));
  EXPECT_EQ(settings.theoryCadence[1], record.cadenceUsual);
  EXPECT_EQ(settings.theoryCadencePoweredMax[2], record.cadencePoweredMax);
  EXPECT_EQ(settings.brakePartSize[3], record.brakePartSize[3]);
}

TEST_F(ProfileTest, ConditionFromSettingsCopiesWindSpeedToPelotonRotate) {
  SettingsRecord settings{};
  fillDistinct(settingsFields(), &settings, 0);
  ProfileRecord& record = profileRecord();
  std::memset(&record, 0xA5, sizeof record);
  const ProfileRecord before = record;
  applyConditionFromSettings(settings);
  // The changed set spans the whole record, so a write to the profile part or behind pelotonRotate
  // would fail here.
  EXPECT_EQ(changed(profileRecordFields(), &before, &record), conditionFields());
  EXPECT_EQ(record.airPressure, settings.airPressure);
  EXPECT_EQ(record.pelotonRotate, settings.pelotonRotate);
}

TEST_F(ProfileTest, SaveAndLoadRestoreEveryField) {
  ProfileRecord& record = profileRecord();
  fillDistinct(profileRecordFields(), &record, 3);
  // Needed because a load refuses values outside the page limits; the plain offset-based values
  // would not come back.
  moveIntoLimits(profileRecordFields(), &record);
  const ProfileRecord original = record;
  SettingsRecord& working = workingSettings();
  const std::string path = tmp.file("rider one.pro");

  ASSERT_EQ(saveProfileFile(path, working), 0);
  EXPECT_EQ(headless.statusText(), "status : success to save current profile to 'rider one.pro'");
  EXPECT_STREQ(working.profileFileName, "rider one.pro");
  const std::vector<uint8_t> bytes = readBytes(path);
  ASSERT_EQ(bytes.size(), 876u);
  EXPECT_EQ(readU32le(bytes.data()), 2u);
  for (int i = 4; i < 20; ++i) EXPECT_EQ(bytes[i], 0) << i;
  // Samples from the start, the condition part and the end of the record pin the byte offsets
  // independently of the field table: 848 + 8 = 856, and 856 + 20 = 876.
  EXPECT_EQ(readF64le(&bytes[20 + 0]), original.bodyHeight);
  EXPECT_EQ(readU32le(&bytes[20 + 704]), static_cast<uint32_t>(original.pelotonRotate));
  EXPECT_EQ(readF64le(&bytes[20 + 848]), original.brakeTemperature[1]);
  EXPECT_EQ(tmp.entries(), std::vector<std::string>{"rider one.pro"});

  // Record and name are cleared so that the load itself has to restore them; without this the
  // comparison would pass on the old contents.
  resetProfileRecord();
  std::memset(working.profileFileName, 0, sizeof working.profileFileName);
  ASSERT_EQ(loadProfileFile(path, working), 0);
  EXPECT_EQ(std::memcmp(&profileRecord(), &original, sizeof original), 0)
      << "differs in: " << *changed(profileRecordFields(), &profileRecord(), &original).begin();
  EXPECT_STREQ(working.profileFileName, "rider one.pro");
  EXPECT_EQ(headless.statusText(), "status : success to load current profile from 'rider one.pro'");
}

TEST_F(ProfileTest, FilesOfAnotherVersionOrSizeChangeNothing) {
  ProfileRecord inFile{};
  fillDistinct(profileRecordFields(), &inFile, 11);
  moveIntoLimits(profileRecordFields(), &inFile);
  const std::vector<uint8_t> good = fileImage(inFile);
  std::vector<uint8_t> nan = good;
  // Puts a NaN into the record field at offset 8, file bytes 28 to 35. Version and size stay
  // right, so the value check alone must refuse it.
  writeF64le(&nan[20 + 8], std::numeric_limits<double>::quiet_NaN());
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"v1.pro", fileImage(inFile, 1)},
      {"v3.pro", fileImage(inFile, 3)},
      {"short.pro", std::vector<uint8_t>(good.begin(), good.begin() + 875)},
      {"header.pro", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
      {"empty.pro", {}},
      {"longer.pro", longer},
      {"nan.pro", nan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProfileRecord& record = profileRecord();
    // Salt 5 here against 11 in the file, so a load that decodes into the record before it has
    // checked the file shows up in the comparison with the snapshot.
    fillDistinct(profileRecordFields(), &record, 5);
    const ProfileRecord before = record;
    SettingsRecord& working = workingSettings();
    std::strcpy(working.profileFileName, "kept.pro");
    const SettingsRecord workingBefore = working;
    writeBytes(tmp.file(c.name), c.bytes);
    EXPECT_EQ(loadProfileFile(tmp.file(c.name), working), 1);
    EXPECT_EQ(headless.statusText(), std::string("status : failed to read a file '") + c.name + "'");
    EXPECT_EQ(std::memcmp(&record, &before, sizeof before), 0);
    EXPECT_EQ(std::memcmp(&working, &workingBefore, sizeof working), 0);
  }
}

TEST_F(ProfileTest, ValuesOutsideThePageLimitsAreRefused) {
  test_support::setFirstRunSettings();
  applyStartupProfile();
  const ProfileRecord base = profileRecord();  // rim brakes: entries 2 and 3 are 0 here
  struct Case {
    const char* name;
    void (*change)(ProfileRecord&);
    bool loads;
  };
  // The sprocket count is 11 here, so index 10 is the last one used and index 11 is ignored. A
  // rear disc selects entry 3, which is 0 in base and therefore out of range. INT32_MIN must be
  // refused before the entry is computed, as doubling it overflows an int. The wind limit is
  // inclusive: -30 loads, -30.1 does not.
  const Case cases[] = {
      {"as saved", [](ProfileRecord&) {}, true},
      {"wheel velocity 0", [](ProfileRecord& r) { r.wheelResistVelocity[0] = 0; }, false},
      {"body weight 1e308", [](ProfileRecord& r) { r.bodyWeight = 1e308; }, false},
      {"position INT_MIN", [](ProfileRecord& r) { r.ridingPosition = INT32_MIN; }, false},
      {"position 6", [](ProfileRecord& r) { r.ridingPosition = 6; }, false},
      {"1000 chainrings", [](ProfileRecord& r) { r.chainringCount = 1000; }, false},
      {"used sprocket of 7", [](ProfileRecord& r) { r.sprocketTeeth[10] = 7; }, false},
      {"unused sprocket of 7", [](ProfileRecord& r) { r.sprocketTeeth[11] = 7; }, true},
      {"disc without its entry", [](ProfileRecord& r) { r.brakeSystem[1] = 1; }, false},
      {"brake system 2", [](ProfileRecord& r) { r.brakeSystem[0] = 2; }, false},
      {"brake system INT_MIN", [](ProfileRecord& r) { r.brakeSystem[1] = INT32_MIN; }, false},
      {"peloton of 1", [](ProfileRecord& r) { r.pelotonNumber = 1; }, false},
      {"wind -30", [](ProfileRecord& r) { r.windSpeed = -30; }, true},
      {"wind -30.1", [](ProfileRecord& r) { r.windSpeed = -30.1; }, false},
      // The weight the equip page does not edit is derived, not checked.
      {"derived total weight", [](ProfileRecord& r) { r.equipmentWeight = 40; }, true},
      {"entered weight 4.9", [](ProfileRecord& r) { r.equipmentWeightExceptWheels = 4.9; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProfileRecord inFile = base;
    c.change(inFile);
    writeBytes(tmp.file("p.pro"), fileImage(inFile));
    profileRecord() = base;
    // 177 marks the record in memory: a refused load must leave it, an accepted one must replace
    // it with the height in the file.
    profileRecord().bodyHeight = 177;
    SettingsRecord& working = workingSettings();
    EXPECT_EQ(loadProfileFile(tmp.file("p.pro"), working), c.loads ? 0 : 1);
    if (c.loads) {
      // Equality of the whole record also shows that a stored equipmentWeight of 40 is kept as
      // read and not recalculated by the load.
      EXPECT_EQ(std::memcmp(&profileRecord(), &inFile, sizeof inFile), 0);
    } else {
      EXPECT_EQ(headless.statusText(), "status : failed to read a file 'p.pro'");
      EXPECT_EQ(profileRecord().bodyHeight, 177);
    }
  }
}

TEST(StoredLimits, TheFirstRunDefaultsLieWithinEveryLimitAndEveryLimitNamesAField) {
  SettingsRecord defaults{};
  applyDefaults(defaults);
  SettingsRecord checked = defaults;
  // The checked record starts as a copy of the defaults, so nothing should need replacing; another
  // result means that a default lies outside its own limit.
  EXPECT_EQ(replaceOutOfRangeSettings(checked, defaults), 0);
  // Every limit names a field (a misspelt name would check nothing).
  for (auto table : {profileBlockLimits(), settingsOnlyLimits()}) {
    for (const StoredLimit& limit : table) {
      FieldElement e;
      // Any lookup result other than UnknownField is accepted, since limits name array fields
      // without an index.
      EXPECT_NE(findSettingsElement(limit.name, e), ElementLookup::UnknownField) << limit.name;
    }
  }
}

TEST_F(ProfileTest, MissingFileAndFailedWrite) {
  SettingsRecord& working = workingSettings();
  std::strcpy(working.profileFileName, "kept.pro");
  EXPECT_EQ(loadProfileFile(tmp.file("none.pro"), working), 1);
  EXPECT_EQ(headless.statusText(), "status : failed to open an existing file");

  // Three bytes that are no valid profile: whichever write step fails, the same three must still
  // be there and no second file may remain beside them.
  const std::vector<uint8_t> old = {9, 9, 9};
  writeBytes(tmp.file("old.pro"), old);
  for (const WriteFault fault : {WriteFault::Open, WriteFault::Write, WriteFault::Close, WriteFault::Rename}) {
    injectWriteFault(fault);
    EXPECT_EQ(saveProfileFile(tmp.file("old.pro"), working), 1);
    EXPECT_EQ(headless.statusText(), "status : failed to write current profile to a file");
    EXPECT_EQ(readBytes(tmp.file("old.pro")), old);
    EXPECT_EQ(tmp.entries(), std::vector<std::string>{"old.pro"});
  }
  // A read-only file is not replaced.
  std::filesystem::permissions(tmp.file("old.pro"), std::filesystem::perms::owner_read);
  EXPECT_EQ(saveProfileFile(tmp.file("old.pro"), working), 1);
  EXPECT_EQ(headless.statusText(), "status : failed to write current profile to a file");
  EXPECT_EQ(readBytes(tmp.file("old.pro")), old);
  std::filesystem::permissions(tmp.file("old.pro"), std::filesystem::perms::owner_all);
  // A record holding a value that is not a number is not written.
  profileRecord().brakeHeat[0] = std::numeric_limits<double>::infinity();
  // The refusal must leave no file behind, so the directory still lists just old.pro. The name set
  // at the top survives the failed calls above.
  EXPECT_EQ(saveProfileFile(tmp.file("new.pro"), working), 1);
  EXPECT_EQ(tmp.entries(), std::vector<std::string>{"old.pro"});
  EXPECT_STREQ(working.profileFileName, "kept.pro");
}

TEST_F(ProfileTest, LoadCommandPutsTheProfileIntoBothSettings) {
  test_support::setFirstRunSettings();
  applyStartupProfile();
  ProfileRecord fromFile = profileRecord();
  fromFile.bodyWeight = 81;
  fromFile.windSpeed = 4;  // the condition in the file goes to the record only
  // The rear disc needs entry 1 x 2 + 1 = 3 filled in the same file, since a record with zeros
  // there would be refused by the limit check.
  fromFile.brakeSystem[1] = 1;
  fromFile.brakeMaterial[3] = 2;  // the record held only the rim entries so far
  fromFile.brakePartWeight[3] = 100;
  fromFile.brakePartSize[3] = 180;
  writeBytes(tmp.file("mine.pro"), fileImage(fromFile));
  // Raised by hand so that the check at the end shows the command clearing it.
  profile::profileChanged() = true;

  headless.fileAnswers.push_back({true, tmp.file("mine.pro")});
  EXPECT_EQ(loadProfileCommand(), ProfileCommandResult::Done);
  ASSERT_EQ(headless.fileDialogs.size(), 1u);
  const platform::FileDialogSpec& spec = headless.fileDialogs[0];
  EXPECT_EQ(spec.title, "open file selected");
  ASSERT_EQ(spec.filters.size(), 2u);
  EXPECT_EQ(spec.filters[0].label, "profile file (*.pro)");
  EXPECT_EQ(spec.filters[0].pattern, "*.pro");
  EXPECT_EQ(spec.filters[1].label, "all files (*.*)");
  EXPECT_EQ(spec.filters[1].pattern, "*.*");
  EXPECT_EQ(spec.defaultExtension, "pro");
  EXPECT_TRUE(spec.fileMustExist);

  for (const SettingsRecord* s : {&savedSettings(), &workingSettings()}) {
    EXPECT_EQ(s->bodyWeight, 81);
    EXPECT_EQ(s->brakeSystem[1], 1);
    EXPECT_EQ(s->brakePartSize[3], 180);
    EXPECT_EQ(s->windSpeed, 0);
    EXPECT_STREQ(s->profileFileName, "mine.pro");
  }
  EXPECT_EQ(profileRecord().windSpeed, 4);
  EXPECT_FALSE(profile::profileChanged());
  EXPECT_EQ(headless.focusedPane(), platform::kUpperPane);
}

TEST_F(ProfileTest, CancelledOrFailedCommandsDoNothing) {
  test_support::setFirstRunSettings();
  const SettingsRecord saved = savedSettings();
  headless.fileAnswers.push_back({false, ""});
  EXPECT_EQ(loadProfileCommand(), ProfileCommandResult::Cancelled);
  // An accepted dialog with a missing file must give Failed, distinct from Cancelled; both leave
  // the saved settings and the focus alone.
  headless.fileAnswers.push_back({true, tmp.file("none.pro")});
  EXPECT_EQ(loadProfileCommand(), ProfileCommandResult::Failed);
  headless.fileAnswers.push_back({false, ""});
  EXPECT_EQ(saveProfileCommand(), ProfileCommandResult::Cancelled);
  EXPECT_EQ(std::memcmp(&savedSettings(), &saved, sizeof saved), 0);
  EXPECT_EQ(headless.focusCount(), 0);
  EXPECT_TRUE(tmp.entries().empty());

  headless.fileAnswers.push_back({true, tmp.file("out.pro")});
  EXPECT_EQ(saveProfileCommand(), ProfileCommandResult::Done);
  const platform::FileDialogSpec& spec = headless.fileDialogs.back();
  EXPECT_EQ(spec.title, "save file as ...");
  EXPECT_EQ(spec.selectedFilter, 0);
  EXPECT_EQ(spec.defaultExtension, "pro");
  EXPECT_TRUE(spec.confirmOverwrite);
  // A save puts the new name into the working settings alone, whereas a load updates both
  // settings.
  EXPECT_STREQ(workingSettings().profileFileName, "out.pro");
  EXPECT_STREQ(savedSettings().profileFileName, "default.pro");
  EXPECT_EQ(headless.focusedPane(), platform::kUpperPane);
}

TEST_F(ProfileTest, StartupAppliesProfileAndCondition) {
  applyDefaults(savedSettings());
  savedSettings().temperature = 31;
  savedSettings().bodyWeight = 66;
  // Both settings hold the same values, so the test does not depend on which of them the startup
  // reads.
  workingSettings() = savedSettings();
  profile::profileChanged() = profile::conditionChanged() = true;
  applyStartupProfile();
  EXPECT_EQ(profileRecord().bodyWeight, 66);
  EXPECT_EQ(profileRecord().temperature, 31);
  EXPECT_EQ(profileRecord().brakePartSize[2], 0);  // a disc entry of a rim-braked bicycle stays
  EXPECT_EQ(profileRecord().brakePartSize[0], 50);
  EXPECT_FALSE(profile::profileChanged());
  EXPECT_FALSE(profile::conditionChanged());
}

}  // namespace
}  // namespace velkora
