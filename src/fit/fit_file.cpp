/*
 * Accepts a FIT file, reads it into a FitFileBuffer and verifies its CRC, either from disk or from
 * an image in memory. From disk the order is CheckFitFile, allocateFitData, ReadFitFile, as
 * readWholeFitFile runs them: the check sets the data size, which the allocation uses and the read
 * compares again. readFitImage does the same work in one call. Failures come back as result codes,
 * and those tied to a place in the file also leave a byte offset and a text in buffer.diagnostic.
 */
#include "fit/fit_file.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/file_io.h"
#include "fit/fit_bytes.h"
#include "fit/fit_crc.h"

namespace velkora {
namespace {

// A directory opens on this system but is no file to read: it counts as a
// file that cannot be opened.
bool openedAsFile(const InputFile& file) { return file.isOpen() && !file.isDirectory(); }

bool hasSignature(const uint8_t* header) { return std::memcmp(header + 8, ".FIT", 4) == 0; }

int headerSizeOf(const uint8_t* header) { return header[0] == 14 ? 14 : 12; }

// The data section and the file CRC fit into a file of fileSize bytes.
bool fitsInFile(const uint8_t* header, uint64_t fileSize) {
  // Summed in 64 bits, so a stated size near 4 GB cannot wrap to a small total. A 14-byte header
  // with 100 data bytes needs 14 + 100 + 2 = 116 bytes. The 0x7FFFFFFF limit keeps an accepted
  // size non-negative once it is stored in the int32_t dataSize.
  const uint64_t dataSize = readU32LE(header + 4);
  const uint64_t needed = static_cast<uint64_t>(headerSizeOf(header)) + dataSize + 2;
  return dataSize <= 0x7FFFFFFFu && needed <= fileSize;
}

uint32_t verifyCrc(const FitFileBuffer& buffer) {
  // The header size decides whether bytes 12-13 count: a 14-byte header enters the CRC with its
  // own header CRC, a 12-byte one without the two zero bytes kept there.
  const uint16_t crc = FitCrc16(buffer.header, static_cast<size_t>(fitHeaderSize(buffer)), buffer.data.get(),
                                static_cast<size_t>(buffer.dataSize));
  if (crc == buffer.fileCrc) return ResultFitOk;
  // The offset is that of the stored CRC, right behind the data section. set() resets the crc
  // flag, so the flag has to be raised after it.
  buffer.diagnostic.set(static_cast<uint64_t>(fitHeaderSize(buffer)) + static_cast<uint64_t>(buffer.dataSize),
                        "file CRC mismatch");
  buffer.diagnostic.crc = true;
  buffer.diagnostic.storedCrc = buffer.fileCrc;
  buffer.diagnostic.computedCrc = crc;
  return ResultFitCrcMismatch;
}

// Records where the image failed and returns code.
uint32_t failAt(const FitFileBuffer& buffer, uint32_t code, uint64_t offset, const char* what) {
  buffer.diagnostic.set(offset, what);
  return code;
}

constexpr const char* kShortHeader = "the file ends inside its header";
constexpr const char* kNoSignature = "no \".FIT\" signature at byte 8 of the header";
constexpr const char* kPastEnd = "the data section and its CRC run past the end of the file";
constexpr const char* kShortData = "the file ends inside its data section";
constexpr const char* kNoCrc = "the file ends before its file CRC";
constexpr const char* kChanged = "the data size is not the one first read";

void takeVersions(FitFileBuffer& buffer) {
  buffer.protocolVersion = buffer.header[1];
  buffer.profileVersion = readU16LE(buffer.header + 2);
}

}  // namespace

uint32_t allocateFitData(FitFileBuffer& buffer, int32_t size) {
  // The old section goes first, so a failure below leaves no data and capacity 0 rather than a
  // stale section.
  buffer.data.reset();
  buffer.capacity = 0;
  if (size < 0) return ResultFitReadFailed;
  // One byte at least, so an empty section still has a valid pointer.
  const size_t bytes = size > 0 ? static_cast<size_t>(size) : 1;
  // The trailing () zero-fills the bytes, and nothrow turns a lack of memory into a null pointer
  // for the test below.
  buffer.data.reset(new (std::nothrow) uint8_t[bytes]());
  if (!buffer.data) return ResultFitReadFailed;
  // Holds the requested size: for an empty section it is 0 although one byte was allocated.
  buffer.capacity = static_cast<uint32_t>(size);
  return ResultFitOk;
}

void releaseFitData(FitFileBuffer& buffer) {
  buffer.data.reset();
  buffer.capacity = 0;
}

std::string_view fitFileName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view fitFileExtension(std::string_view path) {
  // The dot is searched in the file name alone, so "rides.fit/morning" has no extension, while
  // "a.b.fit" has "fit".
  const std::string_view name = fitFileName(path);
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

std::string formatFitDiagnostic(const FitDiagnostic& d) {
  if (!d.present) return std::string();
  char line[160];
  if (d.crc) {
    std::snprintf(line, sizeof line, "byte %" PRIu64 ": file CRC 0x%04X stored, 0x%04X computed", d.offset,
                  static_cast<unsigned>(d.storedCrc), static_cast<unsigned>(d.computedCrc));
  } else {
    // snprintf cuts a text that does not fit the 160 bytes and still terminates it.
    std::snprintf(line, sizeof line, "byte %" PRIu64 ": %s", d.offset, d.what);
  }
  return line;
}

uint32_t CheckFitFile(FitFileBuffer& buffer, const char* path) {
  buffer.diagnostic.clear();
  // A null path becomes an empty one, has no extension and is refused before the file is opened.
  const std::string_view extension = fitFileExtension(path ? path : "");
  // "tcx", "gpx" and "kml" are known but not supported; only fit/FIT pass.
  if (extension != "fit" && extension != "FIT") return ResultFitNotFitFile;

  InputFile file(path);
  // From here on a 12-byte header loses nothing by the 14-byte read: the smallest such file, with
  // an empty section, is 12 + 0 + 2 = 14 bytes long.
  if (!openedAsFile(file)) return ResultFitOpenFailed;
  // A 12-byte header is read together with the first two data bytes.
  if (!file.readExactly(buffer.header, kFitHeaderCapacity)) {
    return failAt(buffer, ResultFitReadFailed, 0, kShortHeader);
  }
  if (!hasSignature(buffer.header)) return failAt(buffer, ResultFitNotFitFile, 8, kNoSignature);
  // Stored before the size is checked, so dataSize is only meaningful when the call returns 0.
  buffer.dataSize = static_cast<int32_t>(readU32LE(buffer.header + 4));
  uint64_t fileSize = 0;
  if (!file.size(fileSize)) return ResultFitReadFailed;
  if (!fitsInFile(buffer.header, fileSize)) return failAt(buffer, ResultFitReadFailed, 4, kPastEnd);
  return ResultFitOk;
}

uint32_t ReadFitFile(FitFileBuffer& buffer, const char* path) {
  buffer.diagnostic.clear();
  InputFile file(path);
  if (!openedAsFile(file)) return ResultFitOpenFailed;
  // Reads run forward through the file, so only 12 bytes are taken until the first byte tells
  // whether two more belong to the header or already to the data.
  if (!file.readExactly(buffer.header, 12)) return failAt(buffer, ResultFitReadFailed, 0, kShortHeader);
  takeVersions(buffer);
  if (buffer.header[0] == 14) {
    if (!file.readExactly(buffer.header + 12, 2)) {
      return failAt(buffer, ResultFitReadFailed, 12, kShortHeader);
    }
  } else {
    // CheckFitFile left the first two data bytes here.
    buffer.header[12] = 0;
    buffer.header[13] = 0;
  }
  // The section must be the one that was checked and allocated for.
  const int32_t stated = static_cast<int32_t>(readU32LE(buffer.header + 4));
  // The file is opened a second time and may have changed since the check. The sign is tested
  // before dataSize is cast for the capacity comparison, where a negative value would turn huge.
  if (stated != buffer.dataSize || buffer.dataSize < 0 || !buffer.data ||
      buffer.capacity < static_cast<uint32_t>(buffer.dataSize)) {
    return failAt(buffer, ResultFitReadFailed, 4, kChanged);
  }
  const uint64_t dataStart = static_cast<uint64_t>(fitHeaderSize(buffer));
  if (!file.readExactly(buffer.data.get(), static_cast<size_t>(buffer.dataSize))) {
    return failAt(buffer, ResultFitReadFailed, dataStart, kShortData);
  }
  uint8_t crc[2];
  if (!file.readExactly(crc, 2)) {
    return failAt(buffer, ResultFitReadFailed, dataStart + static_cast<uint64_t>(buffer.dataSize), kNoCrc);
  }
  buffer.fileCrc = readU16LE(crc);
  return verifyCrc(buffer);
}

uint32_t readWholeFitFile(FitFileBuffer& buffer, const char* path) {
  uint32_t code = CheckFitFile(buffer, path);
  if (code == ResultFitOk) code = allocateFitData(buffer);
  if (code == ResultFitOk) code = ReadFitFile(buffer, path);
  // Also drops a section that was read whole but failed its CRC. The header, dataSize and
  // diagnostic stay for the caller's report.
  if (code != ResultFitOk) releaseFitData(buffer);
  return code;
}

uint32_t readFitImage(FitFileBuffer& buffer, const uint8_t* bytes, size_t size) {
  buffer.diagnostic.clear();
  if (bytes == nullptr || size < static_cast<size_t>(kFitHeaderCapacity)) {
    return failAt(buffer, ResultFitReadFailed, 0, kShortHeader);
  }
  std::memcpy(buffer.header, bytes, kFitHeaderCapacity);
  if (!hasSignature(buffer.header)) return failAt(buffer, ResultFitNotFitFile, 8, kNoSignature);
  buffer.dataSize = static_cast<int32_t>(readU32LE(buffer.header + 4));
  // Must pass before the copy and the CRC read below, which rely on size covering header, data
  // section and two CRC bytes.
  if (!fitsInFile(buffer.header, size)) return failAt(buffer, ResultFitReadFailed, 4, kPastEnd);
  takeVersions(buffer);
  const int headerSize = headerSizeOf(buffer.header);
  if (headerSize == 12) {
    buffer.header[12] = 0;
    buffer.header[13] = 0;
  }
  if (const uint32_t code = allocateFitData(buffer); code != ResultFitOk) return code;
  std::memcpy(buffer.data.get(), bytes + headerSize, static_cast<size_t>(buffer.dataSize));
  buffer.fileCrc = readU16LE(bytes + headerSize + buffer.dataSize);
  // Unlike readWholeFitFile, a CRC mismatch here leaves the data section allocated in buffer.
  return verifyCrc(buffer);
}

}  // namespace velkora
