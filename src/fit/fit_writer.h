#pragma once
// The writing side shared by every tool that produces a FIT file: the
// destination header in its layouts, the file write, numbers into field bytes
// in a definition's byte order, the sport override and the speed unit
// conversion, and the destination path rules.
//
// A destination is a FitFileBuffer whose data section the tool fills
// (AllocateFitData zero-fills it). Once its dataSize is final:
// BuildFitHeader, then fileCrc = FitCrc16(header, header size, data,
// dataSize) (ComputeFitFileCrc), then WriteFitFile.

#include <cstdint>
#include <string>

#include "fit/fit_file.h"
#include "fit/fit_walk.h"

namespace velkora {

enum class FitLayout {
  Keep,    // the source's header size
  Legacy,  // 12-byte header, no header CRC
  Modern,  // 14-byte header with header CRC
};

// Copies the source header (as many bytes as its size byte says), sets the
// size byte for the layout, writes the destination's dataSize into bytes 4-7
// and the CRC of bytes 0-11 into bytes 12-13 (a 12-byte header never carries
// it into the file). Protocol and profile versions stay the source's.
void BuildFitHeader(FitFileBuffer& destination, const FitFileBuffer& source, FitLayout layout);

// fileCrc := CRC of the header bytes (12 or 14) and the data section.
void ComputeFitFileCrc(FitFileBuffer& buffer);

// Writes header, data section and file CRC (little-endian) to path through
// the atomic writer (app/file_io.h): complete or absent, an existing
// destination unchanged on failure. 0, or 1 on any failure.
uint32_t WriteFitFile(const FitFileBuffer& buffer, const char* path);

// A number into a field of `size` bytes: byte k of the value (k = 0 least
// significant; 0 beyond the value's width) goes to field byte k
// (little-endian, architecture 0) or size - 1 - k (big-endian).
void PutFieldValue32(uint8_t* field, uint32_t value, uint8_t architecture, uint32_t size);
void PutFieldValue16(uint8_t* field, uint16_t value, uint8_t architecture, uint32_t size);
// Truncates toward zero, keeps the low 16 bits, writes them as
// PutFieldValue16. A value that is not a finite number writes 0.
void PutFieldValueFromDouble(uint8_t* field, double value, uint8_t architecture, uint32_t size);

// --- sport override ("specify sport type") -------------------------------------
inline constexpr int kSportChoiceCount = 9;
struct SportChoice {
  const char* label;  // in the combo box
  uint8_t value;      // FIT sport written
};
extern const SportChoice kSportChoices[kSportChoiceCount];
// The FIT value of a combo index; an index outside 0..8 gives 0 ("generic").
uint8_t SportChoiceValue(int index);
// The label that names a FIT sport value, nullptr for a value not offered.
const char* SportLabel(uint8_t value);
// The field that the override writes: session 5, lap 25; -1 otherwise.
int SportFieldOf(uint16_t globalMessage);

// --- speed unit conversion ("convert speed unit to 'mps' from 'kph'") ----------
// When field `fieldPosition` (index in the definition) of the data message m
// is one of the converted speed fields, writes its value / 3.6, truncated,
// into the destination field bytes (its declared size, m's byte order) and
// returns true; otherwise writes nothing and returns false (copy the field).
//   session 14, 15 (u16), 124, 125 (u32); lap 13, 14 (u16), 110, 111 (u32);
//   record 6 (u16), 17 (its first byte; the other bytes 0), 32 (s16),
//   73 (u32).
bool ConvertSpeedUnit(const FitMessage& m, unsigned fieldPosition, uint8_t* destinationField);

// --- numbered parts ------------------------------------------------------------
// base "_" number extension: the base is the path without the extension of
// its file name (from the last '.' of the name on), the number in decimal
// with at least three digits. tour.fit, 7 -> tour_007.fit; a name without '.'
// gets the number at its end.
std::string NumberedFileName(const std::string& path, uint32_t number);

}  // namespace velkora
