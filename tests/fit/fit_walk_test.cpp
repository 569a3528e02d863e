// The message walk: header kinds, definitions, content sizes, field reads,
// bounds, developer fields, progress.

#include "fit/fit_walk.h"

#include <gtest/gtest.h>

#include <vector>

#include "fit_fixture.h"
#include "fit_test_support.h"

namespace velkora {
namespace {

using fixture::f16;
using fixture::f32;
using fixture::f8;
using fixture::FitImage;

// A buffer holding exactly the given data section (no header or CRC check).
FitFileBuffer section(const std::vector<uint8_t>& bytes) {
  // Stands in for a file that has been read: only the data section and its size are set. Tests
  // here can hand the walk malformed bytes that loading a whole image might refuse first.
  FitFileBuffer buffer;
  EXPECT_EQ(allocateFitData(buffer, static_cast<int32_t>(bytes.size())), 0u);
  // Set by hand because the walk takes its bounds from dataSize, as the negative-size case below
  // shows.
  buffer.dataSize = static_cast<int32_t>(bytes.size());
  // An empty vector may return a null data(), and memcpy must not be given a null pointer even for
  // zero bytes.
  if (!bytes.empty()) std::memcpy(buffer.data.get(), bytes.data(), bytes.size());
  return buffer;
}

// Plain copies of what a FitMessage reports, so the checks can run after the walk has ended and
// the message object is gone.
struct Seen {
  FitHeaderKind kind;
  uint8_t localType;
  uint16_t global;
  uint32_t position;
  uint32_t size;
};

// Collects the messages in file order. When the walk stops early, the vector holds those delivered
// before the stop and code tells why.
std::vector<Seen> walk(const FitFileBuffer& buffer, uint32_t& code) {
  std::vector<Seen> seen;
  code = walkFitMessages(buffer, [&](const FitMessage& m) {
    seen.push_back({m.kind, m.localType, m.globalMessage(), m.position, m.size});
  });
  return seen;
}

// No bytes at all is a normal, successful walk. A negative size gives code 4, the same code as a
// message that runs past the end.
TEST(FitWalk, EmptyAndNegativeSections) {
  FitFileBuffer empty = section({});
  // Starts at a value the checks never expect, so a 0 afterwards must have come from the walk.
  uint32_t code = 99;
  EXPECT_TRUE(walk(empty, code).empty());
  EXPECT_EQ(code, 0u);
  FitFileBuffer negative = section({});
  negative.dataSize = -5;
  walk(negative, code);
  EXPECT_EQ(code, 4u);
}

TEST(FitWalk, HeaderKindsAndMessageSizes) {
  FitImage image;
  // The fixed part of a definition is 6 bytes, header byte included, and each field adds 3: 6 + 2
  // * 3 = 12.
  image.define(2, 20, {f32(253), f8(3)});  // 6 + 6 bytes
  image.data(2, {1000, 60});               // 1 + 5
  // A compressed header has only two bits for the local type, so types 0 to 3 are the only ones it
  // can name. That is why this test uses types 2 and 3 here.
  image.compressed(2, 3, {0, 61});         // compressed, type 2: a data message
  image.define(3, 21, {f8(0)});            // type 3
  image.compressed(3, 4, {7});
  // With no definition the content size of type 5 is zero. The walk steps over the header byte
  // alone and carries on without an error.
  image.raw({0x05});  // type 5 never defined: one byte
  // 0x12 has the definition and compressed bits clear and 2 in its low four bits. The five zero
  // bytes added next are its content, 4 + 1 as defined for type 2.
  image.raw({0x12});  // bits 4-5 ignored: type 2
  image.raw({0, 0, 0, 0, 0});
  uint32_t code = 99;
  FitFileBuffer buffer = section(image.dataSection());
  const std::vector<Seen> seen = walk(buffer, code);
  ASSERT_EQ(code, 0u);
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen[0].kind, FitHeaderKind::Definition);
  EXPECT_EQ(seen[0].size, 12u);
  EXPECT_EQ(seen[1].kind, FitHeaderKind::Normal);
  EXPECT_EQ(seen[1].size, 6u);
  EXPECT_EQ(seen[2].kind, FitHeaderKind::Compressed);
  EXPECT_EQ(seen[2].localType, 2);
  // Compressed messages find their definition in the same table as normal ones, so type 2 still
  // means global message 20.
  EXPECT_EQ(seen[2].global, 20);
  EXPECT_EQ(seen[4].kind, FitHeaderKind::Compressed);
  EXPECT_EQ(seen[4].localType, 3);
  EXPECT_EQ(seen[4].global, 21);
  EXPECT_EQ(seen[5].localType, 5);
  EXPECT_EQ(seen[5].size, 1u);
  EXPECT_EQ(seen[5].position + 1, seen[6].position);
  EXPECT_EQ(seen[6].localType, 2);
  EXPECT_EQ(seen[6].size, 6u);
}

// Each case cuts a message at a different point, since every part of a definition has to be
// checked against the end before it is read. For example, the second case announces two fields, 6
// bytes, but holds only 3.
TEST(FitWalk, MessagesRunningPastTheEndStopWithCode4) {
  FitImage base;
  base.define(0, 20, {f32(253), f16(2)});
  const std::vector<uint8_t> def = base.dataSection();
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"fixed part of a definition", {0x40, 0, 0, 20}},
      {"field definitions", {0x40, 0, 0, 20, 0, 2, 253, 4, 0x86}},
      {"developer count missing", {0x60, 0, 0, 20, 0, 1, 253, 4, 0x86}},
      {"developer definitions", {0x60, 0, 0, 20, 0, 0, 2, 0, 1, 0}},
      {"data content", {}},
  };
  // The definition here is complete, so the code can only come from the data message after it.
  cases[4].bytes = def;
  cases[4].bytes.insert(cases[4].bytes.end(), {0x00, 1, 2, 3, 4, 5});  // needs 6 content bytes
  for (const Case& c : cases) {
    uint32_t code = 99;
    FitFileBuffer buffer = section(c.bytes);
    walk(buffer, code);
    EXPECT_EQ(code, 4u) << c.name;
  }
}

