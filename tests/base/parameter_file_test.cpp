/*
 * Checks the saved settings from the byte layout of the record up to complete start-ups and exits
 * that read and write a real file in a temporary directory. The expected bytes are built from a
 * hand-written table and compared with what the library wrote. Start-up goes in a fixed order:
 * read the file, place the window, then start the settings, which saves the file and makes the
 * working copy. The records and the file state outlive a single start-up, so a test that starts
 * more than once resets them in between. Other tests call the layout, window and path functions
 * directly, with tables of cases.
 */
#include "base/parameter_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "base/file_io.h"
#include "base/process_state.h"
#include "base/profile_field_table.h"
#include "base/record_layout.h"
#include "base/settings.h"
#include "base/settings_fields.h"
#include "common/temp_dir.h"
#include "platform/headless/headless_platform.h"

namespace velkora {
namespace {

using test_support::readBytes;
using test_support::TempDir;
using test_support::writeBytes;

// One stored value or array, at its offset in the record, as the layout
// tables give it (written out here, independent of the struct).
struct Row {
  // Counted from the start of the record, not of the file; putRows adds the 12 prefix bytes
  // through its base.
  uint32_t offset;
  char type;  // 'd' f64, 'i' i32 / u32
  // Integers are held as doubles too, which is exact for each 32-bit value, so one row type serves
  // both kinds.
  std::vector<double> values;
};

// Holds the defaults that are not zero, plus some zeros inside arrays. An offset with no row is
// expected to be zero, because expectedFirstRunFile starts from a zeroed image. A changed default
// in the library therefore has to be changed here by hand as well.
const std::vector<Row>& defaultRows() {
  static const std::vector<Row> rows = {
      // profile block (512 + profile offset)
      {512, 'd', {178}},
      {520, 'd', {60}},
      {528, 'i', {2}},
      {536, 'd', {30}},
      {544, 'd', {90}},
      {552, 'd', {120}},
      {560, 'd', {110}},
      {568, 'd', {85}},
      {576, 'd', {270}},
      {584, 'i', {1}},
      {588, 'i', {1}},
      {592, 'i', {1}},
      {600, 'd', {8}},
      {608, 'd', {5.8}},
      {648, 'd', {0.7}},
      {656, 'd', {0.35}},
      {664, 'd', {172.5}},
      {672, 'i', {2}},
      {676, 'i', {11}},
      {680, 'i', {51, 42, 33}},
      {692, 'i', {11, 12, 13, 14, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35}},
      {752, 'd', {500}},
      {760, 'd', {700}},
      {792, 'i', {28, 28}},
      {800, 'd', {20, 12}},
      {816, 'd', {50, 50}},
      {836, 'i', {50, 50}},
      {844, 'i', {16, 24}},
      {852, 'i', {2011, 2011}},
      {864, 'd', {20, 23}},
      {880, 'd', {180, 210}},
      {896, 'd', {0.004, 0.003}},
      {912, 'd', {0.85, 0.75}},
      {936, 'i', {0, 0, 2, 2}},
      {952, 'd', {350, 350, 100, 100}},
      {984, 'd', {50, 50, 160, 160}},
      {1016, 'd', {3}},
      {1024, 'd', {50}},
      {1032, 'd', {3}},
      {1040, 'd', {3}},
      {1048, 'd', {20}},
      {1064, 'd', {250}},
      {1088, 'd', {25, 32, 45}},
      {1112, 'd', {2, 1.5, 1}},
      {1152, 'd', {50}},
      {1160, 'd', {20}},
      {1168, 'd', {1013.25}},
      {1176, 'i', {75}},
      {1192, 'd', {1}},
      {1200, 'd', {40}},
      {1208, 'i', {10}},
      {1212, 'i', {30}},
      {1216, 'i', {1}},
      // preferences
      {1224, 'd', {0.2}},
      {1240, 'd', {0.01, 0.01}},
      {1256, 'd', {0.91, 0.917, 0.499}},
      {1280, 'd', {0.9, 0.2, 0.1}},
      {1304, 'i', {1}},
      // theory
      {1320, 'd', {90, 90, 90}},
      {1344, 'd', {850, 400, 0}},
      {1368, 'd', {0, 40, 0}},
      {1392, 'd', {0, 25, 0}},
      {1416, 'd', {120, 120, 120}},
      {1440, 'd', {900, 0, 0}},
      {1464, 'd', {0, 0, 40 / 3.6}},
      {1516, 'i', {1}},
      {1520, 'i', {52}},
      {1524, 'i', {14}},
      // simulation
      {1528, 'd', {40 / 3.6, 0, 0, 30 / 3.6, 40 / 3.6, 40 / 3.6}},
      {1576, 'd', {400, 800, 0, 1000, 0, 0}},
      {1624, 'd', {0, 0, 0, -30, 0, 0}},
      {1672, 'd', {0, 0, 70 / 3.6, 70 / 3.6, 0, 0}},
      {1720, 'd', {0, 40 / 3.6, 30 / 3.6, 30 / 3.6, 0, 0}},
      {1768, 'd', {0, 15, 50, 10, 60, 0}},
      {1816, 'd', {0, 0.8, -0.2, -0.8, 0, 0}},
      {1864, 'd', {0, 0.1, -0.03, -0.1, 0, 0}},
      {1912, 'd', {0, 100, 500, 50, 300, 0}},
      {1960, 'd', {0, 0, 0, 0, -7, 0}},
      {2008, 'd', {0, 0, -7, -7}},
      {2064, 'd', {300}},
      {2072, 'd', {5000}},
      {2096, 'd', {0.1}},
      {2112, 'd', {15}},
      {2120, 'd', {0.1}},
      {2128, 'i', {0, 60, 50, 0, 0}},
      // GPS and FIT tools
      {2152, 'd', {5}},
      {2168, 'd', {1000}},
      {2176, 'i', {1}},
      {2184, 'd', {25}},
      {2192, 'd', {1.5}},
      {2200, 'i', {0, 1}},
      {2208, 'd', {25}},
      {2216, 'd', {1.5}},
      {2232, 'd', {20}},
      {2240, 'i', {270, 1, 1, 0, 1}},
      {2260, 'i', {0, 0, 1, 0, 2}},
      {2280, 'i', {0, 1, 0, 2}},
      {2296, 'i', {1, 0, 0, 2, 0}},
      {2316, 'i', {0, 0, 0, 0, 1, 0, 2}},
      {2344, 'i', {0, 1, 0, 2}},
      {2360, 'i', {0, 0, 0, 0, 1, 0, 2}},
      {2388, 'i', {0, 1, 0, 2, 0, 0}},
  };
  return rows;
}

// Writes each row at base plus its offset, with the array elements packed one after another. Later
// rows overwrite earlier ones, which lets a test lay a window rectangle over the defaults. The
// image must already be large enough, since nothing here makes it grow.
void putRows(std::vector<uint8_t>& image, size_t base, const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    size_t at = base + row.offset;
    for (double v : row.values) {
      if (row.type == 'd') {
        // With base 12, the row {880, 'd', {180, 210}} puts 180 at file offset 892 and 210 at 900.
        writeF64le(&image[at], v);
        at += 8;
      } else {
        // The step through int32_t matters for negative values: converting a negative double
        // straight to an unsigned type is undefined, while int32_t to uint32_t wraps to the two's
        // complement bits.
        writeU32le(&image[at], static_cast<uint32_t>(static_cast<int32_t>(v)));
        at += 4;
      }
    }
  }
}

// The bytes of a first-run parameter file on a 1920 x 1080 screen.
std::vector<uint8_t> expectedFirstRunFile() {
  // 12 prefix bytes plus the 2416 bytes of the record. A first run has no earlier prefix to carry
  // over, so those 12 bytes are expected to be zero.
  std::vector<uint8_t> image(2428, 0);
  putRows(image, 12, defaultRows());
  // The centred 800 x 480 window: left (1920 - 800) / 2 = 560, top (1080 - 480) / 2 = 300, hence
  // right 1360 and bottom 780. Record offset 12 holds the screen size, 36 the four edges and 68
  // the window size.
  putRows(image, 12, {{12, 'i', {1920, 1080}}, {36, 'i', {560, 300, 1360, 780}}, {68, 'i', {800, 480}}});
  // Copies the 11 characters without their NUL; the zero fill of the image supplies it.
  std::memcpy(&image[12 + 248], "default.pro", 11);
  return image;
}

::testing::AssertionResult sameBytes(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected) {
  // Comparing the sizes first keeps the loop below within both vectors.
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << "size " << actual.size() << ", expected " << expected.size();
  // Stops at the first difference and reports it by file offset and by record offset, so that it
  // can be looked up in the layout tables. A difference inside the prefix shows as a negative
  // record offset.
  for (size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] != expected[i])
      return ::testing::AssertionFailure()
             << "first difference at file offset " << i << " (record offset " << static_cast<long>(i) - 12
             << "): " << int(actual[i]) << " instead of " << int(expected[i]);
  }
  return ::testing::AssertionSuccess();
}

