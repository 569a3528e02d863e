// Replays the fuzz target's seeds and past crashers through its own harness,
// so they also run in the sanitizer test build.

#include <gtest/gtest.h>

#include <filesystem>

#include "../../fuzz/fuzz_fit.cpp"
#include "fit/fuzz_replay.h"

namespace velkora {
namespace {

TEST(FitFuzzReplay, SeedsAndRegressionsRunCleanly) {
  fixture::ScratchDir seeds;
  fuzz::WriteFitSeeds(seeds.path().c_str());
  int count = 0;
  fixture::replayFolder(seeds.path(), count, fuzz::RunFitInput);
  EXPECT_GE(count, 5);
  fixture::replayFolder(std::string(VELKORA_SOURCE_DIR) + "/fuzz/regressions/fuzz_fit", count, fuzz::RunFitInput);
  platform::install(nullptr);
}

}  // namespace
}  // namespace velkora