TEST(FitWalk, DeveloperFieldsLengthenTheContentAndAreSkipped) {
  FitImage image;
  // The two developer fields are 4 and 1 bytes long, which puts 5 more bytes after the 5 bytes of
  // ordinary content in every data message.
  image.define(0, 20, {f32(253), f8(3)}, false, {{0, 4, 0}, {1, 1, 0}});
  // The last argument is the byte the developer fields are filled with. A reader that mistook them
  // for ordinary content would meet 0xEE.
  image.data(0, {500, 99}, 0xEE);
  image.data(0, {501, 98}, 0xEE);
  FitFileBuffer buffer = section(image.dataSection());
  std::vector<uint32_t> timestamps;
  std::vector<uint32_t> sizes;
  const uint32_t code = walkFitMessages(buffer, [&](const FitMessage& m) {
    if (m.isDefinition()) {
      EXPECT_EQ(m.definition->devFieldCount, 2);
      // Fixed part, two field definitions of 3 bytes, the developer count byte, then two developer
      // definitions of 3 bytes: 19 in all.
      EXPECT_EQ(m.size, 6u + 6u + 1u + 6u);
      return;
    }
    // Pushed before the check on field 3 below, which uses the length of this vector to tell the
    // first record (99) from the second (98).
    timestamps.push_back(m.u32(253));
    sizes.push_back(m.size);
    EXPECT_EQ(m.developerSize(), 5u);
    EXPECT_EQ(m.developerBytes()[0], 0xEE);
    EXPECT_EQ(m.u8(3), timestamps.size() == 1 ? 99 : 98);
  });
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(timestamps, (std::vector<uint32_t>{500, 501}));
  EXPECT_EQ(sizes, (std::vector<uint32_t>{1 + 5 + 5, 1 + 5 + 5}));
}

TEST(FitWalk, BigEndianTwinDecodesTheSameValues) {
  // Builds the same message in either byte order and returns the decoded values, so that the two
  // results can be compared directly.
  auto values = [](bool bigEndian) {
    FitImage image;
    image.define(1, 20, {f32(253), fixture::s32(0), f16(2), f8(3)}, bigEndian);
    // The negative value is passed as its 32-bit pattern and cast back the same way when read, so
    // the comparison covers the sign bit too.
    image.data(1, {0x12345678, static_cast<uint32_t>(-123456789), 2500, 77});
    FitFileBuffer buffer = section(image.dataSection());
    std::vector<uint32_t> out;
    uint16_t global = 0;
    EXPECT_EQ(walkFitMessages(buffer,
                              [&](const FitMessage& m) {
                                global = m.globalMessage();
                                if (m.isDefinition()) return;
                                out = {m.u32(253), static_cast<uint32_t>(m.s32(0)), m.u16(2), m.u8(3)};
                              }),
              0u);
    // The global number is stored in the definition's byte order as well. Read the wrong way
    // round, 20 would come out as 5120.
    EXPECT_EQ(global, 20);
    return out;
  };
  EXPECT_EQ(values(false), values(true));
  // Equality alone would also hold if both orders were decoded wrongly in the same way, so one
  // value is checked against a constant.
  EXPECT_EQ(values(true)[0], 0x12345678u);
}

