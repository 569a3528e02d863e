// fuzz-runs: 40000
// Fuzz target of the profile files: the program starts as on a first run,
// then every input is loaded as a profile file by the Load Profile Data
// command (322): the file read and checked, and on success the profile into
// both settings records, the derived values, the gear table and the full
// report; then every report of the upper pane. Checks: a refused file
// changes neither the record nor the settings, every report passes
// checkReport, and a loaded profile saves and loads again unchanged.
//
// With VELKORA_FUZZ_WRITE_SEEDS naming a directory, the target first writes
// its seed files there: the profiles the tests save (first run, rear disc
// brake, a changed condition) and a file of another version.

#include "base/profile_field_table.h"
#include "base/record_layout.h"
#include "profile/profile_file.h"
#include "stored_file_support.h"

namespace velkora::fuzz {
namespace {

constexpr const char* kTarget = "fuzz_profile_file";

void startAsFirstRun() {
  resetRun();
  setParameterFilePath(scratchDirectory() + "none/Velkora.par");  // never read nor written
  applyDefaults(savedSettings());
  placeWindow();
  workingSettings() = savedSettings();
  applyStartupProfile();
}

void writeSeeds(const std::string& dir) {
  auto save = [&](const char* name) { saveProfileFile(dir + "/" + name, workingSettings()); };
  startAsFirstRun();
  save("first-run.pro");
  workingSettings().brakeSystem[1] = 1;
  workingSettings().windSpeed = -12.5;
  workingSettings().pelotonMode = 1;
  applyProfileFromSettings(workingSettings());
  applyConditionFromSettings(workingSettings());
  save("rear-disc.pro");
  std::vector<uint8_t> other(kProfileFileSize, 0);
  writeU32le(other.data(), 1);
  writeWhole(dir + "/version-1.pro", other.data(), other.size());
}

int run(const uint8_t* data, size_t size) {
  startAsFirstRun();
  const std::string path = scratchDirectory() + "input.pro";
  writeWhole(path, data, size);

  const ProfileRecord recordBefore = profileRecord();
  const SettingsRecord savedBefore = savedSettings();
  const SettingsRecord workingBefore = workingSettings();
  headless().fileAnswers.push_back({true, path});
  const ProfileCommandResult result = loadProfileCommand();
  if (result == ProfileCommandResult::Done) {
    checkUpperPaneReports(kTarget);
    // Saved and loaded again, the profile is the same.
    const ProfileRecord loaded = profileRecord();
    const std::string again = scratchDirectory() + "again.pro";
    if (saveProfileFile(again, workingSettings()) != 0) fail(kTarget, "a loaded profile cannot be saved", "");
    if (loadProfileFile(again, workingSettings()) != 0) fail(kTarget, "a saved profile cannot be loaded", "");
    if (std::memcmp(&loaded, &profileRecord(), sizeof loaded) != 0)
      fail(kTarget, "a saved profile loads differently", "");
  } else {
    if (std::memcmp(&recordBefore, &profileRecord(), sizeof recordBefore) != 0 ||
        std::memcmp(&savedBefore, &savedSettings(), sizeof savedBefore) != 0 ||
        std::memcmp(&workingBefore, &workingSettings(), sizeof workingBefore) != 0)
      fail(kTarget, "a refused profile file changed the records", "");
    checkUpperPaneReports(kTarget);
  }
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
