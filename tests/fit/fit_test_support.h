#pragma once
// Shared by the FIT tests: a scratch directory, the headless platform, and
// buffers loaded from images built in code.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fit/fit_file.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"

namespace velkora::fixture {

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velkora-fit-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Names in the directory (to see that no temporary file is left).
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(path_, ec)) {
      out.push_back(e.path().filename().string());
    }
    return out;
  }

 private:
  std::string path_;
};

// Installs a fresh headless platform for one test.
class WithPlatform : public ::testing::Test {
 protected:
  void SetUp() override { platform::install(&headless); }
  void TearDown() override { platform::install(nullptr); }
  platform::HeadlessPlatform headless;
};

// A buffer read from an in-memory image; the code is checked by the caller.
inline FitFileBuffer loadImage(const std::vector<uint8_t>& bytes, uint32_t* code = nullptr) {
  FitFileBuffer buffer;
  const uint32_t c = ReadFitImage(buffer, bytes.data(), bytes.size());
  if (code) *code = c;
  return buffer;
}

}  // namespace velkora::fixture