TEST(FitWalk, FieldLookupAndWidths) {
  FitImage image;
  // Field 3 named twice: the later one wins. Field 253 declared 1 byte but
  // read as 4: the bytes after it belong to the content that follows.
  image.define(0, 20, {f8(3), f8(253), f16(2), f8(3)});
  // The content is 0A 11 22 33 14 in hex, with the fields at offsets 0, 1, 2 and 4. A 4-byte read
  // at offset 1 takes 11 22 33 14, which is 0x14332211 in little-endian order.
  image.data(0, {10, 0x11, 0x3322, 20});
  FitFileBuffer buffer = section(image.dataSection());
  walkFitMessages(buffer, [&](const FitMessage& m) {
    if (m.isDefinition()) return;
    EXPECT_EQ(m.u8(3), 20);
    EXPECT_EQ(m.offsetOf(3), 4);
    EXPECT_EQ(m.u32(253), 0x14332211u);
    // A field that is absent reads as 0, which is also a legal value. Only has() or an offset of
    // -1 can tell the two apart.
    EXPECT_FALSE(m.has(7));
    EXPECT_EQ(m.u16(7), 0);
    EXPECT_EQ(m.offsetOf(7), -1);
  });
}

TEST(FitWalk, WideReadsAtTheEndOfTheContentStayInTheBuffer) {
  // A 255-byte content whose last field is declared 1 byte and read as 4.
  std::vector<fixture::Field> fields;
  // 127 fields of 2 bytes fill offsets 0 to 253. Their numbers run from 100 to 226, so none
  // collides with field 253, which takes the last byte at offset 254.
  for (uint8_t n = 0; n < 127; ++n) fields.push_back({static_cast<uint8_t>(100 + n), 2, 0x84});
  fields.push_back({253, 1, 0x86});
  FitImage image;
  image.define(0, 20, fields);
  std::vector<uint64_t> values(128, 0xFFFF);
  // The neighbours are all 0xFF, so a read from the wrong offset would not give 0x5A.
  values[127] = 0x5A;
  image.data(0, values);
  FitFileBuffer buffer = section(image.dataSection());
  uint32_t contentSize = 0;
  // Reading 4 bytes at offset 254 covers offsets 254 to 257, three of them beyond the content.
  // Those must come back as zeros and not as whatever follows in memory.
  EXPECT_EQ(walkFitMessages(buffer,
                            [&](const FitMessage& m) {
                              if (m.isDefinition()) return;
                              contentSize = m.contentSize;
                              EXPECT_EQ(m.u32(253), 0x5Au);  // bytes past 255 read as 0
                            }),
            0u);
  EXPECT_EQ(contentSize, 255u);
}

TEST(FitWalk, WideReadsPastTheContentSeeWhatTheLastContentHolds) {
  // The 6-byte content of the first definition stays in the LastContent
  // buffer of type 0; a later 2-byte content overwrites only its first bytes.
  FitImage image;
  // Leaves 11 22 33 44 55 66 in the buffer kept for type 0.
  image.define(0, 21, {f32(9), f16(8)}).data(0, {0x44332211, 0x6655});
  // Defining type 0 again does not clear that buffer. It now holds 77 88 33 44 55 66, so the
  // 4-byte read at offset 1 takes 88 33 44 55 and gives 0x55443388.
  image.define(0, 20, {f8(3), f8(253)}).data(0, {0x77, 0x88});
  image.define(1, 20, {f8(253)}).data(1, {0x99});  // another type: nothing left there
  FitFileBuffer buffer = section(image.dataSection());
  std::vector<uint32_t> reads;
  EXPECT_EQ(walkFitMessages(buffer,
                            [&](const FitMessage& m) {
                              // The first data message belongs to global 21 and is left out. It is
                              // there only to fill the buffer.
                              if (m.isData() && m.globalMessage() == 20) reads.push_back(m.u32(253));
                            }),
            0u);
  EXPECT_EQ(reads, (std::vector<uint32_t>{0x55443388u, 0x00000099u}));
}

