// Files the FIT writer produces, decoded by the official FIT SDK: accepted in
// both header layouts, from either byte order, with the values intended.

#include <gtest/gtest.h>

#include <cstring>

#include "common/temp_dir.h"
#include "fit/fit_file.h"
#include "fit/fit_fixture.h"
#include "fit/fit_test_support.h"
#include "fit/fit_writer.h"
#include "interop/fit_sdk.h"

namespace velkora {
namespace {

using fixture::f16;
using fixture::f32;
using fixture::f8;
using fixture::FitImage;

// file_id, two records, a session (sport cycling), in one byte order.
FitImage ride(bool bigEndian) {
  FitImage image;
  image.define(0, 0, {{0, 1, fixture::kEnum}, f16(1), f32(4)}, bigEndian).data(0, {4, 1, 1000});
  image.define(1, 20, {f32(253), f16(6), f32(5)}, bigEndian).data(1, {1000, 5000, 0}).data(1, {1001, 5100, 510});
  image.define(2, 18, {f32(253), {5, 1, fixture::kEnum}, f16(14)}, bigEndian).data(2, {1001, 2, 5050});
  return image;
}

// The source's data section under a new header, written by WriteFitFile.
std::string writeCopy(const std::vector<uint8_t>& sourceFile, FitLayout layout, const std::string& path) {
  FitFileBuffer source = fixture::loadImage(sourceFile);
  FitFileBuffer destination;
  EXPECT_EQ(allocateFitData(destination, source.dataSize), 0u);
  destination.dataSize = source.dataSize;
  std::memcpy(destination.data.get(), source.data.get(), static_cast<size_t>(source.dataSize));
  BuildFitHeader(destination, source, layout);
  computeFitFileCrc(destination);
  EXPECT_EQ(WriteFitFile(destination, path.c_str()), 0u);
  return path;
}

TEST(FitWriterInterop, WrittenFilesDecodeWithTheirValues) {
  VELKORA_REQUIRE_FIT_SDK();
  test_support::TempDir tmp;
  for (const bool bigEndian : {false, true}) {
    for (const int headerSize : {12, 14}) {
      for (const FitLayout layout : {FitLayout::Keep, FitLayout::Legacy, FitLayout::Modern}) {
        SCOPED_TRACE(std::to_string(bigEndian) + " " + std::to_string(headerSize) + " " +
                     std::to_string(static_cast<int>(layout)));
        const std::string path = writeCopy(ride(bigEndian).file(headerSize), layout, tmp.file("out.fit"));
        const interop::SdkDecode d = interop::decodeWithSdk(path, {"recordMesgs", "sessionMesgs"}, /*raw=*/true);
        EXPECT_SDK_READS_CLEANLY(d);
        EXPECT_EQ(d.count("fileIdMesgs"), 1u);
        ASSERT_EQ(d.count("recordMesgs"), 2u);
        ASSERT_EQ(d.count("sessionMesgs"), 1u);
        const auto& records = d.messages("recordMesgs");
        EXPECT_EQ(records[0]["timestamp"], 1000);
        EXPECT_EQ(records[1]["timestamp"], 1001);
        EXPECT_EQ(records[1]["speed"], 5100);
        EXPECT_EQ(records[1]["distance"], 510);
        EXPECT_EQ(d.messages("sessionMesgs")[0]["sport"], 2);
        EXPECT_EQ(d.messages("sessionMesgs")[0]["avgSpeed"], 5050);
      }
    }
  }
  // Scaled values as a reader shows them: speed in m/s.
  const interop::SdkDecode scaled = interop::decodeWithSdk(
      writeCopy(ride(false).file(14), FitLayout::Keep, tmp.file("s.fit")), {"recordMesgs", "sessionMesgs"});
  EXPECT_SDK_READS_CLEANLY(scaled);
  EXPECT_DOUBLE_EQ(scaled.messages("recordMesgs")[0]["speed"].get<double>(), 5.0);
  EXPECT_EQ(scaled.messages("sessionMesgs")[0]["sport"], "cycling");
}

TEST(FitWriterInterop, TheHarnessSeesABrokenFile) {
  VELKORA_REQUIRE_FIT_SDK();
  test_support::TempDir tmp;
  std::vector<uint8_t> bytes = ride(false).file(14);
  bytes[bytes.size() - 1] ^= 0x5A;  // file CRC
  ASSERT_TRUE(fixture::writeFile(tmp.file("crc.fit"), bytes));
  const interop::SdkDecode crc = interop::decodeWithSdk(tmp.file("crc.fit"));
  ASSERT_TRUE(crc.ran) << crc.failure;
  EXPECT_FALSE(crc.integrity);
  EXPECT_FALSE(crc.errors.empty());

  // A message cut off by the end of the data section, with a correct CRC.
  FitImage cut = ride(false);
  cut.raw({0x01, 0xE8, 0x03});
  ASSERT_TRUE(fixture::writeFile(tmp.file("cut.fit"), cut.file(14)));
  const interop::SdkDecode truncated = interop::decodeWithSdk(tmp.file("cut.fit"));
  ASSERT_TRUE(truncated.ran) << truncated.failure;
  EXPECT_TRUE(truncated.integrity);
  EXPECT_FALSE(truncated.errors.empty());
}

}  // namespace
}  // namespace velkora
