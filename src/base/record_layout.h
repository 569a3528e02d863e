#pragma once
// Field tables of the fixed-layout records and the little-endian codec over
// them. A table lists every member of a record (reserved gaps included) with
// its offset, element type and element count; records are stored and read
// field by field through the explicit byte helpers below, never by casting a
// byte buffer to a struct.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace velkora {

// --- little-endian byte helpers ---------------------------------------------

inline uint32_t readU32le(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

inline void writeU32le(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

inline uint64_t readU64le(const uint8_t* p) {
  return static_cast<uint64_t>(readU32le(p)) | (static_cast<uint64_t>(readU32le(p + 4)) << 32);
}

inline void writeU64le(uint8_t* p, uint64_t v) {
  writeU32le(p, static_cast<uint32_t>(v));
  writeU32le(p + 4, static_cast<uint32_t>(v >> 32));
}

inline double readF64le(const uint8_t* p) {
  const uint64_t bits = readU64le(p);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

inline void writeF64le(uint8_t* p, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  writeU64le(p, bits);
}

// --- field tables ------------------------------------------------------------

enum class FieldType { U32, I32, F64, Char };

struct RecordField {
  const char* name;
  uint32_t offset;  // bytes from the start of the record
  FieldType type;
  uint32_t count;  // elements (characters for Char)

  uint32_t elementSize() const { return type == FieldType::F64 ? 8 : type == FieldType::Char ? 1 : 4; }
  uint32_t size() const { return elementSize() * count; }
};

template <class T>
constexpr FieldType fieldTypeOf() {
  if constexpr (std::is_same_v<T, uint32_t>)
    return FieldType::U32;
  else if constexpr (std::is_same_v<T, int32_t>)
    return FieldType::I32;
  else if constexpr (std::is_same_v<T, double>)
    return FieldType::F64;
  else {
    static_assert(std::is_same_v<T, char>, "record fields are u32, i32, f64 or char");
    return FieldType::Char;
  }
}

// One table row for member f of record R, type and count taken from the member.
#define VELKORA_FIELD(R, f)                                                                        \
  ::velkora::RecordField {                                                                         \
#f, static_cast < uint32_t>(offsetof(R, f)),                                                   \
        ::velkora::fieldTypeOf < std::remove_all_extents_t < decltype(R::f)>>(),                   \
        static_cast < uint32_t>(sizeof(R::f) / sizeof(std::remove_all_extents_t <decltype(R::f)>)) \
  }

// "u32", "i32", "f64", "char[260]" ("f64[6]" for arrays when withCount).
std::string fieldTypeName(const RecordField& field, bool withCount);

// Writes every field of the record into out (size of the record), little-endian.
void encodeRecord(std::span<const RecordField> fields, const void* record, uint8_t* out);

// Takes the fields that lie wholly inside the first `available` bytes of in
// into the record; elements cut off by the end of the data (and a text field
// cut anywhere) keep the record's values. Returns the number of bytes taken.
size_t decodeRecord(std::span<const RecordField> fields, const uint8_t* in, size_t available, void* record);

// Element `index` of a field as text: integers in decimal, reals in the
// shortest form that reads back exactly, texts up to their NUL.
std::string formatElement(const RecordField& field, const void* record, uint32_t index);

// Parses text into element `index` of a field. Integers must fit their type,
// reals must be finite, texts must leave room for the NUL. Returns false (and
// changes nothing) when the text is not such a value.
bool parseElement(const RecordField& field, void* record, uint32_t index, std::string_view text);

// Element i of an f64 field.
double readF64Element(const RecordField& field, const void* record, uint32_t index);
void writeF64Element(const RecordField& field, void* record, uint32_t index, double value);

}  // namespace velkora
