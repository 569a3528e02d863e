/*
 * Turns the record messages of a FIT buffer into track points in a single walk. A reference time
 * runs along with the walk, so that records with a compressed header get a full timestamp. Each
 * record is decoded by field number first; in NoValue mode, invalid readings are then replaced.
 * The result is the code of the walk, not the number of points.
 */
#include "fit/track_points.h"

#include "fit/fit_walk.h"

namespace velkora {
namespace {

constexpr double kSemicircleToDegrees = 180.0 / 2147483648.0;

// The signed cast yields southern and western positions: 0xC0000000 becomes -90 degrees.
double degrees(uint32_t raw) { return static_cast<int32_t>(raw) * kSemicircleToDegrees; }
double altitudeMetres(uint32_t raw) { return raw / 5.0 - 500.0; }

// An offsetPlusOne of 0 marks an absent field, whose member stays as it was. Validity is not
// checked here, so invalid patterns are decoded like numbers.
void decodeAll(const FitMessage& m, TrackPoint& t) {
  const FieldIndex& x = *m.index;
  if (x[253].offsetPlusOne) t.timestamp = m.readAt(x[253].offsetPlusOne - 1u, 4);
  if (x[0].offsetPlusOne) t.latitude = degrees(m.readAt(x[0].offsetPlusOne - 1u, 4));
  if (x[1].offsetPlusOne) t.longitude = degrees(m.readAt(x[1].offsetPlusOne - 1u, 4));
  if (x[2].offsetPlusOne) t.altitude = altitudeMetres(m.readAt(x[2].offsetPlusOne - 1u, 2));
  if (x[3].offsetPlusOne) t.heartRate = m.readAt(x[3].offsetPlusOne - 1u, 1);
  if (x[4].offsetPlusOne) t.cadence = m.readAt(x[4].offsetPlusOne - 1u, 1);
  if (x[5].offsetPlusOne) t.distance = m.readAt(x[5].offsetPlusOne - 1u, 4) / 100.0;
  if (x[6].offsetPlusOne) t.speed = m.readAt(x[6].offsetPlusOne - 1u, 2) / 1000.0;
  if (x[7].offsetPlusOne) t.power = m.readAt(x[7].offsetPlusOne - 1u, 2);
  if (x[13].offsetPlusOne) {
    t.temperature = static_cast<int8_t>(m.readAt(x[13].offsetPlusOne - 1u, 1));
  }
}

// A value carried over records that lack a valid one.
struct Carried {
  // Needed beside the value, since 0 is itself a valid coordinate.
  bool seen = false;
  double last = 0;
};

}  // namespace

uint32_t DecodeTrackPoints(const FitFileBuffer& buffer, std::span<TrackPoint> points,
                           FitInvalidValues invalid) {
  uint32_t reference = 0;
  size_t next = 0;
  const bool noValue = invalid == FitInvalidValues::NoValue;
  Carried latitude, longitude, altitude;

  // Position and altitude without a valid value: the last valid one; the
  // entries before the first valid one get it when it comes.
  auto carry = [&](Carried& c, double TrackPoint::*member, const FitMessage& m, uint8_t field,
                   TrackPoint& t, size_t index) {
    if (m.isValid(field)) {
      if (!c.seen) {
        // With two invalid entries followed by 48.1, both earlier ones become 48.1; without a
        // valid value they keep 0.
        for (size_t i = 0; i < index; ++i) points[i].*member = t.*member;
        c.seen = true;
      }
      c.last = t.*member;
    } else if (c.seen) {
      t.*member = c.last;
    } else {
      t.*member = 0;
    }
  };

  return WalkFitMessages(buffer, [&](const FitMessage& m) {
    if (m.isDefinition()) return;
    // Runs ahead of the record filter, because compressed messages of other kinds advance the time
    // too.
    if (m.isCompressed()) reference = CompressedTimestamp(reference, m.timeOffset);
    if (m.globalMessage() != kFitRecordMessage) return;
    const bool stored = next < points.size();
    TrackPoint scratch{};
    // Records beyond the span are decoded into the scratch point, which keeps the reference time
    // going.
    TrackPoint& t = stored ? points[next] : scratch;
    // Set before decoding, so an explicit field 253 takes precedence.
    if (m.isCompressed()) t.timestamp = reference;
    decodeAll(m, t);
    if (m.has(253)) reference = t.timestamp;
    if (noValue && stored) {
      carry(latitude, &TrackPoint::latitude, m, 0, t, next);
      carry(longitude, &TrackPoint::longitude, m, 1, t, next);
      carry(altitude, &TrackPoint::altitude, m, 2, t, next);
      if (!m.isValid(3)) t.heartRate = 0;
      if (!m.isValid(4)) t.cadence = 0;
      if (!m.isValid(7)) t.power = 0;
      if (!m.isValid(13)) t.temperature = 0;
    }
    // Advances last, as carry takes next as the count of earlier entries.
    if (stored) ++next;
  });
}

}  // namespace velkora
