/*
 * Adds laps, sessions and an activity to a FIT file, working out their values from its records.
 * CheckAddSource vets the wanted kinds and both paths for the dialog; AddMessages reads the same
 * two tool slots and the working settings, and hands the build to buildAddedFit. That function
 * surveys the source for free local types, then runs buildInto twice, first to count bytes and
 * then to write them. Within a run, countRecord gathers each segment into a SegmentSummary, and
 * closeSegment turns that into NewField lists and writes them after the segment's records.
 */
#include "fit_tools/add_messages.h"

#include <cmath>
#include <vector>

#include "fit/fit_result.h"
#include "platform/platform.h"
#include "ride/fit_destination.h"
#include "ride/fit_source.h"
#include "ride/fit_status.h"
#include "ride/walk_progress.h"

namespace velkora::fit_tools {

// --- dialog 2057 -----------------------------------------------------------------

AddMessagesDialog::AddMessagesDialog()
    : MessageKindsDialog("add messages", "add messages as follows", "Add",
                         {kLap, kSession, kActivity, kSource, kDestination, kBrowseSource, kBrowseDestination,
                          kConvertFormat, kLegacy, kModern, kSpecifySport, kSport, kSaveAsDefault},
                         &SettingsRecord::addOptions, 5) {}

uint32_t AddMessagesDialog::checkSource(MessageKinds& kinds) { return CheckAddSource(kinds); }

// The kinds are edited in place. A clash clears the flag and still returns 1, so this attempt is
// refused, and a second call with the cleared flags gets past the clash.
uint32_t CheckAddSource(MessageKinds& kinds) {
  clearToolSlotInfo();
  if (checkActivitySource(0, "failed to read a source file which might be an invalid structure")) {
    return 1;
  }
  bool warned = false;
  bool records = false;
  for (const LocalDefinition& d : localDefinitionTable().definitions) {
    // Testing the flag with the message keeps it to one warning per kind: with two session
    // definitions in the table, the first clears kinds.session and the second no longer matches.
    if (d.globalMessage == kFitSessionMessage && kinds.session) {
      refuseWithWarning("session message is already existing in a source file");
      kinds.session = false;
      warned = true;
    } else if (d.globalMessage == kFitLapMessage && kinds.lap) {
      refuseWithWarning("lap message is already existing in a source file");
      kinds.lap = false;
      warned = true;
    } else if (d.globalMessage == kFitActivityMessage && kinds.activity) {
      refuseWithWarning("activity message is already existing in a source file");
      kinds.activity = false;
      warned = true;
    }
    if (d.globalMessage == kFitRecordMessage) records = true;
  }
  if (warned) return 1;
  if (!records) {
    refuseWithError("not existing record message");
    return 1;
  }
  const SourceInfo& info = toolSlot(0).info;
  // Three sessions over two record definitions refuse laps, while two over two pass. Adding
  // sessions without laps is not held to this.
  if (kinds.lap && info.sessionCount > info.recordDefinitionCount) {
    refuseWithWarning(
        "lap message could not be added to a fit file with much session messages than record "
        "definitions.\nthat might be a rare case strange architecture in guessing.");
    kinds.lap = false;
    return 1;
  }
  return CheckDestinationPath(toolSlot(1).path);
}

int runAddMessagesDialog(int) {
  AddMessagesDialog dialog;
  return platform::runModalDialog(dialog);
}

// --- the build -----------------------------------------------------------------------

namespace {

// What one segment's counted records add up to.
struct SegmentSummary {
  // recordCount divides the altitude, heart rate, temperature and accuracy sums. Cadence and power
  // have divisors of their own that count non-zero readings, so coasting does not pull their
  // averages down.
  uint32_t recordCount = 0, cadenceCount = 0, powerCount = 0;
  uint32_t firstTimestamp = 0, lastTimestamp = 0;
  uint32_t timerTime = 0;  // ms
  uint32_t startLat = 0, startLong = 0, endLat = 0, endLong = 0;
  uint32_t startDistance = 0, distance = 0;
  uint32_t minAltitude = 0, maxAltitude = 0, minHeartRate = 0, maxHeartRate = 0;
  uint64_t altitudeSum = 0, heartRateSum = 0;
  uint32_t maxCadence = 0, maxSpeed = 0, maxPower = 0;
  uint64_t cadenceSum = 0, speedSum = 0, powerSum = 0;
  int32_t maxTemperature = 0;
  int64_t temperatureSum = 0;
  uint64_t accuracySum = 0, cyclesSum = 0, caloriesSum = 0;
  // Smallest gap between timestamps so far, in seconds. A first gap above the starting value adds
  // nothing to the timer.
  uint32_t minStep = 3600;
  bool seenTimestamp = false;

