/*
 * Turns numbers held in memory into the bytes of a complete FIT file, so a test can state exactly
 * what a ride contains. straightRide fills a Ride with evenly spaced samples and one matching
 * session, buildRide translates that into calls on a FitBuilder, and file or write wraps the
 * collected bytes with a header and checksums. The builder remembers the latest definition of each
 * local type, so define has to come before the messages that use it. Values are matched to fields
 * purely by position, which makes the order of the two lists the main thing to keep in step.
 */
#pragma once
// Small FIT files built in code: a message builder with its own CRC, and a
// ride builder that writes file_id, record, session and activity messages
// from a list of track samples. Shared by the activity tests and the
// activity benchmark.

#include <cmath>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace velkora::ride_fixture {

// FIT base types.
inline constexpr uint8_t kEnum = 0x00;
inline constexpr uint8_t kSint8 = 0x01;
inline constexpr uint8_t kUint8 = 0x02;
inline constexpr uint8_t kUint16 = 0x84;
inline constexpr uint8_t kSint32 = 0x85;
inline constexpr uint8_t kUint32 = 0x86;

// size is in bytes and decides how many are written for a value. baseType is only copied into the
// definition message; it does not change how a value is encoded.
struct FieldDef {
  uint8_t number;
  uint8_t size;
  uint8_t baseType;
};

