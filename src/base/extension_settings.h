#pragma once
// Settings of the features that live outside the fixed records: a small text
// file of `key = value` lines beside the parameter file ("Velkora.opt" beside
// "Velkora.par"). The fixed records and their files stay as they are; every
// option's default keeps the program's output as it was without the option.
//
// The file is untrusted input: it is read up to kExtensionFileLimit bytes,
// lines longer than kExtensionLineLimit, lines with control characters,
// unknown keys and values their option refuses are ignored, and each one is
// told in extensionSettingsWarnings() (the front ends show them on the status
// line or standard error). It is written through the atomic writer.
//
// Values come in two layers: the stored value (read from the file, or stored
// by the program; saveExtensionSettings writes these) and a run override
// (velkora-cli --option KEY=VALUE; never written). The value in effect is the
// override, else the stored value, else the option's default.
//
// Options register themselves (registerExtensionOption, or a static
// ExtensionOptionRegistrar beside the code that reads them). A key of the
// file that no option has registered yet is kept aside; an option that
// registers later takes its value (when valid), so the order of start-up
// steps does not matter.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velkora {

constexpr size_t kExtensionFileLimit = 64 * 1024;  // bytes read of the file
constexpr size_t kExtensionLineLimit = 4096;       // bytes of one line
constexpr size_t kExtensionKeyLimit = 64;          // bytes of a key
constexpr size_t kExtensionValueLimit = 4000;      // bytes of a value

struct ExtensionOption {
  std::string key;           // letters, digits, '.', '_' and '-'
  std::string defaultValue;  // valid for `validate`
  std::string meaning;       // one line for the options list
  // Whether a value is acceptable; empty accepts any text up to the value limit.
  std::function<bool(std::string_view)> validate;
};

// Validators for the common kinds.
std::function<bool(std::string_view)> extensionBoolValidator();  // "0" or "1"
std::function<bool(std::string_view)> extensionNumberValidator(double min, double max);
// Any printable text up to maxBytes (lists: items joined by '|').
std::function<bool(std::string_view)> extensionTextValidator(size_t maxBytes);

// Registers (or replaces) an option; false when the key is not a valid key or
// its default fails its own validator.
bool registerExtensionOption(ExtensionOption option);

// Registers an option during static initialisation.
class ExtensionOptionRegistrar {
 public:
  explicit ExtensionOptionRegistrar(ExtensionOption option);
};

// Every registered option, in registration order.
std::vector<ExtensionOption> extensionOptions();
bool isExtensionOption(std::string_view key);

// The value in effect ("" for an unknown key).
std::string extensionValue(std::string_view key);
bool extensionBool(std::string_view key);      // value "1"
double extensionDouble(std::string_view key);  // 0 when not a number
// A list value split at '|' (empty items dropped).
std::vector<std::string> extensionList(std::string_view key);
std::string joinExtensionList(const std::vector<std::string>& items);

// Run override: the value in effect for this run, never written. False (and
// nothing changed) for an unknown key or a value its option refuses.
bool setExtensionValue(std::string_view key, std::string_view value);
// Stored value: written by the next saveExtensionSettings. False (and nothing
// changed) for an unknown key or a refused value.
bool storeExtensionValue(std::string_view key, std::string_view value);

// Reads the file into the stored values (replacing those held before). A
// missing file is silent and gives the defaults; returns false when the file
// exists and cannot be read (the stored values are then the defaults and the
// warnings say so).
bool loadExtensionSettings(const std::string& path);
// Writes the stored values that differ from their defaults (with a comment
// line naming each option); true when the file is in place.
bool saveExtensionSettings(const std::string& path);

// What the last load found wrong, one text per ignored line or file problem.
std::vector<std::string> extensionSettingsWarnings();
// The same as one status text ("status : ..."), "" when all went well.
std::string extensionSettingsNotice();

// The file beside a parameter file: "x/Velkora.par" -> "x/Velkora.opt"; a
// name without ".par" gets ".opt" appended.
std::string extensionSettingsPathFor(const std::string& parameterPath);
// The file beside the parameter file in use.
std::string extensionSettingsPath();

// Back to the defaults: stored values, overrides, keys kept aside and
// warnings go; the registrations stay (they are made once per process).
void resetExtensionSettings();

}  // namespace velkora
