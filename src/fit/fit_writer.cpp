/*
 * Completes a FIT file held in memory, stores it, and supplies the field-level conversions used
 * while its data section is filled. The header has to be built before the file CRC, because that
 * CRC runs over the header bytes, and the file write stores the CRC it finds in the buffer without
 * recomputing it. Doubles and 16- or 32-bit speeds are first reduced to an integer, then laid out
 * by the two integer writers in the byte order of the field's definition.
 */
#include "fit/fit_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/file_io.h"
#include "fit/fit_bytes.h"
#include "fit/fit_crc.h"

namespace velkora {

void BuildFitHeader(FitFileBuffer& destination, const FitFileBuffer& source, FitLayout layout) {
  // The two buffers must be distinct: this clear would otherwise wipe the source header before it
  // is copied.
  std::memset(destination.header, 0, sizeof destination.header);
  std::memcpy(destination.header, source.header, static_cast<size_t>(fitHeaderSize(source)));
  switch (layout) {
    case FitLayout::Legacy:
      destination.header[0] = 12;
      break;
    case FitLayout::Modern:
      destination.header[0] = 14;
      break;
    case FitLayout::Keep:
      break;
  }
  writeU32LE(destination.header + 4, static_cast<uint32_t>(destination.dataSize));
  // Comes after the writes to byte 0 and bytes 4 to 7, which this CRC covers.
  writeU16LE(destination.header + 12, FitCrc16(destination.header, 12, nullptr, 0));
  destination.protocolVersion = destination.header[1];
  destination.profileVersion = readU16LE(destination.header + 2);
}

void computeFitFileCrc(FitFileBuffer& buffer) {
  // A negative dataSize counts as empty; cast directly it would become a huge length.
  const size_t size = buffer.dataSize > 0 ? static_cast<size_t>(buffer.dataSize) : 0;
  buffer.fileCrc = FitCrc16(buffer.header, static_cast<size_t>(fitHeaderSize(buffer)), buffer.data.get(), size);
}

uint32_t WriteFitFile(const FitFileBuffer& buffer, const char* path) {
  if (path == nullptr || path[0] == '\0' || buffer.dataSize < 0) return 1;
  const size_t size = static_cast<size_t>(buffer.dataSize);
  // An empty data section may come without storage; a non-empty one needs storage that covers it.
  if (size > 0 && (!buffer.data || buffer.capacity < size)) return 1;
  uint8_t crc[2];
  writeU16LE(crc, buffer.fileCrc);
  const bool written = writeFileAtomically(path, {ByteRange{buffer.header, static_cast<size_t>(fitHeaderSize(buffer))},
                                                  ByteRange{buffer.data.get(), size}, ByteRange{crc, 2}});
  return written ? 0 : 1;
}

void PutFieldValue32(uint8_t* field, uint32_t value, uint8_t architecture, uint32_t size) {
  for (uint32_t k = 0; k < size; ++k) {
    // The test on k also keeps the shift below 32 bits, beyond which it is undefined. 0x01020304
    // in 6 big-endian bytes gives 00 00 01 02 03 04; in 2 little-endian bytes only 04 03 remain.
    const uint8_t byte = k < 4 ? static_cast<uint8_t>(value >> (8 * k)) : 0;
    field[architecture == 0 ? k : size - 1 - k] = byte;
  }
}

void PutFieldValue16(uint8_t* field, uint16_t value, uint8_t architecture, uint32_t size) {
  for (uint32_t k = 0; k < size; ++k) {
    const uint8_t byte = k < 2 ? static_cast<uint8_t>(value >> (8 * k)) : 0;
    field[architecture == 0 ? k : size - 1 - k] = byte;
  }
}

void PutFieldValueFromDouble(uint8_t* field, double value, uint8_t architecture, uint32_t size) {
  uint16_t bits = 0;
  if (std::isfinite(value)) {
    // Truncated toward zero; the remainder by 2^16 is exact for every double,
    // so the low 16 bits are kept also beyond the range of a 64-bit integer.
    const double low = std::fmod(std::trunc(value), 65536.0);
    // The remainder keeps the sign of the value, so it goes through a signed integer before it
    // wraps: -1.5 becomes -1 and then 65535, while 70000.9 becomes 4464.
    bits = static_cast<uint16_t>(static_cast<int32_t>(low));
  }
  PutFieldValue16(field, bits, architecture, size);
}

// Index and value part ways at the end of the table: index 7 gives 8 and index 8 gives 254.
const SportChoice kSportChoices[kSportChoiceCount] = {
    {"generic", 0}, {"running", 1}, {"cycling", 2},   {"transition", 3}, {"fitness", 4},
    {"swiming", 5}, {"walking", 6}, {"sedentary", 8}, {"all", 254},
};

uint8_t sportChoiceValue(int index) {
  if (index < 0 || index >= kSportChoiceCount) return 0;
  return kSportChoices[index].value;
}

const char* sportLabel(uint8_t value) {
  for (const SportChoice& c : kSportChoices) {
    if (c.value == value) return c.label;
  }
  return nullptr;
}

int sportFieldOf(uint16_t globalMessage) {
  if (globalMessage == kFitSessionMessage) return 5;
  if (globalMessage == kFitLapMessage) return 25;
  return -1;
}

namespace {

enum class SpeedForm { None, U16, U32, FirstByte, S16 };

// The message decides along with the number: field 14 is converted in both session and lap, 15
// only in session, 13 only in lap.
SpeedForm speedFormOf(uint16_t message, uint8_t field) {
  switch (message) {
    case kFitSessionMessage:
      if (field == 14 || field == 15) return SpeedForm::U16;
      if (field == 124 || field == 125) return SpeedForm::U32;
      break;
    case kFitLapMessage:
      if (field == 13 || field == 14) return SpeedForm::U16;
      if (field == 110 || field == 111) return SpeedForm::U32;
      break;
    case kFitRecordMessage:
      if (field == 6) return SpeedForm::U16;
      if (field == 17) return SpeedForm::FirstByte;
      if (field == 32) return SpeedForm::S16;
      if (field == 73) return SpeedForm::U32;
      break;
    default:
      break;
  }
  return SpeedForm::None;
}

}  // namespace

bool convertSpeedUnit(const FitMessage& m, unsigned fieldPosition, uint8_t* destinationField) {
  const LocalDefinition& d = *m.definition;
  if (fieldPosition >= d.fieldCount) return false;
  const FitFieldDefinition& f = d.fields[fieldPosition];
  const SpeedForm form = speedFormOf(d.globalMessage, f.number);
  if (form == SpeedForm::None) return false;
  uint32_t offset = 0;
  // Fields lie back to back in definition order, so sizes 4, 4, 2 put position 3 at offset 10.
  for (unsigned i = 0; i < fieldPosition; ++i) offset += d.fields[i].size;
  const uint8_t arch = d.architecture;
  switch (form) {
    case SpeedForm::U16: {
      const double v = m.readAt(offset, 2) / 3.6;
      PutFieldValue16(destinationField, static_cast<uint16_t>(v), arch, f.size);
      break;
    }
    case SpeedForm::U32: {
      const double v = m.readAt(offset, 4) / 3.6;
      PutFieldValue32(destinationField, static_cast<uint32_t>(v), arch, f.size);
      break;
    }
    case SpeedForm::S16: {
      // The sign has to be restored before dividing: 0xFFF6 is -10, gives -2.78, and is stored as
      // -2 (0xFFFE).
      const double v = static_cast<int16_t>(m.readAt(offset, 2)) / 3.6;
      PutFieldValue16(destinationField, static_cast<uint16_t>(static_cast<int16_t>(v)), arch, f.size);
      break;
    }
    case SpeedForm::FirstByte: {
      // A field of size 0 has no first byte to write.
      if (f.size == 0) break;
      const double v = m.readAt(offset, 1) / 3.6;
      std::memset(destinationField, 0, f.size);
      destinationField[0] = static_cast<uint8_t>(v);
      break;
    }
    case SpeedForm::None:
      break;
  }
  return true;
}

std::string NumberedFileName(const std::string& path, uint32_t number) {
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a directory: a.b/tour with 7 becomes a.b/tour_007.
  if (dot == std::string::npos || dot < nameStart) dot = path.size();
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03u", number);
  return path.substr(0, dot) + "_" + digits + path.substr(dot);
}

}  // namespace velkora
