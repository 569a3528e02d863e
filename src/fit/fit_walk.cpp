#include "fit/fit_walk.h"

#include <cstring>

namespace velkora {
namespace detail {

void WalkProgress::report(uint32_t position) {
  const uint32_t percent = static_cast<uint32_t>(static_cast<uint64_t>(position) * 100 / end_);
  sink_.report(sink_.context, static_cast<int>(percent));
  // The first position that shows the next percentage: ceil((percent+1) x end / 100).
  next_ = percent >= 100 ? UINT32_MAX : static_cast<uint32_t>((static_cast<uint64_t>(percent + 1) * end_ + 99) / 100);
}

uint32_t walkFailed(const FitFileBuffer& buffer, uint32_t position, const char* what) {
  buffer.diagnostic.set(static_cast<uint64_t>(fitHeaderSize(buffer)) + position, what);
  return ResultFitReadFailed;
}

}  // namespace detail

namespace {

struct BaseTypeInfo {
  uint8_t width;  // element size in bytes, 0 unknown
  uint8_t kind;   // 0 all bits set, 1 signed maximum, 2 zero, 3 string (first byte 0)
};

// By base type number (bits 0-4 of the base type byte).
constexpr BaseTypeInfo kBaseTypes[17] = {
    {1, 0},  // 0 enum          0xFF
    {1, 1},  // 1 sint8         0x7F
    {1, 0},  // 2 uint8         0xFF
    {2, 1},  // 3 sint16        0x7FFF
    {2, 0},  // 4 uint16        0xFFFF
    {4, 1},  // 5 sint32        0x7FFFFFFF
    {4, 0},  // 6 uint32        0xFFFFFFFF
    {1, 3},  // 7 string        empty
    {4, 0},  // 8 float32       0xFFFFFFFF
    {8, 0},  // 9 float64       all bits set
    {1, 2},  // 10 uint8z       0
    {2, 2},  // 11 uint16z      0
    {4, 2},  // 12 uint32z      0
    {1, 0},  // 13 byte         0xFF
    {8, 1},  // 14 sint64       0x7FFF...
    {8, 0},  // 15 uint64       all bits set
    {8, 2},  // 16 uint64z      0
};

bool elementInvalid(const BaseTypeInfo& info, const uint8_t* p, bool bigEndian) {
  const unsigned w = info.width;
  switch (info.kind) {
    case 0:
      for (unsigned k = 0; k < w; ++k) {
        if (p[k] != 0xFF) return false;
      }
      return true;
    case 1: {
      // Most significant byte 0x7F, every other byte 0xFF.
      const unsigned top = bigEndian ? 0 : w - 1;
      for (unsigned k = 0; k < w; ++k) {
        if (p[k] != (k == top ? 0x7F : 0xFF)) return false;
      }
      return true;
    }
    case 2:
      for (unsigned k = 0; k < w; ++k) {
        if (p[k] != 0) return false;
      }
      return true;
    default:
      return p[0] == 0;
  }
}

}  // namespace

bool isFitValueInvalid(uint8_t baseType, const uint8_t* bytes, uint32_t size, bool bigEndian) {
  const unsigned number = baseType & 0x1F;
  if (number >= 17 || size == 0) return false;
  const BaseTypeInfo& info = kBaseTypes[number];
  if (info.kind == 3) return bytes[0] == 0;  // a string is empty when it starts with NUL
  if (size % info.width != 0) return false;
  for (uint32_t at = 0; at < size; at += info.width) {
    if (!elementInvalid(info, bytes + at, bigEndian)) return false;
  }
  return true;
}

unsigned FitBaseTypeWidth(uint8_t baseType) {
  const unsigned number = baseType & 0x1F;
  return number < 17 ? kBaseTypes[number].width : 0;
}

void FillFitInvalidValue(uint8_t baseType, uint8_t* bytes, uint32_t size, bool bigEndian) {
  const unsigned number = baseType & 0x1F;
  const BaseTypeInfo info = number < 17 ? kBaseTypes[number] : BaseTypeInfo{1, 0};
  if (info.kind == 3 || info.kind == 2) {
    std::memset(bytes, 0, size);
    return;
  }
  std::memset(bytes, 0xFF, size);
  if (info.kind != 1 || size % info.width != 0) return;
  for (uint32_t at = 0; at < size; at += info.width) bytes[at + (bigEndian ? 0 : info.width - 1)] = 0x7F;
}

}  // namespace velkora
