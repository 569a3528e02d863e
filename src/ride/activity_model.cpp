/*
 * Condenses a FIT activity buffer into the activity model: counts, summary, field flags and
 * analysis mode. runActivityLoad sets the order: ScanFitFile counts, CheckFitCoherence turns away
 * mixed files, DecodeLapsAndSessions walks the buffer again into arrays sized from the counts, and
 * the summary, the flags and the mode are then each built on the step before. The steps share
 * their state through activityModel(), so a step run out of turn works on old values.
 * ScanSourceInfo and ReadSourceInfo are a separate one-pass route that fills a SourceInfo instead.
 */
#include "ride/activity_model.h"

#include <algorithm>
#include <cstring>

#include "base/process_state.h"
#include "fit/fit_walk.h"
#include "ride/track_points.h"
#include "ride/walk_progress.h"

namespace velkora {
namespace {

ActivityModel g_model{};
const ThreadInstance<ActivityModel> kModelThreadInstance(g_model);
const ProcessStateSlot kActivityModelSlot(clearActivityModel);

// Record fields that FieldFlags looks at; ScanFitFile tracks which of them
// ever hold a valid value.
constexpr uint8_t kFlagFields[] = {253, 0, 1, 2, 5, 6, 13, 3, 4, 52, 7, 31};

// Per local type, the flag fields of its definition that have not yet shown a
// valid value, so a record costs only the fields still in doubt.
struct PendingValidity {
  // Each row has room for every flag field, so define() cannot overrun it. count holds the used
  // length; the order within a row has no meaning.
  uint8_t fields[kLocalTypeCount][sizeof kFlagFields];
  uint8_t count[kLocalTypeCount];

  // Starts the list of this local type afresh, because FIT allows a local type to be redefined
  // anywhere in the file. For a message other than a record the list stays empty, and fields
  // already proven valid are not listed again.
  void define(const FitMessage& m, const FieldNumberSet& known) {
    uint8_t& n = count[m.localType];
    n = 0;
    if (m.globalMessage() != kFitRecordMessage) return;
    for (uint8_t f : kFlagFields) {
      if (m.has(f) && !known.contains(f)) fields[m.localType][n++] = f;
    }
  }

