#pragma once
// Little- and big-endian byte helpers for FIT images. Every multi-byte value
// of a FIT file is read and written through these; buffers are never cast to
// structs.

#include <cstdint>

namespace velkora {

inline uint16_t readU16LE(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t readU32LE(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline uint16_t readU16BE(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t readU32BE(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

inline void writeU16LE(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void writeU32LE(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Unsigned value of `width` bytes (1..4) in the given byte order.
inline uint32_t readUnsigned(const uint8_t* p, unsigned width, bool bigEndian) {
  switch (width) {
    case 1:
      return p[0];
    case 2:
      return bigEndian ? readU16BE(p) : readU16LE(p);
    case 4:
      return bigEndian ? readU32BE(p) : readU32LE(p);
    default: {
      uint32_t v = 0;
      for (unsigned k = 0; k < width && k < 4; ++k) {
        const uint32_t byte = bigEndian ? p[k] : p[width - 1 - k];
        v = (v << 8) | byte;
      }
      return v;
    }
  }
}

}  // namespace velkora
