#pragma once
// Runs every file of a folder (fuzz seeds, past crashers) through a fuzz
// harness, so the inputs also run in the sanitizer test builds.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fit/fit_test_support.h"

namespace velkora::fixture {

// Calls run(bytes, size) for each regular file of the folder (a missing
// folder has none) and adds the files to count.
template <class Run>
void replayFolder(const std::string& folder, int& count, Run run) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file()) continue;
    const std::vector<uint8_t> bytes = readFile(entry.path().string());
    SCOPED_TRACE(entry.path().string());
    run(bytes.data(), bytes.size());
    ++count;
  }
}

}  // namespace velkora::fixture