  // Adds the fields that are valid in this record to known and drops them from the list. A dropped
  // entry is replaced by the last one and i stays put, so that the moved entry is examined next:
  // from {0, 1, 2} with field 0 valid the list becomes {2, 1} and i is still 0.
  void check(const FitMessage& m, FieldNumberSet& known) {
    uint8_t& n = count[m.localType];
    uint8_t* list = fields[m.localType];
    for (uint8_t i = 0; i < n;) {
      const uint8_t f = list[i];
      // Another local type may have proven the field since this list was made; then only the entry
      // has to go.
      if (known.contains(f)) {
        list[i] = list[--n];
      } else if (m.isValid(f)) {
        known.add(f);
        list[i] = list[--n];
      } else {
        ++i;
      }
    }
  }
};

}  // namespace

ActivityModel& activityModel() { return kModelThreadInstance.get(); }

// Zeroes the whole model, flags and analysis mode included. Plain memset requires ActivityModel to
// stay trivially copyable: a string or vector member would be corrupted by it.
void clearActivityModel() { std::memset(&activityModel(), 0, sizeof activityModel()); }

// Clears what a load accumulates, since ScanFitFile only adds to the counts and field sets. The
// flags and analysisMode keep their old values until SetFieldFlags and SetAnalysisMode overwrite
// them, so after a load that fails earlier they still describe the previous file.
void ResetActivity() {
  ActivityModel& model = activityModel();
  std::memset(&model.counts, 0, sizeof model.counts);
  std::memset(&model.summary, 0, sizeof model.summary);
  std::memset(&model.validRecordFields, 0, sizeof model.validRecordFields);
  std::memset(&model.definedRecordFields, 0, sizeof model.definedRecordFields);
  model.activityTimerValid = false;
}

// First pass over the file. Besides counting, it keeps the sports for the coherence check, the
// first record definitions for the caller, and two field sets: fields that are defined and fields
// that held a valid value at least once. ResetActivity has to run before it. The timestamps are
// stored even when the walk ends with an error code, which is returned unchanged.
uint32_t ScanFitFile(const FitFileBuffer& buffer, std::span<LocalDefinition> recordDefinitions) {
  ActivityCounts& c = activityModel().counts;
  ActivitySummary& s = activityModel().summary;
  FieldNumberSet& valid = activityModel().validRecordFields;
  RecordTimeline timeline;
  PendingValidity pending{};
  size_t copies = 0;
  bool latSeen = false, longSeen = false;
  RecordClock clock;

  const uint32_t code = walkFitMessages(walkProgressBar(), buffer, [&](const FitMessage& m) {
    if (m.isDefinition()) {
      ++c.definitionCount;
      if (m.globalMessage() == kFitRecordMessage) {
        ++c.recordDefinitionCount;
        // Copied by value, because the local type may be redefined later in the walk while the
        // caller compares the definitions afterwards. Those beyond the span are counted but not
        // kept.
        if (copies < recordDefinitions.size()) recordDefinitions[copies++] = *m.definition;
        for (unsigned i = 0; i < m.definition->fieldCount; ++i) {
          activityModel().definedRecordFields.add(m.definition->fields[i].number);
        }
      }
      // Definitions of other messages are passed on as well: they empty the list of a local type
      // that carried records before.
      pending.define(m, valid);
      return;
    }
    if (m.isCompressed()) {
      ++c.compressedCount;
    } else {
      ++c.normalDataCount;
    }
    uint32_t time = 0;
    // A compressed FIT header carries only a short offset from an earlier full timestamp, so the
    // clock is given every data message and not just the records.
    const bool timed = clock.recordTime(m, time);
    switch (m.globalMessage()) {
      case kFitSessionMessage:
        // Field 5 is the sport of a session. Count and index stop together at kMaxSessions, so
        // further sessions do not appear in the count either.
        if (c.sessionCount < kMaxSessions) c.sessionSports[c.sessionCount++] = m.u8(5);
        break;
      case kFitLapMessage:
        // The same for laps, whose sport is field 25.
        if (c.lapCount < kMaxLaps) c.lapSports[c.lapCount++] = m.u8(25);
        break;
      case kFitActivityMessage:
        ++c.activityCount;
        break;
      case kFitRecordMessage: {
        const uint32_t n = c.recordCount;
        // A record without a fix holds the invalid value: the positions are
        // those of the first and last valid fixes.
        if (m.isValid(0)) {
          (latSeen ? s.lastLat : s.firstLat) = m.s32(0);
          // From now on each valid fix overwrites lastLat. With a single fix lastLat keeps the 0
          // from ResetActivity, and SetFieldFlags leaves its bit clear. Longitude works the same
          // way with its own marker, as one coordinate can be valid without the other.
          latSeen = true;
        }
        if (m.isValid(1)) {
          (longSeen ? s.lastLong : s.firstLong) = m.s32(1);
          longSeen = true;
        }
        // n is the record's index in the file; records without a time are counted in it too.
        if (timed) timeline.add(n, time);
        // A compressed-timestamp header records the time like field 253.
        if (m.isCompressed() && !m.has(253)) {
          g_model.definedRecordFields.add(253);
          valid.add(253);
        }
        if (pending.count[m.localType]) pending.check(m, valid);
        ++c.recordCount;
        break;
      }
      default:
        break;
    }
  });
  s.firstTimestamp = timeline.first;
  s.lastTimestamp = timeline.last;
  s.minInterval = timeline.minInterval;
  return code;
}

// ORs the field numbers themselves, so the order of the fields and repeats make no difference.
// Fields 253, 0 and 2 give 253 | 0 | 2 = 255. Numbers outside the test, such as 31 or 52, are left
// out, so definitions that differ only in those count as equal.
uint8_t RecordFieldSignature(const LocalDefinition& definition) {
  uint8_t signature = 0;
  for (unsigned i = 0; i < definition.fieldCount; ++i) {
    const uint8_t n = definition.fields[i].number;
    if (n <= 7 || n == 13 || n == 253) signature |= n;
  }
  return signature;
}

// Returns 0 for a coherent file, otherwise the general incoherent bit together with a bit for each
// cause found. Lap sports matter only in a file without sessions. One entry that differs from the
// first is enough, hence the early breaks.
uint32_t CheckFitCoherence(std::span<const LocalDefinition> recordDefinitions) {
  const ActivityCounts& c = activityModel().counts;
  uint32_t code = 0;
  if (c.sessionCount > 0) {
    const uint32_t n = std::min(c.sessionCount, kMaxSessions);
    for (uint32_t i = 1; i < n; ++i) {
      if (c.sessionSports[i] != c.sessionSports[0]) {
        code = ResultFitIncoherent | ResultFitIncoherentSessions;
        break;
      }
    }
  } else if (c.lapCount > 0) {
    const uint32_t n = std::min(c.lapCount, kMaxLaps);
    for (uint32_t i = 1; i < n; ++i) {
      if (c.lapSports[i] != c.lapSports[0]) {
        code = ResultFitIncoherent | ResultFitIncoherentLaps;
        break;
      }
    }
  }
  // recordDefinitionCount includes definitions that were not kept, so the smaller number limits
  // the loop to entries that ScanFitFile filled. A single definition has nothing to be compared
  // with.
  const size_t copies = std::min<size_t>(c.recordDefinitionCount, recordDefinitions.size());
  if (copies >= 2) {
    // Every signature is compared with all earlier ones, so a first
    // difference with any of them is a difference with the first.
    const uint8_t first = RecordFieldSignature(recordDefinitions[0]);
    for (size_t i = 1; i < copies; ++i) {
      if (RecordFieldSignature(recordDefinitions[i]) != first) {
        // Added with OR, so that a session or lap finding from above is reported as well.
        code |= ResultFitIncoherent | ResultFitIncoherentRecords;
        break;
      }
    }
  }
  return code;
}

// Needs the counts from ScanFitFile. The extra entry means that neither array is ever empty: 2
// sessions and no laps give 3 and 1 entries.
LapSessionArrays allocateLapSessionArrays() {
  const ActivityCounts& c = activityModel().counts;
  LapSessionArrays arrays;
  arrays.sessions.assign(std::min(c.sessionCount, kMaxSessions) + 1, LapSessionSummary{});
  arrays.laps.assign(std::min(c.lapCount, kMaxLaps) + 1, LapSessionSummary{});
  return arrays;
}

namespace {

// Field numbers of one LapSessionSummary in a session or a lap message.
struct SummaryFields {
  // Sessions and laps carry the same values under different numbers, for instance average speed as
  // 14 and as 13; one table for each lets decodeSummary serve both.
  uint8_t sport, elapsed, timer, distance, avgSpeed, maxSpeed, avgHeartRate, maxHeartRate, avgCadence, maxCadence,
      avgPower, maxPower, normalizedPower, avgAltitude, maxAltitude, gpsAccuracy, avgTemperature;
};
// Filled by position: the numbers must follow the member order of SummaryFields. All members have
// the same type, so the compiler would not notice two that were swapped.
constexpr SummaryFields kSessionFields = {5, 7, 8, 9, 14, 15, 16, 17, 18, 19, 20, 21, 34, 49, 50, 51, 57};
constexpr SummaryFields kLapFields = {25, 7, 8, 9, 13, 14, 15, 16, 17, 18, 19, 20, 33, 42, 43, 44, 50};

// Overwrites the decoded values but leaves recordCount alone, because DecodeLapsAndSessions has
// already counted records into this entry by the time its message arrives.
void decodeSummary(const FitMessage& m, const SummaryFields& f, LapSessionSummary& e) {
  e.invalidValues = 0;
  // The value of a field, 0 and marked when it holds the invalid value.
  auto value = [&](uint8_t field, unsigned width, uint32_t bit) -> uint32_t {
    // The invalid pattern is a very large number that would win every maximum and spoil the sums,
    // so 0 takes its place. The bit lets weightedAverage tell this 0 from a measured one.
    if (m.has(field) && !m.isValid(field)) {
      e.invalidValues |= bit;
      return 0;
    }
    return m.read(field, width);
  };
  e.sport = m.u8(f.sport);
  e.totalElapsedTime = value(f.elapsed, 4, kSummaryElapsed);
  e.totalTimerTime = value(f.timer, 4, kSummaryTimer);
  e.totalDistance = value(f.distance, 4, kSummaryDistance);
  e.avgSpeed = static_cast<uint16_t>(value(f.avgSpeed, 2, kSummaryAvgSpeed));
  e.maxSpeed = static_cast<uint16_t>(value(f.maxSpeed, 2, kSummaryMaxSpeed));
  e.avgHeartRate = static_cast<uint8_t>(value(f.avgHeartRate, 1, kSummaryAvgHeartRate));
  e.maxHeartRate = static_cast<uint8_t>(value(f.maxHeartRate, 1, kSummaryMaxHeartRate));
  e.avgCadence = static_cast<uint8_t>(value(f.avgCadence, 1, kSummaryAvgCadence));
  e.maxCadence = static_cast<uint8_t>(value(f.maxCadence, 1, kSummaryMaxCadence));
  e.avgPower = static_cast<uint16_t>(value(f.avgPower, 2, kSummaryAvgPower));
  e.maxPower = static_cast<uint16_t>(value(f.maxPower, 2, kSummaryMaxPower));
  e.normalizedPower = static_cast<uint16_t>(value(f.normalizedPower, 2, kSummaryNormalizedPower));
  e.avgAltitude = static_cast<uint16_t>(value(f.avgAltitude, 2, kSummaryAvgAltitude));
  e.maxAltitude = static_cast<uint16_t>(value(f.maxAltitude, 2, kSummaryMaxAltitude));
  e.gpsAccuracy = static_cast<uint8_t>(value(f.gpsAccuracy, 1, kSummaryGpsAccuracy));
  // The cast to a signed byte restores negative temperatures: 0xFB becomes -5.
  e.avgTemperature = static_cast<int8_t>(value(f.avgTemperature, 1, kSummaryAvgTemperature));
}

}  // namespace

// Second pass. Records are counted into the entry at the current index; a session or lap message
// then fills that entry and moves the index on, so an entry owns the records that precede its
// message. 100 records, a session and 50 more records give recordCount 100 in sessions[0] and 50
// in sessions[1].
uint32_t DecodeLapsAndSessions(const FitFileBuffer& buffer, std::span<LapSessionSummary> sessions,
                               std::span<LapSessionSummary> laps) {
  ActivityCounts& c = activityModel().counts;
  ActivitySummary& s = activityModel().summary;
  // The last entry of each array belongs to the records after the last
  // message; messages beyond the other entries are not stored.
  const size_t sessionSlots = sessions.empty() ? 0 : sessions.size() - 1;
  const size_t lapSlots = laps.empty() ? 0 : laps.size() - 1;
  size_t si = 0;
  size_t li = 0;

  const uint32_t code = walkFitMessages(walkProgressBar(), buffer, [&](const FitMessage& m) {
    if (m.isDefinition()) return;
    switch (m.globalMessage()) {
      case kFitFileIdMessage:
        if (m.has(0)) c.fileType = m.u8(0);
        break;
      case kFitSessionMessage:
        if (si < sessionSlots) decodeSummary(m, kSessionFields, sessions[si++]);
        break;
      case kFitLapMessage:
        if (li < lapSlots) decodeSummary(m, kLapFields, laps[li++]);
        break;
      case kFitRecordMessage:
        // si stops at sessionSlots, which is the last valid index, so this stays inside the array.
        // Once the slots are used up, all later records fall into that last entry.
        if (!sessions.empty()) ++sessions[si].recordCount;
        if (!laps.empty()) ++laps[li].recordCount;
        break;
      case kFitActivityMessage:
        // The timer time of the activity message has priority: the flag keeps SummariseActivity
        // from replacing it with the sum over sessions or laps.
        if (m.isValid(0)) {
          s.totalTimerTime = m.u32(0);
          activityModel().activityTimerValid = true;
        }
        break;
      default:
        break;
    }
  });
  s.sessionCountShort = static_cast<uint16_t>(si);
  s.lapCountShort = static_cast<uint16_t>(li);
  return code;
}

namespace {

// Record-weighted average: sum of value x records over the entries, divided by
// the file's record count (truncated); 0 when the file has no record. Entries
// whose value is invalid (`bit`) are left out, their records with them.
template <class Get>
int64_t weightedAverage(std::span<const LapSessionSummary> entries, uint32_t records, uint32_t bit, Get get) {
  int64_t sum = 0;
  // Signed and 64 bits wide, so that subtracting the record counts of invalid entries cannot wrap.
  // Example: 200 over 3000 records and 100 over 1000, with 4000 in the file, give 700000 / 4000 =
  // 175; if the second value is invalid, 600000 / 3000 = 200.
  int64_t divisor = records;
  for (const LapSessionSummary& e : entries) {
    if (e.invalidValues & bit) {
      divisor -= e.recordCount;
      continue;
    }
    sum += static_cast<int64_t>(get(e)) * e.recordCount;
  }
  // Reached with 0 when the file has no records or when every record belonged to an entry with an
  // invalid value.
  if (divisor <= 0) return 0;
  return sum / divisor;
}

// Drops the fraction and limits the result to 0..65535. The negated test also catches a value that
// is not a number, whose conversion to an integer would be undefined.
uint16_t saturate16(double value) {
  if (!(value > 0)) return 0;
  if (value >= 65535.0) return 65535;
  return static_cast<uint16_t>(value);
}

}  // namespace

// Builds the file's totals, maxima and averages from the sessions, or from the laps when there is
// no session; the two are never mixed, since both cover the same ride. With neither, the summary
// is left as the two passes made it.
void SummariseActivity(std::span<const LapSessionSummary> sessions, std::span<const LapSessionSummary> laps) {
  ActivityCounts& c = activityModel().counts;
  ActivitySummary& s = activityModel().summary;
  std::span<const LapSessionSummary> entries;
  uint8_t* sports = nullptr;
  if (c.sessionCount > 0) {
    // Leaves out the extra last entry, which has a record count but no decoded values.
    entries = sessions.first(std::min<size_t>(c.sessionCount, sessions.size()));
    sports = c.sessionSports;
  } else if (c.lapCount > 0) {
    entries = laps.first(std::min<size_t>(c.lapCount, laps.size()));
    sports = c.lapSports;
  } else {
    return;
  }

  uint32_t elapsed = 0, timer = 0, distance = 0;
  uint16_t maxAltitude = 0, maxSpeed = 0, maxPower = 0;
  uint8_t maxHeartRate = 0, maxCadence = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const LapSessionSummary& e = entries[i];
    elapsed += e.totalElapsedTime;
    timer += e.totalTimerTime;
    distance += e.totalDistance;
    maxAltitude = std::max(maxAltitude, e.maxAltitude);
    maxSpeed = std::max(maxSpeed, e.maxSpeed);
    maxHeartRate = std::max(maxHeartRate, e.maxHeartRate);
    maxCadence = std::max(maxCadence, e.maxCadence);
    maxPower = std::max(maxPower, e.maxPower);
    // There are at most as many entries as counted sessions or laps, and ScanFitFile limited those
    // to the size of the sports arrays.
    sports[i] = e.sport;
  }
  s.totalElapsedTime = elapsed;
  s.totalDistance = distance;
  if (!activityModel().activityTimerValid) s.totalTimerTime = timer;
  s.maxAltitude = maxAltitude;
  s.maxSpeed = maxSpeed;
  s.maxHeartRate = maxHeartRate;
  s.maxCadence = maxCadence;
  s.maxPower = maxPower;

