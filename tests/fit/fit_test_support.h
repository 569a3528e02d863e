#pragma once
// Shared by the FIT tests: a scratch directory (the common TempDir), the
// headless platform, and buffers loaded from images built in code.

#include <gtest/gtest.h>

#include <vector>

#include "base/process_state.h"
#include "common/temp_dir.h"
#include "fit/fit_file.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"

namespace velkora::fixture {

using ScratchDir = test_support::TempDir;

// Installs a fresh headless platform for one test, with every process-wide
// slot reset before and after it.
class WithPlatform : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProcessState();
    platform::install(&headless);
  }
  void TearDown() override {
    platform::install(nullptr);
    resetProcessState();
  }
  platform::HeadlessPlatform headless;
};

// A buffer read from an in-memory image; the code is checked by the caller.
inline FitFileBuffer loadImage(const std::vector<uint8_t>& bytes, uint32_t* code = nullptr) {
  FitFileBuffer buffer;
  const uint32_t c = readFitImage(buffer, bytes.data(), bytes.size());
  if (code) *code = c;
  return buffer;
}

}  // namespace velkora::fixture