// CRC-16 of the FIT protocol, bit by bit (independent of the codec's table).
inline uint16_t crc16(const uint8_t* bytes, size_t size, uint16_t crc = 0) {
  // An earlier result passed as crc continues the checksum over a further block, and a size of 0
  // returns it unchanged.
  for (size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

// Messages are appended in call order and never rewritten. Defining a local type again replaces
// its slot for later messages only, which is how a test makes a device change its record layout in
// mid-file.
class FitBuilder {
 public:
  // local is expected in 0..15. The field count is stored in one byte, so a definition holds at
  // most 255 fields.
  void define(uint8_t local, uint16_t global, std::vector<FieldDef> fields, bool bigEndian = false) {
    data_.push_back(static_cast<uint8_t>(0x40 | local));
    data_.push_back(0);
    data_.push_back(bigEndian ? 1 : 0);
    put(global, 2, bigEndian);
    data_.push_back(static_cast<uint8_t>(fields.size()));
    for (const FieldDef& f : fields) {
      data_.push_back(f.number);
      data_.push_back(f.size);
      data_.push_back(f.baseType);
    }
    // The fields are moved into the slot only after the loop above has written them out.
    slots_[local & 15] = {std::move(fields), bigEndian};
  }
  // A normal data message; one value per field of the local type's definition.
  void message(uint8_t local, std::initializer_list<uint64_t> values) {
    data_.push_back(local & 15);
    // Values beyond the defined fields are ignored and missing ones are written as 0. For a local
    // type that was never defined, only the header byte comes out.
    content(local, values.begin(), values.size());
  }
  void message(uint8_t local, const std::vector<uint64_t>& values) {
    data_.push_back(local & 15);
    content(local, values.data(), values.size());
  }
  // A compressed-timestamp data message (local type 0..3).
  void compressed(uint8_t local, uint8_t offset, const std::vector<uint64_t>& values) {
    // Bit 7 marks the compressed form, bits 5 and 6 hold the local type and the low five bits the
    // time offset: local 1 with offset 3 gives 0xA3.
    data_.push_back(static_cast<uint8_t>(0x80 | ((local & 3) << 5) | (offset & 0x1F)));
    content(local, values.data(), values.size());
  }

  const std::vector<uint8_t>& data() const { return data_; }

  // Header (12 or 14 bytes), data section and file CRC.
  std::vector<uint8_t> file(int headerSize = 14) const {
    // The bytes are assembled in a copy, so data_ stays as it is and the builder can be extended
    // or written again afterwards.
    std::vector<uint8_t> out;
    out.push_back(static_cast<uint8_t>(headerSize));
    out.push_back(0x10);
    out.push_back(0x52);
    out.push_back(0x08);
    // The size counts the data section alone, without header or file CRC, low byte first: 300
    // bytes give 2C 01 00 00.
    const uint32_t size = static_cast<uint32_t>(data_.size());
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(size >> (8 * k)));
    // Going through std::string drops the literal's terminating zero, which would otherwise add a
    // byte to the header.
    for (char c : std::string(".FIT")) out.push_back(static_cast<uint8_t>(c));
    if (headerSize == 14) {
      // The header CRC covers the 12 bytes before it; the file CRC further down covers the whole
      // header, these two bytes included, plus the data.
      const uint16_t h = crc16(out.data(), 12);
      out.push_back(static_cast<uint8_t>(h));
      out.push_back(static_cast<uint8_t>(h >> 8));
    }
    out.insert(out.end(), data_.begin(), data_.end());
    const uint16_t crc = crc16(out.data(), out.size());
    out.push_back(static_cast<uint8_t>(crc));
    out.push_back(static_cast<uint8_t>(crc >> 8));
    return out;
  }

  bool write(const std::string& path, int headerSize = 14) const {
    const std::vector<uint8_t> bytes = file(headerSize);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // False when the file could not be opened, for instance because its directory does not exist.
    return static_cast<bool>(out);
  }

 private:
  struct Slot {
    std::vector<FieldDef> fields;
    bool bigEndian = false;
  };

  void put(uint64_t value, unsigned size, bool bigEndian) {
    for (unsigned k = 0; k < size; ++k) {
      // For a 4-byte field the shifts run 0, 8, 16, 24, or 24, 16, 8, 0 when big-endian.
      const unsigned shift = 8 * (bigEndian ? size - 1 - k : k);
      // Shifting a 64-bit value by 64 or more is undefined, so the extra bytes of a field wider
      // than 8 bytes are written as zeros.
      data_.push_back(shift < 64 ? static_cast<uint8_t>(value >> shift) : 0);
    }
  }
  void content(uint8_t local, const uint64_t* values, size_t count) {
    const Slot& slot = slots_[local & 15];
    for (size_t i = 0; i < slot.fields.size(); ++i) {
      put(i < count ? values[i] : 0, slot.fields[i].size, slot.bigEndian);
    }
  }

  std::vector<uint8_t> data_;
  Slot slots_[16];
};

// --- rides ------------------------------------------------------------------------

// Record fields a ride writes.
enum RideField : uint32_t {
  // Each bit decides in buildRide both whether the field is defined and whether its value is
  // written.
  kTime = 1u << 0,
  kLat = 1u << 1,
  kLong = 1u << 2,
  kAltitude = 1u << 3,
  kHeartRate = 1u << 4,
  kCadence = 1u << 5,
  kDistance = 1u << 6,
  kSpeed = 1u << 7,
  kPower = 1u << 8,
  kTemperature = 1u << 9,
  kGps = kTime | kLat | kLong | kAltitude | kDistance | kSpeed,
};

// One record in raw FIT units (invalid values can be written as they are).
struct Sample {
  uint32_t timestamp = 0;
  int32_t lat = 0;  // semicircles
  int32_t lon = 0;
  uint16_t altitude = 0;  // (m + 500) x 5
  uint8_t heartRate = 0;
  uint8_t cadence = 0;
  uint32_t distance = 0;  // cm
  uint16_t speed = 0;     // mm/s
  uint16_t power = 0;
  int8_t temperature = 0;
};

// 180 degrees correspond to 2^31, so 45.0 becomes 536870912. The fraction is cut towards zero, and
// +180 itself would not fit in an int32_t.
inline int32_t semicircles(double degrees) { return static_cast<int32_t>(std::trunc(degrees * 2147483648.0 / 180.0)); }
// 200 m gives 3500. The 16 bits cover -500 m to 12607 m.
inline uint16_t rawAltitude(double metres) { return static_cast<uint16_t>(std::lround((metres + 500.0) * 5.0)); }

struct SessionValues {
  uint8_t sport = 2;
  uint32_t elapsed = 0;   // ms
  uint32_t timer = 0;     // ms
  uint32_t distance = 0;  // cm
  uint16_t avgSpeed = 0;
  uint16_t maxSpeed = 0;
  uint8_t avgHeartRate = 0;
  uint8_t maxHeartRate = 0;
  uint8_t avgCadence = 0;
  uint8_t maxCadence = 0;
  uint16_t avgPower = 0;
  uint16_t maxPower = 0;
  uint16_t avgAltitude = 0;
  uint16_t maxAltitude = 0;
  int8_t avgTemperature = 0;
};

struct Ride {
  uint32_t fields = kGps;
  uint8_t fileType = 4;
  std::vector<Sample> samples;
  // One default session is present from the start; straightRide relies on it when it fills
  // sessions[0].
  std::vector<SessionValues> sessions = {SessionValues{}};
  bool activityMessage = true;
};

inline FitBuilder buildRide(const Ride& ride) {
  FitBuilder b;
  b.define(0, 0, {{0, 1, kEnum}});  // file_id: type
  b.message(0, {ride.fileType});

  std::vector<FieldDef> defs;
  const uint32_t f = ride.fields;
  // These tests and the ones in the sample loop below must keep the same order, because a value
  // finds its field by position only.
  if (f & kTime) defs.push_back({253, 4, kUint32});
  if (f & kLat) defs.push_back({0, 4, kSint32});
  if (f & kLong) defs.push_back({1, 4, kSint32});
  if (f & kAltitude) defs.push_back({2, 2, kUint16});
  if (f & kHeartRate) defs.push_back({3, 1, kUint8});
  if (f & kCadence) defs.push_back({4, 1, kUint8});
  if (f & kDistance) defs.push_back({5, 4, kUint32});
  if (f & kSpeed) defs.push_back({6, 2, kUint16});
  if (f & kPower) defs.push_back({7, 2, kUint16});
  if (f & kTemperature) defs.push_back({13, 1, kSint8});
  b.define(1, 20, defs);
  std::vector<uint64_t> values;
  values.reserve(defs.size());
  for (const Sample& s : ride.samples) {
    values.clear();
    if (f & kTime) values.push_back(s.timestamp);
    // The cast keeps the bit pattern of a negative coordinate, so -1 is written as FF FF FF FF.
    if (f & kLat) values.push_back(static_cast<uint32_t>(s.lat));
    if (f & kLong) values.push_back(static_cast<uint32_t>(s.lon));
    if (f & kAltitude) values.push_back(s.altitude);
    if (f & kHeartRate) values.push_back(s.heartRate);
    if (f & kCadence) values.push_back(s.cadence);
    if (f & kDistance) values.push_back(s.distance);
    if (f & kSpeed) values.push_back(s.speed);
    if (f & kPower) values.push_back(s.power);
    if (f & kTemperature) values.push_back(static_cast<uint8_t>(s.temperature));
    b.message(1, values);
  }

  b.define(2, 18,
           {{5, 1, kEnum},
            {7, 4, kUint32},
            {8, 4, kUint32},
            {9, 4, kUint32},
            {14, 2, kUint16},
            {15, 2, kUint16},
            {16, 1, kUint8},
            {17, 1, kUint8},
            {18, 1, kUint8},
            {19, 1, kUint8},
            {20, 2, kUint16},
            {21, 2, kUint16},
            {49, 2, kUint16},
            {50, 2, kUint16},
            {57, 1, kSint8}});
  for (const SessionValues& s : ride.sessions) {
    // The order follows the definition above. The temperature needs its cast because a signed
    // value may not be narrowed to uint64_t inside braces.
    b.message(2, {s.sport, s.elapsed, s.timer, s.distance, s.avgSpeed, s.maxSpeed, s.avgHeartRate, s.maxHeartRate,
                  s.avgCadence, s.maxCadence, s.avgPower, s.maxPower, s.avgAltitude, s.maxAltitude,
                  static_cast<uint8_t>(s.avgTemperature)});
  }
  // An empty session list also suppresses the activity message, since its timer is taken from the
  // first session.
  if (ride.activityMessage && !ride.sessions.empty()) {
    b.define(3, 34, {{0, 4, kUint32}});
    b.message(3, {ride.sessions[0].timer});
  }
  return b;
}

// A ride at 1 s along a straight line heading north-east, `speed` m/s, with a
// gentle climb; heart rate, cadence and temperature as given (0 leaves them
// unrecorded only when the field is not in `fields`).
inline Ride straightRide(size_t count, double speed, uint32_t fields = kGps, uint32_t start = 1000000000) {
  Ride ride;
  ride.fields = fields;
  ride.samples.resize(count);
  const double lat0 = 45.0, lon0 = 7.0;
  const double metresPerDegreeLat = 111195.0;
  for (size_t i = 0; i < count; ++i) {
    Sample& s = ride.samples[i];
    const double d = speed * static_cast<double>(i);
    s.timestamp = start + static_cast<uint32_t>(i);
    s.lat = semicircles(lat0 + d * 0.70710678 / metresPerDegreeLat);
    // A degree of longitude shrinks with the cosine of the latitude, to about 78627 m at 45
    // degrees, so both axes advance by the same number of metres.
    s.lon = semicircles(lon0 + d * 0.70710678 / (metresPerDegreeLat * std::cos(lat0 * 3.14159265358979 / 180.0)));
    s.altitude = rawAltitude(200.0 + d * 0.02);
    s.distance = static_cast<uint32_t>(std::lround(d * 100.0));
    s.speed = static_cast<uint16_t>(std::lround(speed * 1000.0));
    // Set in every sample, but buildRide writes these only when their bit is in fields.
    s.heartRate = 140;
    s.cadence = 88;
    s.power = 210;
    s.temperature = 18;
  }
  SessionValues& session = ride.sessions[0];
  // count samples at 1 s span count - 1 seconds: 900 samples give 899000 ms. The guard keeps count
  // - 1 from wrapping when the ride is empty.
  session.elapsed = session.timer = static_cast<uint32_t>(count > 0 ? (count - 1) * 1000 : 0);
  session.distance = count > 0 ? ride.samples.back().distance : 0;
  session.avgSpeed = session.maxSpeed = static_cast<uint16_t>(std::lround(speed * 1000.0));
  session.avgHeartRate = session.maxHeartRate = 140;
  // The climb is linear, so the middle sample serves as the average altitude and the last one as
  // the maximum.
  session.avgAltitude = count > 0 ? ride.samples[count / 2].altitude : 0;
  session.maxAltitude = count > 0 ? ride.samples.back().altitude : 0;
  return ride;
}

}  // namespace velkora::ride_fixture
