#pragma once
// LocalDefinition and the process-wide LocalDefinitionTable that every walk
// of a FIT message stream uses (fit_walk.h).
//
// Definition message layout:
//   0      record header byte: bit 6 set (definition), bit 5 developer data,
//          bits 0-3 local message type
//   1      reserved
//   2      architecture: 0 little-endian, any other value big-endian
//   3..4   global message number, in the architecture's byte order
//   5      field count n
//   6..    n field definitions: field number, size in bytes, base type
//   then, only with bit 5 of the header: developer field count m and m
//          developer field definitions: field number, size, developer data index

#include <cstddef>
#include <cstdint>

namespace velkora {

inline constexpr int kLocalTypeCount = 16;
inline constexpr int kLastContentCapacity = 255;

// Global message numbers the codec interprets.
inline constexpr uint16_t kFitFileIdMessage = 0;
inline constexpr uint16_t kFitSessionMessage = 18;
inline constexpr uint16_t kFitLapMessage = 19;
inline constexpr uint16_t kFitRecordMessage = 20;
inline constexpr uint16_t kFitEventMessage = 21;
inline constexpr uint16_t kFitActivityMessage = 34;
// The developer data of the messages after them: who defined it, and what
// each developer field is.
inline constexpr uint16_t kFitFieldDescriptionMessage = 206;
inline constexpr uint16_t kFitDeveloperDataIdMessage = 207;

struct FitFieldDefinition {
  uint8_t number;    // field number (developer: developer field number)
  uint8_t size;      // size in bytes
  uint8_t baseType;  // base type (developer: developer data index)
};
static_assert(sizeof(FitFieldDefinition) == 3);

struct LocalDefinition {
  uint8_t headerByte;      // the definition's record header as read
  uint8_t localType;       // 0..15
  uint8_t architecture;    // 0 little-endian, else big-endian
  uint16_t globalMessage;  // read in the definition's byte order
  uint8_t fieldCount;
  FitFieldDefinition fields[255];
  uint8_t devFieldCount;  // 0 without developer data
  FitFieldDefinition devFields[255];

  bool bigEndian() const { return architecture != 0; }
};
static_assert(offsetof(LocalDefinition, headerByte) == 0);
static_assert(offsetof(LocalDefinition, localType) == 1);
static_assert(offsetof(LocalDefinition, architecture) == 2);
static_assert(offsetof(LocalDefinition, globalMessage) == 4);
static_assert(offsetof(LocalDefinition, fieldCount) == 6);
static_assert(offsetof(LocalDefinition, fields) == 7);
static_assert(offsetof(LocalDefinition, devFieldCount) == 772);
static_assert(offsetof(LocalDefinition, devFields) == 773);
static_assert(sizeof(LocalDefinition) == 1538);

// Where each field number sits in a data message's content, for one
// definition. A field named twice is found at its later occurrence.
struct FieldLocation {
  uint16_t offsetPlusOne;  // offset in the content + 1; 0 = not in the definition
  uint8_t size;            // declared size
  uint8_t baseType;
};
struct FieldIndex {
  FieldLocation fields[256];

  const FieldLocation& operator[](uint8_t number) const { return fields[number]; }
};

// Builds the index of a definition (for copies kept beyond a walk).
void buildFieldIndex(const LocalDefinition& definition, FieldIndex& index);
// Sum of the developer field sizes.
uint32_t definitionDeveloperBytes(const LocalDefinition& definition);

// The state of one walk: 16 slots by local type and the content of the last
// data message of each type. All-zero (ClearLocalDefinitions) means: no
// fields, content size 0, global message 0.
struct LocalDefinitionTable {
  LocalDefinition definitions[kLocalTypeCount];
  uint8_t lastContent[kLocalTypeCount][kLastContentCapacity];
  // Derived from definitions when a definition is stored.
  FieldIndex index[kLocalTypeCount];
  uint32_t fieldBytes[kLocalTypeCount];   // declared field sizes
  uint32_t contentSize[kLocalTypeCount];  // fieldBytes + developer field sizes
};

// The process-wide table of the load sequence (one walk at a time, on the
// worker thread). A pass that needs its own state walks over its own table.
LocalDefinitionTable& localDefinitionTable();
// Every byte of the table zero (without an argument: the process-wide one).
void ClearLocalDefinitions(LocalDefinitionTable& table);
void ClearLocalDefinitions();

// Parses the definition message at data[position] (end = data section size)
// into its slot of the table and returns its length in bytes, or 0 when it
// would run past end.
uint32_t storeLocalDefinition(LocalDefinitionTable& table, const uint8_t* data, uint32_t position, uint32_t end);

}  // namespace velkora
