#pragma once
// Decodes a FIT file with the official FIT SDK for JavaScript (run by node
// from tests/interop/, installed by scripts/install-deps.sh) and hands the
// test what it found:
//
//   VELKORA_REQUIRE_FIT_SDK();   // skips without node locally, fails on CI
//   const interop::SdkDecode d = interop::decodeWithSdk(path, {"sessionMesgs"});
//   EXPECT_SDK_READS_CLEANLY(d);
//   EXPECT_EQ(d.count("recordMesgs"), 14u);
//   EXPECT_EQ(d.messages("sessionMesgs")[0]["sport"], "cycling");
//
// Timestamps are FIT seconds. With raw = true the values are the stored ones
// (no scale and offset, enums as numbers). The SDK reads no
// compressed-timestamp headers: its decoder stops at the first one with an
// error, though the integrity check still passes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velkora::interop {

struct SdkDecode {
  bool ran = false;     // the script ran and printed its result
  std::string failure;  // why not, when it did not
  bool isFit = false;
  bool integrity = false;
  std::vector<std::string> errors;
  nlohmann::json result;  // the whole printed object

  size_t count(const std::string& key) const {
    const auto& counts = result["counts"];
    return counts.contains(key) ? counts[key].get<size_t>() : 0;
  }
  // The decoded messages of a key asked for (empty when there are none).
  const nlohmann::json& messages(const std::string& key) const {
    static const nlohmann::json empty = nlohmann::json::array();
    const auto& all = result["messages"];
    return all.contains(key) ? all[key] : empty;
  }
};

inline std::string interopDirectory() { return std::string(VELKORA_SOURCE_DIR) + "/tests/interop"; }

inline bool onCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && ci[0] != '\0' && std::string(ci) != "false" && std::string(ci) != "0";
}

inline bool nodeAvailable() { return std::system("command -v node >/dev/null 2>&1") == 0; }

// Empty when the SDK can be run; otherwise what is missing.
inline std::string sdkMissing() {
  if (!nodeAvailable()) return "node is not installed (scripts/install-deps.sh installs it)";
  const std::string package = interopDirectory() + "/node_modules/@garmin/fitsdk/package.json";
  if (::access(package.c_str(), R_OK) != 0) {
    return "the FIT SDK is not installed in tests/interop (run scripts/install-deps.sh)";
  }
  return "";
}

inline std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

inline SdkDecode decodeWithSdk(const std::string& path, const std::vector<std::string>& keys = {}, bool raw = false) {
  SdkDecode d;
  std::string command = "node " + shellQuoted(interopDirectory() + "/decode_fit.mjs") + " " + shellQuoted(path);
  if (raw) command += " --raw";
  if (!keys.empty()) {
    std::string list;
    for (const std::string& k : keys) list += (list.empty() ? "" : ",") + k;
    command += " --messages " + shellQuoted(list);
  }
  command += " 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    d.failure = "cannot start node";
    return d;
  }
  std::string out;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
  const int status = ::pclose(pipe);
  if (status != 0) {
    d.failure = "decode_fit.mjs failed: " + out.substr(0, 2000);
    return d;
  }
  d.result = nlohmann::json::parse(out, nullptr, false);
  if (d.result.is_discarded() || !d.result.is_object()) {
    d.failure = "decode_fit.mjs printed no JSON: " + out.substr(0, 2000);
    return d;
  }
  d.ran = true;
  d.isFit = d.result.value("isFIT", false);
  d.integrity = d.result.value("integrity", false);
  for (const auto& e : d.result["errors"]) d.errors.push_back(e.get<std::string>());
  return d;
}

// Text of a decode for failure messages.
inline std::string describe(const SdkDecode& d) {
  if (!d.ran) return d.failure;
  std::string text = std::string("integrity ") + (d.integrity ? "ok" : "FAILED");
  for (const std::string& e : d.errors) text += "; " + e;
  return text + "; counts " + d.result["counts"].dump();
}

}  // namespace velkora::interop

// Skips the test when node is missing on a developer's machine; on CI (and
// whenever node is there) a missing SDK is a failure.
#define VELKORA_REQUIRE_FIT_SDK()                                                \
  do {                                                                           \
    const std::string velkoraSdkMissing = ::velkora::interop::sdkMissing();      \
    if (!velkoraSdkMissing.empty()) {                                            \
      if (!::velkora::interop::onCi() && !::velkora::interop::nodeAvailable()) { \
        GTEST_SKIP() << velkoraSdkMissing;                                       \
      }                                                                          \
      FAIL() << velkoraSdkMissing;                                               \
    }                                                                            \
  } while (0)

// The SDK's integrity check passes and its decoder reads the file without error.
#define EXPECT_SDK_READS_CLEANLY(decode)                                                                          \
  do {                                                                                                            \
    const ::velkora::interop::SdkDecode& velkoraDecode = (decode);                                                \
    EXPECT_TRUE(velkoraDecode.ran&& velkoraDecode.isFit&& velkoraDecode.integrity&& velkoraDecode.errors.empty()) \
        << ::velkora::interop::describe(velkoraDecode);                                                           \
  } while (0)
