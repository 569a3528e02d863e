/*
 * Keeps a registry of named options and, beside each default, up to two values: a stored one and
 * an override. A lookup takes the override first, then the stored value, then the default. Loading
 * keeps each well-formed key = value line, so an option can adopt its value whether it is
 * registered before or after the load; saving writes stored values that differ from the default,
 * and no overrides. Values from a file, a caller or a registration pass the same check. One mutex
 * guards the registry and the state.
 */
#include "base/extension_settings.h"

#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>

#include "base/file_io.h"
#include "base/parameter_file.h"
#include "base/process_state.h"

namespace velkora {
namespace {

// A line of the file with a well-formed key, kept with its line number: the
// value of a registered option when valid, else a warning.
struct FileEntry {
  int line = 0;
  std::string key;
  std::string value;
};

struct State {
  // The transparent comparison std::less<> lets find take a string_view without building a string
  // for it.
  std::map<std::string, std::string, std::less<>> stored;
  std::map<std::string, std::string, std::less<>> overrides;
  std::vector<FileEntry> entries;     // every keyed line of the last load
  std::vector<std::string> problems;  // lines that had no usable key, file errors
  std::string fileName;               // of the last load, for the warnings
};

// The static inside the function is built on first use, so registrars in other source files can
// run during static initialisation in whatever order it takes.
std::vector<ExtensionOption>& registry() {
  static std::vector<ExtensionOption> options;
  return options;
}

std::mutex& stateMutex() {
  static std::mutex mutex;
  return mutex;
}

State& state() {
  static State s;
  return s;
}

const ProcessStateSlot kExtensionSettingsSlot(resetExtensionSettings);

bool validKey(std::string_view key) {
  if (key.empty() || key.size() > kExtensionKeyLimit) return false;
  for (const char c : key) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// A tab passes, and so do bytes from 0x80 up, which lets UTF-8 text through. The cast keeps those
// bytes from turning negative, and so below 0x20, where char is signed.
bool printable(std::string_view text) {
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t') || u == 0x7f) return false;
  }
  return true;
}

// Text of the file as it may be shown: printable, at most 40 bytes.
std::string shown(std::string_view text) {
  std::string out;
  for (const char c : text.substr(0, 40)) {
    const unsigned char u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u == 0x7f) ? '?' : c;
  }
  if (text.size() > 40) out += "...";
  return out;
}

// The carriage return is dropped only at the end, which lets files with CRLF line ends read like
// others.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The caller must hold stateMutex. The pointer goes into the registry's vector and can dangle once
// a registration makes it grow, so it must not be kept after the lock is released.
const ExtensionOption* findOption(std::string_view key) {
  for (const ExtensionOption& o : registry())
    if (o.key == key) return &o;
  return nullptr;
}

bool accepts(const ExtensionOption& option, std::string_view value) {
  if (value.size() > kExtensionValueLimit || !printable(value)) return false;
  // The file trims its values: one that starts or ends with a blank would
  // not read back as it was written.
  if (!value.empty() && trim(value).size() != value.size()) return false;
  // Lookups, loads and stores reach this point with stateMutex held, and that mutex is not
  // recursive: a validator must not call the public functions of this file.
  return !option.validate || option.validate(value);
}

std::optional<double> parseNumber(std::string_view text) {
  double v = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  // The whole text must be a number: 12px stops before the end and is refused, and so are inf and
  // nan, which from_chars itself would accept.
  if (ec != std::errc() || ptr != end || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Adopts the last valid value of the file for a key (the caller holds the lock).
void adoptFromFile(State& s, const ExtensionOption& option) {
  // Runs through to the last line, so a later valid value replaces an earlier one, while an
  // invalid one leaves it in place: 1, 2 and a refused third value give 2.
  for (const FileEntry& e : s.entries)
    if (e.key == option.key && accepts(option, e.value)) s.stored[option.key] = e.value;
}

}  // namespace

std::function<bool(std::string_view)> extensionBoolValidator() {
  return [](std::string_view v) { return v == "0" || v == "1"; };
}

std::function<bool(std::string_view)> extensionNumberValidator(double min, double max) {
  return [min, max](std::string_view v) {
    const std::optional<double> d = parseNumber(v);
    return d && *d >= min && *d <= max;
  };
}

std::function<bool(std::string_view)> extensionTextValidator(size_t maxBytes) {
  return [maxBytes](std::string_view v) { return v.size() <= maxBytes && printable(v); };
}

bool registerExtensionOption(ExtensionOption option) {
  // The default has to pass the option's own rules, so a lookup that falls back to it still yields
  // a valid value.
  if (!validKey(option.key) || !accepts(option, option.defaultValue)) return false;
  std::lock_guard<std::mutex> lock(stateMutex());
  std::vector<ExtensionOption>& options = registry();
  bool replaced = false;
  for (ExtensionOption& o : options) {
    if (o.key == option.key) {
      // Replacing in place keeps the option's position, and with it the order of the saved file.
      o = option;
      replaced = true;
    }
  }
  if (!replaced) options.push_back(option);
  State& s = state();
  // Old values were checked against the former definition, so they are dropped and the lines of
  // the last load are judged again by the new one.
  s.stored.erase(option.key);
  s.overrides.erase(option.key);
  adoptFromFile(s, option);
  return true;
}

ExtensionOptionRegistrar::ExtensionOptionRegistrar(ExtensionOption option) {
  registerExtensionOption(std::move(option));
}

std::vector<ExtensionOption> extensionOptions() {
  std::lock_guard<std::mutex> lock(stateMutex());
  return registry();
}

bool isExtensionOption(std::string_view key) {
  std::lock_guard<std::mutex> lock(stateMutex());
  return findOption(key) != nullptr;
}

std::string extensionValue(std::string_view key) {
  std::lock_guard<std::mutex> lock(stateMutex());
  const ExtensionOption* option = findOption(key);
  // An unknown key reads as empty text, which a caller cannot tell from an option set to empty;
  // isExtensionOption makes the difference visible.
  if (option == nullptr) return std::string();
  const State& s = state();
  if (const auto it = s.overrides.find(key); it != s.overrides.end()) return it->second;
  if (const auto it = s.stored.find(key); it != s.stored.end()) return it->second;
  return option->defaultValue;
}

bool extensionBool(std::string_view key) { return extensionValue(key) == "1"; }

// An unknown key or text that is not a number gives 0.0, the same as a real zero.
double extensionDouble(std::string_view key) { return parseNumber(extensionValue(key)).value_or(0.0); }

std::vector<std::string> extensionList(std::string_view key) {
  std::vector<std::string> items;
  const std::string value = extensionValue(key);
  size_t start = 0;
  // The text "a| b ||c" gives a, b and c: blanks around items are trimmed and empty items are
  // skipped. An empty value makes one pass and yields an empty list.
  while (start <= value.size()) {
    const size_t bar = value.find('|', start);
    const size_t end = bar == std::string::npos ? value.size() : bar;
    const std::string_view item = trim(std::string_view(value).substr(start, end - start));
    if (!item.empty()) items.emplace_back(item);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return items;
}

// An item that contains the bar itself would come back as two, so callers have to keep such items
// out.
std::string joinExtensionList(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) {
    if (item.empty()) continue;
    if (!out.empty()) out += '|';
    out += item;
  }
  return out;
}

// Sets an override: it wins over the stored value in lookups but does not reach the settings file.
bool setExtensionValue(std::string_view key, std::string_view value) {
  std::lock_guard<std::mutex> lock(stateMutex());
  const ExtensionOption* option = findOption(key);
  if (option == nullptr || !accepts(*option, value)) return false;
  state().overrides[std::string(key)] = std::string(value);
  return true;
}

bool storeExtensionValue(std::string_view key, std::string_view value) {
  std::lock_guard<std::mutex> lock(stateMutex());
  const ExtensionOption* option = findOption(key);
  if (option == nullptr || !accepts(*option, value)) return false;
  State& s = state();
  s.stored[std::string(key)] = std::string(value);
  // What the program stores now is what is in effect from now on.
  s.overrides.erase(std::string(key));
  return true;
}

bool loadExtensionSettings(const std::string& path) {
  std::string bytes(kExtensionFileLimit, '\0');
  size_t got = 0;
  // The file is read before the lock is taken, so lookups on other threads do not wait for the
  // disk.
  const SmallFileRead read = readSmallFile(path, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), got);
  std::lock_guard<std::mutex> lock(stateMutex());
  State& s = state();
  // Overrides are left alone, so a value set before the load still wins after it.
  s.stored.clear();
  s.entries.clear();
  s.problems.clear();
  const size_t slash = path.rfind('/');
  s.fileName = shown(slash == std::string::npos ? path : path.substr(slash + 1));
  // A missing file counts as success: nothing is stored and the options fall back to their
  // defaults.
  if (read == SmallFileRead::Missing) return true;
  if (read == SmallFileRead::Unreadable) {
    s.problems.push_back(s.fileName + ": cannot be read; the defaults are used");
    return false;
  }
  bytes.resize(got);
  if (got == kExtensionFileLimit) {
    s.problems.push_back(s.fileName + ": longer than " + std::to_string(kExtensionFileLimit) +
                         " bytes; the rest is ignored");
    // The last line may be cut: it is dropped.
    const size_t lastBreak = bytes.rfind('\n');
    // Without a line break there is no line known to be whole, so nothing is kept.
    bytes.resize(lastBreak == std::string::npos ? 0 : lastBreak);
  }

  int lineNumber = 0;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    const std::string_view raw = std::string_view(bytes).substr(start, end - start);
    start = end + 1;
    // Counted before blank and comment lines are skipped, so the numbers in the warnings match
    // those of a text editor.
    ++lineNumber;
    const std::string where = s.fileName + " line " + std::to_string(lineNumber) + ": ";
    const std::string_view line = trim(raw);
    if (line.empty() || line.front() == '#') continue;
    if (raw.size() > kExtensionLineLimit) {
      s.problems.push_back(where + "longer than " + std::to_string(kExtensionLineLimit) + " bytes, ignored");
      continue;
    }
    if (!printable(line)) {
      s.problems.push_back(where + "control characters, ignored");
      continue;
    }
    // Splits at the first equals sign only: "a = b=c" gives the key a and the value b=c.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      s.problems.push_back(where + "not 'key = value', ignored");
      continue;
    }
    const std::string_view key = trim(line.substr(0, eq));
    if (!validKey(key)) {
      s.problems.push_back(where + "bad key '" + shown(key) + "', ignored");
      continue;
    }
    // Unknown keys and invalid values are kept as well, because the option may be registered
    // later; the warnings judge them when they are asked for.
    s.entries.push_back({lineNumber, std::string(key), std::string(trim(line.substr(eq + 1)))});
  }
  for (const ExtensionOption& option : registry()) adoptFromFile(s, option);
  return true;
}

