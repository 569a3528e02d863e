#pragma once
// The analysed FIT file of a predicted ride, built in memory as 904 builds
// it, and a reading of what it holds with our own walk: the definitions, the
// record values and the session and lap values by field number.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "activity/analysed_fit_builder.h"
#include "fit/fit_walk.h"
#include "fit/fit_writer.h"
#include "prediction_fixture.h"

namespace velkora::test_support {

// Size, build, header (layout keep unless given), CRC: the file's bytes.
// The codes of the two builder steps go to sizeCode and buildCode.
struct BuiltFile {
  uint32_t sizeCode = 0;
  uint32_t buildCode = 0;
  std::vector<uint8_t> bytes;
};

inline BuiltFile buildAnalysedFile(const FitFileBuffer& source, std::span<const TrackPoint> points,
                                   AnalysedFieldSet fields, SportOverride sport = {}, uint32_t timer = 0,
                                   FitLayout layout = FitLayout::Keep) {
  BuiltFile built;
  FitFileBuffer out;
  built.sizeCode = SizeAnalysedFit(out, source, points, fields);
  if (built.sizeCode != 0) return built;
  if (allocateFitData(out) != 0) return built;
  built.buildCode = BuildAnalysedFit(out, source, points, fields, sport, timer);
  if (built.buildCode != 0) return built;
  BuildFitHeader(out, source, layout);
  computeFitFileCrc(out);
  const int header = fitHeaderSize(out);
  built.bytes.assign(out.header, out.header + header);
  built.bytes.insert(built.bytes.end(), out.data.get(), out.data.get() + out.dataSize);
  built.bytes.push_back(static_cast<uint8_t>(out.fileCrc));
  built.bytes.push_back(static_cast<uint8_t>(out.fileCrc >> 8));
  return built;
}

// One data message read back: its global number and the unsigned value of
// every field (read in the definition's byte order with its declared size).
struct ReadMessage {
  uint16_t global = 0;
  bool bigEndian = false;
  std::map<uint8_t, uint32_t> values;
  std::vector<FitFieldDefinition> fields;  // its definition's fields
};

struct ReadFile {
  uint32_t code = 0;
  int headerSize = 0;
  std::vector<ReadMessage> messages;
  std::vector<LocalDefinition> definitions;  // in file order

  std::vector<const ReadMessage*> of(uint16_t global) const {
    std::vector<const ReadMessage*> out;
    for (const ReadMessage& m : messages)
      if (m.global == global) out.push_back(&m);
    return out;
  }
};

inline ReadFile readBack(const std::vector<uint8_t>& bytes) {
  ReadFile file;
  FitFileBuffer buffer;
  file.code = readFitImage(buffer, bytes.data(), bytes.size());
  if (file.code != 0) return file;
  file.headerSize = fitHeaderSize(buffer);
  file.code = walkFitMessages(buffer, [&](const FitMessage& m) {
    if (m.isDefinition()) {
      file.definitions.push_back(*m.definition);
      return;
    }
    ReadMessage r;
    r.global = m.globalMessage();
    r.bigEndian = m.bigEndian();
    uint32_t offset = 0;
    for (uint8_t k = 0; k < m.definition->fieldCount; ++k) {
      const FitFieldDefinition& f = m.definition->fields[k];
      r.fields.push_back(f);
      r.values[f.number] = m.readAt(offset, f.size >= 4 ? 4 : f.size);
      offset += f.size;
    }
    file.messages.push_back(r);
  });
  return file;
}

}  // namespace velkora::test_support
