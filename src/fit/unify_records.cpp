#include "fit/unify_records.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "fit/fit_walk.h"
#include "fit/fit_writer.h"

namespace velkora {
namespace {

constexpr uint32_t kMaxDataSize = 0x7FFFFFF0u;

// The unified record definition.
struct Union {
  bool any = false;
  uint8_t architecture = 0;
  uint8_t localType = 0;
  std::vector<FitFieldDefinition> fields;
  std::vector<FitFieldDefinition> devFields;  // number, size, developer data index
  uint32_t contentSize = 0;
  uint32_t definitions = 0;
};

// Adds a field to a union list: a new number goes to the end; a known one
// keeps its place and grows to the larger size. `sameField` decides what
// counts as the same field.
template <class Same>
bool addField(std::vector<FitFieldDefinition>& list, const FitFieldDefinition& f, Same&& sameField) {
  for (FitFieldDefinition& known : list) {
    if (!sameField(known, f)) continue;
    if (f.size > known.size) known = f;
    return true;
  }
  if (list.size() >= 255) return false;
  list.push_back(f);
  return true;
}

// Pass 1: the union of every record definition, and the local type it goes to.
uint32_t buildUnion(const FitFileBuffer& source, Union& u) {
  bool usedByOthers[4] = {};
  bool defined[16] = {};
  bool undefinedData = false;
  int firstRecordType = -1;
  bool fits = true;
  LocalDefinitionTable table{};
  const uint32_t code = walkFitMessages(source, table, [&](const FitMessage& m) {
    if (!m.isDefinition()) {
      // A data message of a local type never defined is no message a reader
      // can take; under the unified definition it would read as a record.
      if (!defined[m.localType & 0x0F]) undefinedData = true;
      return;
    }
    defined[m.localType & 0x0F] = true;
    const LocalDefinition& d = *m.definition;
    if (d.globalMessage != kFitRecordMessage) {
      if (m.localType < 4) usedByOthers[m.localType] = true;
      return;
    }
    ++u.definitions;
    if (!u.any) {
      u.any = true;
      u.architecture = d.architecture;
      firstRecordType = m.localType;
    }
    for (unsigned i = 0; i < d.fieldCount; ++i) {
      fits = fits && addField(u.fields, d.fields[i], [](const FitFieldDefinition& a, const FitFieldDefinition& b) {
               return a.number == b.number;
             });
    }
    for (unsigned i = 0; i < d.devFieldCount; ++i) {
      fits =
          fits && addField(u.devFields, d.devFields[i], [](const FitFieldDefinition& a, const FitFieldDefinition& b) {
            return a.number == b.number && a.baseType == b.baseType;
          });
    }
  });
  if (code != ResultFitOk || !fits || undefinedData) return ResultFitReadFailed;
  u.localType = firstRecordType >= 0 && firstRecordType < 4 ? static_cast<uint8_t>(firstRecordType) : 0;
  for (uint8_t t = 0; t < 4; ++t) {
    if (!usedByOthers[t]) {
      u.localType = t;
      break;
    }
  }
  for (const FitFieldDefinition& f : u.fields) u.contentSize += f.size;
  for (const FitFieldDefinition& f : u.devFields) u.contentSize += f.size;
  return ResultFitOk;
}

// Appends to a data section of fixed capacity, or only counts without one.
class Output {
 public:
  Output() = default;
  Output(uint8_t* data, uint64_t capacity) : data_(data), capacity_(capacity) {}
  uint8_t* reserve(uint32_t n) {
    uint8_t* at = nullptr;
    if (data_ != nullptr && size_ + n <= capacity_) at = data_ + size_;
    size_ += n;
    return at;
  }
  void put(const uint8_t* bytes, uint32_t n) {
    if (uint8_t* at = reserve(n)) std::memcpy(at, bytes, n);
  }
  uint64_t size() const { return size_; }

