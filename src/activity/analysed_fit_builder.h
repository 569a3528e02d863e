#pragma once
// The analysed FIT file builder: a new FIT data section from a source file
// and its analysed and predicted TrackPoint array. Records outside the
// effective sectors are dropped; record distance, speed, cadence and power
// carry the analysed and predicted values; record, session and lap
// definitions that lack those fields get them appended; every session and
// lap message gets its summary recomputed from the records written before
// it; the activity's timer is the analysed one and the file_id manufacturer
// becomes 255 ("development"). Everything else is copied byte for byte, with
// the source's local types, definitions and byte order.
//
// Two walks over the source: SizeAnalysedFit computes the destination's
// dataSize, BuildAnalysedFit fills a data section of exactly that size.
// Header, CRC and the file write follow (fit_writer.h).
//
// Appended field definitions (field number, size, base type):
//   set bit      session (18)            lap (19)                record (20)
//   0 speed      (14,2,0x84) (15,2,0x84) (13,2,0x84) (14,2,0x84) (6,2,0x84)
//   1 distance   (9,4,0x86)              (9,4,0x86)              (5,4,0x86)
//   4 cadence    (18,1,0x02) (19,1,0x02) (17,1,0x02) (18,1,0x02) (4,1,0x02)
//   5 power      (20,2,0x84) (21,2,0x84) (19,2,0x84) (20,2,0x84) (7,2,0x84)
// A field is appended only to a definition that does not already declare it
// (a head unit may declare cadence or power without a sensor): a declared
// field is rewritten with the analysed value in place, so no definition ever
// names a field twice. The base types are the standard ones, with the
// endian-ability bit on the multi-byte types.

#include <cstdint>
#include <span>

#include "activity/track_analysis.h"
#include "fit/fit_file.h"
#include "ride/activity_model.h"

namespace velkora {

// Fields the builder adds because the source does not record them.
using AnalysedFieldSet = uint32_t;
inline constexpr AnalysedFieldSet kAddSpeed = 1u << 0;
inline constexpr AnalysedFieldSet kAddDistance = 1u << 1;
inline constexpr AnalysedFieldSet kAddCadence = 1u << 4;
inline constexpr AnalysedFieldSet kAddPower = 1u << 5;

// From the options of the analysis: no distance and no speed recorded adds
// both, distance without speed adds speed, predicted cadence and power add
// theirs.
AnalysedFieldSet analysedFieldSetOf(AnalysisOptions options);

// Sums of the records of one session or lap, and its averages after
// FinishSummary.
struct SummaryAccumulator {
  uint32_t recordCount;
  uint32_t cadenceCount;
  uint32_t powerCount;
  uint32_t firstTimestamp;
  uint32_t lastTimestamp;
  uint32_t timerTime;  // ms
  int32_t startLat;    // semicircles
  int32_t startLong;
  int32_t endLat;
  int32_t endLong;
  uint32_t distance;     // cm
  uint16_t minAltitude;  // raw FIT altitude
  uint16_t maxAltitude;
  uint8_t minHeartRate;
  uint8_t maxHeartRate;
  uint8_t maxCadence;
  uint16_t maxSpeed;      // mm/s
  uint16_t maxPower;      // W
  int8_t maxTemperature;  // Celsius
  uint32_t cycles;
  uint32_t calories;
  uint64_t altitudeSum;
  uint64_t heartRateSum;
  uint64_t cadenceSum;
  uint64_t speedSum;
  uint64_t powerSum;
  uint64_t gpsAccuracySum;
  int64_t temperatureSum;
  // FinishSummary:
  uint16_t avgAltitude;
  uint8_t avgHeartRate;
  uint8_t avgGpsAccuracy;
  int8_t avgTemperature;
  uint16_t avgSpeed;  // mm/s
  uint8_t avgCadence;
  uint16_t avgPower;
};

// Averages of an accumulator: altitude, heart rate, GPS accuracy and
// temperature over its records; speed from distance and timer (or the mean
// record speed without a timer); cadence and power over the records where
// they are above 0. An average over nothing is 0.
void FinishSummary(SummaryAccumulator& accumulator);

// The sport written into sessions (field 5) when the override is on.
struct SportOverride {
  bool on = false;
  int choice = 0;  // SportChoice index
};

// The destination's dataSize for the source, the points (one per record
// message, in file order) and the field set. 0, or 4 when the source walk
// does not end exactly at the end of its data section.
uint32_t SizeAnalysedFit(FitFileBuffer& destination, const FitFileBuffer& source, std::span<const TrackPoint> points,
                         AnalysedFieldSet fields);

// Fills destination.data (dataSize bytes allocated). 0; 4 when the source
// walk does not end exactly at its end; 64 when the destination was not
// filled exactly.
uint32_t BuildAnalysedFit(FitFileBuffer& destination, const FitFileBuffer& source, std::span<const TrackPoint> points,
                          AnalysedFieldSet fields, SportOverride sport, uint32_t analysedTimer);

}  // namespace velkora