bool saveExtensionSettings(const std::string& path) {
  std::string text = "# Velkora options beyond the parameter file: key = value, one a line\n";
  {
    std::lock_guard<std::mutex> lock(stateMutex());
    const State& s = state();
    // The file is rebuilt from the registry, so hand-written comments and unknown keys of the
    // loaded file do not survive a save.
    for (const ExtensionOption& option : registry()) {
      const auto it = s.stored.find(option.key);
      if (it == s.stored.end() || it->second == option.defaultValue) continue;
      // The meaning must be a single line, since text after a line break would no longer be part
      // of the comment and would be read as a setting.
      text += "# " + option.meaning + " (default " + option.defaultValue + ")\n";
      text += option.key + " = " + it->second + "\n";
    }
  }
  // Written after the lock is released; text is a finished copy, so changes made meanwhile do not
  // affect it.
  return writeFileAtomically(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The kept lines are judged at the time of the call, so a key registered after the load is no
// longer reported as unknown.
std::vector<std::string> extensionSettingsWarnings() {
  std::lock_guard<std::mutex> lock(stateMutex());
  const State& s = state();
  std::vector<std::string> out = s.problems;
  for (size_t i = 0; i < s.entries.size(); ++i) {
    const FileEntry& e = s.entries[i];
    const std::string where = s.fileName + " line " + std::to_string(e.line) + ": ";
    const ExtensionOption* option = findOption(e.key);
    if (option == nullptr) {
      out.push_back(where + "unknown key '" + e.key + "', ignored");
    } else if (!accepts(*option, e.value)) {
      out.push_back(where + "bad value '" + shown(e.value) + "' for '" + e.key + "', ignored");
    } else {
      // Follows the choice adoptFromFile makes: a line counts as replaced only if a later one is
      // valid. With 1, a bad value and 2 for one key, the first is reported as given again, the
      // second as bad, and the third is in effect.
      for (size_t j = i + 1; j < s.entries.size(); ++j) {
        if (s.entries[j].key == e.key && accepts(*option, s.entries[j].value)) {
          out.push_back(where + "'" + e.key + "' given again later, ignored");
          break;
        }
      }
    }
  }
  return out;
}

std::string extensionSettingsNotice() {
  const std::vector<std::string> warnings = extensionSettingsWarnings();
  if (warnings.empty()) return std::string();
  std::string text = "status : " + warnings.front();
  // Three warnings show the first one followed by "(and 2 more)", which keeps the notice to one
  // line.
  if (warnings.size() > 1) text += " (and " + std::to_string(warnings.size() - 1) + " more)";
  return text;
}

std::string extensionSettingsPathFor(const std::string& parameterPath) {
  constexpr std::string_view kPar = ".par";
  const size_t slash = parameterPath.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // The name needs at least one character before the ending: /x/a.par becomes /x/a.opt, but
  // /x/.par becomes /x/.par.opt. A path that ends in a slash, or an empty one, gets the name
  // Velkora.opt.
  if (parameterPath.size() >= nameStart + kPar.size() + 1 && parameterPath.ends_with(kPar))
    return parameterPath.substr(0, parameterPath.size() - kPar.size()) + ".opt";
  if (nameStart == parameterPath.size()) return parameterPath + "Velkora.opt";
  return parameterPath + ".opt";
}

std::string extensionSettingsPath() { return extensionSettingsPathFor(parameterFilePath()); }

void resetExtensionSettings() {
  std::lock_guard<std::mutex> lock(stateMutex());
  // The registry stays, so the options remain known and read as their defaults until a value is
  // loaded or set again.
  state() = State{};
}

}  // namespace velkora
