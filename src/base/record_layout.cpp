/*
 * Moves records between memory, little-endian bytes and text, driven by a field table instead of
 * by the record's type. The byte codec walks the table and hands numbers on element by element,
 * while the text functions work on one element of one field. An offset counts the same in the
 * record and in the byte buffer, so one position serves both sides. Nothing here keeps state, and
 * the record must be of the type the table describes.
 */
#include "base/record_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace velkora {
namespace {

const uint8_t* bytesOf(const void* record) { return static_cast<const uint8_t*>(record); }
uint8_t* bytesOf(void* record) { return static_cast<uint8_t*>(record); }

// Copies one element between the record (host order) and little-endian bytes.
void encodeElement(FieldType type, const uint8_t* member, uint8_t* out) {
  // U32 and I32 share a path because only the bit pattern is moved: -1 leaves as FF FF FF FF. The
  // memcpy into a local avoids reading the untyped bytes through a cast pointer.
  switch (type) {
    case FieldType::U32:
    case FieldType::I32: {
      uint32_t v;
      std::memcpy(&v, member, sizeof v);
      writeU32le(out, v);
      break;
    }
    case FieldType::F64: {
      double v;
      std::memcpy(&v, member, sizeof v);
      writeF64le(out, v);
      break;
    }
    case FieldType::Char:
      *out = *member;
      break;
  }
}

void decodeElement(FieldType type, const uint8_t* in, uint8_t* member) {
  switch (type) {
    case FieldType::U32:
    case FieldType::I32: {
      const uint32_t v = readU32le(in);
      std::memcpy(member, &v, sizeof v);
      break;
    }
    case FieldType::F64: {
      const double v = readF64le(in);
      std::memcpy(member, &v, sizeof v);
      break;
    }
    case FieldType::Char:
      *member = *in;
      break;
  }
}

// Parses into a long long first, so that one range test serves both integer types: for u32, -1
// parses but falls below the minimum of 0, and 4294967296 exceeds the maximum. The whole text must
// be consumed, so "12x" fails, and out is written only on success.
template <class T>
bool parseInteger(std::string_view text, T& out) {
  long long v = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // from_chars takes a minus sign but no plus sign, so a leading plus is stepped over here.
  if (first != last && *first == '+') ++first;
  const auto [ptr, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || ptr != last || first == last) return false;
  if (v < static_cast<long long>(std::numeric_limits<T>::min()) ||
      v > static_cast<long long>(std::numeric_limits<T>::max()))
    return false;
  out = static_cast<T>(v);
  return true;
}

}  // namespace

std::string fieldTypeName(const RecordField& field, bool withCount) {
  std::string name;
  switch (field.type) {
    case FieldType::U32:
      name = "u32";
      break;
    case FieldType::I32:
      name = "i32";
      break;
    case FieldType::F64:
      name = "f64";
      break;
    case FieldType::Char:
      name = "char";
      withCount = true;
      break;
  }
  if (withCount && (field.count > 1 || field.type == FieldType::Char)) {
    name += '[';
    name += std::to_string(field.count);
    name += ']';
  }
  return name;
}

void encodeRecord(std::span<const RecordField> fields, const void* record, uint8_t* out) {
  for (const RecordField& f : fields) {
    const uint32_t step = f.elementSize();
    for (uint32_t i = 0; i < f.count; ++i) {
      const uint32_t at = f.offset + i * step;
      encodeElement(f.type, bytesOf(record) + at, out + at);
    }
  }
}

size_t decodeRecord(std::span<const RecordField> fields, const uint8_t* in, size_t available, void* record) {
  size_t taken = 0;
  for (const RecordField& f : fields) {
    if (f.type == FieldType::Char) {
      // A text cut short is no text: take it whole or not at all.
      if (f.offset + f.size() > available) continue;
      std::memcpy(bytesOf(record) + f.offset, in + f.offset, f.size());
      taken = std::max<size_t>(taken, f.offset + f.size());
      continue;
    }
    const uint32_t step = f.elementSize();
    for (uint32_t i = 0; i < f.count; ++i) {
      const uint32_t at = f.offset + i * step;
      // For an f64[2] at offset 728 and 740 available bytes, element 0 ends at 736 and is taken,
      // while element 1 would end at 744 and stops the loop, so taken becomes 736.
      if (at + step > available) break;
      decodeElement(f.type, in + at, bytesOf(record) + at);
      // The furthest end offset reached, not a sum of sizes, so the order of the table does not
      // affect it.
      taken = std::max<size_t>(taken, at + step);
    }
  }
  return taken;
}

// index is not checked against the count here, unlike in parseElement, so the caller must keep it
// below field.count.
std::string formatElement(const RecordField& field, const void* record, uint32_t index) {
  const uint8_t* member = bytesOf(record) + field.offset;
  switch (field.type) {
    case FieldType::U32: {
      uint32_t v;
      std::memcpy(&v, member + 4 * index, sizeof v);
      return std::to_string(v);
    }
    case FieldType::I32: {
      int32_t v;
      std::memcpy(&v, member + 4 * index, sizeof v);
      return std::to_string(v);
    }
    case FieldType::F64: {
      const double v = readF64Element(field, record, index);
      char buffer[64];
      const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
      return ec == std::errc() ? std::string(buffer, ptr) : std::string("?");
    }
    case FieldType::Char: {
      const char* text = reinterpret_cast<const char*>(member);
      size_t n = 0;
      while (n < field.count && text[n] != '\0') ++n;
      return std::string(text, n);
    }
  }
  return std::string();
}

bool parseElement(const RecordField& field, void* record, uint32_t index, std::string_view text) {
  uint8_t* member = bytesOf(record) + field.offset;
  switch (field.type) {
    case FieldType::U32: {
      uint32_t v;
      if (index >= field.count || !parseInteger(text, v)) return false;
      std::memcpy(member + 4 * index, &v, sizeof v);
      return true;
    }
    case FieldType::I32: {
      int32_t v;
      if (index >= field.count || !parseInteger(text, v)) return false;
      std::memcpy(member + 4 * index, &v, sizeof v);
      return true;
    }
    case FieldType::F64: {
      if (index >= field.count) return false;
      const char* first = text.data();
      const char* last = text.data() + text.size();
      if (first != last && *first == '+') ++first;
      double v = 0;
      const auto [ptr, ec] = std::from_chars(first, last, v);
      // from_chars also accepts inf and nan, which the finite test turns away; a number too large,
      // such as 1e999, already fails through ec.
      if (ec != std::errc() || ptr != last || first == last || !std::isfinite(v)) return false;
      writeF64Element(field, record, index, v);
      return true;
    }
    case FieldType::Char: {
      // The length must stay below the count, so a char[260] takes at most 259 characters.
      if (index != 0 || text.size() >= field.count) return false;
      if (text.find('\0') != std::string_view::npos) return false;
      // Zeroing the whole field first supplies the NUL and wipes the tail of a longer earlier
      // text.
      std::memset(member, 0, field.count);
      std::memcpy(member, text.data(), text.size());
      return true;
    }
  }
  return false;
}

double readF64Element(const RecordField& field, const void* record, uint32_t index) {
  double v;
  std::memcpy(&v, bytesOf(record) + field.offset + 8 * index, sizeof v);
  return v;
}

void writeF64Element(const RecordField& field, void* record, uint32_t index, double value) {
  std::memcpy(bytesOf(record) + field.offset + 8 * index, &value, sizeof value);
}

}  // namespace velkora
