// Replays the fuzz target's seeds and past crashers through its own harness,
// so they also run in the sanitizer test build.

#include <gtest/gtest.h>

#include <filesystem>

#include "../../fuzz/fuzz_fit.cpp"
#include "fit_test_support.h"

namespace velkora {
namespace {

void replayFolder(const std::string& folder, int& count) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file()) continue;
    const std::vector<uint8_t> bytes = fixture::readFile(entry.path().string());
    SCOPED_TRACE(entry.path().string());
    fuzz::RunFitInput(bytes.data(), bytes.size());
    ++count;
  }
}

TEST(FitFuzzReplay, SeedsAndRegressionsRunCleanly) {
  fixture::ScratchDir seeds;
  fuzz::WriteFitSeeds(seeds.path().c_str());
  int count = 0;
  replayFolder(seeds.path(), count);
  EXPECT_GE(count, 5);
  replayFolder(std::string(VELKORA_SOURCE_DIR) + "/fuzz/regressions/fuzz_fit", count);
  platform::install(nullptr);
}

}  // namespace
}  // namespace velkora
