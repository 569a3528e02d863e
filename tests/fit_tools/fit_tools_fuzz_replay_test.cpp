// Replays the tools fuzz target's seeds and past crashers through its own
// harness, so they also run in the sanitizer test build.

#include <gtest/gtest.h>

#include <filesystem>

#include "../../fuzz/fuzz_fit_tools.cpp"
#include "fit/fit_test_support.h"

namespace velkora {
namespace {

void replayFolder(const std::string& folder, int& count) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file()) continue;
    const std::vector<uint8_t> bytes = fixture::readFile(entry.path().string());
    SCOPED_TRACE(entry.path().string());
    fuzz::RunFitToolsInput(bytes.data(), bytes.size());
    ++count;
  }
}

TEST(FitToolsFuzzReplay, SeedsAndRegressionsRunCleanly) {
  fixture::ScratchDir seeds;
  fuzz::WriteFitToolsSeeds(seeds.path().c_str());
  int count = 0;
  replayFolder(seeds.path(), count);
  EXPECT_GE(count, 4);
  replayFolder(std::string(VELKORA_SOURCE_DIR) + "/fuzz/regressions/fuzz_fit_tools", count);
  platform::install(nullptr);
}

}  // namespace
}  // namespace velkora