TEST(FitWalk, ContentOver255BytesIsReadFromTheImage) {
  std::vector<fixture::Field> fields;
  // Fields 10 to 109 take 4 bytes each, 400 in total. With field 253 the content is 404 bytes, a
  // size that does not fit in 8 bits.
  for (uint8_t n = 0; n < 100; ++n) fields.push_back({static_cast<uint8_t>(n + 10), 4, 0x86});
  fields.push_back({253, 4, 0x86});  // at offset 400
  FitImage image;
  image.define(4, 20, fields);
  std::vector<uint64_t> values(101);
  // Each value names its position: field 10 holds 1000, field 109 holds 1099 and field 253, the
  // 101st, holds 1100.
  for (size_t i = 0; i < values.size(); ++i) values[i] = 1000 + i;
  image.data(4, values);
  // A second record, then a message of another type, follow the large content. The walk reaches
  // them properly only if it advances by the full 404 bytes.
  image.data(4, values);
  image.define(5, 21, {f8(0)}).data(5, {9});
  FitFileBuffer buffer = section(image.dataSection());
  int seen = 0;
  const uint32_t code = walkFitMessages(buffer, [&](const FitMessage& m) {
    if (m.isDefinition() || m.globalMessage() != 20) return;
    ++seen;
    EXPECT_EQ(m.contentSize, 404u);
    EXPECT_EQ(m.u32(253), 1100u);
    EXPECT_EQ(m.u32(10), 1000u);
    EXPECT_EQ(m.u32(109), 1099u);
  });
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(seen, 2);
}

TEST(FitWalk, EveryWalkStartsFromAClearedTable) {
  FitImage image;
  image.define(0, 20, {f32(253)}).data(0, {5});
  FitFileBuffer first = section(image.dataSection());
  EXPECT_EQ(walkFitMessages(first, [](const FitMessage&) {}), 0u);
  EXPECT_EQ(localDefinitionTable().definitions[0].globalMessage, 20);  // left for SetFieldFlags
  // A data message of type 0 alone: its type is undefined in this walk, so
  // the message is one byte and the remaining four bytes are messages too.
  FitFileBuffer second = section({0x00, 0x01, 0x02, 0x03, 0x04});
  uint32_t code = 99;
  // Had the definition from the first walk survived, 0x00 would claim the next four bytes as its
  // content and the walk would see one message instead of five.
  const std::vector<Seen> seen = walk(second, code);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(seen.size(), 5u);
}

TEST(FitWalk, WalksOverTheirOwnTablesDoNotDisturbEachOther) {
  // Two sources define local type 0 differently; a walk of the second inside
  // the walk of the first (as a tool comparing two files does) must leave the
  // outer walk's definitions, and the process-wide table, untouched.
  FitImage a;
  // Both sources use local type 0, but field 253 sits at offset 0 here and at offset 2 in b.
  // Mixing up the tables would therefore change the values read.
  a.define(0, 20, {f32(253), f16(6)}).data(0, {100, 7}).data(0, {101, 8});
  FitImage b;
  b.define(0, 21, {f8(0), f8(1), f32(253)}).data(0, {1, 2, 500});
  FitFileBuffer first = section(a.dataSection());
  FitFileBuffer second = section(b.dataSection());
  // Fills the process-wide table before the nested walks, so the last checks can show that walks
  // given their own tables leave it alone.
  EXPECT_EQ(walkFitMessages(first, [](const FitMessage&) {}), 0u);  // the global table: a's
  LocalDefinitionTable outer{}, inner{};
  std::vector<uint32_t> outerTimes, innerTimes;
  const uint32_t code = walkFitMessages(first, outer, [&](const FitMessage& m) {
    if (m.isDefinition()) return;
    outerTimes.push_back(m.u32(253));
    EXPECT_EQ(m.globalMessage(), 20);
    // The second source is walked in full for each of the two outer data messages, which is why
    // its timestamp 500 is expected twice.
    EXPECT_EQ(walkFitMessages(second, inner,
                              [&](const FitMessage& n) {
                                if (n.isData()) innerTimes.push_back(n.u32(253));
                              }),
              0u);
    // Read after the inner walk on purpose: m must still refer to the outer table and content once
    // another walk has run.
    EXPECT_EQ(m.u16(6), outerTimes.size() == 1 ? 7 : 8);
  });
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(outerTimes, (std::vector<uint32_t>{100, 101}));
  EXPECT_EQ(innerTimes, (std::vector<uint32_t>{500, 500}));
  EXPECT_EQ(outer.definitions[0].globalMessage, 20);
  EXPECT_EQ(inner.definitions[0].globalMessage, 21);
  EXPECT_EQ(localDefinitionTable().definitions[0].globalMessage, 20);
  // Both sources have 6 bytes of content for type 0, so it is the global number checked just above
  // that tells their tables apart.
  EXPECT_EQ(localDefinitionTable().contentSize[0], 6u);
}

