// The writing side: header layouts, the file write (complete or absent),
// field value routines, sport override, speed conversion, destination paths.

#include "fit/fit_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/file_io.h"
#include "fit/fit_crc.h"
#include "fit_fixture.h"
#include "fit_test_support.h"
#include "ride/activity_model.h"
#include "ride/fit_destination.h"

namespace velkora {
namespace {

using fixture::f16;
using fixture::f32;
using fixture::f8;
using fixture::FitImage;

// Unlike the section helper of the walk tests, this reads a complete image with header and CRC,
// and expects it to be accepted.
FitFileBuffer load(const std::vector<uint8_t>& bytes) {
  uint32_t code = 99;
  FitFileBuffer buffer = fixture::loadImage(bytes, &code);
  EXPECT_EQ(code, 0u);
  return buffer;
}

// Two message types and three records, 42 bytes of data section. The tests choose the header size
// when they call file().
FitImage sample() {
  FitImage image;
  image.define(0, 0, {f8(0), f16(1)}).data(0, {4, 1});
  image.define(1, 20, {f32(253), f16(6)}).data(1, {1000, 5000}).data(1, {1001, 5100});
  return image;
}

// A destination copied from a source, with its header in a layout.
FitFileBuffer copyOf(const FitFileBuffer& source, FitLayout layout) {
  FitFileBuffer destination;
  EXPECT_EQ(allocateFitData(destination, source.dataSize), 0u);
  // Must be set before the header is built, because the header records the destination's data
  // size.
  destination.dataSize = source.dataSize;
  std::memcpy(destination.data.get(), source.data.get(), static_cast<size_t>(source.dataSize));
  BuildFitHeader(destination, source, layout);
  // Comes last: the file CRC covers the header bytes as well as the data, so a header built
  // afterwards would no longer match it.
  computeFitFileCrc(destination);
  return destination;
}

// Modern gives a 14-byte header and Legacy a 12-byte one, whatever the source had. Keep takes the
// size from the source.
TEST(BuildFitHeader, Layouts) {
  const FitFileBuffer legacy = load(sample().file(12));
  const FitFileBuffer modern = load(sample().file(14));
  struct Case {
    const FitFileBuffer* source;
    FitLayout layout;
    int size;
  } cases[] = {
      {&legacy, FitLayout::Modern, 14},
      {&modern, FitLayout::Legacy, 12},
      {&legacy, FitLayout::Keep, 12},
      {&modern, FitLayout::Keep, 14},
  };
  for (const Case& c : cases) {
    FitFileBuffer d = copyOf(*c.source, c.layout);
    EXPECT_EQ(d.header[0], c.size);
    EXPECT_EQ(d.header[1], 0x10);
    // Header numbers are little-endian: 2093 is 0x082D, stored as 2D 08.
    EXPECT_EQ(d.header[2] | (d.header[3] << 8), 2093);
    EXPECT_EQ(std::memcmp(d.header + 8, ".FIT", 4), 0);
    // The header CRC covers the first 12 bytes and is filled in for both layouts, even though a
    // 12-byte header is written to disk without it.
    const uint16_t headerCrc = FitCrc16(d.header, 12, nullptr, 0);
    EXPECT_EQ(d.header[12] | (d.header[13] << 8), headerCrc);
    // The file CRC runs over as many header bytes as the layout writes. With 14 bytes it therefore
    // includes the header CRC.
    EXPECT_EQ(d.fileCrc,
              FitCrc16(d.header, static_cast<size_t>(c.size), d.data.get(), static_cast<size_t>(d.dataSize)));
  }
  // The data size written is the destination's.
  FitFileBuffer grown;
  // 70000 is 0x011170 and needs a third byte, so a size cut to 16 bits would show up as 4464. No
  // data is allocated, as building the header needs only the size.
  grown.dataSize = 70000;
  BuildFitHeader(grown, modern, FitLayout::Keep);
  EXPECT_EQ(grown.header[4] | (grown.header[5] << 8) | (grown.header[6] << 16), 70000);
}

class WriteFitFileTest : public ::testing::Test {
 protected:
  // The injected fault outlives a single call, so it is cleared here even when a test ends early
  // on a failed assertion. Otherwise it could break a write in the next test.
  void TearDown() override { injectWriteFault(WriteFault::None); }
  fixture::ScratchDir dir;
};

TEST_F(WriteFitFileTest, RoundTripInBothLayouts) {
  const FitFileBuffer legacy = load(sample().file(12));
  for (FitLayout layout : {FitLayout::Modern, FitLayout::Legacy}) {
    const FitFileBuffer d = copyOf(legacy, layout);
    // Both layouts go to the same path, so the second round also replaces an existing file with a
    // shorter one.
    const std::string path = dir.file("out.fit");
    ASSERT_EQ(WriteFitFile(d, path.c_str()), 0u);
    const std::vector<uint8_t> bytes = fixture::readFile(path);
    const int headerSize = layout == FitLayout::Modern ? 14 : 12;
    // Header, data section and the 2-byte file CRC, with nothing else in the file.
    ASSERT_EQ(bytes.size(), static_cast<size_t>(headerSize + d.dataSize + 2));
    // Read back: accepted with its CRC and the same data section.
    FitFileBuffer back;
    // The order matters: checking the file fills in the sizes, the allocation without a size
    // argument relies on them, and only then is there room to read the data into.
    ASSERT_EQ(CheckFitFile(back, path.c_str()), 0u);
    ASSERT_EQ(allocateFitData(back), 0u);
    ASSERT_EQ(ReadFitFile(back, path.c_str()), 0u);
    EXPECT_EQ(fitHeaderSize(back), headerSize);
    EXPECT_EQ(std::memcmp(back.data.get(), legacy.data.get(), static_cast<size_t>(d.dataSize)), 0);
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.fit"});  // no temporary left
}

TEST_F(WriteFitFileTest, AFailedWriteLeavesNoFileAndTheOldOneIntact) {
  const FitFileBuffer d = copyOf(load(sample().file(14)), FitLayout::Keep);
  const std::string path = dir.file("ride.fit");
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  // A file takes three writes, and each is made to fail in turn. The fault is set again in every
  // round, since a round uses it up.
  for (int failing : {1, 2, 3}) {  // header, data, file CRC
    ASSERT_TRUE(fixture::writeFile(path, old));
    injectWriteFault(WriteFault::Write, failing);
    EXPECT_EQ(WriteFitFile(d, path.c_str()), 1u) << failing;
    // The old content must survive a failure at any stage, so the destination cannot be truncated
    // or overwritten before the new file is complete.
    EXPECT_EQ(fixture::readFile(path), old);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"ride.fit"});
  }
  const std::string fresh = dir.file("fresh.fit");
  // Here every write succeeds and only the close fails, which must still count as a failed write.
  // No reset follows, yet the next write is expected to succeed, so a fault fires once.
  injectWriteFault(WriteFault::Close);
  EXPECT_EQ(WriteFitFile(d, fresh.c_str()), 1u);
  struct stat st;
  // This path did not exist before, so after the failure it must still not exist, not even as an
  // empty or partial file.
  EXPECT_NE(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"ride.fit"});
  // Replacing works once writes succeed.
  EXPECT_EQ(WriteFitFile(d, path.c_str()), 0u);
  EXPECT_EQ(fixture::readFile(path).size(), static_cast<size_t>(14 + d.dataSize + 2));
}

