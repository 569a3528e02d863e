/*
 * Rewrites a FIT data section with analysed values in two walks over one source: the first adds up
 * the new size, the second fills a buffer of that size. Both walks share the rule for appended
 * fields and the test for dropped records, so a change to either must keep their byte counts
 * equal. While writing, a definition fixes what later data messages of its local type get
 * appended, and each kept record adds to a session and a lap accumulator. A session or lap message
 * takes its values from its own accumulator and then empties it, so the order of messages matters.
 */
#include "activity/analysed_fit_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "activity/prediction.h"
#include "activity/saturate.h"
#include "fit/fit_definitions.h"
#include "fit/fit_result.h"
#include "fit/fit_walk.h"
#include "fit/fit_writer.h"
#include "ride/walk_progress.h"

namespace velkora {
namespace {

constexpr uint8_t kBaseUint8 = 0x02;
constexpr uint8_t kBaseUint16 = 0x84;
constexpr uint8_t kBaseUint32 = 0x86;

// Ties a field definition to the set bit that asks for it, so one loop can filter all three
// tables.
struct AppendedField {
  AnalysedFieldSet bit;
  FitFieldDefinition definition;
};

// The appended fields of each message, in the order they are written.
constexpr AppendedField kSessionFields[] = {
    {kAddSpeed, {14, 2, kBaseUint16}},  {kAddSpeed, {15, 2, kBaseUint16}},  {kAddDistance, {9, 4, kBaseUint32}},
    {kAddCadence, {18, 1, kBaseUint8}}, {kAddCadence, {19, 1, kBaseUint8}}, {kAddPower, {20, 2, kBaseUint16}},
    {kAddPower, {21, 2, kBaseUint16}},
};
// Lap numbers lie one below the session's for speed, cadence and power, while distance is 9 in
// both, so the two messages need separate tables.
constexpr AppendedField kLapFields[] = {
    {kAddSpeed, {13, 2, kBaseUint16}},  {kAddSpeed, {14, 2, kBaseUint16}},  {kAddDistance, {9, 4, kBaseUint32}},
    {kAddCadence, {17, 1, kBaseUint8}}, {kAddCadence, {18, 1, kBaseUint8}}, {kAddPower, {19, 2, kBaseUint16}},
    {kAddPower, {20, 2, kBaseUint16}},
};
constexpr AppendedField kRecordFields[] = {
    {kAddSpeed, {6, 2, kBaseUint16}},
    {kAddDistance, {5, 4, kBaseUint32}},
    {kAddCadence, {4, 1, kBaseUint8}},
    {kAddPower, {7, 2, kBaseUint16}},
};

// Messages other than these three get an empty span, so nothing is appended to their definitions.
std::span<const AppendedField> appendableFields(uint16_t global) {
  switch (global) {
    case kFitSessionMessage:
      return kSessionFields;
    case kFitLapMessage:
      return kLapFields;
    case kFitRecordMessage:
      return kRecordFields;
    default:
      return {};
  }
}

// What a local type's current definition gets appended.
struct Appended {
  // Small types are enough: the longest tables have seven fields and 2+2+4+1+1+2+2 = 14 data
  // bytes.
  uint8_t count = 0;
  uint8_t bytes = 0;  // data bytes of the appended values
  // Sized for the longest table; a table with more entries needs a larger array here.
  FitFieldDefinition fields[7];
};

// Starts from an empty result, because a local type can be redefined within a file. A session
// definition that declares 14 and 15 but none of the others, with all four bits set, gets 9, 18,
// 19, 20 and 21: five fields and 4+1+1+2+2 = 10 data bytes.
void appendedFor(const LocalDefinition& definition, const FieldIndex& index, AnalysedFieldSet set, Appended& out) {
  out = Appended{};
  for (const AppendedField& a : appendableFields(definition.globalMessage)) {
    if (!(set & a.bit)) continue;
    if (index.fields[a.definition.number].offsetPlusOne != 0) continue;  // declared already
    // A definition holds at most 255 fields.
    if (definition.fieldCount + out.count >= 255) continue;
    out.fields[out.count++] = a.definition;
    out.bytes = static_cast<uint8_t>(out.bytes + a.definition.size);
  }
}

// A record beyond the end of the points counts as not effective and is dropped.
bool pointEffective(std::span<const TrackPoint> points, std::size_t i) {
  return i < points.size() && points[i].effective != 0;
}

// The destination write position with its bound: every write past the
// sized data section is refused and ends the build with code 64.
class Output {
 public:
  Output(uint8_t* data, uint32_t size) : data_(data), size_(size) {}
  // Room for n bytes at the position, or nullptr (the build fails).
  uint8_t* take(uint32_t n) {
    // position_ never passes size_, so this subtraction cannot wrap, whereas position_ + n could.
    // With size 100 and position 98, a request for 4 bytes fails because 4 > 2. The failure
    // sticks: a later, smaller write is refused too, so nothing lands after a gap.
    if (failed_ || n > size_ - position_) {
      failed_ = true;
      return nullptr;
    }
    uint8_t* at = data_ + position_;
    position_ += n;
    return at;
  }
  void put(const uint8_t* bytes, uint32_t n) {
    if (uint8_t* at = take(n)) std::memcpy(at, bytes, n);
  }
  void byte(uint8_t b) { put(&b, 1); }
  uint32_t position() const { return position_; }
  bool failed() const { return failed_; }