  const uint32_t records = c.recordCount;
  s.avgAltitude = static_cast<uint16_t>(
      weightedAverage(entries, records, kSummaryAvgAltitude, [](const LapSessionSummary& e) { return e.avgAltitude; }));
  s.avgHeartRate = static_cast<uint8_t>(weightedAverage(entries, records, kSummaryAvgHeartRate,
                                                        [](const LapSessionSummary& e) { return e.avgHeartRate; }));
  s.avgCadence = static_cast<uint8_t>(
      weightedAverage(entries, records, kSummaryAvgCadence, [](const LapSessionSummary& e) { return e.avgCadence; }));
  s.avgPower = static_cast<uint16_t>(
      weightedAverage(entries, records, kSummaryAvgPower, [](const LapSessionSummary& e) { return e.avgPower; }));
  s.avgTemperature = static_cast<int8_t>(weightedAverage(entries, records, kSummaryAvgTemperature,
                                                         [](const LapSessionSummary& e) { return e.avgTemperature; }));
  s.avgGpsAccuracy = static_cast<uint8_t>(
      weightedAverage(entries, records, kSummaryGpsAccuracy, [](const LapSessionSummary& e) { return e.gpsAccuracy; }));
  // The sessions' (laps') normalized power, weighted like the averages.
  s.normalizedPower = static_cast<uint16_t>(weightedAverage(
      entries, records, kSummaryNormalizedPower, [](const LapSessionSummary& e) { return e.normalizedPower; }));
  // The quotient is taken from the totals: 4,000,000 cm in 3,600,000 ms give 4 x 10^12 / (3.6 x
  // 10^8) = 11111 mm/s, which is 40 km/h. Doubles are used because the product would overflow 32
  // bits. Without a timer time the entries' own average speeds are weighted instead.
  if (s.totalTimerTime > 0) {
    // cm over ms gives mm/s: distance x 10^6 / (timer x 100).
    s.avgSpeed =
        saturate16(static_cast<double>(s.totalDistance) * 1.0e6 / (static_cast<double>(s.totalTimerTime) * 100.0));
  } else {
    s.avgSpeed = static_cast<uint16_t>(
        weightedAverage(entries, records, kSummaryAvgSpeed, [](const LapSessionSummary& e) { return e.avgSpeed; }));
  }
}

