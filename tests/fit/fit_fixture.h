#pragma once
// Builds small FIT files in code for the tests, the fuzz seeds and the
// benchmark: definitions (either byte order, with developer fields), normal
// and compressed-timestamp data messages, raw bytes, and the file around them
// (12- or 14-byte header, file CRC).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fit/fit_crc.h"

namespace velkora::fixture {

struct Field {
  uint8_t number;
  uint8_t size;
  uint8_t baseType;
};

// Base types by their FIT byte.
inline constexpr uint8_t kEnum = 0x00, kSint8 = 0x01, kUint8 = 0x02, kSint16 = 0x83, kUint16 = 0x84, kSint32 = 0x85,
                         kUint32 = 0x86, kByte = 0x0D;

inline Field f8(uint8_t n) { return {n, 1, kUint8}; }
inline Field s8(uint8_t n) { return {n, 1, kSint8}; }
inline Field f16(uint8_t n) { return {n, 2, kUint16}; }
inline Field f32(uint8_t n) { return {n, 4, kUint32}; }
inline Field s32(uint8_t n) { return {n, 4, kSint32}; }

class FitImage {
 public:
  // A definition for local type `type` (0..15).
  FitImage& define(uint8_t type, uint16_t global, const std::vector<Field>& fields, bool bigEndian = false,
                   const std::vector<Field>& developer = {}) {
    const bool dev = !developer.empty();
    data_.push_back(static_cast<uint8_t>(0x40 | (dev ? 0x20 : 0) | (type & 0x0F)));
    data_.push_back(0);
    data_.push_back(bigEndian ? 1 : 0);
    if (bigEndian) {
      data_.push_back(static_cast<uint8_t>(global >> 8));
      data_.push_back(static_cast<uint8_t>(global));
    } else {
      data_.push_back(static_cast<uint8_t>(global));
      data_.push_back(static_cast<uint8_t>(global >> 8));
    }
    data_.push_back(static_cast<uint8_t>(fields.size()));
    for (const Field& f : fields) {
      data_.push_back(f.number);
      data_.push_back(f.size);
      data_.push_back(f.baseType);
    }
    if (dev) {
      data_.push_back(static_cast<uint8_t>(developer.size()));
      for (const Field& f : developer) {
        data_.push_back(f.number);
        data_.push_back(f.size);
        data_.push_back(f.baseType);
      }
    }
    Slot& s = slots_[type & 0x0F];
    s.fields = fields;
    s.developer = developer;
    s.bigEndian = bigEndian;
    return *this;
  }

  // A normal data message: one value per field in definition order (missing
  // values are 0), each written in the field's size and the slot's byte
  // order; developer field bytes are filled with devByte.
  FitImage& data(uint8_t type, const std::vector<uint64_t>& values, uint8_t devByte = 0xAA) {
    data_.push_back(type & 0x0F);
    content(type, values, devByte);
    return *this;
  }

  // A compressed-timestamp data message (local type 0..3, offset 0..31).
  FitImage& compressed(uint8_t type, uint8_t offset, const std::vector<uint64_t>& values) {
    data_.push_back(static_cast<uint8_t>(0x80 | ((type & 3) << 5) | (offset & 0x1F)));
    content(type, values, 0xAA);
    return *this;
  }

  FitImage& raw(const std::vector<uint8_t>& bytes) {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return *this;
  }

  const std::vector<uint8_t>& dataSection() const { return data_; }

  // The whole file: header (12 or 14 bytes), data section, file CRC. A
  // statedSize other than -1 replaces the data size in the header.
  std::vector<uint8_t> file(int headerSize = 14, int64_t statedSize = -1) const {
    std::vector<uint8_t> out;
    const uint32_t size = statedSize < 0 ? static_cast<uint32_t>(data_.size()) : static_cast<uint32_t>(statedSize);
    out.push_back(static_cast<uint8_t>(headerSize));
    out.push_back(0x10);  // protocol 1.0
    out.push_back(0x2D);  // profile 2093
    out.push_back(0x08);
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(size >> (8 * k)));
    out.push_back('.');
    out.push_back('F');
    out.push_back('I');
    out.push_back('T');
    if (headerSize == 14) {
      const uint16_t hcrc = FitCrc16(out.data(), 12, nullptr, 0);
      out.push_back(static_cast<uint8_t>(hcrc));
      out.push_back(static_cast<uint8_t>(hcrc >> 8));
    }
    const size_t headerBytes = out.size();
    out.insert(out.end(), data_.begin(), data_.end());
    const uint16_t crc = FitCrc16(out.data(), headerBytes, data_.data(), data_.size());
    out.push_back(static_cast<uint8_t>(crc));
    out.push_back(static_cast<uint8_t>(crc >> 8));
    return out;
  }

 private:
  struct Slot {
    std::vector<Field> fields;
    std::vector<Field> developer;
    bool bigEndian = false;
  };

  void content(uint8_t type, const std::vector<uint64_t>& values, uint8_t devByte) {
    const Slot& s = slots_[type & 0x0F];
    for (size_t i = 0; i < s.fields.size(); ++i) {
      const uint64_t v = i < values.size() ? values[i] : 0;
      const unsigned n = s.fields[i].size;
      for (unsigned k = 0; k < n; ++k) {
        const unsigned shift = 8 * (s.bigEndian ? n - 1 - k : k);
        data_.push_back(shift < 64 ? static_cast<uint8_t>(v >> shift) : 0);
      }
    }
    for (const Field& f : s.developer) data_.insert(data_.end(), f.size, devByte);
  }

  std::vector<uint8_t> data_;
  Slot slots_[16];
};

// Writes bytes to path; false on failure.
inline bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

inline std::vector<uint8_t> readFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  uint8_t chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  return bytes;
}

}  // namespace velkora::fixture