 private:
  uint8_t* data_;
  uint32_t size_;
  uint32_t position_ = 0;
  bool failed_ = false;
};

// A written record goes into both sums, but a summary message clears just its own, so the session
// runs on across its laps. The previous distance and time sit outside the accumulators because the
// session still needs them after a lap has been reset.
struct BuildState {
  SummaryAccumulator session{};
  SummaryAccumulator lap{};
  uint32_t previousDistance = 0;   // cm, shared by both accumulators
  uint32_t previousTimestamp = 0;  // shared by both accumulators
};

// Metres per second to the mm/s of the accumulators: 10.5 becomes 10500.
uint16_t speedValue(double metresPerSecond) {
  return static_cast<uint16_t>(saturate<int64_t>(metresPerSecond * 1000.0));
}
uint16_t powerValue(double watts) { return static_cast<uint16_t>(saturate<int64_t>(watts)); }
uint8_t cadenceValue(double rpm) { return static_cast<uint8_t>(saturate<int64_t>(rpm)); }
// Metres to centimetres: 1234.5 becomes 123450.
uint32_t distanceValue(double metres) { return static_cast<uint32_t>(saturate<int64_t>(metres * 100.0)); }

// Record fields of one record message into the accumulators and the output.
void writeRecord(const FitMessage& m, const TrackPoint& point, bool joined, BuildState& st, const Appended& appended,
                 Output& out) {
  // The add lambdas below run from whichever loop meets their field, the declared fields first and
  // the appended ones after. recordCount changes at the very end, so a count of 0 marks an
  // accumulator's first record throughout the function.
  const uint8_t arch = m.definition->architecture;
  SummaryAccumulator* accumulators[2] = {&st.session, &st.lap};
  const uint32_t dist = distanceValue(point.distance);
  const uint16_t speed = speedValue(point.speed);
  const uint16_t power = powerValue(point.power);
  const uint8_t cadence = cadenceValue(point.cadence);
  auto addDistance = [&] {
    for (SummaryAccumulator* a : accumulators) {
      // The first record sets the starting point and adds nothing; after that, steps from an
      // effective neighbour count. Points at 1000, 1250 and 1400 cm give 400. When a lap begins
      // within a session, the step into its first record goes to the session alone.
      if (a->recordCount == 0)
        a->distance = 0;
      else if (joined)
        a->distance += dist - st.previousDistance;
    }
    // Moved on after both accumulators have used the old value, and for an unjoined record as
    // well, so that the next step is measured from here.
    st.previousDistance = dist;
  };
  auto addCadence = [&] {
    for (SummaryAccumulator* a : accumulators) {
      a->maxCadence = std::max(a->maxCadence, cadence);
      a->cadenceSum += cadence;
    }
  };
  auto addSpeed = [&] {
    for (SummaryAccumulator* a : accumulators) {
      a->maxSpeed = std::max(a->maxSpeed, speed);
      a->speedSum += speed;
    }
  };
  auto addPower = [&] {
    for (SummaryAccumulator* a : accumulators) {
      a->maxPower = std::max(a->maxPower, power);
      a->powerSum += power;
    }
  };

  auto addTimestamp = [&](uint32_t t) {
    // The timer grows by joined steps, while the elapsed time is later taken from the first and
    // last timestamps. Records at 100 and 101 s, a dropped stretch, then 200 and 201 s give a
    // timer of 2000 ms but an elapsed time of 101000 ms.
    for (SummaryAccumulator* a : accumulators) {
      a->lastTimestamp = t;
      if (a->recordCount == 0)
        a->firstTimestamp = t;
      else if (joined)
        a->timerTime += (t - st.previousTimestamp) * 1000u;
    }
    st.previousTimestamp = t;
  };
  // A record without field 253 (a compressed-timestamp header) has the time
  // the decoder gave its point.
  if (!m.has(253)) addTimestamp(point.timestamp);

  const LocalDefinition& def = *m.definition;
  uint32_t offset = 0;
  for (uint8_t k = 0; k < def.fieldCount; ++k) {
    const FitFieldDefinition& f = def.fields[k];
    uint8_t* field = out.take(f.size);
    if (field == nullptr) return;
    const uint8_t* source = m.content + offset;
    // The source bytes go in first, so a field that the switch does not overwrite stays as
    // recorded. Fields 4 to 7 are replaced from the point; the other cases just read the recorded
    // value into the sums.
    std::memcpy(field, source, f.size);
    const uint32_t v4 = m.readAt(offset, 4);
    const uint32_t v2 = m.readAt(offset, 2);
    const uint32_t v1 = m.readAt(offset, 1);
    // Advanced after the three reads, which need this field's own offset.
    offset += f.size;
    switch (f.number) {
      case 253:
        addTimestamp(v4);
        break;
      case 0:
        for (SummaryAccumulator* a : accumulators) {
          a->endLat = static_cast<int32_t>(v4);
          if (a->recordCount == 0) a->startLat = static_cast<int32_t>(v4);
        }
        break;
      case 1:
        for (SummaryAccumulator* a : accumulators) {
          a->endLong = static_cast<int32_t>(v4);
          if (a->recordCount == 0) a->startLong = static_cast<int32_t>(v4);
        }
        break;
      case 2: {
        const uint16_t v = static_cast<uint16_t>(v2);
        for (SummaryAccumulator* a : accumulators) {
          // The first record seeds the minimum, since an accumulator starts at 0 and std::min
          // against that would stay 0. Values 2500 and 2480 give 2480.
          a->minAltitude = a->recordCount == 0 ? v : std::min(a->minAltitude, v);
          a->maxAltitude = std::max(a->maxAltitude, v);
          a->altitudeSum += v;
        }
        break;
      }
      case 3: {
        const uint8_t v = static_cast<uint8_t>(v1);
        for (SummaryAccumulator* a : accumulators) {
          a->minHeartRate = a->recordCount == 0 ? v : std::min(a->minHeartRate, v);
          a->maxHeartRate = std::max(a->maxHeartRate, v);
          a->heartRateSum += v;
        }
        break;
      }
      case 4:
        addCadence();
        if (f.size > 0) {
          // The value takes the first byte; clearing the field first keeps source bytes out of a
          // wider one.
          std::memset(field, 0, f.size);
          field[0] = cadence;
        }
        break;
      case 5:
        addDistance();
        // Writes the same integer that was summed, in the message's byte order and the width the
        // definition gives.
        PutFieldValue32(field, dist, arch, f.size);
        break;
      case 6:
        addSpeed();
        PutFieldValueFromDouble(field, point.speed * 1000.0, arch, f.size);
        break;
      case 7:
        addPower();
        PutFieldValueFromDouble(field, point.power, arch, f.size);
        break;
      case 13: {
        const int8_t v = static_cast<int8_t>(v1);
        for (SummaryAccumulator* a : accumulators) {
          a->maxTemperature = std::max(a->maxTemperature, v);
          a->temperatureSum += v;
        }
        break;
      }
      case 18:
        for (SummaryAccumulator* a : accumulators) a->cycles += v1;
        break;
      case 33:
        for (SummaryAccumulator* a : accumulators) a->calories += v2;
        break;
      case 31:
        for (SummaryAccumulator* a : accumulators) a->gpsAccuracySum += v1;
        break;
      default:
        break;
    }
  }
  // The values follow in the order in which the definition lists its appended fields, or a reader
  // would take one for another. appendedFor leaves out declared fields, so nothing summed in the
  // loop above is summed again here.
  for (uint8_t k = 0; k < appended.count; ++k) {
    const FitFieldDefinition& f = appended.fields[k];
    uint8_t* field = out.take(f.size);
    if (field == nullptr) return;
    switch (f.number) {
      case 6:
        addSpeed();
        PutFieldValueFromDouble(field, point.speed * 1000.0, arch, f.size);
        break;
      case 5:
        addDistance();
        PutFieldValue32(field, dist, arch, f.size);
        break;
      case 4:
        addCadence();
        field[0] = cadence;
        break;
      case 7:
        addPower();
        PutFieldValueFromDouble(field, point.power, arch, f.size);
        break;
      default:
        break;
    }
  }
  // Developer data comes after the appended values, just as the developer definitions come after
  // the appended definitions.
  out.put(m.developerBytes(), m.developerSize());
  // The counts move last because the first-record tests above rely on the old value. Cadence and
  // power have counts of their own, so records at 0 do not pull down their averages.
  for (SummaryAccumulator* a : accumulators) {
    if (point.cadence > 0.0) ++a->cadenceCount;
    if (point.power > 0.0) ++a->powerCount;
    ++a->recordCount;
  }
}

// The quantities a session or lap message is rewritten with: the field
// number in each message (kNoField where the message has none), whether the
// value is one byte (heart rate, cadence, GPS accuracy, temperature: the
// rest of a wider field is zeroed) and the value from the accumulator.
constexpr uint8_t kNoField = 0xFF;
using SummaryValue = uint32_t (*)(const SummaryAccumulator&);
struct SummaryQuantity {
  uint8_t session;
  uint8_t lap;
  bool oneByte;
  SummaryValue value;
};

// One row serves both messages: the average speed is field 14 of a session and 13 of a lap. Field
// numbers are unique within each column apart from kNoField, so the first match is the right one.
// Temperatures pass through uint8_t so that a negative value keeps its single-byte form: -5
// becomes 251 (0xFB).
constexpr SummaryQuantity kSummaryQuantities[] = {
    // session lap  one byte  value
    {253, 253, false, [](const SummaryAccumulator& a) { return a.firstTimestamp; }},
    {2, 2, false, [](const SummaryAccumulator& a) { return a.firstTimestamp; }},
    {3, 3, false, [](const SummaryAccumulator& a) { return static_cast<uint32_t>(a.startLat); }},
    {4, 4, false, [](const SummaryAccumulator& a) { return static_cast<uint32_t>(a.startLong); }},
    {kNoField, 5, false, [](const SummaryAccumulator& a) { return static_cast<uint32_t>(a.endLat); }},
    {kNoField, 6, false, [](const SummaryAccumulator& a) { return static_cast<uint32_t>(a.endLong); }},
    {7, 7, false, [](const SummaryAccumulator& a) { return (a.lastTimestamp - a.firstTimestamp) * 1000u; }},
    {8, 8, false, [](const SummaryAccumulator& a) { return a.timerTime; }},
    {59, 52, false, [](const SummaryAccumulator& a) { return a.timerTime; }},
    {9, 9, false, [](const SummaryAccumulator& a) { return a.distance; }},
    {10, 10, false, [](const SummaryAccumulator& a) { return a.cycles; }},
    {11, 11, false, [](const SummaryAccumulator& a) { return a.calories; }},
    {14, 13, false, [](const SummaryAccumulator& a) { return static_cast<uint32_t>(a.avgSpeed); }},
    {15, 14, false, [](const SummaryAccumulator& a) { return static_cast<uint32_t>(a.maxSpeed); }},
    {16, 15, true, [](const SummaryAccumulator& a) { return static_cast<uint32_t>(a.avgHeartRate); }},
    {17, 16, true, [](const SummaryAccumulator& a) { return static_cast<uint32_t>(a.maxHeartRate); }},
    {64, 63, true, [](const SummaryAccumulator& a) { return static_cast<uint32_t>(a.minHeartRate); }},
    {18, 17, true, [](const SummaryAccumulator& a) { return static_cast<uint32_t>(a.avgCadence); }},
    {19, 18, true, [](const SummaryAccumulator& a) { return static_cast<uint32_t>(a.maxCadence); }},
    {20, 19, false, [](const SummaryAccumulator& a) { return static_cast<uint32_t>(a.avgPower); }},
    {21, 20, false, [](const SummaryAccumulator& a) { return static_cast<uint32_t>(a.maxPower); }},
    {49, 42, false, [](const SummaryAccumulator& a) { return static_cast<uint32_t>(a.avgAltitude); }},
    {50, 43, false, [](const SummaryAccumulator& a) { return static_cast<uint32_t>(a.maxAltitude); }},
    {71, 62, false, [](const SummaryAccumulator& a) { return static_cast<uint32_t>(a.minAltitude); }},
    {51, 44, true, [](const SummaryAccumulator& a) { return static_cast<uint32_t>(a.avgGpsAccuracy); }},
    {57, 50, true,
     [](const SummaryAccumulator& a) { return static_cast<uint32_t>(static_cast<uint8_t>(a.avgTemperature)); }},
    {58, 51, true,
     [](const SummaryAccumulator& a) { return static_cast<uint32_t>(static_cast<uint8_t>(a.maxTemperature)); }},
};

// The quantity field `number` of a session or lap message carries; null for
// a copied field.
const SummaryQuantity* summaryQuantity(uint16_t global, uint8_t number) {
  // Anything that is not a session is looked up as a lap, so callers must pass one of these two
  // messages.
  const bool session = global == kFitSessionMessage;
  for (const SummaryQuantity& q : kSummaryQuantities) {
    if ((session ? q.session : q.lap) == number) return &q;
  }
  return nullptr;
}

// Writes the quantity's value into a field of `size` bytes.
void putSummaryField(uint8_t* field, const SummaryQuantity& q, const SummaryAccumulator& a, uint8_t arch,
                     uint8_t size) {
  // A field of no bytes has no first byte to write to.
  if (size == 0) return;
  const uint32_t value = q.value(a);
  if (q.oneByte) {
    std::memset(field, 0, size);
    field[0] = static_cast<uint8_t>(value);
  } else {
    PutFieldValue32(field, value, arch, size);
  }
}

void writeSummary(const FitMessage& m, SummaryAccumulator& a, const Appended& appended, SportOverride sport,
                  Output& out) {
  // Finishes the averages, writes the message from them and empties the accumulator, so the values
  // cover the records written since the previous message of the same kind.
  const uint16_t global = m.globalMessage();
  const uint8_t arch = m.definition->architecture;
  // Must come before the fields are written, as the average rows read what this call computes.
  FinishSummary(a);
  const LocalDefinition& def = *m.definition;
  uint32_t offset = 0;
  for (uint8_t k = 0; k < def.fieldCount; ++k) {
    const FitFieldDefinition& f = def.fields[k];
    uint8_t* field = out.take(f.size);
    if (field == nullptr) return;
    std::memcpy(field, m.content + offset, f.size);
    offset += f.size;
    // Field 5 is the sport in a session but the end latitude in a lap, hence the test on the
    // message. With the override off, the copied sport stays.
    if (global == kFitSessionMessage && f.number == 5) {
      if (sport.on && f.size > 0) PutFieldValue32(field, sportChoiceValue(sport.choice), arch, f.size);
    } else if (const SummaryQuantity* q = summaryQuantity(global, f.number)) {
      putSummaryField(field, *q, a, arch, f.size);
    }
  }
  for (uint8_t k = 0; k < appended.count; ++k) {
    const FitFieldDefinition& f = appended.fields[k];
    uint8_t* field = out.take(f.size);
    if (field == nullptr) return;
    if (const SummaryQuantity* q = summaryQuantity(global, f.number)) {
      putSummaryField(field, *q, a, arch, f.size);
    } else {
      // The bytes taken must be filled even without a matching quantity. The fields now in the
      // session and lap tables all have one, so this serves a new table entry that lacks its row.
      PutFieldValue32(field, 0, arch, f.size);
    }
  }
  out.put(m.developerBytes(), m.developerSize());
  // The next record then finds a count of 0 and starts a new lap or session.
  a = SummaryAccumulator{};
}

// Copies a data message, rewriting one field at a time through `rewrite`
// (field bytes, field definition) when it returns true.
template <class Rewrite>
void copyFields(const FitMessage& m, Output& out, Rewrite&& rewrite) {
  const LocalDefinition& def = *m.definition;
  uint32_t offset = 0;
  for (uint8_t k = 0; k < def.fieldCount; ++k) {
    const FitFieldDefinition& f = def.fields[k];
    uint8_t* field = out.take(f.size);
    if (field == nullptr) return;
    std::memcpy(field, m.content + offset, f.size);
    offset += f.size;
    // The callback edits the copied bytes in place and its result is not used; a field it leaves
    // alone keeps the source's bytes.
    rewrite(field, f);
  }
  out.put(m.developerBytes(), m.developerSize());
}

// State of one walk. The appended fields are kept per local type because a data message names just
// its local type and relies on the latest definition for it.
struct Walk {
  std::unique_ptr<LocalDefinitionTable> table;
  Appended appended[kLocalTypeCount];
};

bool prepareWalk(Walk& walk) {
  // Allocated without exceptions, so that a lack of memory becomes a result code in the callers.
  walk.table.reset(new (std::nothrow) LocalDefinitionTable);
  return walk.table != nullptr;
}

}  // namespace

AnalysedFieldSet analysedFieldSetOf(AnalysisOptions o) {
  // The bits add up: rebuilt distance with predicted power gives 1 + 2 + 32 = 35.
  AnalysedFieldSet set = 0;
  if (o & kAnalyseRebuildDistance) set |= kAddSpeed | kAddDistance;
  if (o & kAnalyseRebuildSpeed) set |= kAddSpeed;
  if (o & kAnalyseDistanceFromSpeed) set |= kAddDistance;
  if (o & kPredictCadenceOption) set |= kAddCadence;
  if (o & kPredictPowerOption) set |= kAddPower;
  return set;
}

void FinishSummary(SummaryAccumulator& a) {
  // Averages whose divisor is 0 are skipped and keep the 0 of a fresh accumulator.
  if (a.recordCount > 0) {
    a.avgAltitude = static_cast<uint16_t>(a.altitudeSum / a.recordCount);
    a.avgHeartRate = static_cast<uint8_t>(a.heartRateSum / a.recordCount);
    a.avgGpsAccuracy = static_cast<uint8_t>(a.gpsAccuracySum / a.recordCount);
    // Signed division, so the average can lie below zero; it rounds towards zero, and -30 over 4
    // records gives -7.
    a.avgTemperature = static_cast<int8_t>(a.temperatureSum / static_cast<int64_t>(a.recordCount));
  }
  if (a.timerTime > 0) {
    // Centimetres over milliseconds to mm/s: 10000 cm in 20000 ms is 1e10 / 2e6 = 5000, or 5 m/s.
    // The product is formed in double because it would soon exceed 32 bits.
    a.avgSpeed = saturate<uint16_t>(static_cast<double>(a.distance) * 1e6 / (static_cast<double>(a.timerTime) * 100.0));
  } else if (a.recordCount > 0) {
    // Without a joined step there is no timer to divide by, as with a single record, so the mean
    // of the record speeds stands in.
    a.avgSpeed = static_cast<uint16_t>(a.speedSum / a.recordCount);
  }
  if (a.cadenceCount > 0) a.avgCadence = static_cast<uint8_t>(a.cadenceSum / a.cadenceCount);
  if (a.powerCount > 0) a.avgPower = static_cast<uint16_t>(a.powerSum / a.powerCount);
}

uint32_t SizeAnalysedFit(FitFileBuffer& destination, const FitFileBuffer& source, std::span<const TrackPoint> points,
                         AnalysedFieldSet fields) {
  // Repeats the choices of BuildAnalysedFit without writing. The points and fields given here must
  // be the ones given there, or the final length check of the build fails.
  Walk walk;
  if (!prepareWalk(walk)) return ResultFitReadFailed;
  uint64_t size = 0;
  std::size_t index = 0;
  const uint32_t code = walkFitMessages(walkProgressBar(), source, *walk.table, [&](const FitMessage& m) {
    if (m.isDefinition()) {
      Appended& a = walk.appended[m.localType];
      appendedFor(*m.definition, *m.index, fields, a);
      // An appended field costs three definition bytes here and its data bytes in the messages
      // that follow. Four fields appended to a record definition add 12 bytes, then 2+4+1+2 = 9
      // per kept record.
      size += m.size + 3u * a.count;
      return;
    }
    const Appended& a = walk.appended[m.localType];
    const uint16_t global = m.globalMessage();
    if (global == kFitRecordMessage) {
      if (pointEffective(points, index)) size += m.size + a.bytes;
      // Counts dropped records too, because the points are matched to record messages by position.
      ++index;
    } else if (global == kFitSessionMessage || global == kFitLapMessage) {
      size += m.size + a.bytes;
    } else {
      size += m.size;
    }
  });
  // Cleared before the checks, so a failed call leaves no size behind.
  destination.dataSize = 0;
  if (code != 0) return code;
  // dataSize is a signed 32-bit number. The sum is kept in 64 bits, so it reaches this test
  // without wrapping.
  if (size > 0x7FFFFFFFu) return ResultFitReadFailed;
  destination.dataSize = static_cast<int32_t>(size);
  return 0;
}

uint32_t BuildAnalysedFit(FitFileBuffer& destination, const FitFileBuffer& source, std::span<const TrackPoint> points,
                          AnalysedFieldSet fields, SportOverride sport, uint32_t analysedTimer) {
  // The caller must have sized and allocated the destination first; the output trusts this length
  // as its bound.
  if (destination.dataSize < 0 || !destination.data ||
      destination.capacity < static_cast<uint32_t>(destination.dataSize)) {
    return ResultFitCreateFailed;
  }
  Walk walk;
  if (!prepareWalk(walk)) return ResultFitCreateFailed;
  Output out(destination.data.get(), static_cast<uint32_t>(destination.dataSize));
  BuildState st;
  std::size_t index = 0;
  const uint32_t code = walkFitMessages(walkProgressBar(), source, *walk.table, [&](const FitMessage& m) {
    // After a refused write the remaining messages are passed over, and the check after the walk
    // reports the failure.
    if (out.failed()) return;
    if (m.isDefinition()) {
      Appended& a = walk.appended[m.localType];
      appendedFor(*m.definition, *m.index, fields, a);
      const LocalDefinition& def = *m.definition;
      // Header, reserved, architecture, global number and field count, then
      // the source's field definitions as they stand.
      const uint32_t fixed = 6u + 3u * def.fieldCount;
      // The first five bytes are copied, the sixth, the field count, is replaced, and the field
      // definitions follow. With 5 declared and 2 appended fields, fixed is 21, the count byte
      // becomes 7 and 6 bytes are added after the 15 copied ones.
      out.put(m.bytes, 5);
      out.byte(static_cast<uint8_t>(def.fieldCount + a.count));
      out.put(m.bytes + 6, fixed - 6);
      for (uint8_t k = 0; k < a.count; ++k) {
        const uint8_t bytes[3] = {a.fields[k].number, a.fields[k].size, a.fields[k].baseType};
        out.put(bytes, 3);
      }
      if (m.size > fixed) out.put(m.bytes + fixed, m.size - fixed);  // developer definitions
      return;
    }
    const uint16_t global = m.globalMessage();
    const uint8_t arch = m.definition->architecture;
    if (global == kFitRecordMessage) {
      // The index moves on before the test, so a dropped record still uses up its point.
      const std::size_t i = index++;
      if (!pointEffective(points, i)) return;
      // Looks at the previous record in the source, not the last one written. With effective
      // values 1, 0, 1 the third record is unjoined, and the gap adds neither distance nor timer
      // time.
      const bool joined = i > 0 && points[i - 1].effective != 0;
      out.byte(m.headerByte);
      writeRecord(m, points[i], joined, st, walk.appended[m.localType], out);
    } else if (global == kFitSessionMessage) {
      out.byte(m.headerByte);
      writeSummary(m, st.session, walk.appended[m.localType], sport, out);
    } else if (global == kFitLapMessage) {
      out.byte(m.headerByte);
      writeSummary(m, st.lap, walk.appended[m.localType], sport, out);
    } else if (global == kFitActivityMessage) {
      out.byte(m.headerByte);
      copyFields(m, out, [&](uint8_t* field, const FitFieldDefinition& f) {
        // Field 0 of the activity message is its total timer time; the other fields stay as
        // copied.
        if (f.number == 0) PutFieldValue32(field, analysedTimer, arch, f.size);
      });
    } else if (global == kFitFileIdMessage) {
      out.byte(m.headerByte);
      copyFields(m, out, [&](uint8_t* field, const FitFieldDefinition& f) {
        // The manufacturer "development" (255), in the message's byte order.
        if (f.number == 1) PutFieldValue16(field, 255, arch, f.size);
      });
    } else {
      out.put(m.bytes, m.size);
    }
  });
  if (code != 0) return code;
  // A shortfall is an error as well as an overrun: the bytes left over would be unwritten memory
  // inside the data section.
  if (out.failed() || out.position() != static_cast<uint32_t>(destination.dataSize)) {
    return ResultFitCreateFailed;
  }
  return 0;
}

}  // namespace velkora
