#pragma once
// FitCrc16: the CRC of the FIT protocol (CRC-16/ARC: polynomial 0x8005
// reflected, initial value 0, no final inversion). The check value over the
// ASCII digits "123456789" is 0xBB3D.

#include <cstddef>
#include <cstdint>

namespace velkora {

// CRC of the header bytes followed by the data bytes (either may be empty).
uint16_t FitCrc16(const uint8_t* header, size_t headerCount, const uint8_t* data, size_t dataCount);

// Continues a CRC over more bytes; FitCrc16 = fitCrc16Update(
// fitCrc16Update(0, header), data).
uint16_t fitCrc16Update(uint16_t crc, const uint8_t* bytes, size_t count);

// The published nibble-at-a-time step for one byte: low nibble, then high
// nibble. fitCrc16Update gives the same result, only faster.
uint16_t fitCrc16Byte(uint16_t crc, uint8_t byte);

}  // namespace velkora