// Has to follow SummariseActivity, because many bits say whether a summary value is nonzero. A
// file without a record definition keeps all flags at 0 apart from isActivityFile, and
// SetAnalysisMode then finds analysis impossible.
void SetFieldFlags(RecordedFieldRule rule) {
  const ActivityCounts& c = activityModel().counts;
  const ActivitySummary& s = activityModel().summary;
  FieldFlags& f = activityModel().flags;
  std::memset(&f, 0, sizeof f);
  f.isActivityFile = c.fileType == 4 ? 1 : 0;
  if (c.recordDefinitionCount == 0) return;
  f.hasRecords = 1;

  auto bit = [](bool on, int n) { return static_cast<uint8_t>(on ? 1u << n : 0u); };
  for (const uint8_t n : kFlagFields) {
    if (!activityModel().definedRecordFields.contains(n)) continue;
    // Under ValidValue a field that is defined but never held a valid value counts as not
    // recorded; otherwise the definition alone is enough.
    if (rule == RecordedFieldRule::ValidValue && !activityModel().validRecordFields.contains(n)) continue;
    switch (n) {
      case 253:
        f.timestampFlags |= 1 | bit(s.totalElapsedTime != 0, 4);
        break;
      case 0:
        // Bit 0 says that the field is recorded, and the bits above it that its summary values are
        // nonzero. When two fields share a byte, the second starts at bit 4: latitude and
        // longitude with nonzero first and last fixes give 0x07 | 0x70 = 0x77.
        f.positionFlags |= 1 | bit(s.firstLat != 0, 1) | bit(s.lastLat != 0, 2);
        break;
      case 1:
        f.positionFlags |= bit(true, 4) | bit(s.firstLong != 0, 5) | bit(s.lastLong != 0, 6);
        break;
      case 2:
        f.altitudeFlags |= 1 | bit(s.avgAltitude != 0, 1) | bit(s.maxAltitude != 0, 2);
        break;
      case 5:
        f.distanceSpeedFlags |= 1 | bit(s.totalDistance != 0, 1);
        break;
      case 6:
        f.distanceSpeedFlags |= bit(true, 4) | bit(s.avgSpeed != 0, 5) | bit(s.maxSpeed != 0, 6);
        break;
      case 13:
        f.temperatureFlags |= 1 | bit(s.avgTemperature != 0, 1);
        break;
      case 3:
        f.heartRateFlags |= 1 | bit(s.avgHeartRate != 0, 1) | bit(s.maxHeartRate != 0, 2);
        break;
      case 4:
        f.cadenceFlags |= 1 | bit(s.avgCadence != 0, 1) | bit(s.maxCadence != 0, 2);
        break;
      case 52:
        f.cadenceFlags |= bit(true, 4);
        break;
      case 7:
        f.powerFlags |= 1 | bit(s.avgPower != 0, 1) | bit(s.maxPower != 0, 2) | bit(s.normalizedPower != 0, 3);
        break;
      case 31:
        f.gpsAccuracyFlags |= 1 | bit(s.avgGpsAccuracy != 0, 1);
        break;
      default:
        break;
    }
  }
}

