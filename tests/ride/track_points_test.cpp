// DecodeTrackPoints: units, compressed timestamps, array bounds and the
// "no value" reading of FIT invalid values.

#include "ride/track_points.h"

#include <gtest/gtest.h>

#include <vector>

#include "fit/fit_fixture.h"
#include "fit/fit_test_support.h"

namespace velkora {
namespace {

using fixture::f16;
using fixture::f32;
using fixture::f8;
using fixture::FitImage;
using fixture::s32;
using fixture::s8;

// Builds small FIT files in memory and checks the track points decoded from them. Each test
// describes messages in a FitImage, this helper turns the image into a loaded buffer, and
// DecodeTrackPoints fills a caller-owned array, one entry per record message in file order. The
// caller clears the array first, because fields a record lacks are left as they were. The result
// is 0 on success, even when records and entries differ in number.
FitFileBuffer load(const FitImage& image) {
  // Starts nonzero so that the check below passes only if loading really writes 0.
  uint32_t code = 99;
  FitFileBuffer buffer = fixture::loadImage(image.file(14), &code);
  // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function that returns void.
  EXPECT_EQ(code, 0u);
  return buffer;
}

// The values in each data() call follow this order, so a change here must be matched in every row
// that uses it.
const std::vector<fixture::Field> kAllFields = {f32(253), s32(0), s32(1), f16(2), f8(3),
                                                f8(4),    f32(5), f16(6), f16(7), s8(13)};

TEST(DecodeTrackPoints, UnitsOfEveryField) {
  FitImage image;
  image.define(0, 20, kAllFields);
  // Positions are in units of 180 / 2^31 degrees: 0x20000000 is 2^29, giving 45. Altitude is 2500
  // / 5 - 500 = 0, distance 12345 / 100 and speed 5000 / 1000. 0xFB is -5 as a signed byte.
  image.data(0, {1000, 0x20000000, static_cast<uint32_t>(-0x40000000), 2500, 140, 90, 12345, 5000, 250, 0xFB});
  image.define(1, 20, {f32(253), f16(7)});  // fields it lacks stay cleared
  image.data(1, {1001, 300});
  std::vector<TrackPoint> points(2, TrackPoint{});
  ASSERT_EQ(DecodeTrackPoints(load(image), points), 0u);
  const TrackPoint& p = points[0];
  EXPECT_EQ(p.timestamp, 1000u);
  EXPECT_DOUBLE_EQ(p.latitude, 45.0);
  EXPECT_DOUBLE_EQ(p.longitude, -90.0);
  EXPECT_DOUBLE_EQ(p.altitude, 0.0);
  EXPECT_DOUBLE_EQ(p.heartRate, 140.0);
  EXPECT_DOUBLE_EQ(p.cadence, 90.0);
  EXPECT_DOUBLE_EQ(p.distance, 123.45);
  EXPECT_DOUBLE_EQ(p.speed, 5.0);
  EXPECT_DOUBLE_EQ(p.power, 250.0);
  EXPECT_DOUBLE_EQ(p.temperature, -5.0);
  EXPECT_EQ(p.effective, 0u);
  EXPECT_EQ(points[1].timestamp, 1001u);
  EXPECT_DOUBLE_EQ(points[1].power, 300.0);
  EXPECT_DOUBLE_EQ(points[1].latitude, 0.0);
  // A raw altitude of 0 would scale to -500, so 0 here means the field was not decoded at all.
  EXPECT_DOUBLE_EQ(points[1].altitude, 0.0);
}

TEST(DecodeTrackPoints, CompressedTimestamps) {
  struct Case {
    uint32_t reference;
    uint8_t offset;
    uint32_t expected;
  } cases[] = {
      {1000, 3, 1027},  // 1000 & 0x1F = 8 > 3: rolls over
      {1000, 12, 1004}, {1000, 8, 1000}, {0, 0, 0}, {31, 30, 62},
  };
  for (const Case& c : cases) {
    // The offset replaces the low five bits, and 32 is added if it is smaller than they were. For
    // 31 and 30 that is 0 + 30 + 32 = 62; an equal offset, as in 1000 and 8, adds nothing.
    EXPECT_EQ(compressedTimestamp(c.reference, c.offset), c.expected);
    FitImage image;
    image.define(0, 20, {f32(253), f8(3)});
    // No timestamp field here: the time of these records comes from the header alone.
    image.define(3, 20, {f8(3)});
    image.data(0, {c.reference, 1});
    image.compressed(3, c.offset, {2});
    image.compressed(3, static_cast<uint8_t>((c.offset + 1) & 0x1F), {3});
    std::vector<TrackPoint> points(3, TrackPoint{});
    ASSERT_EQ(DecodeTrackPoints(load(image), points), 0u);
    EXPECT_EQ(points[1].timestamp, c.expected) << c.reference << "+" << int(c.offset);
    // Each compressed time becomes the next reference. In the last row offset 31 after 62 gives
    // 63, while counting from the original 31 would give 31.
    EXPECT_EQ(points[2].timestamp, compressedTimestamp(c.expected, (c.offset + 1) & 0x1F));
    EXPECT_DOUBLE_EQ(points[2].heartRate, 3.0);
  }
}

TEST(DecodeTrackPoints, CompressedHeadersOfOtherMessagesMoveTheReference) {
  FitImage image;
  image.define(0, 20, {f32(253)});
  image.define(1, 21, {f8(0)});
  image.define(2, 20, {f8(3)});
  image.data(0, {1000});
  image.compressed(1, 12, {0});  // an event: 1004
  image.compressed(2, 3, {0});   // after 1004: 1027
  std::vector<TrackPoint> points(2, TrackPoint{});
  ASSERT_EQ(DecodeTrackPoints(load(image), points), 0u);
  // The event takes no entry, so the third message lands in the second point.
  EXPECT_EQ(points[1].timestamp, 1027u);
}

TEST(DecodeTrackPoints, MoreRecordsThanEntriesAreNotStored) {
  FitImage image;
  image.define(0, 20, {f32(253), f8(3)});
  for (uint32_t i = 0; i < 10; ++i) image.data(0, {100 + i, i});
  std::vector<TrackPoint> storage(6, TrackPoint{});
  // Heart rate is an unsigned byte, so no record can decode to -1 and any write here would show.
  storage[4].heartRate = -1;  // sentinels past the span
  storage[5].heartRate = -1;
  ASSERT_EQ(DecodeTrackPoints(load(image), std::span<TrackPoint>(storage).first(4)), 0u);
  // The first four of ten records are kept, and the surplus is not an error.
  EXPECT_EQ(storage[3].timestamp, 103u);
  EXPECT_DOUBLE_EQ(storage[4].heartRate, -1.0);
  EXPECT_DOUBLE_EQ(storage[5].heartRate, -1.0);
  EXPECT_EQ(DecodeTrackPoints(load(image), {}), 0u);
}

TEST(DecodeTrackPoints, FewerRecordsLeaveTheRestCleared) {
  FitImage image;
  image.define(0, 20, {f32(253)}).data(0, {7});
  std::vector<TrackPoint> points(3, TrackPoint{});
  ASSERT_EQ(DecodeTrackPoints(load(image), points), 0u);
  EXPECT_EQ(points[0].timestamp, 7u);
  EXPECT_EQ(points[2].timestamp, 0u);
}

TEST(DecodeTrackPoints, InvalidValuesDecodedOrReadAsNoValue) {
  // A head unit without a fix for the first two records, a power field but
  // no power meter, a GPS drop-out in the middle that also loses distance
  // and speed.
  const uint64_t noLat = 0x7FFFFFFF, noAlt = 0xFFFF, no8 = 0xFF, no16 = 0xFFFF, noTemp = 0x7F;
  FitImage image;
  image.define(0, 20, kAllFields);
  image.data(0, {100, noLat, noLat, noAlt, no8, no8, 0, 0, no16, noTemp});
  image.data(0, {101, noLat, noLat, noAlt, 120, no8, 100, 1000, no16, 20});
  image.data(0, {102, 0x20000000, 0x10000000, 3000, 121, 80, 200, 1000, no16, 21});
  image.data(0, {103, noLat, noLat, noAlt, no8, 81, 0xFFFFFFFF, no16, no16, noTemp});
  image.data(0, {104, 0x20000001, 0x10000001, 3005, 122, 82, 400, 1000, no16, 22});
  FitFileBuffer buffer = load(image);

  // Without the extra argument, invalid values are scaled like any other number.
  std::vector<TrackPoint> raw(5, TrackPoint{});
  ASSERT_EQ(DecodeTrackPoints(buffer, raw), 0u);
  EXPECT_DOUBLE_EQ(raw[0].power, 65535.0);
  EXPECT_DOUBLE_EQ(raw[0].heartRate, 255.0);
  EXPECT_DOUBLE_EQ(raw[0].temperature, 127.0);
  // 0x7FFFFFFF is one unit short of 2^31, hence just under 180 degrees.
  EXPECT_NEAR(raw[0].latitude, 180.0, 1e-6);

  std::vector<TrackPoint> p(5, TrackPoint{});
  ASSERT_EQ(DecodeTrackPoints(buffer, p, FitInvalidValues::NoValue), 0u);
  const double lat = 45.0, lon = 22.5, alt = 3000 / 5.0 - 500;
  // Points 0 and 1 take the first valid position, from record 2, and point 3 holds the last one
  // before it. The altitude is 3000 / 5 - 500 = 100.
  for (int i : {0, 1, 2, 3}) {
    EXPECT_DOUBLE_EQ(p[i].latitude, lat) << i;
    EXPECT_DOUBLE_EQ(p[i].longitude, lon) << i;
    EXPECT_DOUBLE_EQ(p[i].altitude, alt) << i;
  }
  EXPECT_NEAR(p[4].latitude, lat, 1e-6);
  // Record 4 lies one unit, about 8.4e-8 degrees, further north. Near but greater shows that it
  // kept its own value.
  EXPECT_GT(p[4].latitude, lat);
  EXPECT_DOUBLE_EQ(p[4].altitude, 3005 / 5.0 - 500);
  for (const TrackPoint& t : p) EXPECT_DOUBLE_EQ(t.power, 0.0);
  EXPECT_DOUBLE_EQ(p[0].heartRate, 0.0);
  EXPECT_DOUBLE_EQ(p[1].heartRate, 120.0);
  // Heart rate and temperature drop to 0 in the gap, unlike position, distance and speed, which
  // are held.
  EXPECT_DOUBLE_EQ(p[3].heartRate, 0.0);
  EXPECT_DOUBLE_EQ(p[0].cadence, 0.0);
  // Invalid values are judged per field: cadence survives in the record that lost its heart rate.
  EXPECT_DOUBLE_EQ(p[3].cadence, 81.0);
  EXPECT_DOUBLE_EQ(p[0].temperature, 0.0);
  EXPECT_DOUBLE_EQ(p[3].temperature, 0.0);
  EXPECT_DOUBLE_EQ(p[4].temperature, 22.0);
  EXPECT_DOUBLE_EQ(p[1].distance, 1.0);
  // The drop-out keeps the distance and speed before it (no 42 949 km, no
  // 235.9 kph).
  EXPECT_DOUBLE_EQ(p[3].distance, 2.0);
  EXPECT_DOUBLE_EQ(p[3].speed, 1.0);
  EXPECT_DOUBLE_EQ(p[4].distance, 4.0);
  EXPECT_EQ(p[3].timestamp, 103u);
}

TEST(DecodeTrackPoints, WalkFailureIsCode4) {
  FitImage image;
  // The raw bytes start another message of type 0, which needs four bytes of timestamp, but only
  // two follow. Loading still succeeds; the error appears when the messages are walked.
  image.define(0, 20, {f32(253)}).data(0, {1}).raw({0x00, 1, 2});
  std::vector<TrackPoint> points(2, TrackPoint{});
  EXPECT_EQ(DecodeTrackPoints(load(image), points), 4u);
}

}  // namespace
}  // namespace velkora
