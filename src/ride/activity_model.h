#pragma once
// The decoded activity: what a load learns about one FIT activity file
// (counts, sports, record-definition coherence, a summary from its sessions
// or laps, which record fields exist), the per-record TrackPoint, and the
// path slots of the FIT file tools. One process-wide ActivityModel holds the
// loaded activity (and its analysed copies) until the next load.
//
// The load sequence (runActivityLoad runs steps 1-6 after CheckFitFile and
// ReadFitFile have succeeded):
//   1 ClearLocalDefinitions, ResetActivity
//   2 ScanFitFile           0 or 4
//   3 CheckFitCoherence     0 or a coherence code
//   4 DecodeLapsAndSessions 0 or 4 (session and lap summary arrays)
//   5 SummariseActivity
//   6 only when all returned 0: SetFieldFlags, SetAnalysisMode
//
// Limits: the model holds at most 255 sessions and 255 laps and copies at
// most 16 record definitions; messages beyond those are not counted into the
// session and lap counts and have no place in the model (the record
// definition count still counts every definition).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fit/fit_definitions.h"
#include "fit/fit_file.h"

namespace velkora {

inline constexpr uint32_t kMaxSessions = 255;
inline constexpr uint32_t kMaxLaps = 255;
inline constexpr size_t kRecordDefinitionCopies = 16;
inline constexpr uint32_t kInitialMinInterval = 3600;

struct ActivityCounts {
  uint8_t fileType;                // field 0 of the last file_id message
  uint32_t definitionCount;        // definition messages
  uint32_t normalDataCount;        // data messages with a normal header
  uint32_t compressedCount;        // data messages with a compressed-timestamp header
  uint32_t recordDefinitionCount;  // definitions of global message 20
  uint32_t sessionCount;           // global 18 (at most 255)
  uint32_t lapCount;               // global 19 (at most 255)
  uint32_t recordCount;            // global 20
  uint32_t activityCount;          // global 34
  uint8_t sessionSports[255];      // session field 5, file order
  uint8_t lapSports[255];          // lap field 25, file order
};

// Raw FIT units unless said.
struct ActivitySummary {
  uint32_t minInterval;  // s, smallest step between record timestamps (starts at 3600)
  uint16_t sessionCountShort;
  uint16_t lapCountShort;
  uint32_t firstTimestamp;    // FIT time of the first record
  uint32_t lastTimestamp;     // of the last record after the first (0 with one record)
  uint32_t totalElapsedTime;  // ms
  uint32_t totalTimerTime;    // ms
  int32_t firstLat;           // semicircles
  int32_t firstLong;
  int32_t lastLat;
  int32_t lastLong;
  uint16_t avgAltitude;  // metres = value / 5 - 500
  uint16_t maxAltitude;
  uint32_t totalDistance;  // cm
  uint16_t avgSpeed;       // mm/s
  uint16_t maxSpeed;
  uint8_t avgHeartRate;  // bpm
  uint8_t maxHeartRate;
  uint8_t avgCadence;  // rpm
  uint8_t maxCadence;
  uint16_t avgPower;  // W
  uint16_t maxPower;
  uint16_t normalizedPower;
  int8_t avgTemperature;   // degrees Celsius
  uint8_t avgGpsAccuracy;  // m
  double avgBrakingForce;  // kgf, set by the prediction
  double maxBrakingForce;
  double avgFrontBrakeTemperature;  // degrees Celsius, set by the prediction
  double maxFrontBrakeTemperature;
  double avgRearBrakeTemperature;
  double maxRearBrakeTemperature;
};

// One per session or lap message, plus one extra entry for the records after
// the last one.
struct LapSessionSummary {
  uint32_t recordCount;  // records counted into it
  uint8_t sport;
  uint32_t totalElapsedTime;  // ms
  uint32_t totalTimerTime;    // ms
  uint32_t totalDistance;     // cm
  uint16_t avgSpeed;          // mm/s
  uint16_t maxSpeed;
  uint8_t avgHeartRate;
  uint8_t maxHeartRate;
  uint8_t avgCadence;
  uint8_t maxCadence;
  uint16_t avgPower;
  uint16_t maxPower;
  uint16_t normalizedPower;
  uint16_t avgAltitude;
  uint16_t maxAltitude;
  uint8_t gpsAccuracy;
  int8_t avgTemperature;
  // kSummary* bits of the values that the message holds as the FIT invalid
  // value of their base type (stored as 0, and left out of the averages).
  uint32_t invalidValues;
};
inline constexpr uint32_t kSummaryElapsed = 1u << 0;
inline constexpr uint32_t kSummaryTimer = 1u << 1;
inline constexpr uint32_t kSummaryDistance = 1u << 2;
inline constexpr uint32_t kSummaryAvgSpeed = 1u << 3;
inline constexpr uint32_t kSummaryMaxSpeed = 1u << 4;
inline constexpr uint32_t kSummaryAvgHeartRate = 1u << 5;
inline constexpr uint32_t kSummaryMaxHeartRate = 1u << 6;
inline constexpr uint32_t kSummaryAvgCadence = 1u << 7;
inline constexpr uint32_t kSummaryMaxCadence = 1u << 8;
inline constexpr uint32_t kSummaryAvgPower = 1u << 9;
inline constexpr uint32_t kSummaryMaxPower = 1u << 10;
inline constexpr uint32_t kSummaryNormalizedPower = 1u << 11;
inline constexpr uint32_t kSummaryAvgAltitude = 1u << 12;
inline constexpr uint32_t kSummaryMaxAltitude = 1u << 13;
inline constexpr uint32_t kSummaryGpsAccuracy = 1u << 14;
inline constexpr uint32_t kSummaryAvgTemperature = 1u << 15;

// One per record message, in file order.
struct TrackPoint {
  uint32_t effective;            // effective sector number (1, 2, ...), 0 outside; set by the analysis
  uint32_t timestamp;            // FIT time (s since 1989-12-31 00:00:00 UTC)
  double latitude;               // degrees
  double longitude;              // degrees
  double altitude;               // m
  double heading;                // degrees, set by the analysis
  double inclination;            // %, set by the analysis
  double distance;               // m
  double speed;                  // m/s
  double acceleration;           // m/s2, set by the analysis
  double temperature;            // degrees Celsius
  double heartRate;              // bpm
  double cadence;                // rpm
  double power;                  // W
  double brakingForce;           // kgf, set by the prediction
  double frontBrakeTemperature;  // degrees Celsius, set by the prediction
  double rearBrakeTemperature;
  double frontBrakeHeat;  // J, set by the prediction
  double rearBrakeHeat;
  double frontBrakeRadiate;
  double rearBrakeRadiate;
  double frontBrakeResidual;
  double rearBrakeResidual;
};
static_assert(offsetof(TrackPoint, timestamp) == 4);
static_assert(offsetof(TrackPoint, latitude) == 8);
static_assert(sizeof(TrackPoint) == 8 + 21 * 8);

// One byte per field group; bit 0 = the record definition has the field, the
// further bits = a summary value is non-zero (set only together with bit 0).
struct FieldFlags {
  uint8_t isActivityFile;      // fileType is 4
  uint8_t hasRecords;          // a record definition was seen
  uint8_t timestampFlags;      // 0: field 253; 4: totalElapsedTime
  uint8_t positionFlags;       // 0: field 0; 1: firstLat; 2: lastLat; 4: field 1; 5: firstLong; 6: lastLong
  uint8_t altitudeFlags;       // 0: field 2; 1: avgAltitude; 2: maxAltitude
  uint8_t distanceSpeedFlags;  // 0: field 5; 1: totalDistance; 4: field 6; 5: avgSpeed; 6: maxSpeed
  uint8_t temperatureFlags;    // 0: field 13; 1: avgTemperature
  uint8_t heartRateFlags;      // 0: field 3; 1: avgHeartRate; 2: maxHeartRate
  uint8_t cadenceFlags;        // 0: field 4; 1: avgCadence; 2: maxCadence; 4: field 52
  uint8_t powerFlags;          // 0: field 7; 1: avgPower; 2: maxPower; 3: normalizedPower
  uint8_t gpsAccuracyFlags;    // 0: field 31; 1: avgGpsAccuracy
};

// Whether the loaded activity can be analysed.
using AnalysisMode = uint32_t;
inline constexpr AnalysisMode kAnalysisPossible = 0;    // analyse and predict
inline constexpr AnalysisMode kAnalysisImpossible = 1;  // no records or no source of speed
inline constexpr AnalysisMode kNothingToPredict = 2;    // cadence and power are recorded

// What ScanSourceInfo learns about one source of a FIT tool.
struct SourceInfo {
  uint8_t fileType;  // field 0 of the file_id message (first field 0)
  uint32_t firstTimestamp;
  uint32_t lastTimestamp;
  uint32_t minInterval;    // starts at 3600
  uint32_t activityTimer;  // field 0 of the last activity message, ms
  uint32_t sessionCount;
  uint32_t lapCount;
  uint32_t recordDefinitionCount;
  uint32_t activityCount;
  uint32_t recordFieldMask;  // kSourceField* bits over all record definitions
};
inline constexpr uint32_t kSourceFieldTimestamp = 1u << 0;    // field 253
inline constexpr uint32_t kSourceFieldLatitude = 1u << 1;     // field 0
inline constexpr uint32_t kSourceFieldLongitude = 1u << 2;    // field 1
inline constexpr uint32_t kSourceFieldAltitude = 1u << 3;     // field 2
inline constexpr uint32_t kSourceFieldDistance = 1u << 4;     // field 5
inline constexpr uint32_t kSourceFieldSpeed = 1u << 5;        // field 6
inline constexpr uint32_t kSourceFieldTemperature = 1u << 6;  // field 13
inline constexpr uint32_t kSourceFieldCadence = 1u << 7;      // field 4
inline constexpr uint32_t kSourceFieldPower = 1u << 8;        // field 7

// A path slot of the FIT file tools (six of them; each tool says which are
// sources and which the destination).
inline constexpr int kToolFileSlotCount = 6;
struct ToolFileSlot {
  char path[kFitPathCapacity];  // NUL-terminated
  SourceInfo info;
  uint32_t used;  // the slot holds a source (tools that need it)
};

// A set of field numbers 0..255.
struct FieldNumberSet {
  uint64_t words[4];
  bool contains(uint8_t n) const { return (words[n >> 6] >> (n & 63)) & 1u; }
  void add(uint8_t n) { words[n >> 6] |= uint64_t{1} << (n & 63); }
};

struct ActivityModel {
  ActivityCounts counts;          // loaded
  ActivitySummary summary;        // loaded
  ActivityCounts analysedCounts;  // copies that the track analysis rewrites
  ActivitySummary analysedSummary;
  FieldFlags flags;  // rewritten only by a successful load
  AnalysisMode analysisMode;
  // Record fields of which at least one record message holds a valid
  // (not FIT-invalid) value; filled by ScanFitFile.
  FieldNumberSet validRecordFields;
  // Fields of every record definition met in the file; filled by ScanFitFile.
  FieldNumberSet definedRecordFields;
  // An activity message held a valid total timer time (DecodeLapsAndSessions).
  bool activityTimerValid;
  ToolFileSlot toolFileSlots[kToolFileSlotCount];
};

// The process-wide decoded activity.
ActivityModel& activityModel();
// The whole model zero, as at start-up: flags, mode, definitions and tool
// slots included (its reset in resetProcessState). Not a step of the load,
// which clears only the counts and the summary (ResetActivity).
void clearActivityModel();

// --- the load ----------------------------------------------------------------

// Every field of the loaded ActivityCounts and ActivitySummary (and the valid
// and defined record fields) becomes 0.
void ResetActivity();

// Counts, sports, first and last record time and position (the first valid
// latitude and longitude, and the last valid ones after them), the minimum
// interval; copies every record definition (up to recordDefinitions.size())
// in file order. 0 or 4.
uint32_t ScanFitFile(const FitFileBuffer& buffer, std::span<LocalDefinition> recordDefinitions);

// Bitwise OR of the numbers of those fields whose number is 0..7, 13 or 253.
uint8_t RecordFieldSignature(const LocalDefinition& definition);

// 0 or ResultFitIncoherent | sessions 1 / laps 2, | records 4. Reads the counts
// and sports of the model; compares the first min(recordDefinitionCount,
// size) copies.
uint32_t CheckFitCoherence(std::span<const LocalDefinition> recordDefinitions);

// Summary arrays of sessionCount + 1 and lapCount + 1 zero entries.
struct LapSessionArrays {
  std::vector<LapSessionSummary> sessions;
  std::vector<LapSessionSummary> laps;
};
LapSessionArrays allocateLapSessionArrays();

// Fills one entry per session and lap (the last entry of each array takes the
// records after the last message); sets fileType, totalTimerTime from the
// activity message, sessionCountShort and lapCountShort. A value that holds
// the FIT invalid value (0xFF, 0xFFFF, 0xFFFFFFFF, 0x7F.. by base type) is
// no value: stored as 0 and marked in invalidValues; an invalid timer of the
// activity message is not taken. Entries beyond the
// arrays are not stored. 0 or 4.
uint32_t DecodeLapsAndSessions(const FitFileBuffer& buffer, std::span<LapSessionSummary> sessions,
                               std::span<LapSessionSummary> laps);

// Sums, maxima and record-weighted averages over the sessions (or the laps).
// An entry whose value is invalid adds nothing to a sum or maximum and stays
// out of that average (its records leave the divisor). Without a valid timer
// of an activity message the timer is the sum over the entries.
void SummariseActivity(std::span<const LapSessionSummary> sessions, std::span<const LapSessionSummary> laps);

// Which record fields count as recorded.
// The flags are built from the fields of every record definition of the
// file, not only from the definitions the local types hold at its end: a
// device that reuses one local type for every message ends the file with no
// record definition in the table.
enum class RecordedFieldRule {
  Defined,     // the field is in a record definition
  ValidValue,  // ... and at least one record holds a valid value for it
};
void SetFieldFlags(RecordedFieldRule rule = RecordedFieldRule::Defined);
void SetAnalysisMode();

// Steps 1-6 of the load sequence over a buffer read by ReadFitFile; returns
// the first non-zero code (the flags and mode keep the last successful
// load's values then).
uint32_t runActivityLoad(const FitFileBuffer& buffer, RecordedFieldRule rule = RecordedFieldRule::Defined);

// --- sources of the FIT tools -------------------------------------------------

// CheckFitFile on the slot's path (any failure: 1), allocate, ReadFitFile (its
// code), ScanSourceInfo into the slot; the data section is released again.
uint32_t ReadSourceInfo(FitFileBuffer& source, ToolFileSlot& slot);
uint32_t ScanSourceInfo(const FitFileBuffer& buffer, SourceInfo& info);

// Record timestamps into first, last and minimum interval, as the scans
// share it. n = records before this one.
struct RecordTimeline {
  uint32_t first = 0;
  uint32_t last = 0;
  uint32_t minInterval = kInitialMinInterval;
  uint32_t previous = 0;

  void add(uint32_t n, uint32_t timestamp) {
    if (n == 0) {
      first = timestamp;
      previous = timestamp;
      return;
    }
    last = timestamp;
    if (minInterval > 1) {
      const uint32_t step = timestamp - previous;  // a backward step is huge
      if (step < minInterval) minInterval = step;
      previous = timestamp;
    }
  }
};

}  // namespace velkora
