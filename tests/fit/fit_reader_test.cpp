// Accepting and reading FIT files: extension and signature, the header
// layouts, the untrusted data size, the file CRC.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "fit/fit_crc.h"
#include "fit/fit_file.h"
#include "fit_fixture.h"
#include "fit_test_support.h"
#include "ride/fit_source.h"

namespace velkora {
namespace {

using fixture::FitImage;
using fixture::ScratchDir;

// Pins down the codes of the FIT reader, starting from its checksum and ending at the splitting of
// paths. Most tests take the small image from smallActivity(), damage chosen bytes, write it to a
// scratch folder and pass it through CheckFitFile, allocateFitData and ReadFitFile in that order,
// because the check finds the size that is allocated and then read. The same codes are expected
// from readFitSource, which joins the steps, and from an image in memory: 1 for a wrong name or
// signature, 2 for a file that cannot be opened, 4 for sizes that do not fit, 8 for a CRC
// mismatch.
TEST(FitCrc16, CheckValueAndEmptyInput) {
  const char* digits = "123456789";
  EXPECT_EQ(FitCrc16(reinterpret_cast<const uint8_t*>(digits), 9, nullptr, 0), 0xBB3D);
  // Header and data are one stream, wherever it is cut.
  EXPECT_EQ(FitCrc16(reinterpret_cast<const uint8_t*>(digits), 4, reinterpret_cast<const uint8_t*>(digits) + 4, 5),
            0xBB3D);
  EXPECT_EQ(FitCrc16(nullptr, 0, nullptr, 0), 0);
}

// Compares the block update with one call of fitCrc16Byte per byte, the slow result being the
// reference.
TEST(FitCrc16, FastPathEqualsNibbleSteps) {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<uint8_t> bytes(1000);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  // Lengths just below, at and above 8 and 16 show up leftover bytes that are dropped or counted
  // twice.
  for (size_t length : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 999u, 1000u}) {
    uint16_t slow = 0;
    for (size_t i = 0; i < length; ++i) slow = fitCrc16Byte(slow, bytes[i]);
    EXPECT_EQ(fitCrc16Update(0, bytes.data(), length), slow) << length;
  }
}

// A small valid data section: a file_id and one record.
FitImage smallActivity() {
  FitImage image;
  // This definition takes 9 bytes and its message 2; the record's take 12 and 9. The data section
  // is thus 32 bytes, and the whole file 48 with a 14-byte header or 46 with a 12-byte one.
  image.define(0, 0, {fixture::f8(0)}).data(0, {4});
  // The position 0x20000000 is 2^29 semicircles, which is 45 degrees.
  image.define(1, 20, {fixture::f32(253), fixture::s32(0)}).data(1, {1000, 0x20000000});
  return image;
}

class FitReaderFiles : public ::testing::Test {
 protected:
  // Writing to a name already used replaces the file, which the read tests rely on to change a
  // file behind the reader's back.
  std::string put(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir.file(name);
    // An ASSERT cannot stand in a function that returns a value, so a failed write is recorded and
    // the test goes on.
    EXPECT_TRUE(fixture::writeFile(path, bytes));
    return path;
  }
  ScratchDir dir;
};

TEST_F(FitReaderFiles, CheckFitFileCodes) {
  const std::vector<uint8_t> good = smallActivity().file(14);
  std::vector<uint8_t> badSignature = good;
  // The signature ".FIT" fills header bytes 8 to 11, so this turns it into ".GIT".
  badSignature[9] = 'G';
  // 45 bytes remain where header, data and CRC need 14 + 32 + 2 = 48.
  std::vector<uint8_t> truncated(good.begin(), good.end() - 3);
  // Read as a signed 32-bit number this size is -16, so a plain "larger than the file" test on the
  // signed value would let it through.
  const std::vector<uint8_t> hugeSize = smallActivity().file(14, 0xFFFFFFF0);
  const std::vector<uint8_t> tooShort(good.begin(), good.begin() + 10);
  std::vector<uint8_t> noCrc(good.begin(), good.end() - 1);

  struct Case {
    const char* name;
    const std::vector<uint8_t>* bytes;
    uint32_t code;
  } cases[] = {
      {"ride.fit", &good, 0},
      {"RIDE.FIT", &good, 0},
      {"ride.Fit", &good, 1},
      {"ride.tcx", &good, 1},
      {"ride.gpx", &good, 1},
      {"ride.kml", &good, 1},
      {"ride", &good, 1},
      {"ride.fit.txt", &good, 1},
      {"badsig.fit", &badSignature, 1},
      {"truncated.fit", &truncated, 4},  // data section runs past the end
      {"huge.fit", &hugeSize, 4},        // never trusted for an allocation
      {"short.fit", &tooShort, 4},       // not even a header
      {"nocrc.fit", &noCrc, 4},          // file CRC cut off
  };
  // The same good bytes give 0 or 1 depending on the name alone, and the extension has to be all
  // lower or all upper case.
  for (const Case& c : cases) {
    const std::string path = put(c.name, *c.bytes);
    FitFileBuffer buffer;
    EXPECT_EQ(CheckFitFile(buffer, path.c_str()), c.code) << c.name;
  }
  FitFileBuffer buffer;
  EXPECT_EQ(CheckFitFile(buffer, dir.file("missing.fit").c_str()), 2u);
  // An empty path has no extension and so gives 1, not the 2 of a file that cannot be opened.
  EXPECT_EQ(CheckFitFile(buffer, ""), 1u);
  // A directory with a FIT name is no file that can be opened.
  const std::string folder = dir.file("folder.fit");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  EXPECT_EQ(CheckFitFile(buffer, folder.c_str()), 2u);
}

TEST_F(FitReaderFiles, BothHeaderLayoutsPassTheCrcOfTheirOwnHeader) {
  const FitImage image = smallActivity();
  // The fixture stores the size byte as given but adds a header CRC for 14 only, so the files for
  // 13 and 0 have twelve header bytes.
  for (int headerSize : {12, 14, 13, 0}) {  // any size byte other than 14 means 12
    const std::string path = put("h" + std::to_string(headerSize) + ".fit", image.file(headerSize));
    FitFileBuffer buffer;
    ASSERT_EQ(CheckFitFile(buffer, path.c_str()), 0u);
    EXPECT_EQ(buffer.dataSize, static_cast<int32_t>(image.dataSection().size()));
    ASSERT_EQ(allocateFitData(buffer), 0u);
    EXPECT_EQ(ReadFitFile(buffer, path.c_str()), 0u) << headerSize;
    EXPECT_EQ(fitHeaderSize(buffer), headerSize == 14 ? 14 : 12);
    EXPECT_EQ(buffer.protocolVersion, 0x10);
    // The bytes 0x2D and 0x08 are stored low byte first: 0x082D is 2093.
    EXPECT_EQ(buffer.profileVersion, 2093);
    EXPECT_EQ(std::memcmp(buffer.data.get(), image.dataSection().data(), image.dataSection().size()), 0);
    if (headerSize != 14) {
      // After a 12-byte header the data section begins at byte 12, here with 0x40. A reader that
      // took 14 bytes and left them there would fail on this line.
      EXPECT_EQ(buffer.header[12], 0);
      EXPECT_EQ(buffer.header[13], 0);
    }
  }
}

TEST_F(FitReaderFiles, ReadFitFileFailures) {
  const std::vector<uint8_t> good = smallActivity().file(14);

  // A wrong header CRC alone does not refuse a file... as long as the file CRC
  // covers the header as stored.
  {
    FitImage image = smallActivity();
    std::vector<uint8_t> bytes = image.file(14);
    bytes[12] ^= 0xFF;
    // The sum is taken over the header with its altered CRC byte, so the file CRC is right again
    // and just the header CRC is wrong.
    const uint16_t crc = FitCrc16(bytes.data(), 14, image.dataSection().data(), image.dataSection().size());
    bytes[bytes.size() - 2] = static_cast<uint8_t>(crc);
    bytes[bytes.size() - 1] = static_cast<uint8_t>(crc >> 8);
    const std::string path = put("hcrc.fit", bytes);
    FitFileBuffer buffer;
    ASSERT_EQ(CheckFitFile(buffer, path.c_str()), 0u);
    ASSERT_EQ(allocateFitData(buffer), 0u);
    EXPECT_EQ(ReadFitFile(buffer, path.c_str()), 0u);
  }
  // A changed data byte: CRC mismatch.
  {
    std::vector<uint8_t> bytes = good;
    // Byte 20 is the seventh byte of the data section. The sizes still agree, so the check passes
    // and the mismatch appears in the read.
    bytes[20] ^= 0x01;
    const std::string path = put("crc.fit", bytes);
    FitFileBuffer buffer;
    ASSERT_EQ(CheckFitFile(buffer, path.c_str()), 0u);
    ASSERT_EQ(allocateFitData(buffer), 0u);
    EXPECT_EQ(ReadFitFile(buffer, path.c_str()), 8u);
  }
  // The file grew between the check and the read: its header no longer
  // states the size that was allocated for.
  {
    const std::string path = put("grow.fit", good);
    FitFileBuffer buffer;
    ASSERT_EQ(CheckFitFile(buffer, path.c_str()), 0u);
    ASSERT_EQ(allocateFitData(buffer), 0u);
    FitImage bigger = smallActivity();
    // One more record makes the data section 41 bytes, while the buffer was allocated for 32.
    bigger.data(1, {1001, 0});
    put("grow.fit", bigger.file(14));
    EXPECT_EQ(ReadFitFile(buffer, path.c_str()), 4u);
  }
  // ... or was cut short after the check.
  {
    const std::string path = put("cut.fit", good);
    FitFileBuffer buffer;
    ASSERT_EQ(CheckFitFile(buffer, path.c_str()), 0u);
    ASSERT_EQ(allocateFitData(buffer), 0u);
    // 44 bytes are left: the file CRC and the last two data bytes are gone.
    put("cut.fit", std::vector<uint8_t>(good.begin(), good.end() - 4));
    EXPECT_EQ(ReadFitFile(buffer, path.c_str()), 4u);
  }
  // No data section allocated.
  {
    const std::string path = put("noalloc.fit", good);
    FitFileBuffer buffer;
    ASSERT_EQ(CheckFitFile(buffer, path.c_str()), 0u);
    // The check has set dataSize but there is no memory behind it, so the read has to refuse
    // before it copies anything.
    EXPECT_EQ(ReadFitFile(buffer, path.c_str()), 4u);
  }
  FitFileBuffer buffer;
  // This buffer has no data either, yet the code is 2 and not 4: failure to open takes precedence.
  EXPECT_EQ(ReadFitFile(buffer, dir.file("missing.fit").c_str()), 2u);
  const std::string folder = dir.file("folder.fit");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  EXPECT_EQ(ReadFitFile(buffer, folder.c_str()), 2u);
}

TEST_F(FitReaderFiles, TrailingBytesAfterTheFileCrcAreNotRead) {
  // The first file ends at byte 46. The second file and the stray byte after it must affect
  // neither the stated size nor the CRC.
  std::vector<uint8_t> chained = smallActivity().file(12);
  const std::vector<uint8_t> second = smallActivity().file(14);
  chained.insert(chained.end(), second.begin(), second.end());
  chained.push_back(0x55);
  const std::string path = put("chained.fit", chained);
  FitFileBuffer buffer;
  ASSERT_EQ(CheckFitFile(buffer, path.c_str()), 0u);
  ASSERT_EQ(allocateFitData(buffer), 0u);
  EXPECT_EQ(ReadFitFile(buffer, path.c_str()), 0u);
  EXPECT_EQ(static_cast<size_t>(buffer.dataSize), smallActivity().dataSection().size());
}

class FitSourceTest : public fixture::WithPlatform {
 protected:
  ScratchDir dir;
};

TEST_F(FitSourceTest, OpenCheckReadWithTheReadersCodesAndTexts) {
  std::vector<uint8_t> good = smallActivity().file(14);
  std::vector<uint8_t> badCrc = good;
  // Byte 15 lies in the data section, just behind the 14-byte header, so the header stays intact.
  badCrc[15] ^= 0x01;
  std::vector<uint8_t> longer = good;
  // Bytes 4 to 7 hold the data size, low byte first. 32 becomes 42 without a carry, and the file
  // would need 58 bytes but has 48.
  longer[4] = static_cast<uint8_t>(longer[4] + 10);  // data size past the end of the file
  ASSERT_TRUE(fixture::writeFile(dir.file("good.fit"), good));
  ASSERT_TRUE(fixture::writeFile(dir.file("bad.fit"), badCrc));
  ASSERT_TRUE(fixture::writeFile(dir.file("long.FIT"), longer));
  ASSERT_TRUE(fixture::writeFile(dir.file("ride.gpx"), good));
  const size_t crcAt = badCrc.size() - 2;
  char crcLine[96];
  // The stored value is the last two bytes, low byte first; the computed one covers the header and
  // the crcAt - 14 = 32 data bytes.
  std::snprintf(crcLine, sizeof crcLine, "bad.fit: byte %zu: file CRC 0x%04X stored, 0x%04X computed\n", crcAt,
                static_cast<unsigned>(badCrc[crcAt] | badCrc[crcAt + 1] << 8),
                static_cast<unsigned>(FitCrc16(badCrc.data(), 14, badCrc.data() + 14, crcAt - 14)));
  struct Case {
    const char* name;
    uint32_t code;
    // Expected under Report. For good.fit it is "before", because success leaves the status text
    // alone.
    const char* status;
    std::string diagnostic;  // where the reader failed, as velkora-cli shows it
  } cases[] = {
      {"good.fit", 0, "before", ""},
      {"ride.gpx", 1, "status : found an invalid file extension 'ride.gpx' not supported", ""},
      {"none.fit", 2, "status : failed to open the file 'none.fit'", ""},
      {"long.FIT", 4, "status : failed to read the file 'long.FIT' might be an invalid structure",
       "long.FIT: byte 4: the data section and its CRC run past the end of the file\n"},
      {"bad.fit", 8, "status : found invalid CRC. the file 'bad.fit' might be broken", crcLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name);
    // Quiet holds back the status text only; the code, the diagnostic and the release of the
    // buffer are the same in both rounds.
    for (const FitSourceFailure failure : {FitSourceFailure::Report, FitSourceFailure::Quiet}) {
      // Set anew each round, so that a text left by the previous one cannot satisfy the
      // comparison.
      headless.setStatusText("before");
      FitFileBuffer buffer;
      EXPECT_EQ(readFitSource(buffer, path.c_str(), failure), c.code);
      EXPECT_EQ(headless.statusText(), failure == FitSourceFailure::Report ? c.status : "before");
      // Taking the text must also empty it, or the second round would find the first round's line
      // as well.
      EXPECT_EQ(takeFitDiagnostics(), c.diagnostic);
      if (c.code == 0) {
        ASSERT_NE(buffer.data, nullptr);
        // 16 is the 14-byte header plus the 2-byte file CRC, which leaves the 32 data bytes.
        EXPECT_EQ(std::memcmp(buffer.data.get(), good.data() + 14, good.size() - 16), 0);
      } else {
        EXPECT_EQ(buffer.data, nullptr);  // released on every failure
        EXPECT_EQ(buffer.capacity, 0u);
      }
    }
  }
}

TEST(FitReaderImage, SameRulesAsTheFileCalls) {
  const std::vector<uint8_t> good = smallActivity().file(12);
  // The reader does not return 99 in these tests, so a call that never writes the code is noticed.
  uint32_t code = 99;
  FitFileBuffer buffer = fixture::loadImage(good, &code);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(static_cast<size_t>(buffer.dataSize), smallActivity().dataSection().size());

  std::vector<uint8_t> bad = good;
  bad[8] = 'x';
  fixture::loadImage(bad, &code);
  EXPECT_EQ(code, 1u);
  fixture::loadImage(std::vector<uint8_t>(good.begin(), good.end() - 1), &code);
  EXPECT_EQ(code, 4u);
  bad = good;
  // Here the stored CRC is changed and not the data; the result is the same 8.
  bad.back() ^= 1;
  fixture::loadImage(bad, &code);
  EXPECT_EQ(code, 8u);
  // The largest signed 32-bit size: adding the header and CRC to it in 32 bits would overflow, and
  // it must still give 4.
  fixture::loadImage(smallActivity().file(14, 0x7FFFFFFF), &code);
  EXPECT_EQ(code, 4u);
}

// The extension is what follows the last dot of the name, not of the path, so "/rides.old/tour"
// has none and "b.c.fit" gives "fit". Its case is kept.
TEST(FitFilePaths, NameAndExtension) {
  struct Case {
    const char* path;
    const char* name;
    const char* extension;
  } cases[] = {
      {"/rides/tour.fit", "tour.fit", "fit"},
      {"tour.FIT", "tour.FIT", "FIT"},
      {"/rides.old/tour", "tour", ""},
      {"/rides/", "", ""},
      {"noext", "noext", ""},
      {"/a/b.c.fit", "b.c.fit", "fit"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fitFileName(c.path), c.name) << c.path;
    EXPECT_EQ(fitFileExtension(c.path), c.extension) << c.path;
  }
}

}  // namespace
}  // namespace velkora
