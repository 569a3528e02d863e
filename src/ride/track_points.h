#pragma once
// DecodeTrackPoints: one walk that fills one TrackPoint per record message.
//
// Record fields decoded (width read; stored value):
//   253 timestamp      4 unsigned  FIT time, as read
//   0   position_lat   4 signed    degrees = value x 180 / 2^31
//   1   position_long  4 signed    degrees = value x 180 / 2^31
//   2   altitude       2 unsigned  m = value / 5 - 500
//   3   heart_rate     1 unsigned  bpm
//   4   cadence        1 unsigned  rpm
//   5   distance       4 unsigned  m = value / 100
//   6   speed          2 unsigned  m/s = value / 1000
//   7   power          2 unsigned  W
//   13  temperature    1 signed    degrees Celsius
// A field that the record's definition lacks leaves the entry as the caller
// cleared it.
//
// Timestamps: a running reference t_ref starts at 0. A compressed-timestamp
// header with offset o gives ts = (t_ref & ~0x1F) + o, plus 0x20 when
// o < (t_ref & 0x1F); ts becomes t_ref and, for a record, the entry's
// timestamp. A record's field 253 also becomes t_ref.

#include <cstdint>
#include <span>

#include "fit/fit_file.h"
#include "fit/fit_walk.h"
#include "ride/activity_model.h"

namespace velkora {

enum class FitInvalidValues {
  // FIT invalid values are decoded like any other value.
  Decode,
  // Invalid (or missing) position, altitude, distance and speed take the
  // last valid value (the first valid one for those before it); invalid
  // heart rate, cadence, power and temperature read as 0.
  NoValue,
};

// Fills points in file order; records beyond points.size() are not stored
// (the walk still checks them). The caller clears points first. 0 or 4.
uint32_t DecodeTrackPoints(const FitFileBuffer& buffer, std::span<TrackPoint> points,
                           FitInvalidValues invalid = FitInvalidValues::Decode);

// The compressed-timestamp rule above.
inline uint32_t compressedTimestamp(uint32_t reference, uint8_t offset) {
  uint32_t ts = (reference & ~0x1Fu) + offset;
  if (offset < (reference & 0x1Fu)) ts += 0x20;
  return ts;
}

// The timestamps of the records as the decoder gives them, for the passes
// that count and summarise records: a record carries a time when its
// definition has field 253 or when its header is a compressed-timestamp one
// (which records the time as surely as the field does).
class RecordClock {
 public:
  // Call for every data message, in file order; true for a record that
  // carries a time, with that time.
  bool recordTime(const FitMessage& m, uint32_t& time) {
    if (m.isCompressed()) reference_ = compressedTimestamp(reference_, m.timeOffset);
    if (m.globalMessage() != kFitRecordMessage) return false;
    if (m.has(253))
      reference_ = m.u32(253);
    else if (!m.isCompressed())
      return false;
    time = reference_;
    return true;
  }

 private:
  uint32_t reference_ = 0;
};

}  // namespace velkora