TEST_F(WriteFitFileTest, UncreatableDestinations) {
  const FitFileBuffer d = copyOf(load(sample().file(14)), FitLayout::Keep);
  EXPECT_EQ(WriteFitFile(d, dir.file("no/such/dir/x.fit").c_str()), 1u);
  EXPECT_EQ(WriteFitFile(d, dir.path().c_str()), 1u);  // a directory
  EXPECT_EQ(WriteFitFile(d, ""), 1u);
  FitFileBuffer unallocated;
  // Claims 10 bytes while no data was allocated. The write must be refused with code 1 and not
  // read through a null pointer.
  unallocated.dataSize = 10;
  EXPECT_EQ(WriteFitFile(unallocated, dir.file("u.fit").c_str()), 1u);
  // None of the refused writes may leave anything behind, temporary files included.
  EXPECT_TRUE(dir.entries().empty());
}

TEST(PutFieldValue, ByteOrdersAndSizes) {
  struct Case {
    // Selects the routine under test. For 16 the value is narrowed to uint16_t before the call.
    int routine;  // 32, 16
    uint32_t value;
    uint8_t architecture;
    uint32_t size;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {32, 0x12345678, 1, 4, {0x12, 0x34, 0x56, 0x78}},
      {32, 0x12345678, 0, 4, {0x78, 0x56, 0x34, 0x12}},
      {32, 0x12345678, 0, 2, {0x78, 0x56}},
      {32, 0x12345678, 1, 2, {0x56, 0x78}},
      {32, 0x12345678, 0, 6, {0x78, 0x56, 0x34, 0x12, 0, 0}},
      {32, 0x12345678, 1, 6, {0, 0, 0x12, 0x34, 0x56, 0x78}},
      {32, 0x12345678, 0, 1, {0x78}},
      {16, 0xABCD, 0, 2, {0xCD, 0xAB}},
      {16, 0xABCD, 7, 2, {0xAB, 0xCD}},  // any non-zero architecture is big-endian
      {16, 0xABCD, 0, 4, {0xCD, 0xAB, 0, 0}},
      {16, 0xABCD, 1, 4, {0, 0, 0xAB, 0xCD}},
  };
  for (const Case& c : cases) {
    // Prefilled with 0xEE so that a byte the routine fails to write shows up. A field narrower
    // than the value keeps the low bytes, and a wider one is padded with zeros on its most
    // significant side: 0xABCD in 4 big-endian bytes is 00 00 AB CD.
    std::vector<uint8_t> field(c.size, 0xEE);
    if (c.routine == 32) {
      PutFieldValue32(field.data(), c.value, c.architecture, c.size);
    } else {
      PutFieldValue16(field.data(), static_cast<uint16_t>(c.value), c.architecture, c.size);
    }
    EXPECT_EQ(field, c.bytes) << std::hex << c.value << " size " << c.size;
  }
}

