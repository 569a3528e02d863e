// fuzz-runs: 50000
// Fuzz target of the options file: every input is a "Velkora.opt" beside the
// parameter file, read as the start-up reads it. Checks: every value in
// effect is one its option accepts, every warning is printable text of
// bounded length, and the file the program writes back reads again to the
// same values without a warning.
//
// With VELKORA_FUZZ_WRITE_SEEDS naming a directory, the target first writes
// its seed files there.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "activity/activity_options.h"
#include "base/extension_settings.h"
#include "stored_file_support.h"

namespace velkora::fuzz {

constexpr const char* kExtensionTarget = "fuzz_extension_settings";

// The options the target reads besides those of the program: a list.
void registerExtensionFuzzOptions() {
  keepActivityOptions();
  registerExtensionOption({"recent.test", "", "a list of paths", extensionTextValidator(2048)});
}

void WriteExtensionSettingsSeeds(const char* directory) {
  const std::string dir = directory;
  const std::vector<std::pair<std::string, std::string>> seeds = {
      {"defaults.opt", "# nothing set\n"},
      {"set.opt", "robustGradient = 1\naltitudeLag = -6\nrecent.test = a.fit|b c.fit|/x/y.fit\n"},
      {"hostile.opt",
       "robustGradient=2\n=1\nunknown.key = 3\naltitudeLag = 1e400\naltitudeLag = nan\nno equals\n"
       "robustGradient = 0\r\nrobustGradient = 1\n\x01\x02 = 3\nk\x7f = 1\n"},
      {"long-line.opt", "recent.test = " + std::string(5000, 'x') + "\naltitudeLag = 2\n"},
      {"no-newline.opt", "altitudeLag = 3"},
  };
  for (const auto& [name, text] : seeds)
    writeWhole(dir + "/" + name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

int RunExtensionSettingsInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    registerExtensionFuzzOptions();
    ready = true;
  }
  resetExtensionSettings();
  const std::string path = scratchDirectory() + "Velkora.opt";
  writeWhole(path, data, size);
  loadExtensionSettings(path);

  const std::vector<std::string> warnings = extensionSettingsWarnings();
  for (const std::string& w : warnings) {
    if (w.size() > 200) fail(kExtensionTarget, "a warning is too long", w);
    for (const char c : w) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (u < 0x20 || u == 0x7f) fail(kExtensionTarget, "a warning holds a control character", w);
    }
  }
  std::vector<std::string> values;
  for (const ExtensionOption& option : extensionOptions()) {
    const std::string value = extensionValue(option.key);
    if (option.validate && !option.validate(value)) fail(kExtensionTarget, "a value in effect is refused", value);
    // What was read becomes what is stored, so that it is written back.
    storeExtensionValue(option.key, value);
    values.push_back(value);
  }
  if (!saveExtensionSettings(path)) fail(kExtensionTarget, "the file could not be written back", "");

  resetExtensionSettings();
  loadExtensionSettings(path);
  if (!extensionSettingsWarnings().empty())
    fail(kExtensionTarget, "the written file reads back with a warning", extensionSettingsWarnings().front());
  size_t i = 0;
  for (const ExtensionOption& option : extensionOptions()) {
    if (extensionValue(option.key) != values[i++])
      fail(kExtensionTarget, "the written file reads back differently", option.key);
  }
  resetExtensionSettings();
  return 0;
}

}  // namespace velkora::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("VELKORA_FUZZ_WRITE_SEEDS")) velkora::fuzz::WriteExtensionSettingsSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return velkora::fuzz::RunExtensionSettingsInput(data, size);
}
