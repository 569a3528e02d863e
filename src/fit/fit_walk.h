#pragma once
// The message walk: the one loop over a FIT data section that every pass
// shares (the activity load, the track-point decoder, the FIT file tools, the
// analysed-file builder). A pass is a callback that receives one FitMessage
// per message, in file order:
//
//   uint32_t code = walkFitMessages(buffer, [&](const FitMessage& m) {
//     if (m.isDefinition()) return;                    // slot already stored
//     if (m.globalMessage() == kFitRecordMessage && m.has(253)) {
//       const uint32_t timestamp = m.u32(253);
//       ...
//     }
//   });
//
// Record header byte h (the first byte of every message):
//   bit 7 set      compressed-timestamp data message: bits 5-6 local type
//                  (0..3), bits 0-4 time offset in seconds
//   bit 7 clear, bit 6 set
//                  definition message (fit_definitions.h): bits 0-3 local type,
//                  bit 5 developer field definitions follow
//   both clear     normal data message: bits 0-3 local type (bits 4-5 ignored)
//
// Rules of the walk:
// - It walks over a LocalDefinitionTable given by the caller, so a tool can
//   walk two sources, or one source twice, each with its own table; without
//   one it uses the process-wide table of the load sequence. It starts by
//   clearing its table, so a pass never depends on what an earlier pass left
//   there; the table holds the state of the walk afterwards (SetFieldFlags
//   reads the process-wide one).
// - A definition is stored in its slot before the callback sees it.
// - A data message's content (its fields, then its developer field bytes) has
//   the size its slot declares; a local type never defined has no fields and
//   a content of 0 bytes, so its message is the header byte alone.
// - The content is copied into the LastContent buffer of its local type and
//   field values are those of that copy. Inside the content the copy equals
//   the file image, so reads are served from the image (a read right after
//   the copy would stall on it); only bytes past the content come from the
//   LastContent buffer (what earlier, longer contents of the type left
//   there). A content over 255 bytes does not fit a LastContent buffer: it is
//   not copied and is read from the image alone.
// - A field is looked up by number (the later one wins when a definition names
//   a field twice) and read in the slot's byte order with the width the caller
//   asks for, whatever size the definition declares. Bytes of that width past
//   the 255 bytes of a LastContent buffer (or past a content over 255 bytes)
//   read as 0, so no read leaves its buffer.
// - FIT "invalid" values are decoded like any other value; isValid() tells
//   whether a field holds one (all bits set for its base type, 0x7F.. for the
//   signed types, 0 for the z types).
// - A message that would run past the end of the data section is not read:
//   the walk stops with code 4. It succeeds (0) only when the last message
//   ends exactly at the end of the section. A negative size is code 4, an
//   empty section succeeds without calling the callback.
// - Given a FitProgress, the walk reports the integer part of
//   position / size x 100 after every message; the call is made only when
//   that percentage changes (one comparison per message otherwise). The walk
//   knows nothing of windows: the caller's callback shows the figure.
// - No allocation, no copy beyond LastContent; linear in the data size.
//
// Passes that copy or rewrite messages (the FIT tools, the analysed-file
// builder) use m.position, m.size and m.bytes: the whole message as it lies
// in the data section, header byte first. A data message's fields lie at
// m.content in definition order (m.definition->fields, their sizes adding up
// to m.fieldBytes), its developer field bytes after them. Copies of a
// definition kept beyond the walk get their own FieldIndex (buildFieldIndex).

#include <cstdint>
#include <cstring>

#include "fit/fit_bytes.h"
#include "fit/fit_definitions.h"
#include "fit/fit_file.h"