TEST(FitWalk, ProgressCrossesOnlyWhenThePercentageChanges) {
  FitImage image;
  image.define(0, 20, {f32(253), f16(2), f8(3)});
  // Each record is 8 bytes, about 40000 in all, so one percent spans some 50 records. The
  // percentage never jumps by more than one, and a report per message would far exceed the limit
  // below.
  for (uint32_t i = 0; i < 5000; ++i) image.data(0, {i, 2500, 60});
  FitFileBuffer buffer = section(image.dataSection());
  struct Seen {
    int updates = 0;
    // Below any real percentage, so a first report of 0 still counts as rising.
    int last = -1;
    bool rising = true;
  } seen;
  // The callback captures nothing and gets its state through the context pointer, so seen must
  // outlive the walk.
  const FitProgress sink{[](void* context, int percent) {
                           Seen& s = *static_cast<Seen*>(context);
                           ++s.updates;
                           s.rising = s.rising && percent > s.last;
                           s.last = percent;
                         },
                         &seen};
  EXPECT_EQ(walkFitMessages(sink, buffer, [](const FitMessage&) {}), 0u);
  EXPECT_GE(seen.updates, 99);
  EXPECT_LE(seen.updates, 101);  // 0 through 100
  EXPECT_TRUE(seen.rising);
  EXPECT_EQ(seen.last, 100);
  // Without a sink the walk reports nothing and reads the same.
  EXPECT_EQ(walkFitMessages(buffer, [](const FitMessage&) {}), 0u);
}

TEST(FitWalk, AMessagePastTheEndLeavesItsOffset) {
  FitImage image;
  image.define(0, 20, {f32(253), f16(2)});
  image.data(0, {1, 2});
  std::vector<uint8_t> bytes = image.dataSection();
  // Where the second record will start: 12 bytes of definition plus a first record of 7 give
  // offset 19.
  const uint32_t second = static_cast<uint32_t>(bytes.size());
  image.data(0, {3, 4});
  const std::vector<uint8_t> whole = image.dataSection();
  // The second record loses its last two bytes.
  FitFileBuffer buffer = section(std::vector<uint8_t>(whole.begin(), whole.begin() + (whole.size() - 2)));
  EXPECT_EQ(walkFitMessages(buffer, [](const FitMessage&) {}), 4u);
  // The reported position counts from the start of the file, so the header size is added to the
  // offset in the data section. It names where the broken message begins, not where the bytes ran
  // out.
  EXPECT_EQ(formatFitDiagnostic(buffer.diagnostic), "byte " + std::to_string(fitHeaderSize(buffer) + second) +
                                                        ": a data message runs past the end of the data section");
}

TEST(FitValidity, InvalidValuesByBaseType) {
  // The byte order matters because the same bytes can be a value in one order only: 7F FF is the
  // sint16 invalid value in big-endian order, but -129 in little-endian. An array is invalid only
  // if all its elements are.
  struct Case {
    uint8_t baseType;
    std::vector<uint8_t> bytes;
    bool bigEndian;
    bool invalid;
  } cases[] = {
      {0x02, {0xFF}, false, true},  // uint8
      {0x02, {0xFE}, false, false},
      {0x00, {0xFF}, false, true},        // enum
      {0x01, {0x7F}, false, true},        // sint8
      {0x01, {0xFF}, false, false},       // -1 is a value
      {0x84, {0xFF, 0xFF}, false, true},  // uint16
      {0x83, {0xFF, 0x7F}, false, true},  // sint16 little-endian
      {0x83, {0x7F, 0xFF}, true, true},   // sint16 big-endian
      {0x83, {0x7F, 0xFF}, false, false},
      {0x85, {0xFF, 0xFF, 0xFF, 0x7F}, false, true},  // sint32
      {0x85, {0x7F, 0xFF, 0xFF, 0xFF}, true, true},
      {0x85, {0x00, 0x00, 0x00, 0x20}, false, false},
      {0x86, {0xFF, 0xFF, 0xFF, 0xFF}, false, true},  // uint32
      {0x8C, {0, 0, 0, 0}, false, true},              // uint32z
      {0x0A, {1}, false, false},                      // uint8z
      {0x07, {0, 'a'}, false, true},                  // empty string
      {0x07, {'a', 0}, false, false},
      {0x02, {0xFF, 0xFF, 0xFF}, false, true},  // an array of invalid elements
      {0x02, {0xFF, 0x01}, false, false},
      {0x84, {0xFF, 0xFF, 0xFF}, false, false},  // not whole elements: a value
      {0x1F, {0xFF}, false, false},              // unknown base type
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isFitValueInvalid(c.baseType, c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), c.bigEndian),
              c.invalid)
        << std::hex << int(c.baseType) << " size " << c.bytes.size();
  }
}

}  // namespace
}  // namespace velkora