  // Averages, formed at the end of the segment.
  uint32_t avgAltitude = 0, avgHeartRate = 0, avgCadence = 0, avgSpeed = 0, avgPower = 0, avgAccuracy = 0;
  int32_t avgTemperature = 0;

  // Call once, after the segment's last record and before fieldsFor reads the averages. The
  // divisor tests leave an empty segment with zero averages, and integer division drops fractions.
  void finish() {
    if (recordCount > 0) {
      avgAltitude = static_cast<uint32_t>(altitudeSum / recordCount);
      avgHeartRate = static_cast<uint32_t>(heartRateSum / recordCount);
      avgTemperature = static_cast<int32_t>(temperatureSum / static_cast<int64_t>(recordCount));
      avgAccuracy = static_cast<uint32_t>(accuracySum / recordCount);
    }
    // Distance is in centimetres and the timer in milliseconds: 100000 (1 km) over 200000 ms gives
    // 1e11 / 2e7 = 5000 mm/s. Without a timer the mean of the speed readings stands in.
    if (timerTime > 0) {
      // A distance far beyond what the timer allows is held at the widest value.
      const double speed = std::trunc(static_cast<double>(distance) * 1e6 / (static_cast<double>(timerTime) * 100.0));
      avgSpeed = speed < 4294967295.0 ? static_cast<uint32_t>(speed) : 0xFFFFFFFFu;
    } else if (recordCount > 0) {
      avgSpeed = static_cast<uint32_t>(speedSum / recordCount);
    }
    // With no non-zero reading the sum is zero as well, so returning the sum gives 0 without a
    // division by zero.
    avgCadence =
        cadenceCount > 0 ? static_cast<uint32_t>(cadenceSum / cadenceCount) : static_cast<uint32_t>(cadenceSum);
    avgPower = powerCount > 0 ? static_cast<uint32_t>(powerSum / powerCount) : static_cast<uint32_t>(powerSum);
  }
};

// Flipping the sign bit and subtracting it again spreads it upwards: 0xFB of size 1 becomes 0x7B,
// and 0x7B - 0x80 is -5. A size of 0 must not be passed, since the shift would be out of range.
int32_t signExtend(uint32_t v, unsigned size) {
  if (size >= 4) return static_cast<int32_t>(v);
  const unsigned bits = 8 * size;
  const uint32_t sign = 1u << (bits - 1);
  return static_cast<int32_t>((v ^ sign) - sign);
}

// Counts one record into the summary, field by field in definition order.
void countRecord(SegmentSummary& s, const FitMessage& m) {
  // Taken before the fields are read, while the count rises only at the end, so all fields of the
  // first record set start values and minima instead of being compared with the initial zeros.
  const bool first = s.recordCount == 0;
  forEachField(*m.definition, [&](const FitFieldDefinition& f, uint32_t offset) {
    if (f.size == 0) return;
    // The size is rounded down to a readable width: a three-byte field is read as two bytes, and
    // an eight-byte one gives only its first four.
    const unsigned width = f.size >= 4 ? 4 : f.size >= 2 ? 2 : 1;
    const uint32_t v = m.readAt(offset, width);
    switch (f.number) {
      case 253:
        if (!s.seenTimestamp) {
          s.firstTimestamp = v;
          s.seenTimestamp = true;
        } else {
          // The subtraction is unsigned, so a timestamp one second back gives 0xFFFFFFFF, which is
          // above minStep and adds no time.
          const uint32_t step = v - s.lastTimestamp;
          if (step < s.minStep) s.minStep = step;
          // Only a step equal to the smallest so far counts as timer time. Timestamps 100, 101,
          // 102 and 110 give steps 1, 1 and 8, so the timer gains 2000 ms and the pause is left
          // out.
          if (step == s.minStep) s.timerTime += step * 1000;
        }
        s.lastTimestamp = v;
        break;
      case 0:
        s.endLat = v;
        if (first) s.startLat = v;
        break;
      case 1:
        s.endLong = v;
        if (first) s.startLong = v;
        break;
      case 2:
        s.minAltitude = first ? v : std::min(s.minAltitude, v);
        s.maxAltitude = first ? v : std::max(s.maxAltitude, v);
        s.altitudeSum += v;
        break;
      case 3:
        s.minHeartRate = first ? v : std::min(s.minHeartRate, v);
        s.maxHeartRate = first ? v : std::max(s.maxHeartRate, v);
        s.heartRateSum += v;
        break;
      case 4:
        s.maxCadence = std::max(s.maxCadence, v);
        s.cadenceSum += v;
        if (v > 0) ++s.cadenceCount;
        break;
      case 7:
        s.maxPower = std::max(s.maxPower, v);
        s.powerSum += v;
        if (v > 0) ++s.powerCount;
        break;
      case 6:
        s.maxSpeed = std::max(s.maxSpeed, v);
        s.speedSum += v;
        break;
      case 5:
        if (first) s.startDistance = v;
        // The record field is a running total, so the segment's own distance is the latest value
        // less the first: 5000 and then 12000 gives 7000.
        s.distance = v - s.startDistance;
        break;
      case 13: {
        // Without the sign extension a one-byte -5 would count as 251 and win the maximum.
        const int32_t t = signExtend(v, width);
        s.maxTemperature = first ? t : std::max(s.maxTemperature, t);
        s.temperatureSum += t;
        break;
      }
      case 18:
        s.cyclesSum += v;
        break;
      case 31:
        s.accuracySum += v;
        break;
      case 33:
        s.caloriesSum += v;
        break;
      default:
        break;
    }
  });
  ++s.recordCount;
}

// The standard FIT base type for a field of `size` bytes that the program
// writes itself: the given type when its element fits the size, with the
// endian-ability bit every multi-byte type carries; else the plain
// (signed when the given one is signed) integer of that size.
uint8_t standardBaseType(uint8_t baseType, uint8_t size) {
  static constexpr uint8_t kWidth[17] = {1, 1, 1, 2, 2, 4, 4, 1, 4, 8, 1, 2, 4, 1, 8, 8, 8};
  const unsigned number = baseType & 0x1F;
  // The remainder test also lets arrays through. A 0x04 with size 2 becomes 0x84, while a 0x84
  // squeezed into size 1 fails the test and becomes 0x02 below.
  if (number < 17 && size % kWidth[number] == 0) {
    return kWidth[number] > 1 ? static_cast<uint8_t>(number | 0x80) : static_cast<uint8_t>(number);
  }
  const bool isSigned = number == 1 || number == 3 || number == 5 || number == 14;
  switch (size) {
    case 1:
      return isSigned ? 0x01 : 0x02;
    case 2:
      return isSigned ? 0x83 : 0x84;
    default:
      return isSigned ? 0x85 : 0x86;
  }
}

// One field of a message to be written. The first three members go into the definition and the
// value into the data message, both from the same list, which keeps their order equal.
struct NewField {
  uint8_t number;
  uint8_t size;
  uint8_t baseType;
  uint32_t value;
};

// The fields a new lap (or session) gets from one record field.
void fieldsFor(const FitFieldDefinition& r, bool lap, const SegmentSummary& s, std::vector<NewField>& out) {
  const uint8_t size = r.size;
  // A fieldSize of 0 and a baseType of 0xFF mean "as in the record field", so most summary fields
  // copy its width and type.
  auto add = [&](uint8_t number, uint32_t value, uint8_t fieldSize = 0, uint8_t baseType = 0xFF) {
    const uint8_t n = fieldSize ? fieldSize : size;
    const uint8_t type = baseType != 0xFF ? baseType : r.baseType;
    out.push_back({number, n, standardBaseType(type, n), value});
  };
  // In the conditionals below the lap's field number comes first and the session's second, because
  // the two messages number the same quantity differently: average speed is 13 in a lap and 14 in
  // a session.
  switch (r.number) {
    case 253:
      add(253, s.lastTimestamp);
      add(2, s.firstTimestamp);
      // Timestamps count seconds and this field milliseconds, so a span of 60 becomes 60000.
      add(7, (s.lastTimestamp - s.firstTimestamp) * 1000);
      add(8, s.timerTime);
      break;
    case 0:
      add(3, s.startLat);
      // Laps only: in a session number 5 is the sport, which summaryFields appends, so an end
      // position here would clash with it.
      if (lap) add(5, s.endLat);
      break;
    case 1:
      add(4, s.startLong);
      if (lap) add(6, s.endLong);
      break;
    case 2:
      add(lap ? 42 : 49, s.avgAltitude);
      add(lap ? 62 : 71, s.minAltitude);
      add(lap ? 43 : 50, s.maxAltitude);
      break;
    case 3:
      add(lap ? 15 : 16, s.avgHeartRate, 1);
      add(lap ? 63 : 64, s.minHeartRate, 1);
      add(lap ? 16 : 17, s.maxHeartRate, 1);
      break;
    case 4:
      add(lap ? 17 : 18, s.avgCadence, 1);
      add(lap ? 18 : 19, s.maxCadence, 1);
      break;
    case 5:
      add(9, s.distance);
      break;
    case 6:
      add(lap ? 13 : 14, s.avgSpeed);
      add(lap ? 14 : 15, s.maxSpeed);
      break;
    case 7:
      add(lap ? 19 : 20, s.avgPower);
      add(lap ? 20 : 21, s.maxPower);
      break;
    case 13:
      // The cast keeps the bit pattern: -5 becomes 0xFFFFFFFB, whose low byte 0xFB is again -5 in
      // a one-byte signed field.
      add(lap ? 50 : 57, static_cast<uint32_t>(s.avgTemperature), 1);
      add(lap ? 51 : 58, static_cast<uint32_t>(s.maxTemperature), 1);
      break;
    case 18:
      // A total over the whole segment can outgrow the record's own field, so it gets four
      // unsigned bytes whatever the source width.
      add(10, static_cast<uint32_t>(s.cyclesSum), 4, 0x86);
      break;
    case 31:
      add(lap ? 44 : 51, s.avgAccuracy, 1);
      break;
    case 33:
      add(11, static_cast<uint32_t>(s.caloriesSum));
      break;
    default:
      break;
  }
}

// A definition of `global` on local type `type` with these fields, and its
// data message after it is written by writeData.
void writeDefinition(FitOutput& out, uint8_t type, uint8_t architecture, uint16_t global,
                     const std::vector<NewField>& fields) {
  // 0x40 marks a definition header. The field count is a single byte, so callers must pass at most
  // 255 fields. Bytes 3 and 4 receive the global number in the chosen byte order.
  uint8_t head[6] = {static_cast<uint8_t>(0x40 | type), 0, architecture, 0, 0, static_cast<uint8_t>(fields.size())};
  PutFieldValue16(head + 3, global, architecture, 2);
  out.put(head, 6);
  for (const NewField& f : fields) {
    const uint8_t triple[3] = {f.number, f.size, f.baseType};
    out.put(triple, 3);
  }
}

// Needs the same list and architecture that writeDefinition was given: a data message carries no
// field numbers or sizes, so a reader depends on the definition alone.
void writeData(FitOutput& out, uint8_t type, uint8_t architecture, const std::vector<NewField>& fields) {
  out.put(type);
  for (const NewField& f : fields) {
    // A null pointer means there is nowhere to write, and the value is skipped, so the same loop
    // serves the run that only counts.
    uint8_t* to = out.reserve(f.size);
    if (to != nullptr) PutFieldValue32(to, f.value, architecture, f.size);
  }
}

// The new lap or session of one segment.
std::vector<NewField> summaryFields(const LocalDefinition& record, bool lap, const SegmentSummary& s, int sport) {
  std::vector<NewField> fields;
  for (unsigned i = 0; i < record.fieldCount; ++i) fieldsFor(record.fields[i], lap, s, fields);
  // One record field can yield several summary fields (a timestamp yields four), so a long
  // definition may pass the limit. Cutting at 254 keeps room for the sport.
  if (fields.size() > 254) fields.resize(254);  // a definition holds 255 fields
  fields.push_back({static_cast<uint8_t>(lap ? 25 : 5), 1, 2, static_cast<uint32_t>(sport)});
  return fields;
}

// Facts gathered before any output. Both runs of buildInto get the same plan, which they need to
// arrive at the same size.
struct Plan {
  uint8_t lapType = 0, sessionType = 0, activityType = 0;
  uint32_t sourceSessions = 0;
  uint32_t segments = 0;
  bool sourceHasActivity = false;
  bool sourceHasSessionDefinition = false;  // anywhere in the source
};

// The run that sizes (out counting) and the run that writes share this.
uint32_t buildInto(FitOutput& out, const FitFileBuffer& source, const AddOptions& options, const Plan& plan) {
  const MessageKinds& kinds = options.kinds;
  // 1. The file_id definitions and messages.
  uint32_t code = walkFitMessages(walkProgressBar(), source, [&](const FitMessage& m) {
    // This pass puts the file_id material ahead of everything else; the next pass skips it, so it
    // is not written twice.
    if (m.globalMessage() != kFitFileIdMessage) return;
    uint8_t* copy = copyMessage(out, m);
    if (m.isData()) markManufacturer(copy, m);
  });
  if (code != ResultFitOk) return code;

  // 2. The segments, each closed by its new lap and session.
  LocalDefinition record{};
  bool haveRecord = false;
  SegmentSummary summary;
  uint32_t totalTimer = 0;
  uint32_t lastTimestamp = 0;
  uint32_t recordDefinitions = 0;
  uint8_t timestampSize = 0, timestampType = 0;
  uint8_t architecture = 0;
  // Runs at each record definition after the first and once after the walk, so three definitions
  // give three segments. The totals are taken before the early return and whatever kinds are
  // wanted, because the activity uses them.
  auto closeSegment = [&] {
    summary.finish();
    totalTimer += summary.timerTime;
    lastTimestamp = summary.lastTimestamp;
    if (!haveRecord) return;
    std::vector<NewField> lap, session;
    if (kinds.lap) lap = summaryFields(record, true, summary, options.sport);
    if (kinds.session) session = summaryFields(record, false, summary, options.sport);
    const uint8_t arch = record.architecture;
    // Defined anew for each segment, since the fields follow that segment's record definition and
    // may differ from the last one's.
    if (kinds.lap) writeDefinition(out, plan.lapType, arch, kFitLapMessage, lap);
    if (kinds.session) writeDefinition(out, plan.sessionType, arch, kFitSessionMessage, session);
    if (kinds.lap) writeData(out, plan.lapType, arch, lap);
    if (kinds.session) writeData(out, plan.sessionType, arch, session);
  };
  code = walkFitMessages(walkProgressBar(), source, [&](const FitMessage& m) {
    const uint16_t global = m.globalMessage();
    if (m.isDefinition()) {
      if (global == kFitFileIdMessage) return;
      if (global == kFitRecordMessage) {
        // The new definition is copied further down, after this call, so the old segment's lap and
        // session land in front of it.
        if (recordDefinitions++ > 0) {
          closeSegment();
          summary = SegmentSummary{};
        }
        record = *m.definition;
        haveRecord = true;
        architecture = record.architecture;
        // Cleared for each definition, so the activity's time fields follow the last one. If that
        // has no timestamp, the activity is written without them.
        timestampSize = 0;
        for (unsigned i = 0; i < record.fieldCount; ++i) {
          if (record.fields[i].number == 253) {
            timestampSize = record.fields[i].size;
            timestampType = record.fields[i].baseType;
          }
        }
      }
      copyMessage(out, m);
      return;
    }
    // The source's activity messages are held back here because they must follow the new
    // summaries. Their definitions are still copied above.
    if (global == kFitFileIdMessage || global == kFitActivityMessage) return;
    uint8_t* copy = copyMessage(out, m);
    if (global == kFitSessionMessage) {
      overrideSport(copy, m, options.overrideSport);
      // The session's own timer replaces what the steps added up to, and counted records that
      // follow add to it.
      if (m.has(8)) summary.timerTime = fieldValue(m, 8);
    } else if (global == kFitLapMessage) {
      overrideSport(copy, m, options.overrideSport);
      // A lap's timer is used only when the source defines no session at all; otherwise the
      // session's figure is the one to keep.
      if (!plan.sourceHasSessionDefinition && m.has(8)) summary.timerTime = fieldValue(m, 8);
    } else if (global == kFitRecordMessage) {
      // A record without a speed field cannot be held against the
      // threshold: it counts.
      if (!m.has(6) || fieldValue(m, 6) >= options.thresholdSpeed) countRecord(summary, m);
    }
  });
  if (code != ResultFitOk) return code;
  closeSegment();

  // 3. The activity that closes the file.
  const uint32_t sessions = plan.sourceSessions > 0 || !kinds.session
                                ? plan.sourceSessions + (kinds.session ? plan.segments : 0)
                                : plan.segments;
  if (kinds.activity) {
    std::vector<NewField> fields;
    if (timestampSize > 0) {
      const uint8_t type = standardBaseType(timestampType, timestampSize);
      fields.push_back({253, timestampSize, type, lastTimestamp});
      fields.push_back({0, timestampSize, type, totalTimer});
      fields.push_back({5, timestampSize, type, lastTimestamp});
    }
    // Counts the source's sessions plus the added ones: a source with none and three record
    // definitions gives 3 when sessions are added, and 0 when they are not.
    fields.push_back({1, 2, 0x84, sessions});
    writeDefinition(out, plan.activityType, architecture, kFitActivityMessage, fields);
    writeData(out, plan.activityType, architecture, fields);
  } else if (plan.sourceHasActivity) {
    // The source's own activity messages are kept, after the new summaries,
    // with the number of sessions the file now holds.
    code = walkFitMessages(walkProgressBar(), source, [&](const FitMessage& m) {
      // Definitions are copied again along with the data, because the source may have given their
      // local type to another message in the meantime.
      if (m.globalMessage() != kFitActivityMessage) return;
      uint8_t* copy = copyMessage(out, m);
      if (m.isData()) putField32(copy, m, 1, sessions);
    });
  }
  return code;
}

}  // namespace

uint32_t buildAddedFit(FitFileBuffer& destination, const FitFileBuffer& source, const AddOptions& options,
                       uint32_t& written) {
  written = 0;
  Plan plan;
  uint32_t usedTypes = 0;
  uint32_t recordDefinitions = 0;
  const uint32_t code = walkFitMessages(walkProgressBar(), source, [&](const FitMessage& m) {
    if (m.isDefinition()) {
      usedTypes |= 1u << m.localType;
      if (m.globalMessage() == kFitRecordMessage) ++recordDefinitions;
      if (m.globalMessage() == kFitSessionMessage) plan.sourceHasSessionDefinition = true;
      return;
    }
    if (m.globalMessage() == kFitSessionMessage) ++plan.sourceSessions;
    if (m.globalMessage() == kFitActivityMessage) plan.sourceHasActivity = true;
  });
  if (code != ResultFitOk) return code;
  plan.segments = recordDefinitions > 0 ? recordDefinitions : 1;
  // Each added kind its own local type that the source never defines.
  auto take = [&](uint8_t& type) {
    // Picks the lowest free type: with 0, 1 and 2 in use the lap gets 3 and the session 4. Reusing
    // a source type would make later source messages be read with the wrong fields.
    for (uint8_t t = 0; t < kLocalTypeCount; ++t) {
      if (!(usedTypes & (1u << t))) {
        usedTypes |= 1u << t;
        type = t;
        return true;
      }
    }
    return false;
  };
  const MessageKinds& kinds = options.kinds;
  // The && tests come first, so a kind that is not wanted uses up no type. A source with one free
  // type can still take a single kind.
  if ((kinds.lap && !take(plan.lapType)) || (kinds.session && !take(plan.sessionType)) ||
      (kinds.activity && !take(plan.activityType))) {
    return ResultFitAddFailed;
  }

  FitOutput counting;
  if (const uint32_t c = buildInto(counting, source, options, plan); c != ResultFitOk) return c;
  // The allocation takes a signed 32-bit size, so a larger count is turned away before the cast.
  if (counting.size() > 0x7FFFFFF0u) return ResultFitReadFailed;
  if (const uint32_t c = allocateFitData(destination, static_cast<int32_t>(counting.size())); c != ResultFitOk) {
    return c;
  }
  FitOutput out(destination.data.get(), destination.capacity);
  if (const uint32_t c = buildInto(out, source, options, plan); c != ResultFitOk) return c;
  // Both runs must agree to the byte. On a mismatch written stays 0 and the caller gets an error
  // instead of a data section with a wrong length.
  if (out.overflowed() || out.size() != counting.size()) return ResultFitReadFailed;
  written = static_cast<uint32_t>(out.size());
  return ResultFitOk;
}

uint32_t AddMessages() {
  const SettingsRecord& w = workingSettings();
  const int32_t* o = w.addOptions;
  AddOptions options;
  options.kinds = {o[0] != 0, o[1] != 0, o[2] != 0};
  options.sport = sportChoiceValue(o[6]);
  options.overrideSport = sportOverride(o[5], o[6]);
  // Turns km/h into whole mm/s, the unit of the record's speed field: 5 km/h gives 1388.
  const double threshold = std::trunc(w.gpsThresholdSpeed * 1000.0 / 3.6);
  // Zero, negative and non-finite settings become 0, which lets every record count.
  options.thresholdSpeed =
      std::isfinite(threshold) && threshold > 0 ? static_cast<uint32_t>(std::min(threshold, 65535.0)) : 0;

  const char* sourcePath = toolSlotPath(0);
  FitFileBuffer source;
  if (const uint32_t code = readFitSource(source, sourcePath); code != 0) return code;
  if (const uint32_t code = ScanSourceInfo(source, toolSlot(0).info); code != 0) {
    return ReportFitStatus(sourcePath, code);
  }
  platform::setStatusText("");
  platform::ProgressScope progress;
  FitFileBuffer destination;
  uint32_t written = 0;
  const uint32_t code = buildAddedFit(destination, source, options, written);
  progress.end();
  if (code != 0) return ReportFitStatus(sourcePath, code);
  const char* destinationPath = toolSlotPath(1);
  // The path comparison comes first, so the source is never opened for writing when both slots
  // name the same file.
  if (sameFile(destinationPath, sourcePath) ||
      writeToolOutput(destination, written, source, layoutOf(o[3], o[4]), destinationPath) != 0) {
    return ReportFitStatus(sourcePath, ResultFitAddFailed);
  }
  ReportFitResult(destinationPath, ResultFitAdded);
  return 0;
}

}  // namespace velkora::fit_tools
