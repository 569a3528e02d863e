// fuzz-runs: 100000
// Fuzz target of the parameter file: every input is a "Velkora.par" of the
// program's directory, and the program's start-up runs on it: the file read,
// the window placement, the settings start-up (which writes the file back),
// the profile and condition applied with the start-up report, then every
// report of the upper pane. Checks: the placed window lies on the screen
// with a positive size, the file written back is whole, each report passes
// checkReport, and reading the written file again changes nothing.
//
// With VELKORA_FUZZ_WRITE_SEEDS naming a directory, the target first writes
// its seed files there: the files the tests build (first run, a placed
// window, the hostile fixtures).

#include <cmath>
#include <limits>

#include "base/record_layout.h"
#include "base/settings_fields.h"
#include "stored_file_support.h"

namespace velkora::fuzz {
namespace {

constexpr const char* kTarget = "fuzz_parameter_file";

std::vector<uint8_t> fileOf(const SettingsRecord& s) {
  std::vector<uint8_t> bytes(kParameterFileSize, 0);
  encodeRecord(settingsFields(), &s, bytes.data() + kParameterPrefixSize);
  return bytes;
}

void writeSeeds(const std::string& dir) {
  SettingsRecord first{};
  applyDefaults(first);
  placeWindow(first, 1920, 1080);
  struct Seed {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Seed> seeds;
  seeds.push_back({"first-run.par", fileOf(first)});
  SettingsRecord huge = first;
  huge.windowRight = INT32_MAX;
  huge.windowBottom = INT32_MAX - 1;
  seeds.push_back({"huge-rectangle.par", fileOf(huge)});
  SettingsRecord intMin = first;
  intMin.windowLeft = intMin.windowTop = INT32_MIN;
  intMin.windowWidth = intMin.windowHeight = INT32_MIN;
  intMin.ridingPosition = intMin.chainringCount = intMin.sprocketCount = INT32_MIN;
  intMin.brakeSystem[0] = intMin.brakeSystem[1] = INT32_MIN;
  seeds.push_back({"int-min.par", fileOf(intMin)});
  SettingsRecord nan = first;
  nan.bodyWeight = std::numeric_limits<double>::quiet_NaN();
  nan.wheelResistVelocity[0] = 0;
  nan.airPressure = std::numeric_limits<double>::infinity();
  seeds.push_back({"nan.par", fileOf(nan)});
  std::vector<uint8_t> shortFile = fileOf(first);
  shortFile.resize(600);
  seeds.push_back({"short.par", shortFile});
  // A stored profile name with line breaks, tabs and a terminal sequence.
  SettingsRecord forged = first;
  const char name[] = "evil.pro\n\n human\n\n\tbody weight\t\t: 12345678901234567890 kg\n\x1b[31m";
  std::memcpy(forged.profileFileName, name, sizeof name);
  seeds.push_back({"forged-profile-name.par", fileOf(forged)});
  for (const Seed& seed : seeds) writeWhole(dir + "/" + seed.name, seed.bytes.data(), seed.bytes.size());
}

int run(const uint8_t* data, size_t size) {
  resetRun();
  const std::string path = scratchDirectory() + "Velkora.par";
  writeWhole(path, data, size);

  readParameterFile();
  placeWindow();
  const SettingsRecord& s = savedSettings();
  const int64_t width = static_cast<int64_t>(s.windowRight) - s.windowLeft;
  const int64_t height = static_cast<int64_t>(s.windowBottom) - s.windowTop;
  if (width <= 0 || height <= 0 || s.windowLeft < 0 || s.windowTop < 0 || s.windowRight > 1920 || s.windowBottom > 1080)
    fail(kTarget, "the placed window is not on the screen", "");
  if (startSettings() != 0) fail(kTarget, "the start-up could not write the file", "");

  uint8_t written[kParameterFileSize + 1];
  size_t n = 0;
  if (readSmallFile(path, written, sizeof written, n) != SmallFileRead::Read || n != kParameterFileSize)
    fail(kTarget, "the file written back is not whole", "");

  applyStartupProfile();
  checkUpperPaneReports(kTarget);

  // The repaired file reads back as it was written: nothing more to repair.
  const SettingsRecord before = savedSettings();
  resetRun();
  readParameterFile();
  placeWindow();
  if (parameterFileState().outOfRange != 0) fail(kTarget, "a written file holds out-of-range values", "");
  if (std::memcmp(&before, &savedSettings(), sizeof before) != 0)
    fail(kTarget, "the written file reads back differently", "");
  return 0;
}

}  // namespace
}  // namespace velkora::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velkora::fuzz::installPlatform();
  velkora::registerReportCommands();
  if (const char* dir = std::getenv("VELKORA_FUZZ_WRITE_SEEDS")) velkora::fuzz::writeSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return velkora::fuzz::run(data, size); }