TEST(PutFieldValue, FromDouble) {
  // The fraction is dropped toward zero and the low 16 bits are kept: -1.5 becomes -1, or 0xFFFF,
  // and 70000.7 becomes 70000 - 65536 = 4464. For 1e300 the result is 0 because so large a double
  // is a multiple of 65536.
  struct Case {
    double value;
    uint16_t bits;
  } cases[] = {
      {2777.9, 2777},
      {-1.5, 0xFFFF},
      {-100.0, static_cast<uint16_t>(-100)},
      {70000.7, 70000 & 0xFFFF},
      {0.99, 0},
      {1e300, 0},
      {-1e300, 0},
      // Past the 64-bit integer range the low 16 bits still count.
      {4611686018427387904.0 + 1024.0, 0x0400},
      {-(4611686018427387904.0 + 1024.0), static_cast<uint16_t>(-1024)},
      {9223372036854775808.0 + 6144.0, 0x1800},
  };
  for (const Case& c : cases) {
    uint8_t field[2] = {0xEE, 0xEE};
    PutFieldValueFromDouble(field, c.value, 0, 2);
    EXPECT_EQ(field[0] | (field[1] << 8), c.bits) << c.value;
  }
  // NaN and the infinities have no integer part to keep, so the field is expected to be zero.
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    uint8_t field[2] = {0xEE, 0xEE};
    PutFieldValueFromDouble(field, bad, 1, 2);
    EXPECT_EQ(field[0] | field[1], 0);
  }
}

