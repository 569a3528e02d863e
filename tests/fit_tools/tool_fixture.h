#pragma once
// What the FIT tool tests share: the headless platform with first-run
// settings, a scratch directory, rides built in code, the tool slots, and a
// small reader of written files.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/settings.h"
#include "common/first_run.h"
#include "common/temp_dir.h"
#include "fit/fit_file.h"
#include "fit/fit_fixture.h"
#include "fit/fit_walk.h"
#include "fit_tools/fit_tool_common.h"
#include "platform/headless/dialog_driver.h"
#include "platform/headless/headless_platform.h"
#include "ride/activity_model.h"
#include "ride/fit_source.h"

namespace velkora::tool_testing {

using fixture::f16;
using fixture::f32;
using fixture::f8;
using fixture::Field;
using fixture::FitImage;

inline Field e8(uint8_t n) { return {n, 1, fixture::kEnum}; }

// A ride of `records` one-second records starting at t0 (speed 5000 mm/s,
// distance growing by 5 m), closed by a lap, a session (sport cycling) and an
// activity (timer records x 1000 ms, 1 session), in one byte order.
struct RideSpec {
  uint32_t t0 = 1000000000;
  int records = 10;
  bool bigEndian = false;
  bool summaries = true;
  uint16_t speed = 5000;
};

inline FitImage ride(const RideSpec& spec = {}) {
  FitImage image;
  const bool be = spec.bigEndian;
  image.define(0, 0, {e8(0), f16(1), f16(2), f32(4)}, be).data(0, {4, 1, 7, spec.t0 - 10});
  image.define(1, 21, {f32(253), e8(0), e8(1)}, be).data(1, {spec.t0, 0, 0});
  image.define(2, 20, {f32(253), fixture::s32(0), fixture::s32(1), f16(2), f32(5), f16(6)}, be);
  for (int i = 0; i < spec.records; ++i) {
    const uint32_t t = spec.t0 + static_cast<uint32_t>(i);
    image.data(
        2, {t, 0x20000000u + static_cast<uint32_t>(i), 0x10000000, 2600, static_cast<uint64_t>(i) * 500, spec.speed});
  }
  if (spec.summaries) {
    const uint32_t last = spec.t0 + static_cast<uint32_t>(spec.records) - 1;
    const uint32_t timer = static_cast<uint32_t>(spec.records) * 1000;
    image.define(3, 19, {f32(253), f32(2), f32(8), f16(13), f16(14), e8(25)}, be)
        .data(3, {last, spec.t0, timer, spec.speed, spec.speed, 2});
    image.define(4, 18, {f32(253), f32(2), f32(8), f16(14), f16(15), e8(5)}, be)
        .data(4, {last, spec.t0, timer, spec.speed, spec.speed, 2});
    image.define(5, 34, {f32(253), f32(0), f16(1), f32(5)}, be).data(5, {last, timer, 1, last});
  }
  return image;
}

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::install(&headless);
    test_support::setFirstRunSettings();
    clearActivityModel();
  }
  void TearDown() override {
    injectWriteFault(WriteFault::None);
    platform::install(nullptr);
  }

  std::string put(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = tmp.file(name);
    EXPECT_TRUE(fixture::writeFile(path, bytes));
    return path;
  }
  static void slots(const std::vector<std::string>& paths) {
    fit_tools::clearToolSlotPaths();
    for (size_t i = 0; i < paths.size(); ++i) fit_tools::setToolSlotPath(static_cast<int>(i), paths[i]);
  }
  std::vector<std::string> messageTexts() const {
    std::vector<std::string> texts;
    for (const auto& m : headless.messages()) texts.push_back(m.title + ": " + m.text);
    return texts;
  }

  platform::HeadlessPlatform headless;
  test_support::TempDir tmp;
};

// A written FIT file read back whole (code 0 expected).
inline FitFileBuffer readBack(const std::string& path) {
  FitFileBuffer buffer;
  EXPECT_EQ(readFitSource(buffer, path.c_str(), FitSourceFailure::Quiet), 0u) << path;
  return buffer;
}

// One decoded data message: its global number and field values (read with
// the field's size, at most 4 bytes).
struct Decoded {
  uint16_t global;
  std::vector<std::pair<uint8_t, uint32_t>> fields;
  uint32_t get(uint8_t n) const {
    for (const auto& [k, v] : fields)
      if (k == n) return v;
    return 0xDEADBEEF;
  }
};

inline std::vector<Decoded> decode(const FitFileBuffer& buffer) {
  std::vector<Decoded> out;
  LocalDefinitionTable table{};
  const uint32_t code = walkFitMessages(buffer, table, [&](const FitMessage& m) {
    if (m.isDefinition()) return;
    Decoded d{m.globalMessage(), {}};
    fit_tools::forEachField(*m.definition, [&](const FitFieldDefinition& f, uint32_t offset) {
      const unsigned w = f.size >= 4 ? 4 : f.size >= 2 ? 2 : 1;
      d.fields.emplace_back(f.number, f.size ? m.readAt(offset, w) : 0);
    });
    out.push_back(std::move(d));
  });
  EXPECT_EQ(code, 0u);
  return out;
}

inline std::vector<Decoded> decodeFile(const std::string& path) { return decode(readBack(path)); }

inline std::vector<Decoded> only(const std::vector<Decoded>& all, uint16_t global) {
  std::vector<Decoded> out;
  for (const Decoded& d : all)
    if (d.global == global) out.push_back(d);
  return out;
}

}  // namespace velkora::tool_testing