// Works from the flags alone, and later tests override earlier ones: a file with both cadence and
// power has nothing to predict, yet it still becomes impossible when it records neither distance
// nor speed.
void SetAnalysisMode() {
  const FieldFlags& f = activityModel().flags;
  AnalysisMode mode = f.hasRecords ? kAnalysisPossible : kAnalysisImpossible;
  if ((f.cadenceFlags & 1) && (f.powerFlags & 1)) mode = kNothingToPredict;
  const bool distance = f.distanceSpeedFlags & 0x01;
  const bool speed = f.distanceSpeedFlags & 0x10;
  if (!distance && !speed) {
    mode = kAnalysisImpossible;
  } else if (distance && !speed) {
    // Distance without speed is accepted only together with timestamps, latitude and longitude;
    // speed alone needs none of these. 0x10 is the longitude bit in the upper half of
    // positionFlags.
    const bool track = (f.timestampFlags & 1) && (f.positionFlags & 0x01) && (f.positionFlags & 0x10);
    if (!track) mode = kAnalysisImpossible;
  }
  activityModel().analysisMode = mode;
}

// Runs the whole load and returns the first nonzero code, an incoherent file included; the steps
// after it are then skipped, so the model holds only what was gathered up to that point.
uint32_t runActivityLoad(const FitFileBuffer& buffer, RecordedFieldRule rule) {
  ClearLocalDefinitions();
  ResetActivity();
  // Only the entries that the scan fills are read afterwards; CheckFitCoherence works out their
  // number from the count in the model.
  LocalDefinition definitions[kRecordDefinitionCopies];
  if (const uint32_t code = ScanFitFile(buffer, definitions); code != 0) return code;
  if (const uint32_t code = CheckFitCoherence(definitions); code != 0) return code;
  // Sized from the counts of the scan, and needed only until the summary is built; the arrays end
  // with this function.
  LapSessionArrays arrays = allocateLapSessionArrays();
  if (const uint32_t code = DecodeLapsAndSessions(buffer, arrays.sessions, arrays.laps); code != 0) {
    return code;
  }
  SummariseActivity(arrays.sessions, arrays.laps);
  SetFieldFlags(rule);
  SetAnalysisMode();
  return ResultFitOk;
}