// Gives each test a fresh temporary directory as its program directory and a headless 1920 x 1080
// screen. Expected window positions in the tests depend on that screen size.
class ParameterFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings and the file state belong to the process, not to the fixture, so they are reset
    // at both ends to keep tests independent of their order.
    resetProcessState();
    headless.setProgramDirectory(tmp.dir());
    headless.setScreenSize(1920, 1080);
    platform::install(&headless);
  }
  void TearDown() override {
    resetProcessState();
    // The installed pointer refers to a member of this fixture and must not outlive it.
    platform::install(nullptr);
  }

  // Start-up steps 1 to 3 as the program runs them.
  int startUp() {
    // The result is dropped on purpose: false is also the normal answer on a first run. What the
    // caller gets is the result of startSettings, 0 on success and 1 when the file could not be
    // written.
    readParameterFile();
    placeWindow();
    return startSettings();
  }

  std::string parFile() const { return tmp.file("Velkora.par"); }

  TempDir tmp;
  platform::HeadlessPlatform headless;
};

// Walks each table in order and demands that a field starts exactly where the one before it ended,
// so a gap and an overlap both fail. Reserved bytes need entries of their own for this to hold.
// Whole-record comparisons and the byte-for-byte round trip rest on it.
TEST(SettingsLayout, FieldTablesCoverEveryByteOnce) {
  struct Table {
    const char* name;
    std::span<const RecordField> fields;
    uint32_t size;
  };
  const Table tables[] = {{"settings", settingsFields(), 2416},
                          {"profile record", profileRecordFields(), 856},
                          {"profile block", profileBlockFields(), 708}};
  for (const Table& t : tables) {
    SCOPED_TRACE(t.name);
    uint32_t next = 0;
    for (const RecordField& f : t.fields) {
      EXPECT_EQ(f.offset, next) << f.name;
      EXPECT_EQ(f.offset % f.elementSize(), 0u) << f.name << " is not aligned";
      next = f.offset + f.size();
    }
    // Catches a table that ends too early or too late, which the check of each start cannot see.
    EXPECT_EQ(next, t.size);
  }
  // The block sits at 512 in the settings with the same names.
  const auto block = profileBlockFields();
  const auto settings = settingsFields();
  size_t s = 0;
  while (settings[s].offset != 512) ++s;
  // Both tables are walked in step, so the block's fields must appear in the settings in the same
  // order without others between them. For example, bodyWeight lies at 520 in the settings and at
  // 8 in the block.
  for (size_t i = 0; i < block.size(); ++i) {
    EXPECT_STREQ(settings[s + i].name, block[i].name);
    EXPECT_EQ(settings[s + i].offset, block[i].offset + 512);
  }
}

