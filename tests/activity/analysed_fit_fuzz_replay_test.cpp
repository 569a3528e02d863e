// Replays the seeds and past crashers of the prediction and builder fuzz
// target through its own harness, so they also run in the sanitizer test
// build.

#include <gtest/gtest.h>

#include <filesystem>

#include "../../fuzz/fuzz_analysed_fit.cpp"
#include "common/temp_dir.h"

namespace velkora {
namespace {

int replayFolder(const std::string& folder) {
  int count = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().string());
    const std::vector<uint8_t> bytes = test_support::readBytes(entry.path().string());
    fuzz::RunAnalysedFitInput(bytes.data(), bytes.size());
    ++count;
  }
  return count;
}

TEST(AnalysedFitFuzzReplay, SeedsAndRegressionsRunCleanly) {
  test_support::TempDir seeds;
  fuzz::writeSeeds(seeds.path().c_str());
  EXPECT_GE(replayFolder(seeds.path()), 5);
  replayFolder(std::string(VELKORA_SOURCE_DIR) + "/fuzz/regressions/fuzz_analysed_fit");
  platform::install(nullptr);
  clearActivityModel();
}

}  // namespace
}  // namespace velkora
