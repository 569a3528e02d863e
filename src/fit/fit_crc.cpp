#include "fit/fit_crc.h"

#include <array>

namespace velkora {
namespace {

// The CRC-16/ARC values of the 16 nibbles, as the FIT protocol publishes them.
constexpr std::array<uint16_t, 16> kNibbleTable = {0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00, 0x2800, 0xE401,
                                                   0xA001, 0x6C00, 0x7800, 0xB401, 0x5000, 0x9C01, 0x8801, 0x4400};

constexpr uint16_t nibbleStep(uint16_t crc, uint8_t nibble) {
  const uint16_t former = kNibbleTable[crc & 0xF];
  crc = static_cast<uint16_t>((crc >> 4) & 0x0FFF);
  return static_cast<uint16_t>(crc ^ former ^ kNibbleTable[nibble & 0xF]);
}

constexpr uint16_t byteStep(uint16_t crc, uint8_t byte) {
  crc = nibbleStep(crc, byte & 0xF);
  return nibbleStep(crc, static_cast<uint8_t>(byte >> 4));
}

// Slicing tables derived from the nibble steps: kSlices[0][b] is the register
// after folding byte b into a zero register; kSlices[k] folds k more zero
// bytes after it. The CRC is linear, so crc' = step(crc ^ b) for one byte and
// sixteen bytes combine by exclusive or.
constexpr int kSliceCount = 16;
struct SliceTables {
  uint16_t t[kSliceCount][256];
};

constexpr SliceTables makeSlices() {
  SliceTables s{};
  for (unsigned b = 0; b < 256; ++b) s.t[0][b] = byteStep(0, static_cast<uint8_t>(b));
  for (unsigned k = 1; k < kSliceCount; ++k) {
    for (unsigned b = 0; b < 256; ++b) {
      const uint16_t prev = s.t[k - 1][b];
      s.t[k][b] = static_cast<uint16_t>((prev >> 8) ^ s.t[0][prev & 0xFF]);
    }
  }
  return s;
}

constexpr SliceTables kSlices = makeSlices();

static_assert(byteStep(0, 0) == 0);

}  // namespace

uint16_t fitCrc16Byte(uint16_t crc, uint8_t byte) { return byteStep(crc, byte); }

uint16_t fitCrc16Update(uint16_t crc, const uint8_t* bytes, size_t count) {
  const auto& t = kSlices.t;
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const uint8_t* p = bytes + i;
    const uint8_t b0 = static_cast<uint8_t>(p[0] ^ (crc & 0xFF));
    const uint8_t b1 = static_cast<uint8_t>(p[1] ^ (crc >> 8));
    crc = static_cast<uint16_t>(t[15][b0] ^ t[14][b1] ^ t[13][p[2]] ^ t[12][p[3]] ^ t[11][p[4]] ^ t[10][p[5]] ^
                                t[9][p[6]] ^ t[8][p[7]] ^ t[7][p[8]] ^ t[6][p[9]] ^ t[5][p[10]] ^ t[4][p[11]] ^
                                t[3][p[12]] ^ t[2][p[13]] ^ t[1][p[14]] ^ t[0][p[15]]);
  }
  for (; i < count; ++i) {
    crc = static_cast<uint16_t>((crc >> 8) ^ t[0][(crc ^ bytes[i]) & 0xFF]);
  }
  return crc;
}

uint16_t FitCrc16(const uint8_t* header, size_t headerCount, const uint8_t* data, size_t dataCount) {
  uint16_t crc = 0;
  if (header && headerCount) crc = fitCrc16Update(crc, header, headerCount);
  if (data && dataCount) crc = fitCrc16Update(crc, data, dataCount);
  return crc;
}

}  // namespace velkora