// An array needs an index in range and a single value must have none; a text field such as
// profileFileName counts as a single value. The name is judged before the index, so "bodyweight[0"
// is an unknown field and not a bad index.
TEST(SettingsLayout, ElementLookupByName) {
  struct Case {
    const char* name;
    ElementLookup expected;
    // For a bad index this is the offset of the field itself, and for an unknown field it is not
    // checked.
    uint32_t offset;  // of the element when found
  };
  const Case cases[] = {
      {"bodyWeight", ElementLookup::Found, 520},
      {"simVelocity[0]", ElementLookup::Found, 1528},
      {"simVelocity[5]", ElementLookup::Found, 1568},
      {"profileFileName", ElementLookup::Found, 248},
      {"simVelocity", ElementLookup::BadIndex, 1528},
      {"simVelocity[6]", ElementLookup::BadIndex, 1528},
      {"simVelocity[-1]", ElementLookup::BadIndex, 1528},
      {"simVelocity[x]", ElementLookup::BadIndex, 1528},
      {"simVelocity[0", ElementLookup::BadIndex, 1528},
      {"simVelocity[0]]", ElementLookup::BadIndex, 1528},
      {"simVelocity[]", ElementLookup::BadIndex, 1528},
      {"bodyWeight[0]", ElementLookup::BadIndex, 520},
      {"profileFileName[0]", ElementLookup::BadIndex, 248},
      {"bodyweight", ElementLookup::UnknownField, 0},
      {"bodyweight[0", ElementLookup::UnknownField, 0},
      {"", ElementLookup::UnknownField, 0},
  };
  for (const Case& c : cases) {
    FieldElement e;
    EXPECT_EQ(findSettingsElement(c.name, e), c.expected) << c.name;
    if (c.expected == ElementLookup::Found) {
      // The index counts elements, not bytes: simVelocity[5] lies at 1528 + 5 * 8 = 1568.
      EXPECT_EQ(e.field->offset + e.index * e.field->elementSize(), c.offset) << c.name;
    }
    if (c.expected == ElementLookup::BadIndex) {
      // The caller names the field in its message.
      ASSERT_NE(e.field, nullptr) << c.name;
      EXPECT_EQ(e.field->offset, c.offset) << c.name;
    }
  }
}

// Covers the limits of each kind of field and the rule that rejected text leaves the stored value
// alone.
TEST(SettingsLayout, ParseElementRejectsWhatDoesNotFit) {
  SettingsRecord s{};
  FieldElement e;
  ASSERT_EQ(findSettingsElement("windowLeft", e), ElementLookup::Found);
  EXPECT_TRUE(parseElement(*e.field, &s, 0, "-2147483648"));
  EXPECT_EQ(s.windowLeft, INT32_MIN);
  EXPECT_FALSE(parseElement(*e.field, &s, 0, "2147483648"));
  EXPECT_FALSE(parseElement(*e.field, &s, 0, "1.5"));
  EXPECT_FALSE(parseElement(*e.field, &s, 0, ""));
  // Still the value from the first call: the three refused texts in between wrote nothing.
  EXPECT_EQ(s.windowLeft, INT32_MIN);
  // An unsigned field, so the accepted range moves: 4294967295 fits and -1 is refused instead of
  // wrapping round to it.
  ASSERT_EQ(findSettingsElement("expressGraph", e), ElementLookup::Found);
  EXPECT_FALSE(parseElement(*e.field, &s, 0, "-1"));
  EXPECT_TRUE(parseElement(*e.field, &s, 0, "4294967295"));
  ASSERT_EQ(findSettingsElement("simPower[2]", e), ElementLookup::Found);
  // Non-finite numbers, a number too large for a double, trailing characters and leading blanks
  // are all refused, so the whole text must be one finite number.
  for (const char* bad : {"nan", "inf", "-inf", "1e999", "3x", " 3"})
    EXPECT_FALSE(parseElement(*e.field, &s, 2, bad)) << bad;
  EXPECT_TRUE(parseElement(*e.field, &s, 2, "300"));
  EXPECT_EQ(s.simPower[2], 300);
  EXPECT_EQ(formatElement(*e.field, &s, 2), "300");
  ASSERT_EQ(findSettingsElement("profileFileName", e), ElementLookup::Found);
  // The field has 260 bytes, offsets 248 to 507, and one is needed for the NUL. 259 characters are
  // the longest that fit, and a longer text is refused rather than cut.
  EXPECT_FALSE(parseElement(*e.field, &s, 0, std::string(260, 'a')));
  EXPECT_TRUE(parseElement(*e.field, &s, 0, std::string(259, 'a')));
  EXPECT_EQ(formatElement(*e.field, &s, 0), std::string(259, 'a'));
}

TEST_F(ParameterFileTest, FirstRunWritesTheDefaultsInTheirPlaces) {
  // False because there is no file yet; it is startSettings that creates it below.
  EXPECT_FALSE(readParameterFile());
  placeWindow();
  ASSERT_EQ(startSettings(), 0);
  EXPECT_TRUE(sameBytes(readBytes(parFile()), expectedFirstRunFile()));
  // A byte comparison of the structs is meaningful because the layout test leaves no byte outside
  // a field, hence no padding with arbitrary content.
  EXPECT_EQ(std::memcmp(&workingSettings(), &savedSettings(), sizeof(SettingsRecord)), 0);
  EXPECT_STREQ(savedSettings().profileFileName, "default.pro");
  EXPECT_TRUE(headless.messages().empty());
  // Nothing but the file is left in the directory.
  EXPECT_EQ(tmp.entries(), std::vector<std::string>{"Velkora.par"});
}

