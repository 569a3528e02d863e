#pragma once
// FitFileBuffer: the image of one FIT file in memory, and the two calls that
// accept a file (CheckFitFile) and read it whole (ReadFitFile).
//
// File layout (header fields little-endian):
//   0   1  header size, 12 or 14 (14: a header CRC follows byte 11; any other
//          value is treated as 12)
//   1   1  protocol version
//   2   2  profile version
//   4   4  data size: length of the data section
//   8   4  signature ".FIT"
//   12  2  header CRC (14-byte header only; kept, never verified)
//   hs  n  data section: the message stream (fit_walk.h)
//   hs+n 2 file CRC over the header bytes and the data section
//
// The data size is untrusted: CheckFitFile refuses a header whose data
// section and file CRC run past the end of the file (code 4) before anything
// is allocated, so an accepted size never exceeds what the file holds.
//
// Paths use '/'. The extension is the text after the last '.' of the file
// name (the part after the last '/'; the whole path when it has no '/'); a
// name without '.' has no extension and is refused as not a FIT file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fit/fit_result.h"

namespace velkora {

inline constexpr int kFitHeaderCapacity = 14;
inline constexpr int kFitPathCapacity = 260;  // NUL-terminated path fields

// Where reading or walking an image failed, beside the result code: the byte
// offset in the file, what was wrong there and, for a CRC mismatch, the CRC
// the file stores and the one computed over its bytes.
struct FitDiagnostic {
  bool present = false;
  uint64_t offset = 0;
  const char* what = "";  // a static text
  bool crc = false;
  uint16_t storedCrc = 0;
  uint16_t computedCrc = 0;
  void set(uint64_t at, const char* text) {
    present = true;
    offset = at;
    what = text;
    crc = false;
  }
  void clear() { *this = FitDiagnostic{}; }
};

// One line: "byte 1234: a data message runs past the end of the data
// section", or "byte 771: file CRC 0x1234 stored, 0xABCD computed"; "" when
// there is none.
std::string formatFitDiagnostic(const FitDiagnostic& diagnostic);

struct FitFileBuffer {
  int32_t dataSize = 0;                     // data section length, from the header
  uint8_t header[kFitHeaderCapacity] = {};  // as stored; bytes 12-13 zero for 12-byte headers
  std::unique_ptr<uint8_t[]> data;          // dataSize bytes, zero-filled (allocateFitData)
  uint32_t capacity = 0;                    // bytes allocated at data
  uint16_t fileCrc = 0;                     // the two bytes after the data section
  uint8_t protocolVersion = 0;              // header byte 1
  uint16_t profileVersion = 0;              // header bytes 2-3
  // Where the last check, read or walk of this image failed (a walk over a
  // const buffer records it too).
  mutable FitDiagnostic diagnostic;
};

// Header size as the header's first byte says: 14, or 12 for any other value.
inline int fitHeaderSize(const FitFileBuffer& buffer) { return buffer.header[0] == 14 ? 14 : 12; }

// Allocates `size` zero bytes at buffer.data (size < 0 or no memory: code 4).
uint32_t allocateFitData(FitFileBuffer& buffer, int32_t size);
// Allocates buffer.dataSize bytes.
inline uint32_t allocateFitData(FitFileBuffer& buffer) { return allocateFitData(buffer, buffer.dataSize); }
void releaseFitData(FitFileBuffer& buffer);

// Accepts or refuses a source before anything is allocated; fills header
// (14 bytes as read) and dataSize. Codes: 1 extension other than fit/FIT or
// no ".FIT" signature, 2 cannot open, 4 read failure or a data section that
// runs past the end of the file.
uint32_t CheckFitFile(FitFileBuffer& buffer, const char* path);

// Reads the file into buffer.data (allocated with at least dataSize bytes)
// and verifies the file CRC. Codes: 2 cannot open, 4 read failure (also a
// header whose data size is not the one CheckFitFile saw, or a buffer too
// small for it), 8 CRC mismatch. Trailing bytes after the file CRC (a second
// file chained behind the first) are not read.
uint32_t ReadFitFile(FitFileBuffer& buffer, const char* path);

// The open-check-read steps of every command that works on a source file:
// CheckFitFile, allocateFitData, ReadFitFile. On success (0) buffer holds the
// file whole with its CRC verified; on failure its data section is released
// and the reader's code (1, 2, 4, 8) is returned. Reporting the failure is
// the caller's (readFitSource in ride/fit_source.h).
uint32_t readWholeFitFile(FitFileBuffer& buffer, const char* path);

// CheckFitFile (from the signature on) and ReadFitFile over an image already
// in memory; allocates buffer.data itself. Used by the fuzz targets and for
// tests; the same rules and codes as the two file calls.
uint32_t readFitImage(FitFileBuffer& buffer, const uint8_t* bytes, size_t size);

// The shown file name: the text after the last '/', or the whole path.
std::string_view fitFileName(std::string_view path);
// The extension without its '.', "" when the file name has no '.'.
std::string_view fitFileExtension(std::string_view path);

}  // namespace velkora