 private:
  uint8_t* data_ = nullptr;
  uint64_t capacity_ = 0;
  uint64_t size_ = 0;
};

void putDefinition(Output& out, const Union& u) {
  const bool developer = !u.devFields.empty();
  const uint32_t size = 6 + 3 * static_cast<uint32_t>(u.fields.size()) +
                        (developer ? 1 + 3 * static_cast<uint32_t>(u.devFields.size()) : 0);
  uint8_t* p = out.reserve(size);
  if (p == nullptr) return;
  p[0] = static_cast<uint8_t>(0x40 | (developer ? 0x20 : 0) | u.localType);
  p[1] = 0;
  p[2] = u.architecture;
  p[3] = u.architecture == 0 ? kFitRecordMessage & 0xFF : kFitRecordMessage >> 8;
  p[4] = u.architecture == 0 ? kFitRecordMessage >> 8 : kFitRecordMessage & 0xFF;
  p[5] = static_cast<uint8_t>(u.fields.size());
  uint8_t* q = p + 6;
  for (const FitFieldDefinition& f : u.fields) {
    *q++ = f.number;
    *q++ = f.size;
    *q++ = f.baseType;
  }
  if (!developer) return;
  *q++ = static_cast<uint8_t>(u.devFields.size());
  for (const FitFieldDefinition& f : u.devFields) {
    *q++ = f.number;
    *q++ = f.size;
    *q++ = f.baseType;
  }
}

// One value into its unified slot: copied (turned to the union's byte order
// element by element when the source's differs), padded with invalid
// elements when shorter.
void putValue(uint8_t* to, const FitFieldDefinition& slot, const uint8_t* from, uint32_t fromSize, uint8_t fromBaseType,
              bool swap, bool bigEndian) {
  const uint32_t n = std::min<uint32_t>(fromSize, slot.size);
  if (n < slot.size) FillFitInvalidValue(slot.baseType, to, slot.size, bigEndian);
  std::memcpy(to, from, n);
  const unsigned width = FitBaseTypeWidth(fromBaseType);
  if (!swap || width < 2 || fromSize % width != 0) return;
  for (uint32_t at = 0; at + width <= n; at += width) std::reverse(to + at, to + at + width);
}

void putRecord(Output& out, const Union& u, const FitMessage& m) {
  uint8_t* p = out.reserve(1 + u.contentSize);
  if (p == nullptr) return;
  p[0] = m.isCompressed() ? static_cast<uint8_t>(0x80 | (u.localType << 5) | m.timeOffset) : u.localType;
  uint8_t* q = p + 1;
  const LocalDefinition& d = *m.definition;
  const bool swap = (d.architecture != 0) != (u.architecture != 0);
  const bool bigEndian = u.architecture != 0;
  for (const FitFieldDefinition& slot : u.fields) {
    const FieldLocation& at = m.index->fields[slot.number];
    if (at.offsetPlusOne != 0 && at.offsetPlusOne - 1u + at.size <= m.contentSize) {
      putValue(q, slot, m.content + at.offsetPlusOne - 1u, at.size, at.baseType, swap, bigEndian);
    } else {
      FillFitInvalidValue(slot.baseType, q, slot.size, bigEndian);
    }
    q += slot.size;
  }
  for (const FitFieldDefinition& slot : u.devFields) {
    // Developer values are never interpreted: copied as they lie, 0xFF where
    // the record has none.
    uint32_t offset = m.fieldBytes;
    bool found = false;
    for (unsigned i = 0; i < d.devFieldCount; ++i) {
      const FitFieldDefinition& f = d.devFields[i];
      if (f.number == slot.number && f.baseType == slot.baseType && offset + f.size <= m.contentSize) {
        std::memset(q, 0xFF, slot.size);
        std::memcpy(q, m.content + offset, std::min(f.size, slot.size));
        found = true;
      }
      offset += f.size;
    }
    if (!found) std::memset(q, 0xFF, slot.size);
    q += slot.size;
  }
}

// Pass 2 (run twice: counting, then writing).
uint32_t writeUnified(const FitFileBuffer& source, const Union& u, Output& out, uint32_t& records) {
  records = 0;
  bool unifiedInPlace = false;             // the output's type U holds the unified definition
  const uint8_t* ownDefinition = nullptr;  // the source's last non-record definition of U
  uint32_t ownDefinitionSize = 0;
  LocalDefinitionTable table{};
  return walkFitMessages(source, table, [&](const FitMessage& m) {
    const bool record = m.globalMessage() == kFitRecordMessage;
    if (m.isDefinition()) {
      if (record) return;
      out.put(m.bytes, m.size);
      if (m.localType == u.localType) {
        unifiedInPlace = false;
        ownDefinition = m.bytes;
        ownDefinitionSize = m.size;
      }
      return;
    }
    if (record && u.any) {
      if (!unifiedInPlace) putDefinition(out, u);
      unifiedInPlace = true;
      putRecord(out, u, m);
      ++records;
      return;
    }
    if (m.localType == u.localType && unifiedInPlace && ownDefinition != nullptr) {
      out.put(ownDefinition, ownDefinitionSize);
      unifiedInPlace = false;
    }
    if (record) ++records;
    out.put(m.bytes, m.size);
  });
}

}  // namespace

uint32_t UnifyRecordDefinitions(const FitFileBuffer& source, FitFileBuffer& unified, UnifyResult& result) {
  result = {};
  Union u;
  if (buildUnion(source, u) != ResultFitOk) return ResultFitReadFailed;
  Output counting;
  uint32_t records = 0;
  if (writeUnified(source, u, counting, records) != ResultFitOk) return ResultFitReadFailed;
  if (counting.size() > kMaxDataSize) return ResultFitReadFailed;
  const auto size = static_cast<int32_t>(counting.size());
  if (allocateFitData(unified, size) != ResultFitOk) return ResultFitReadFailed;
  Output out(unified.data.get(), unified.capacity);
  writeUnified(source, u, out, records);
  unified.dataSize = size;
  BuildFitHeader(unified, source, FitLayout::Keep);
  computeFitFileCrc(unified);
  result.records = records;
  result.recordDefinitions = u.definitions;
  result.fields = static_cast<uint32_t>(u.fields.size() + u.devFields.size());
  return ResultFitOk;
}

}  // namespace velkora