TEST_F(ParameterFileTest, AFileIsReadAndWrittenBackWithItsPrefix) {
  std::vector<uint8_t> image = expectedFirstRunFile();
  // Sets the prefix to 0xF0 up to 0xFB, twelve different bytes, so that a prefix zeroed, shifted
  // or rebuilt on writing would show.
  for (int i = 0; i < 12; ++i) image[i] = static_cast<uint8_t>(0xF0 + i);
  writeF64le(&image[12 + 520], 72.5);        // bodyWeight
  writeU32le(&image[12 + 508], 0xDEADBEEF);  // a reserved word is carried
  writeU32le(&image[12 + 36], 0);            // a window closed at left = 0
  // Moves the right edge to match: 800 - 0 equals the stored width of 800. The rectangle agrees
  // with itself and lies on the screen, so start-up has no reason to alter it and the whole file
  // can be compared.
  writeU32le(&image[12 + 44], 800);
  writeBytes(parFile(), image);

  ASSERT_EQ(startUp(), 0);
  EXPECT_TRUE(parameterFileState().found);
  EXPECT_EQ(savedSettings().bodyWeight, 72.5);
  EXPECT_EQ(savedSettings().windowLeft, 0);  // stays at 0: no centring once placed
  EXPECT_TRUE(sameBytes(readBytes(parFile()), image));
}