namespace velkora {

enum class FitHeaderKind : uint8_t { Definition, Normal, Compressed };

// True when the bytes of a field of `size` bytes hold the FIT invalid value of
// its base type (every element invalid, for arrays). A size that is not a
// whole number of elements, or an unknown base type, is never invalid.
bool isFitValueInvalid(uint8_t baseType, const uint8_t* bytes, uint32_t size, bool bigEndian);

// Element width in bytes of a base type (1 for strings, 0 for an unknown
// base type number).
unsigned FitBaseTypeWidth(uint8_t baseType);

// Fills `size` bytes with the FIT invalid value of the base type, element by
// element in the given byte order (a string, a size that is not a whole
// number of elements and an unknown base type: every byte 0xFF, or 0 for the
// string and z types).
void FillFitInvalidValue(uint8_t baseType, uint8_t* bytes, uint32_t size, bool bigEndian);

// The same, with the single values of the common base types decided inline.
inline bool isFitValueInvalidInline(uint8_t baseType, const uint8_t* p, uint32_t size, bool bigEndian) {
  switch (baseType & 0x1F) {
    case 0:   // enum
    case 2:   // uint8
    case 13:  // byte
      if (size == 1) return p[0] == 0xFF;
      break;
    case 1:  // sint8
      if (size == 1) return p[0] == 0x7F;
      break;
    case 3:  // sint16
      if (size == 2) return (bigEndian ? readU16BE(p) : readU16LE(p)) == 0x7FFF;
      break;
    case 4:  // uint16
      if (size == 2) return readU16LE(p) == 0xFFFF;
      break;
    case 5:  // sint32
      if (size == 4) return (bigEndian ? readU32BE(p) : readU32LE(p)) == 0x7FFFFFFF;
      break;
    case 6:  // uint32
    case 8:  // float32
      if (size == 4) return readU32LE(p) == 0xFFFFFFFF;
      break;
    default:
      break;
  }
  return isFitValueInvalid(baseType, p, size, bigEndian);
}

struct FitMessage {
  FitHeaderKind kind = FitHeaderKind::Normal;
  uint8_t headerByte = 0;
  uint8_t localType = 0;
  uint8_t timeOffset = 0;                       // compressed header only: bits 0-4
  uint32_t position = 0;                        // offset of the header byte in the data section
  uint32_t size = 0;                            // bytes of the whole message, header byte included
  const uint8_t* bytes = nullptr;               // the message in the file image (header byte first)
  const LocalDefinition* definition = nullptr;  // the slot of localType
  const FieldIndex* index = nullptr;
  // Data messages only (0 / nullptr for definitions):
  const uint8_t* content = nullptr;      // the content in the file image
  uint32_t contentSize = 0;              // field bytes + developer field bytes
  uint32_t fieldBytes = 0;               // the developer field bytes follow these
  const uint8_t* lastContent = nullptr;  // LastContent of the type; nullptr over 255 bytes

  bool isDefinition() const { return kind == FitHeaderKind::Definition; }
  bool isData() const { return kind != FitHeaderKind::Definition; }
  bool isCompressed() const { return kind == FitHeaderKind::Compressed; }
  uint16_t globalMessage() const { return definition->globalMessage; }
  bool bigEndian() const { return definition->architecture != 0; }

  // --- data messages --------------------------------------------------------
  bool has(uint8_t field) const { return index->fields[field].offsetPlusOne != 0; }
  // Offset of a field in the content, -1 when the definition lacks it.
  int offsetOf(uint8_t field) const { return static_cast<int>(index->fields[field].offsetPlusOne) - 1; }
  // Unsigned value of `width` bytes (1, 2 or 4) at a content offset.
  uint32_t readAt(uint32_t offset, unsigned width) const {
    if (offset + width <= contentSize) return readUnsigned(content + offset, width, bigEndian());
    return readPastContent(offset, width);
  }
  // Value of a field read with `width` bytes; 0 when the definition lacks it.
  uint32_t read(uint8_t field, unsigned width) const {
    const uint16_t at = index->fields[field].offsetPlusOne;
    return at ? readAt(at - 1u, width) : 0;
  }
  uint8_t u8(uint8_t field) const { return static_cast<uint8_t>(read(field, 1)); }
  uint16_t u16(uint8_t field) const { return static_cast<uint16_t>(read(field, 2)); }
  uint32_t u32(uint8_t field) const { return read(field, 4); }
  int8_t s8(uint8_t field) const { return static_cast<int8_t>(u8(field)); }
  int16_t s16(uint8_t field) const { return static_cast<int16_t>(u16(field)); }
  int32_t s32(uint8_t field) const { return static_cast<int32_t>(u32(field)); }
  // The field is in the definition and does not hold its invalid value.
  bool isValid(uint8_t field) const {
    const FieldLocation& f = index->fields[field];
    if (!f.offsetPlusOne) return false;
    return !isFitValueInvalidInline(f.baseType, content + (f.offsetPlusOne - 1u), f.size, bigEndian());
  }
  // The developer field bytes (never interpreted).
  const uint8_t* developerBytes() const { return content + fieldBytes; }
  uint32_t developerSize() const { return contentSize - fieldBytes; }