TEST(SportChoice, ValuesAndLabels) {
  // Compared character for character, so a label changed in kSportChoices has to be changed here
  // as well.
  const char* labels[] = {"generic", "running", "cycling",   "transition", "fitness",
                          "swiming", "walking", "sedentary", "all"};
  // The stored value is not the position in the list: the last two entries, at 7 and 8, stand for
  // 8 and 254.
  const uint8_t values[] = {0, 1, 2, 3, 4, 5, 6, 8, 254};
  // The bound comes from the program while both arrays here hold nine entries. Adding a sport
  // choice means extending them too, or the loop reads past their end.
  for (int i = 0; i < kSportChoiceCount; ++i) {
    EXPECT_STREQ(kSportChoices[i].label, labels[i]);
    EXPECT_EQ(sportChoiceValue(i), values[i]);
    EXPECT_STREQ(sportLabel(values[i]), labels[i]);
  }
  EXPECT_EQ(sportChoiceValue(7), 8);    // sedentary
  EXPECT_EQ(sportChoiceValue(8), 254);  // all
  // An index outside the list falls back to 0, the same value as generic, so the caller cannot
  // tell the two apart.
  EXPECT_EQ(sportChoiceValue(-1), 0);
  EXPECT_EQ(sportChoiceValue(9), 0);
  // 7 lies in the gap between the listed values 6 and 8. A value without a label gives a null
  // pointer, which callers have to check before printing.
  EXPECT_EQ(sportLabel(7), nullptr);
  // The field that holds the sport depends on the message: 5 in global message 18, 25 in 19, and
  // -1 where there is none.
  EXPECT_EQ(sportFieldOf(18), 5);
  EXPECT_EQ(sportFieldOf(19), 25);
  EXPECT_EQ(sportFieldOf(20), -1);
}

// Converted values are divided by 3.6 and the fraction is dropped: 10000 / 3.6 = 2777.7 gives
// 2777, written as D9 0A. Message and field number decide together, so field 13 is converted in
// message 19 but not in 18, and field 15 the other way round.
TEST(convertSpeedUnit, ConvertedFieldsAndCopiedOnes) {
  struct Case {
    uint16_t global;
    fixture::Field field;
    uint64_t value;
    bool bigEndian;
    bool converted;
    std::vector<uint8_t> written;
  } cases[] = {
      {20, {6, 2, 0x84}, 10000, false, true, {0xD9, 0x0A}},                         // 2777
      {20, {6, 2, 0x84}, 36000, true, true, {0x27, 0x10}},                          // 10000, big-endian
      {20, {32, 2, 0x83}, static_cast<uint16_t>(-360), false, true, {0x9C, 0xFF}},  // -100
      {20, {17, 3, 0x02}, 0x0A0B24, false, true, {10, 0, 0}},                       // first byte 36 -> 10
      {20, {73, 4, 0x86}, 36000000, false, true, {0x80, 0x96, 0x98, 0x00}},
      {19, {14, 2, 0x84}, 54000, false, true, {0x98, 0x3A}},  // 15000
      {19, {13, 2, 0x84}, 36, false, true, {10, 0}},
      {19, {110, 4, 0x86}, 360, false, true, {100, 0, 0, 0}},
      {18, {15, 2, 0x84}, 3600, false, true, {0xE8, 0x03}},
      {18, {124, 4, 0x86}, 36, false, true, {10, 0, 0, 0}},
      {18, {13, 2, 0x84}, 3600, false, false, {}},  // not a speed of sessions
      {19, {15, 2, 0x84}, 3600, false, false, {}},
      {21, {6, 2, 0x84}, 3600, false, false, {}},
  };
  for (const Case& c : cases) {
    FitImage image;
    // An unrelated field comes first, so the field under test has index 1. The second argument of
    // convertSpeedUnit is that position in the definition, not the field number.
    image.define(0, c.global, {f8(200), c.field}, c.bigEndian).data(0, {1, c.value});
    FitFileBuffer buffer = load(image.file(14));
    // The checks sit inside the callback, so without this flag the test would pass even if no data
    // message were ever delivered.
    bool seen = false;
    walkFitMessages(buffer, [&](const FitMessage& m) {
      if (m.isDefinition()) return;
      seen = true;
      std::vector<uint8_t> out(c.field.size, 0xEE);
      EXPECT_FALSE(convertSpeedUnit(m, 0, out.data()));
      const bool converted = convertSpeedUnit(m, 1, out.data());
      EXPECT_EQ(converted, c.converted) << c.global << "/" << int(c.field.number);
      // When the function returns false it must leave the output untouched, so the 0xEE filling is
      // expected to be still there.
      const std::vector<uint8_t> expected = converted ? c.written : std::vector<uint8_t>(c.field.size, 0xEE);
      EXPECT_EQ(out, expected) << c.global << "/" << int(c.field.number);
      EXPECT_FALSE(convertSpeedUnit(m, 2, out.data()));  // past the definition
    });
    EXPECT_TRUE(seen);
  }
}