// Cuts one file at different lengths. A field counts only when all its bytes are there; one that
// is cut half-way keeps its default and is not filled from the part that was read.
TEST_F(ParameterFileTest, AShortFileKeepsTheDefaultsForWhatItDoesNotHold) {
  // A file written from a record whose values all differ from the defaults.
  SettingsRecord written{};
  applyDefaults(written);
  written.windowWidth = 1000;
  written.windowRight = 1000;        // a rectangle 1000 pixels wide at left = 0
  written.bodyWeight = 72.5;         // 520..527
  written.cadenceUsual = 95;         // 544..551
  written.timestampOptions[5] = 60;  // 2408..2411
  std::vector<uint8_t> image(2428, 0);
  // The record starts after the 12 prefix bytes, which stay zero here.
  encodeRecord(settingsFields(), &written, image.data() + 12);

  struct Case {
    size_t length;  // bytes of the file
    double bodyWeight;
    double cadenceUsual;
    int32_t windowWidth;
    int32_t lastTimestampOption;
  };
  // The lengths lie on both sides of a field's end. bodyWeight occupies 520 to 527, so 12 + 524
  // bytes still give the default 60 and 12 + 528 give the stored 72.5.
  const Case cases[] = {
      {0, 60, 90, 800, 0},
      {7, 60, 90, 800, 0},        // not even the prefix
      {12 + 70, 60, 90, 800, 0},  // windowWidth cut half-way
      {12 + 72, 60, 90, 1000, 0},
      {12 + 524, 60, 90, 1000, 0},  // bodyWeight cut half-way
      {12 + 528, 72.5, 90, 1000, 0},
      {12 + 552, 72.5, 95, 1000, 0},
      {12 + 2410, 72.5, 95, 1000, 0},  // the last option cut half-way
      {2427, 72.5, 95, 1000, 60},      // one byte short: only the reserved tail is lost
      {2428, 72.5, 95, 1000, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // Without these resets a value read in an earlier pass could stand in for one the shorter file
    // does not hold.
    resetSettingsRecords();
    resetParameterFileState();
    writeBytes(parFile(), std::vector<uint8_t>(image.begin(), image.begin() + static_cast<long>(c.length)));
    ASSERT_EQ(startUp(), 0);
    const SettingsRecord& s = savedSettings();
    EXPECT_EQ(s.bodyWeight, c.bodyWeight);
    EXPECT_EQ(s.cadenceUsual, c.cadenceUsual);
    EXPECT_EQ(s.windowWidth, c.windowWidth);
    EXPECT_EQ(s.timestampOptions[5], c.lastTimestampOption);
    // Nothing that divides is left at zero.
    EXPECT_EQ(s.cadenceShiftDown, 85);
    EXPECT_EQ(s.equipmentWeight, 8);
    EXPECT_EQ(s.theoryCadence[2], 90);
    EXPECT_STREQ(s.profileFileName, "default.pro");
    // The file is whole again.
    EXPECT_EQ(readBytes(parFile()).size(), 2428u);
  }
}

// Damages several fields in one file and checks that start-up repairs them in memory and on disk:
// non-finite numbers take their defaults, text is terminated and the window is brought back onto
// the screen.
TEST_F(ParameterFileTest, UntrustedValuesAreMadeSafe) {
  std::vector<uint8_t> image = expectedFirstRunFile();
  writeF64le(&image[12 + 1576], std::numeric_limits<double>::quiet_NaN());  // simPower[0]
  writeF64le(&image[12 + 520], -std::numeric_limits<double>::infinity());   // bodyWeight
  std::memset(&image[12 + 248], 'x', 260);                                  // profileFileName without NUL
  writeU32le(&image[12 + 36], 0x7FFFFFF0);                                  // windowLeft near INT_MAX
  writeU32le(&image[12 + 68], 0);                                           // not placed
  writeBytes(parFile(), image);

  ASSERT_EQ(startUp(), 0);
  const SettingsRecord& s = savedSettings();
  EXPECT_EQ(s.simPower[0], 400);
  EXPECT_EQ(s.bodyWeight, 60);
  // All 260 bytes held 'x'; the last one has given way to the NUL.
  EXPECT_EQ(std::strlen(s.profileFileName), 259u);
  // The window is fitted to the screen (1920 x 1080).
  EXPECT_EQ(s.windowRight, 1920);
  // The stored left is not 0, so the window is not centred. Its lost width becomes 800, left + 800
  // would pass INT_MAX and is held there, and fitting then moves the window back to 1920 - 800 =
  // 1120.
  EXPECT_EQ(s.windowLeft, 1920 - 800);
  const std::vector<uint8_t> after = readBytes(parFile());
  EXPECT_EQ(readF64le(&after[12 + 1576]), 400);
}

TEST_F(ParameterFileTest, FailedWritesLeaveNoFileBehind) {
  // Also the old file stays as it was.
  for (const bool oldFile : {false, true}) {
    // One fault for each stage of a save. Whichever stage fails, the outcome must be the same:
    // result 1, one message, and the directory as it was before.
    for (const WriteFault fault : {WriteFault::Open, WriteFault::Write, WriteFault::Close, WriteFault::Rename}) {
      SCOPED_TRACE(static_cast<int>(fault));
      resetSettingsRecords();
      resetParameterFileState();
      // Drops the messages of the previous pass, as exactly one is expected for each fault.
      headless.clearRecords();
      std::filesystem::remove(parFile());
      // Shorter than the 12-byte prefix, so no setting comes from it, yet its bytes are easy to
      // recognise if the failed save touched the file.
      const std::vector<uint8_t> old = {1, 2, 3};
      if (oldFile) writeBytes(parFile(), old);
      readParameterFile();
      placeWindow();
      // Set just before startSettings, so that the save made there is the one that meets the
      // fault.
      injectWriteFault(fault);
      EXPECT_EQ(startSettings(), 1);
      ASSERT_EQ(headless.messages().size(), 1u);
      EXPECT_EQ(headless.messages()[0].text, "failed to open .par file");
      EXPECT_EQ(headless.messages()[0].title, "alert");
      // The working copy is not made.
      EXPECT_EQ(workingSettings().bodyWeight, 0);
      if (oldFile) {
        // The old bytes and a single directory entry together show that the file was not replaced
        // and that no temporary stayed beside it.
        EXPECT_EQ(readBytes(parFile()), old);
        EXPECT_EQ(tmp.entries(), std::vector<std::string>{"Velkora.par"});
      } else {
        EXPECT_TRUE(tmp.entries().empty());
      }
    }
  }
}

// At exit the saved settings are written with the closing window rectangle. Changes made only in
// the working copy do not reach the file.
TEST_F(ParameterFileTest, ExitStoresTheWindowAndLeavesTheWorkingCopy) {
  ASSERT_EQ(startUp(), 0);
  // A change that was never saved; the expected file below still has bodyWeight at its default of
  // 60.
  workingSettings().bodyWeight = 99;
  ASSERT_EQ(writeParameterFileAtExit({0, 20, 1024, 788}), 0);
  std::vector<uint8_t> expected = expectedFirstRunFile();
  // The size is derived from the edges: 1024 - 0 = 1024 wide and 788 - 20 = 768 high.
  putRows(expected, 12, {{36, 'i', {0, 20, 1024, 788}}, {68, 'i', {1024, 768}}});
  EXPECT_TRUE(sameBytes(readBytes(parFile()), expected));

  // Next start: placed where it was closed, at left = 0.
  resetSettingsRecords();
  resetParameterFileState();
  ASSERT_EQ(startUp(), 0);
  EXPECT_EQ(savedSettings().windowLeft, 0);
  EXPECT_EQ(savedSettings().windowRight, 1024);
  EXPECT_EQ(savedSettings().windowWidth, 1024);

  injectWriteFault(WriteFault::Write);
  EXPECT_EQ(writeParameterFileAtExit({0, 0, 10, 10}), 1);
  // A count of one also shows that the successful starts and the first exit above raised no
  // message.
  ASSERT_EQ(headless.messages().size(), 1u);
  EXPECT_EQ(headless.messages()[0].text, "failed to open .par file");
  // The failed save left the complete earlier file in place.
  EXPECT_EQ(readBytes(parFile()).size(), 2428u);
}

// When the settings cannot lie beside the program, the path comes from XDG_CONFIG_HOME, or from
// HOME/.config when that variable is not usable.
TEST_F(ParameterFileTest, UnwritableProgramDirectoryUsesTheUserConfiguration) {
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  // Copied to a string because setenv may change what the pointer from getenv refers to. The
  // pointer itself is used later only to tell an unset variable from an empty one.
  const std::string savedXdg = oldXdg ? oldXdg : "";
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";

  headless.setProgramDirectory("/nonexistent-velkora-dir/bin/");
  ::setenv("XDG_CONFIG_HOME", tmp.dir().c_str(), 1);
  EXPECT_EQ(parameterFilePath(), tmp.dir() + "/velkora/Velkora.par");
  // An installed program, whoever runs it (root may write /usr/bin): only
  // the path is asked, nothing is written there.
  headless.setProgramDirectory("/usr/bin/");
  EXPECT_EQ(parameterFilePath(), tmp.dir() + "/velkora/Velkora.par");
  // Goes back to a directory that does not exist before anything is written.
  headless.setProgramDirectory("/nonexistent-velkora-dir/bin/");
  ASSERT_EQ(startUp(), 0);
  // The velkora folder did not exist before, so saving has to create it.
  EXPECT_EQ(readBytes(tmp.file("velkora/Velkora.par")).size(), 2428u);

  // A relative XDG_CONFIG_HOME is ignored; HOME/.config stands in.
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  ::setenv("HOME", tmp.file("home").c_str(), 1);
  EXPECT_EQ(parameterFilePath(), tmp.file("home") + "/.config/velkora/Velkora.par");

  headless.setProgramDirectory(tmp.dir());
  // The program directory is joined to the file name without a separator, so it has to end in a
  // slash itself; the configuration directory gets one added.
  EXPECT_EQ(parameterFilePath(), tmp.dir() + "Velkora.par");

  // The environment is shared by all tests in the process. A variable that was unset is removed
  // again, because an empty value is not the same as none.
  if (oldXdg)
    ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
  if (oldHome)
    ::setenv("HOME", savedHome.c_str(), 1);
  else
    ::unsetenv("HOME");
}

// Settings beside the program only for a copy in a folder of its own: never
// under a system prefix (also not for root, who may write there), never in a
// directory another user owns or nobody may write.
TEST(SettingsPlace, OnlyACopyInAFolderOfItsOwnKeepsItsSettingsBeside) {
  constexpr unsigned kRoot = 0;
  constexpr unsigned kUser = 1000;
  // The owner and the write permission are passed in as plain values, so the cases need neither
  // these directories nor a run as root.
  struct Case {
    const char* directory;
    unsigned uid;
    unsigned owner;
    bool writable;
    bool beside;
  };
  // Each condition is broken on its own at least once. The /opt case with the user as owner shows
  // that the prefix alone is enough to refuse. A relative or empty directory is refused as well.
  const Case cases[] = {
      {"/home/rider/velkora/build/release/src/", kUser, kUser, true, true},
      {"/home/rider/Velkora-1.0-Linux/bin/", kUser, kUser, true, true},
      {"/root/velkora/build/src/", kRoot, kRoot, true, true},
      {"/usr/bin/", kRoot, kRoot, true, false},
      {"/usr/local/bin/", kRoot, kRoot, true, false},
      {"/usr/", kRoot, kRoot, true, false},
      {"/opt/velkora/bin/", kRoot, kRoot, true, false},
      {"/opt/velkora/bin/", kUser, kUser, true, false},
      {"/usrlocal/bin/", kUser, kUser, true, true},  // a name that only begins like a prefix
      {"/optics/bin/", kUser, kUser, true, true},
      {"/home/rider/velkora/bin/", kRoot, kUser, true, false},  // root running another's copy
      {"/home/shared/velkora/", kUser, 1001, true, false},      // a writable folder of another user
      {"/home/rider/velkora/bin/", kUser, kUser, false, false},
      {"relative/bin/", kUser, kUser, true, false},
      {"", kUser, kUser, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(programKeepsSettingsBeside(c.directory, c.uid, c.owner, c.writable), c.beside)
        << c.directory << " uid " << c.uid << " owner " << c.owner << " writable " << c.writable;
  }
}

// Width and height are handled separately. A size of 0 becomes 800 or 480; the position on that
// axis is centred only if it is 0 too, otherwise it is kept and the far edge follows from it.
TEST(WindowPlacement, OnlyAnUnplacedWindowIsCentred) {
  struct Case {
    const char* name;
    int32_t left, top, width, height, right, bottom;
    // The screen size is recorded only for an axis that was centred; elsewhere it stays 0.
    int32_t wantLeft, wantTop, wantRight, wantBottom, wantWidth, wantHeight, wantScreenW, wantScreenH;
  };
  // In "height lost, top 0" the left edge stays at 100 while top becomes (1080 - 480) / 2 = 300.
  // In "saturating" the right edge stops at INT32_MAX instead of overflowing, and the bottom is
  // INT32_MIN + 5 + 480.
  const Case cases[] = {
      {"first run", 0, 0, 0, 0, 0, 0, 560, 300, 1360, 780, 800, 480, 1920, 1080},
      {"placed", 10, 20, 640, 400, 650, 420, 10, 20, 650, 420, 640, 400, 0, 0},
      {"closed at the left edge", 0, 0, 640, 400, 640, 400, 0, 0, 640, 400, 640, 400, 0, 0},
      {"width lost, left kept", 100, 0, 0, 400, 0, 400, 100, 0, 900, 400, 800, 400, 0, 0},
      {"height lost, top 0", 100, 0, 640, 0, 740, 0, 100, 300, 740, 780, 640, 480, 0, 1080},
      {"saturating", INT32_MAX - 5, INT32_MIN + 5, 0, 0, 0, 0, INT32_MAX - 5, INT32_MIN + 5, INT32_MAX, INT32_MIN + 485,
       800, 480, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsRecord s{};
    s.windowLeft = c.left;
    s.windowTop = c.top;
    s.windowWidth = c.width;
    s.windowHeight = c.height;
    s.windowRight = c.right;
    s.windowBottom = c.bottom;
    placeWindow(s, 1920, 1080);
    EXPECT_EQ(s.windowLeft, c.wantLeft);
    EXPECT_EQ(s.windowTop, c.wantTop);
    EXPECT_EQ(s.windowRight, c.wantRight);
    EXPECT_EQ(s.windowBottom, c.wantBottom);
    EXPECT_EQ(s.windowWidth, c.wantWidth);
    EXPECT_EQ(s.windowHeight, c.wantHeight);
    EXPECT_EQ(s.screenWidth, c.wantScreenW);
    EXPECT_EQ(s.screenHeight, c.wantScreenH);
  }
  // An odd screen: integer division towards zero.
  SettingsRecord s{};
  // (801 - 800) / 2 is 0, and (479 - 480) / 2 is also 0; rounding down would give a top of -1.
  placeWindow(s, 801, 479);
  EXPECT_EQ(s.windowLeft, 0);
  EXPECT_EQ(s.windowTop, 0);
}

// Fitting settles the size first and then the position. A positive stored size is preferred, then
// the distance between the edges, then 800 x 480 centred. The size is limited to the area, and the
// window is moved until it lies inside.
TEST(WindowPlacement, AStoredRectangleIsFittedToTheAvailableArea) {
  // An area that does not start at 0, 0 (a panel on the left and at the top).
  const platform::ScreenArea area{40, 30, 1880, 1050};
  struct Case {
    const char* name;
    int32_t left, top, right, bottom, width, height;
    int32_t wantLeft, wantTop, wantRight, wantBottom;
  };
  // "Beyond the right edge" keeps its 800 x 600 and moves to 1920 - 800 = 1120 and 1080 - 600 =
  // 480. "No positive size" is centred within the area: 40 + (1880 - 800) / 2 = 580 and 30 + (1050
  // - 480) / 2 = 315.
  const Case cases[] = {
      {"inside: unchanged", 100, 100, 900, 700, 800, 600, 100, 100, 900, 700},
      {"filling the area", 40, 30, 1920, 1080, 1880, 1050, 40, 30, 1920, 1080},
      {"right and bottom near INT_MAX", 100, 100, INT32_MAX - 3, INT32_MAX, 800, 600, 100, 100, 900, 700},
      {"huge with huge sizes", 0, 0, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 40, 30, 1920, 1080},
      {"INT_MIN edges", INT32_MIN, INT32_MIN, 800, 600, 800, 600, 40, 30, 840, 630},
      {"beyond the right edge", 1800, 900, 2600, 1500, 800, 600, 1120, 480, 1920, 1080},
      {"left of the area", -5000, 100, -4200, 700, 800, 600, 40, 100, 840, 700},
      {"stored size lost: edges used", 3000, 100, 3800, 700, 0, 0, 1120, 100, 1920, 700},
      {"no positive size", 500, 500, 400, 400, -100, -100, 580, 315, 1380, 795},
      {"INT_MIN sizes", 0, 0, 0, 0, INT32_MIN, INT32_MIN, 580, 315, 1380, 795},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsRecord s{};
    s.windowLeft = c.left;
    s.windowTop = c.top;
    s.windowRight = c.right;
    s.windowBottom = c.bottom;
    s.windowWidth = c.width;
    s.windowHeight = c.height;
    fitWindowToScreen(s, area);
    EXPECT_EQ(s.windowLeft, c.wantLeft);
    EXPECT_EQ(s.windowTop, c.wantTop);
    EXPECT_EQ(s.windowRight, c.wantRight);
    EXPECT_EQ(s.windowBottom, c.wantBottom);
    // Once the rectangle has changed, the stored sizes must agree with the new edges, or the next
    // start would work from a size that no longer fits them.
    if (c.wantLeft != c.left || c.wantRight != c.right) {
      EXPECT_EQ(s.windowWidth, c.wantRight - c.wantLeft);
      EXPECT_EQ(s.windowHeight, c.wantBottom - c.wantTop);
    }
  }
  // A screen smaller than the first-run window.
  SettingsRecord s{};
  // Gives a width of -1 and a height of 0, so the 800 x 480 default applies and is then cut to the
  // 640 x 400 screen.
  s.windowRight = -1;
  fitWindowToScreen(s, {0, 0, 640, 400});
  EXPECT_EQ(s.windowLeft, 0);
  EXPECT_EQ(s.windowRight, 640);
  EXPECT_EQ(s.windowBottom, 400);
  // No known area: a sane rectangle stays, an absurd one becomes 800 x 480.
  SettingsRecord sane{};
  sane.windowLeft = -200;
  sane.windowRight = 600;
  sane.windowBottom = 500;
  // An empty area gives nothing to fit to, so even a window that starts at -200 is left where it
  // is.
  fitWindowToScreen(sane, {});
  EXPECT_EQ(sane.windowLeft, -200);
  EXPECT_EQ(sane.windowRight, 600);
  SettingsRecord absurd{};
  absurd.windowRight = INT32_MAX;
  // A height of 500 would pass by itself, but the absurd width causes the whole rectangle to be
  // replaced.
  absurd.windowBottom = 500;
  fitWindowToScreen(absurd, {});
  EXPECT_EQ(absurd.windowRight, 800);
  EXPECT_EQ(absurd.windowBottom, 480);
}

TEST_F(ParameterFileTest, AHugeStoredRectangleIsFittedAndWrittenBackFitted) {
  std::vector<uint8_t> image = expectedFirstRunFile();
  writeU32le(&image[12 + 44], 0x7FFFFFFF);  // windowRight
  writeU32le(&image[12 + 48], 0x7FFFFFFE);  // windowBottom
  writeBytes(parFile(), image);
  ASSERT_EQ(startUp(), 0);
  const SettingsRecord& s = savedSettings();
  EXPECT_LE(s.windowRight, 1920);
  EXPECT_LE(s.windowBottom, 1080);
  // Guards against a fit that meets the limits above by collapsing the window to nothing.
  EXPECT_GT(s.windowRight - s.windowLeft, 0);
  EXPECT_GT(s.windowBottom - s.windowTop, 0);
  // The file no longer holds the rectangle that broke the start.
  const std::vector<uint8_t> after = readBytes(parFile());
  EXPECT_EQ(static_cast<int32_t>(readU32le(&after[12 + 44])), s.windowRight);
}

TEST_F(ParameterFileTest, AFileThatExistsButCannotBeReadIsKept) {
  // A directory in the file's place; as root a mode of 000 would still read.
  std::filesystem::create_directory(parFile());
  EXPECT_FALSE(readParameterFile());
  // readParameterFile returns false here just as on a first run; this flag is what tells the two
  // apart and holds back later writes.
  EXPECT_TRUE(parameterFileState().unreadable);
  placeWindow();
  // Succeeds although nothing is written: an unreadable file must not stop the program from
  // starting.
  ASSERT_EQ(startSettings(), 0);
  // The run goes on with the defaults...
  EXPECT_EQ(workingSettings().bodyWeight, 60);
  EXPECT_STREQ(workingSettings().profileFileName, "default.pro");
  EXPECT_EQ(parameterFileNotice(),
            "status : failed to read .par file; the defaults are used and the file is kept as it is");
  // ... and neither start-up nor exit replaces what is there.
  EXPECT_EQ(writeParameterFileAtExit({10, 10, 810, 490}), 0);
  EXPECT_EQ(writeParameterFile(), 1);
  EXPECT_TRUE(std::filesystem::is_directory(parFile()));
  EXPECT_EQ(tmp.entries(), std::vector<std::string>{"Velkora.par"});
  EXPECT_TRUE(headless.messages().empty());

  // A file without read permission (only meaningful when not root).
  if (::geteuid() != 0) {
    std::filesystem::remove(parFile());
    const std::vector<uint8_t> old = expectedFirstRunFile();
    writeBytes(parFile(), old);
    // Taking the permissions from the file does not prevent replacing it, since a rename needs
    // rights on the directory only. The comparison at the end therefore really tests that no save
    // took place.
    std::filesystem::permissions(parFile(), std::filesystem::perms::none);
    // Clears the flag left by the directory case, so that the second start has to find out for
    // itself that the file cannot be read.
    resetParameterFileState();
    ASSERT_EQ(startUp(), 0);
    EXPECT_TRUE(parameterFileState().unreadable);
    writeParameterFileAtExit({10, 10, 810, 490});
    // Must come before readBytes, which could not open the file otherwise.
    std::filesystem::permissions(parFile(), std::filesystem::perms::owner_all);
    EXPECT_EQ(readBytes(parFile()), old);
  }
}

// Out-of-range values are replaced one by one and counted, while valid neighbours stay. Array
// entries beyond the count in use are not judged, and neither are values that a dialog checks
// later.
TEST_F(ParameterFileTest, ValuesOutsideTheirPageLimitsTakeTheirDefaults) {
  SettingsRecord stored{};
  applyDefaults(stored);
  // Places the window beforehand so that the rectangle in the file is already a valid one.
  placeWindow(stored, 1920, 1080);
  stored.bodyWeight = 72.5;           // in range: kept
  stored.wheelResistVelocity[0] = 0;  // below 40
  stored.ridingPosition = INT32_MIN;
  stored.chainringCount = 3;          // now the third ring is used...
  stored.chainringTeeth[2] = 20;      // ... and too small
  stored.sprocketTeeth[14] = 99;      // unused (11 sprockets): kept
  stored.brakePartWeight[3] = 1e308;  // every brake entry is checked here
  stored.simulationKind = 6;
  stored.energyEfficiency = std::numeric_limits<double>::quiet_NaN();
  stored.simPower[1] = 1e300;  // a dialog value: the dialog checks it
  std::vector<uint8_t> image(2428, 0);
  encodeRecord(settingsFields(), &stored, image.data() + 12);
  writeBytes(parFile(), image);

  ASSERT_EQ(startUp(), 0);
  const SettingsRecord& s = savedSettings();
  // The six are wheelResistVelocity[0], ridingPosition, chainringTeeth[2], brakePartWeight[3],
  // simulationKind and energyEfficiency.
  EXPECT_EQ(parameterFileState().outOfRange, 6);
  EXPECT_EQ(s.bodyWeight, 72.5);
  EXPECT_EQ(s.wheelResistVelocity[0], 50);
  EXPECT_EQ(s.ridingPosition, 2);
  EXPECT_EQ(s.chainringCount, 3);
  EXPECT_EQ(s.chainringTeeth[2], 33);
  EXPECT_EQ(s.sprocketTeeth[14], 99);
  EXPECT_EQ(s.brakePartWeight[3], 100);
  EXPECT_EQ(s.simulationKind, 0);
  EXPECT_EQ(s.energyEfficiency, 0.2);
  // Huge but finite, so it is also left alone by the replacement of non-finite numbers.
  EXPECT_EQ(s.simPower[1], 1e300);
  EXPECT_EQ(parameterFileNotice(), "status : .par file held out-of-range values; their defaults are used");
  // The repaired values are what the file holds from now on.
  const std::vector<uint8_t> after = readBytes(parFile());
  // Offset 304 within the profile block, which is 816 in the record: wheelResistVelocity[0].
  EXPECT_EQ(readF64le(&after[12 + 512 + 304]), 50);

  // A sound file says nothing.
  resetSettingsRecords();
  resetParameterFileState();
  // Reads the file repaired by the first start. It still holds the unused sprocket of 99 and the
  // power of 1e300, so neither of them may raise the notice.
  ASSERT_EQ(startUp(), 0);
  EXPECT_EQ(parameterFileNotice(), "");
}

TEST_F(ParameterFileTest, StartUpRemovesTemporariesOfAKilledSave) {
  // Provides the number of a process that has certainly ended. The child leaves through _exit so
  // that it does not run the exit handlers or flush the buffers inherited from the test program,
  // and waitpid reaps it, since an unreaped child would still count as existing.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  const std::string gone = std::to_string(child);
  // Two forms of temporary name carry the process number, one with a leading dot and dashes and
  // one without the dot; both have to be recognised.
  writeBytes(tmp.file(".Velkora.par.tmp-" + gone + "-0"), {1, 2});
  writeBytes(tmp.file("Velkora.par.tmp" + gone + "-4"), {1, 2});
  // Without --save velkora-cli writes nothing, but it reads the file.
  EXPECT_FALSE(readParameterFile());
  // Reading alone has cleared the directory, with no save involved.
  EXPECT_TRUE(tmp.entries().empty());
}

}  // namespace
}  // namespace velkora
