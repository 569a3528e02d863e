#pragma once
// Golden texts: a whole expected report kept in a file beside the tests, so
// a failure shows the differing lines. VELKORA_UPDATE_GOLDEN=1 writes the
// files anew (check every changed line by hand before committing them).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace velkora::test_support {

inline void expectGoldenFile(const std::string& path, const std::string& text) {
  if (std::getenv("VELKORA_UPDATE_GOLDEN")) {
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "missing golden report " << path;
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(text, expected.str()) << "golden report " << path;
}

}  // namespace velkora::test_support