// Needs the headless platform because the error messages of the path check are recorded there and
// read back by the test.
class DestinationPath : public fixture::WithPlatform {
 protected:
  fixture::ScratchDir dir;
};

TEST_F(DestinationPath, ExtensionsDirectoriesAndNames) {
  struct Case {
    std::string path;
    uint32_t code;
    std::string result;
    const char* message;
  } cases[] = {
      {dir.file("out"), 0, dir.file("out.fit"), nullptr},
      {dir.file("out.FIT"), 0, dir.file("out.FIT"), nullptr},
      {dir.file("out.fit"), 0, dir.file("out.fit"), nullptr},
      {dir.file("out.Fit"), 0, dir.file("out.Fit.fit"), nullptr},
      {dir.file("ride.txt"), 0, dir.file("ride.txt.fit"), nullptr},
      {dir.file("missing/out.fit"), 1, dir.file("missing/out.fit"), "not existing directory for a destination file"},
      {dir.path() + "/", 1, dir.path() + "/", "not existing filename for a destination file"},
      {"relative-name", 0, "relative-name.fit", nullptr},  // the current directory
  };
  for (const Case& c : cases) {
    // Drops the messages of earlier cases, so that the last one recorded belongs to this path.
    headless.clearRecords();
    // A copy, since the check edits the path in place when it adds the extension. Only .fit and
    // .FIT count as present, so out.Fit becomes out.Fit.fit.
    std::string path = c.path;
    EXPECT_EQ(CheckDestinationPath(path), c.code) << c.path;
    // In the two failing cases the expected result equals the input: a rejected path comes back
    // unchanged.
    EXPECT_EQ(path, c.result);
    const auto messages = headless.messages();
    if (c.message) {
      // Fatal on purpose, because back() on an empty list would be undefined.
      ASSERT_FALSE(messages.empty()) << c.path;
      EXPECT_EQ(messages.back().text, c.message);
      EXPECT_EQ(messages.back().title, "error");
    }
  }
}

TEST_F(DestinationPath, FixedFieldsNeverOverflow) {
  // This slot holds its path in a fixed array, so the extension can be added only where there is
  // room for it and the terminator.
  ToolFileSlot slot{};
  std::snprintf(slot.path, sizeof slot.path, "%s", dir.file("a").c_str());
  EXPECT_EQ(CheckDestinationPath(slot.path), 0u);
  EXPECT_EQ(std::string(slot.path), dir.file("a.fit"));
  // A name that fills the field: ".fit" has no room.
  const std::string longName = dir.path() + "/" + std::string(259 - dir.path().size() - 1, 'n');
  // longName is 259 characters whatever the length of the scratch directory, since the name part
  // makes up the difference. With the terminator that takes 260 bytes.
  std::snprintf(slot.path, sizeof slot.path, "%s", longName.c_str());
  EXPECT_EQ(CheckDestinationPath(slot.path), 1u);
  // On failure the name must be left whole, neither cut short nor given part of the extension.
  EXPECT_EQ(std::string(slot.path), longName);
}

TEST(NumberedFileName, Examples) {
  struct Case {
    const char* path;
    uint32_t number;
    const char* result;
  } cases[] = {
      {"/rides/tour.fit", 7, "/rides/tour_007.fit"},     {"/rides/tour.fit", 1234, "/rides/tour_1234.fit"},
      {"/rides/tour.fit", 0, "/rides/tour_000.fit"},     {"/rides/tour.fit", 42, "/rides/tour_042.fit"},
      {"/rides/tour.a.FIT", 3, "/rides/tour.a_003.FIT"}, {"/rides/tour", 7, "/rides/tour_007"},
      {"/rides.old/tour", 7, "/rides.old/tour_007"},     {"tour.fit", 12, "tour_012.fit"},
  };
  // The number has at least three digits and is never cut, so 7 gives _007 and 1234 gives _1234.
  // It goes before the last dot of the file name only: the dot in /rides.old/tour belongs to the
  // directory, so the number is added at the end.
  for (const Case& c : cases) EXPECT_EQ(NumberedFileName(c.path, c.number), c.result) << c.path;
}

}  // namespace
}  // namespace velkora
