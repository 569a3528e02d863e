#include "ride/track_points.h"

#include "fit/fit_walk.h"
#include "ride/walk_progress.h"

namespace velkora {
namespace {

constexpr double kSemicircleToDegrees = 180.0 / 2147483648.0;

double degrees(uint32_t raw) { return static_cast<int32_t>(raw) * kSemicircleToDegrees; }
double altitudeMetres(uint32_t raw) { return raw / 5.0 - 500.0; }

// A value carried over records that lack a valid one.
struct Carried {
  bool seen = false;
  double last = 0;
};

class Decoder {
 public:
  Decoder(std::span<TrackPoint> points, bool noValue) : points_(points), noValue_(noValue) {}

  void onMessage(const FitMessage& m) {
    if (m.isDefinition()) return;
    if (m.isCompressed()) reference_ = compressedTimestamp(reference_, m.timeOffset);
    if (m.globalMessage() != kFitRecordMessage) return;
    const FieldIndex& x = *m.index;
    if (next_ >= points_.size()) {
      // Not stored; its timestamp still moves the reference.
      if (x[253].offsetPlusOne) reference_ = m.readAt(x[253].offsetPlusOne - 1u, 4);
      return;
    }
    TrackPoint& t = points_[next_];
    if (m.isCompressed()) t.timestamp = reference_;
    if (x[253].offsetPlusOne) {
      t.timestamp = m.readAt(x[253].offsetPlusOne - 1u, 4);
      reference_ = t.timestamp;
    }
    bool valid;
    if (read(m, x[0], 4, valid, raw_)) t.latitude = degrees(raw_);
    if (noValue_) carry(latitude_, &TrackPoint::latitude, t, valid);
    if (read(m, x[1], 4, valid, raw_)) t.longitude = degrees(raw_);
    if (noValue_) carry(longitude_, &TrackPoint::longitude, t, valid);
    if (read(m, x[2], 2, valid, raw_)) t.altitude = altitudeMetres(raw_);
    if (noValue_) carry(altitude_, &TrackPoint::altitude, t, valid);
    if (read(m, x[3], 1, valid, raw_)) t.heartRate = valid ? raw_ : 0;
    if (read(m, x[4], 1, valid, raw_)) t.cadence = valid ? raw_ : 0;
    if (read(m, x[5], 4, valid, raw_)) t.distance = raw_ / 100.0;
    if (noValue_) carry(distance_, &TrackPoint::distance, t, valid);
    if (read(m, x[6], 2, valid, raw_)) t.speed = raw_ / 1000.0;
    if (noValue_) carry(speed_, &TrackPoint::speed, t, valid);
    if (read(m, x[7], 2, valid, raw_)) t.power = valid ? raw_ : 0;
    if (read(m, x[13], 1, valid, raw_)) t.temperature = valid ? static_cast<int8_t>(raw_) : 0;
    ++next_;
  }

 private:
  // Reads a field the definition has; valid is false only for an invalid
  // value in the no-value reading (and for a missing field).
  bool read(const FitMessage& m, const FieldLocation& f, unsigned width, bool& valid, uint32_t& raw) const {
    if (!f.offsetPlusOne) {
      valid = false;
      return false;
    }
    const uint32_t offset = f.offsetPlusOne - 1u;
    raw = m.readAt(offset, width);
    valid = !noValue_ || !isFitValueInvalidInline(f.baseType, m.content + offset, f.size, m.bigEndian());
    return true;
  }

  // Position, altitude, distance and speed without a valid value (invalid or
  // missing): the last valid one; the entries before the first valid one get it when it
  // comes.
  void carry(Carried& c, double TrackPoint::*member, TrackPoint& t, bool valid) {
    if (valid) {
      if (!c.seen) {
        for (size_t i = 0; i < next_; ++i) points_[i].*member = t.*member;
        c.seen = true;
      }
      c.last = t.*member;
    } else {
      t.*member = c.seen ? c.last : 0;
    }
  }

  std::span<TrackPoint> points_;
  const bool noValue_;
  uint32_t reference_ = 0;
  size_t next_ = 0;
  uint32_t raw_ = 0;
  Carried latitude_, longitude_, altitude_, distance_, speed_;
};

}  // namespace

uint32_t DecodeTrackPoints(const FitFileBuffer& buffer, std::span<TrackPoint> points, FitInvalidValues invalid) {
  Decoder decoder(points, invalid == FitInvalidValues::NoValue);
  return walkFitMessages(walkProgressBar(), buffer, [&](const FitMessage& m) { decoder.onMessage(m); });
}

}  // namespace velkora
