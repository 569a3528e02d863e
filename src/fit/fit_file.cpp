#include "fit/fit_file.h"

#include <cstring>
#include <new>

#include "base/file_io.h"
#include "fit/fit_bytes.h"
#include "fit/fit_crc.h"
#include "fit/fit_status.h"

namespace velkora {
namespace {

// A directory opens on this system but is no file to read: it counts as a
// file that cannot be opened.
bool openedAsFile(const InputFile& file) { return file.isOpen() && !file.isDirectory(); }

bool hasSignature(const uint8_t* header) { return std::memcmp(header + 8, ".FIT", 4) == 0; }

int headerSizeOf(const uint8_t* header) { return header[0] == 14 ? 14 : 12; }

// The data section and the file CRC fit into a file of fileSize bytes.
bool fitsInFile(const uint8_t* header, uint64_t fileSize) {
  const uint64_t dataSize = readU32LE(header + 4);
  const uint64_t needed = static_cast<uint64_t>(headerSizeOf(header)) + dataSize + 2;
  return dataSize <= 0x7FFFFFFFu && needed <= fileSize;
}

uint32_t verifyCrc(const FitFileBuffer& buffer) {
  const uint16_t crc = FitCrc16(buffer.header, static_cast<size_t>(FitHeaderSize(buffer)),
                                buffer.data.get(), static_cast<size_t>(buffer.dataSize));
  return crc == buffer.fileCrc ? ResultFitOk : ResultFitCrcMismatch;
}

void takeVersions(FitFileBuffer& buffer) {
  buffer.protocolVersion = buffer.header[1];
  buffer.profileVersion = readU16LE(buffer.header + 2);
}

}  // namespace

uint32_t AllocateFitData(FitFileBuffer& buffer, int32_t size) {
  buffer.data.reset();
  buffer.capacity = 0;
  if (size < 0) return ResultFitReadFailed;
  // One byte at least, so an empty section still has a valid pointer.
  const size_t bytes = size > 0 ? static_cast<size_t>(size) : 1;
  buffer.data.reset(new (std::nothrow) uint8_t[bytes]());
  if (!buffer.data) return ResultFitReadFailed;
  buffer.capacity = static_cast<uint32_t>(size);
  return ResultFitOk;
}

void ReleaseFitData(FitFileBuffer& buffer) {
  buffer.data.reset();
  buffer.capacity = 0;
}

std::string_view FitFileName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view FitFileExtension(std::string_view path) {
  const std::string_view name = FitFileName(path);
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

uint32_t CheckFitFile(FitFileBuffer& buffer, const char* path) {
  const std::string_view extension = FitFileExtension(path ? path : "");
  // "tcx", "gpx" and "kml" are known but not supported; only fit/FIT pass.
  if (extension != "fit" && extension != "FIT") return ResultFitNotFitFile;

  InputFile file(path);
  if (!openedAsFile(file)) return ResultFitOpenFailed;
  // A 12-byte header is read together with the first two data bytes.
  if (!file.readExactly(buffer.header, kFitHeaderCapacity)) return ResultFitReadFailed;
  if (!hasSignature(buffer.header)) return ResultFitNotFitFile;
  buffer.dataSize = static_cast<int32_t>(readU32LE(buffer.header + 4));
  uint64_t fileSize = 0;
  if (!file.size(fileSize) || !fitsInFile(buffer.header, fileSize)) return ResultFitReadFailed;
  return ResultFitOk;
}

uint32_t ReadFitFile(FitFileBuffer& buffer, const char* path) {
  InputFile file(path);
  if (!openedAsFile(file)) return ResultFitOpenFailed;
  if (!file.readExactly(buffer.header, 12)) return ResultFitReadFailed;
  takeVersions(buffer);
  if (buffer.header[0] == 14) {
    if (!file.readExactly(buffer.header + 12, 2)) return ResultFitReadFailed;
  } else {
    buffer.header[12] = 0;
    buffer.header[13] = 0;
  }
  // The section must be the one that was checked and allocated for.
  const int32_t stated = static_cast<int32_t>(readU32LE(buffer.header + 4));
  if (stated != buffer.dataSize || buffer.dataSize < 0 || !buffer.data ||
      buffer.capacity < static_cast<uint32_t>(buffer.dataSize)) {
    return ResultFitReadFailed;
  }
  if (!file.readExactly(buffer.data.get(), static_cast<size_t>(buffer.dataSize))) {
    return ResultFitReadFailed;
  }
  uint8_t crc[2];
  if (!file.readExactly(crc, 2)) return ResultFitReadFailed;
  buffer.fileCrc = readU16LE(crc);
  return verifyCrc(buffer);
}

uint32_t ReadFitSource(FitFileBuffer& buffer, const char* path, FitSourceFailure failure) {
  uint32_t code = CheckFitFile(buffer, path);
  if (code == ResultFitOk) code = AllocateFitData(buffer);
  if (code == ResultFitOk) code = ReadFitFile(buffer, path);
  if (code == ResultFitOk) return code;
  ReleaseFitData(buffer);
  return failure == FitSourceFailure::Report ? ReportFitStatus(path, code) : code;
}

uint32_t ReadFitImage(FitFileBuffer& buffer, const uint8_t* bytes, size_t size) {
  if (bytes == nullptr || size < static_cast<size_t>(kFitHeaderCapacity)) {
    return ResultFitReadFailed;
  }
  std::memcpy(buffer.header, bytes, kFitHeaderCapacity);
  if (!hasSignature(buffer.header)) return ResultFitNotFitFile;
  buffer.dataSize = static_cast<int32_t>(readU32LE(buffer.header + 4));
  if (!fitsInFile(buffer.header, size)) return ResultFitReadFailed;
  takeVersions(buffer);
  const int headerSize = headerSizeOf(buffer.header);
  if (headerSize == 12) {
    buffer.header[12] = 0;
    buffer.header[13] = 0;
  }
  if (const uint32_t code = AllocateFitData(buffer); code != ResultFitOk) return code;
  std::memcpy(buffer.data.get(), bytes + headerSize, static_cast<size_t>(buffer.dataSize));
  buffer.fileCrc = readU16LE(bytes + headerSize + buffer.dataSize);
  return verifyCrc(buffer);
}

}  // namespace velkora