 private:
  uint32_t readPastContent(uint32_t offset, unsigned width) const {
    uint8_t bytes[4] = {0, 0, 0, 0};
    for (unsigned k = 0; k < width && k < 4; ++k) {
      const uint32_t at = offset + k;
      if (at < contentSize) {
        bytes[k] = content[at];
      } else if (lastContent != nullptr && at < static_cast<uint32_t>(kLastContentCapacity)) {
        bytes[k] = lastContent[at];
      }
    }
    return readUnsigned(bytes, width, bigEndian());
  }
};

namespace detail {

// Copies n <= 255 bytes without a string instruction (slow for short runs):
// overlapping fixed-size moves that stay inside [0, n).
inline void copyContent(uint8_t* to, const uint8_t* from, uint32_t n) {
  if (n >= 16) {
    uint32_t i = 0;
    for (; i + 16 <= n; i += 16) std::memcpy(to + i, from + i, 16);
    if (i < n) std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else {
    for (uint32_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

}  // namespace detail

// Where a walk reports its progress: report(context, percent), 0..100.
struct FitProgress {
  void (*report)(void* context, int percent) = nullptr;
  void* context = nullptr;
};

namespace detail {

// Records where a walk failed (offset of the message in the file) and
// returns ResultFitReadFailed.
uint32_t walkFailed(const FitFileBuffer& buffer, uint32_t position, const char* what);

// Progress of one walk: reports only when the percentage changes.
class WalkProgress {
 public:
  WalkProgress(uint32_t end, FitProgress sink) : end_(end), sink_(sink) {
    if (sink_.report == nullptr) next_ = UINT32_MAX;
  }
  void after(uint32_t position) {
    if (position >= next_) report(position);
  }

 private:
  void report(uint32_t position);
  uint32_t end_;
  FitProgress sink_;
  uint32_t next_ = 0;
};

}  // namespace detail

// Walks the data section of buffer over table, calling
// onMessage(const FitMessage&) for every message and reporting to progress.
// Returns 0, or 4 (ResultFitReadFailed) as described above; a message that
// runs past the end of the section leaves its position in buffer.diagnostic.
template <class OnMessage>
uint32_t walkFitMessages(FitProgress progressSink, const FitFileBuffer& buffer, LocalDefinitionTable& table,
                         OnMessage&& onMessage) {
  ClearLocalDefinitions(table);
  if (buffer.dataSize < 1) return buffer.dataSize == 0 ? ResultFitOk : ResultFitReadFailed;
  if (!buffer.data || buffer.capacity < static_cast<uint32_t>(buffer.dataSize)) {
    return ResultFitReadFailed;
  }
  const uint8_t* const data = buffer.data.get();
  const uint32_t end = static_cast<uint32_t>(buffer.dataSize);
  detail::WalkProgress progress(end, progressSink);
  FitMessage m;
  uint32_t p = 0;
  while (p < end) {
    const uint8_t h = data[p];
    uint8_t type;
    if (h & 0x80) {
      type = (h >> 5) & 0x03;
      m.kind = FitHeaderKind::Compressed;
      m.timeOffset = h & 0x1F;
    } else if (h & 0x40) {
      type = h & 0x0F;
      const uint32_t length = storeLocalDefinition(table, data, p, end);
      if (length == 0)
        return detail::walkFailed(buffer, p, "a definition message runs past the end of the data section");
      m.kind = FitHeaderKind::Definition;
      m.headerByte = h;
      m.localType = type;
      m.timeOffset = 0;
      m.position = p;
      m.size = length;
      m.bytes = data + p;
      m.definition = &table.definitions[type];
      m.index = &table.index[type];
      m.content = nullptr;
      m.contentSize = 0;
      m.fieldBytes = 0;
      m.lastContent = nullptr;
      onMessage(static_cast<const FitMessage&>(m));
      p += length;
      progress.after(p);
      continue;
    } else {
      type = h & 0x0F;
      m.kind = FitHeaderKind::Normal;
      m.timeOffset = 0;
    }
    const uint32_t contentSize = table.contentSize[type];
    if (contentSize > end - p - 1) {
      return detail::walkFailed(buffer, p, "a data message runs past the end of the data section");
    }
    const uint8_t* source = data + p + 1;
    if (contentSize <= static_cast<uint32_t>(kLastContentCapacity)) {
      detail::copyContent(table.lastContent[type], source, contentSize);
      m.lastContent = table.lastContent[type];
    } else {
      m.lastContent = nullptr;
    }
    m.content = source;
    m.headerByte = h;
    m.localType = type;
    m.position = p;
    m.size = contentSize + 1;
    m.bytes = data + p;
    m.definition = &table.definitions[type];
    m.index = &table.index[type];
    m.contentSize = contentSize;
    m.fieldBytes = table.fieldBytes[type];
    onMessage(static_cast<const FitMessage&>(m));
    p += contentSize + 1;
    progress.after(p);
  }
  return ResultFitOk;
}

// The same over the process-wide table (the load sequence).
template <class OnMessage>
uint32_t walkFitMessages(FitProgress progress, const FitFileBuffer& buffer, OnMessage&& onMessage) {
  return walkFitMessages(progress, buffer, localDefinitionTable(), static_cast<OnMessage&&>(onMessage));
}

// The same without progress.
template <class OnMessage>
uint32_t walkFitMessages(const FitFileBuffer& buffer, LocalDefinitionTable& table, OnMessage&& onMessage) {
  return walkFitMessages(FitProgress{}, buffer, table, static_cast<OnMessage&&>(onMessage));
}
template <class OnMessage>
uint32_t walkFitMessages(const FitFileBuffer& buffer, OnMessage&& onMessage) {
  return walkFitMessages(FitProgress{}, buffer, localDefinitionTable(), static_cast<OnMessage&&>(onMessage));
}

}  // namespace velkora
