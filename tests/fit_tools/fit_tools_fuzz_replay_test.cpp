// Replays the tools fuzz target's seeds and past crashers through its own
// harness, so they also run in the sanitizer test build.

#include <gtest/gtest.h>

#include <filesystem>

#include "../../fuzz/fuzz_fit_tools.cpp"
#include "fit/fuzz_replay.h"

namespace velkora {
namespace {

TEST(FitToolsFuzzReplay, SeedsAndRegressionsRunCleanly) {
  fixture::ScratchDir seeds;
  fuzz::WriteFitToolsSeeds(seeds.path().c_str());
  int count = 0;
  fixture::replayFolder(seeds.path(), count, fuzz::RunFitToolsInput);
  EXPECT_GE(count, 4);
  fixture::replayFolder(std::string(VELKORA_SOURCE_DIR) + "/fuzz/regressions/fuzz_fit_tools", count,
                        fuzz::RunFitToolsInput);
  platform::install(nullptr);
}

}  // namespace
}  // namespace velkora
