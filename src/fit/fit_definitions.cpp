/*
 * Turns FIT definition messages into the lookup data needed to read the data messages that follow
 * them. storeLocalDefinition checks the length of a message first, then replaces one slot and
 * rebuilds the index and sizes derived from it, so a refused message leaves the table as it was.
 * Clearing works on a table passed in or on the one localDefinitionTable returns.
 */
#include "fit/fit_definitions.h"

#include <cstring>

#include "base/process_state.h"
#include "fit/fit_bytes.h"

namespace velkora {
namespace {
LocalDefinitionTable g_table{};
const ThreadInstance<LocalDefinitionTable> kTableThreadInstance(g_table);
const ProcessStateSlot kDefinitionTableSlot([] { ClearLocalDefinitions(); });
}  // namespace

LocalDefinitionTable& localDefinitionTable() { return kTableThreadInstance.get(); }

void ClearLocalDefinitions(LocalDefinitionTable& table) { std::memset(&table, 0, sizeof table); }

void ClearLocalDefinitions() { ClearLocalDefinitions(localDefinitionTable()); }

uint32_t definitionDeveloperBytes(const LocalDefinition& definition) {
  uint32_t sum = 0;
  for (unsigned i = 0; i < definition.devFieldCount; ++i) sum += definition.devFields[i].size;
  return sum;
}

void buildFieldIndex(const LocalDefinition& definition, FieldIndex& index) {
  // The caller's index may hold anything, so all 256 entries are cleared, not just those of a
  // known earlier definition.
  std::memset(&index, 0, sizeof index);
  uint32_t offset = 0;
  for (unsigned i = 0; i < definition.fieldCount; ++i) {
    const FitFieldDefinition& f = definition.fields[i];
    // Fields of 4 and 2 bytes get the stored values 1 and 5. The largest possible value, 254 x 255
    // + 1 = 64771, still fits 16 bits.
    index.fields[f.number] = {static_cast<uint16_t>(offset + 1), f.size, f.baseType};
    offset += f.size;
  }
}

// position must not exceed end: the remaining length is an unsigned difference and would wrap to a
// huge value.
uint32_t storeLocalDefinition(LocalDefinitionTable& table, const uint8_t* data, uint32_t position, uint32_t end) {
  // Fixed part: header, reserved, architecture, global number (2), count.
  if (end - position < 6) return 0;
  const uint8_t* p = data + position;
  const uint8_t header = p[0];
  const uint8_t fieldCount = p[5];
  // Two fields give 6 + 3 x 2 = 12 bytes; one developer field adds its count byte and 3 more, 16
  // in all.
  uint32_t length = 6 + 3u * fieldCount;
  if (end - position < length) return 0;
  uint8_t devCount = 0;
  if (header & 0x20) {
    if (end - position < length + 1) return 0;
    devCount = p[length];
    length += 1 + 3u * devCount;
    if (end - position < length) return 0;
  }

  const uint8_t type = header & 0x0F;
  LocalDefinition& d = table.definitions[type];
  FieldIndex& index = table.index[type];
  // Forget the previous definition's fields (cheaper than clearing all 256).
  for (unsigned i = 0; i < d.fieldCount; ++i) index.fields[d.fields[i].number] = {};

  d.headerByte = header;
  d.localType = type;
  d.architecture = p[2];
  d.globalMessage = d.architecture == 0 ? readU16LE(p + 3) : readU16BE(p + 3);
  d.fieldCount = fieldCount;
  std::memcpy(d.fields, p + 6, 3u * fieldCount);
  // Clears what a longer previous definition left behind the new fields.
  std::memset(d.fields + fieldCount, 0, 3u * (255u - fieldCount));
  d.devFieldCount = devCount;
  if (devCount) std::memcpy(d.devFields, p + 6 + 3u * fieldCount + 1, 3u * devCount);
  std::memset(d.devFields + devCount, 0, 3u * (255u - devCount));

  uint32_t offset = 0;
  for (unsigned i = 0; i < fieldCount; ++i) {
    const FitFieldDefinition& f = d.fields[i];
    index.fields[f.number] = {static_cast<uint16_t>(offset + 1), f.size, f.baseType};
    offset += f.size;
  }
  table.fieldBytes[type] = offset;
  table.contentSize[type] = offset + definitionDeveloperBytes(d);
  return length;
}

}  // namespace velkora