// Collects its facts in one walk. Session and lap messages are counted without the limits of
// ScanFitFile, since no sports are stored for them. The field mask is the union over all record
// definitions and says that a field is defined, not that it ever held a valid value.
uint32_t ScanSourceInfo(const FitFileBuffer& buffer, SourceInfo& info) {
  std::memset(&info, 0, sizeof info);
  RecordTimeline timeline;
  uint32_t records = 0;
  RecordClock clock;
  const uint32_t code = walkFitMessages(walkProgressBar(), buffer, [&](const FitMessage& m) {
    if (m.isDefinition()) {
      if (m.globalMessage() != kFitRecordMessage) return;
      ++info.recordDefinitionCount;
      for (unsigned i = 0; i < m.definition->fieldCount; ++i) {
        switch (m.definition->fields[i].number) {
          case 253:
            info.recordFieldMask |= kSourceFieldTimestamp;
            break;
          case 0:
            info.recordFieldMask |= kSourceFieldLatitude;
            break;
          case 1:
            info.recordFieldMask |= kSourceFieldLongitude;
            break;
          case 2:
            info.recordFieldMask |= kSourceFieldAltitude;
            break;
          case 5:
            info.recordFieldMask |= kSourceFieldDistance;
            break;
          case 6:
            info.recordFieldMask |= kSourceFieldSpeed;
            break;
          case 13:
            info.recordFieldMask |= kSourceFieldTemperature;
            break;
          case 4:
            info.recordFieldMask |= kSourceFieldCadence;
            break;
          case 7:
            info.recordFieldMask |= kSourceFieldPower;
            break;
          default:
            break;
        }
      }
      return;
    }
    uint32_t time = 0;
    const bool timed = clock.recordTime(m, time);
    switch (m.globalMessage()) {
      case kFitFileIdMessage: {
        // The first field numbered 0 of the definition.
        uint32_t offset = 0;
        // Adds up the sizes of the fields before number 0 to find its byte offset: with fields of
        // 4 and 2 bytes in front of it, the type is read at offset 6. Without a field 0, fileType
        // stays 0 from the memset.
        const LocalDefinition& d = *m.definition;
        for (unsigned i = 0; i < d.fieldCount; ++i) {
          if (d.fields[i].number == 0) {
            info.fileType = static_cast<uint8_t>(m.readAt(offset, 1));
            break;
          }
          offset += d.fields[i].size;
        }
        break;
      }
      case kFitSessionMessage:
        ++info.sessionCount;
        break;
      case kFitLapMessage:
        ++info.lapCount;
        break;
      case kFitActivityMessage:
        ++info.activityCount;
        if (m.has(0)) info.activityTimer = m.u32(0);
        break;
      case kFitRecordMessage: {
        if (timed) timeline.add(records, time);
        // With a compressed header the time is in the header, so no definition has to list field
        // 253 for the record to be timed.
        if (m.isCompressed()) info.recordFieldMask |= kSourceFieldTimestamp;
        ++records;
        break;
      }
      default:
        break;
    }
  });
  info.firstTimestamp = timeline.first;
  info.lastTimestamp = timeline.last;
  info.minInterval = timeline.minInterval;
  return code;
}

// Checks, loads and scans the file named in the slot, using source as a working buffer that is
// released again before the return. slot.info is written only once the file has been read.
uint32_t ReadSourceInfo(FitFileBuffer& source, ToolFileSlot& slot) {
  char path[kFitPathCapacity];
  std::memcpy(path, slot.path, sizeof path);
  // Ends the path even when the slot's text fills the whole array without a NUL.
  path[kFitPathCapacity - 1] = '\0';
  // Whatever the check found, the caller gets the one code for a file that is not FIT.
  if (CheckFitFile(source, path) != ResultFitOk) return ResultFitNotFitFile;
  if (const uint32_t code = allocateFitData(source); code != ResultFitOk) return code;
  // No early return from here on: a failed read must also reach releaseFitData, or the allocated
  // data would stay with source.
  uint32_t code = ReadFitFile(source, path);
  if (code == ResultFitOk) {
    ClearLocalDefinitions();
    code = ScanSourceInfo(source, slot.info);
  }
  releaseFitData(source);
  return code;
}

}  // namespace velkora
