#include "cli/dialog_checks.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/record_layout.h"
#include "base/settings.h"
#include "platform/dialog_model.h"
#include "platform/headless/headless_platform.h"

namespace velkora::cli {
namespace {

uint8_t* elementBytes(SettingsRecord& s, const FieldElement& e) {
  return reinterpret_cast<uint8_t*>(&s) + e.field->offset + e.index * e.field->elementSize();
}

const uint8_t* elementBytes(const SettingsRecord& s, const FieldElement& e) {
  return reinterpret_cast<const uint8_t*>(&s) + e.field->offset + e.index * e.field->elementSize();
}

// The element of both the working and the saved copy (the dialog opens on
// one of them, as the preference says) takes its value from `from`.
void takeElement(const FieldElement& e, const SettingsRecord& from) {
  const uint32_t size = e.field->elementSize();
  std::memcpy(elementBytes(workingSettings(), e), elementBytes(from, e), size);
  std::memcpy(elementBytes(savedSettings(), e), elementBytes(from, e), size);
}

bool sameElement(const SettingsRecord& a, const SettingsRecord& b, const FieldElement& e) {
  return std::memcmp(elementBytes(a, e), elementBytes(b, e), e.field->elementSize()) == 0;
}

bool isGiven(const FieldElement& e, const std::vector<FieldElement>& given) {
  for (const FieldElement& g : given)
    if (g.field == e.field && g.index == e.index) return true;
  return false;
}

// The kind and variant fields choose the dialog's form rather than one of its
// inputs; the texts are paths.
bool candidate(const RecordField& f) {
  const std::string_view name = f.name;
  return f.type != FieldType::Char && !name.ends_with("Kind") && !name.ends_with("Variant");
}

// The element of the stored settings whose first-run value makes the dialog
// pass the check that failed (or fail a later one).
bool moves(const DialogVerdict& before, const DialogVerdict& after) {
  if (after.message.empty()) return true;
  if (before.failedField != 0) return after.failedField != before.failedField;
  return after.message != before.message;
}

}  // namespace

DialogVerdict checkCommandDialog(CommandId id) {
  auto& headless = static_cast<platform::HeadlessPlatform&>(platform::current());
  DialogVerdict verdict;
  const auto script = headless.dialogScript;
  headless.dialogScript = [&](platform::DialogModel& dialog) {
    verdict.opened = true;
    verdict.title = dialog.title();
    verdict.message = dialog.checkInputs();
    verdict.failedField = dialog.failedField();
    return 2;  // closed: the command does not start
  };
  selectCommand(id);
  headless.dialogScript = script;
  return verdict;
}

int checkDialogInputs(CommandId id, const std::vector<FieldElement>& given) {
  DialogVerdict verdict = checkCommandDialog(id);
  if (!verdict.opened || verdict.message.empty()) return 0;

  // A stored value (one not given with --set) that the dialog refuses: its
  // first-run value makes the failing check pass or another one fail.
  SettingsRecord firstRun{};
  applyDefaults(firstRun);
  bool replaced = true;
  while (!verdict.message.empty() && replaced) {
    replaced = false;
    for (const RecordField& f : settingsFields()) {
      if (!candidate(f)) continue;
      for (uint32_t i = 0; i < f.count && !replaced; ++i) {
        const FieldElement e{&f, i};
        if (isGiven(e, given) || sameElement(workingSettings(), firstRun, e)) continue;
        const SettingsRecord before = workingSettings();
        takeElement(e, firstRun);
        const DialogVerdict after = checkCommandDialog(id);
        if (!moves(verdict, after)) {
          takeElement(e, before);
          continue;
        }
        std::fprintf(stderr,
                     "velkora-cli: the parameter file's %s=%s is refused by the dialog \"%s\" (%s); "
                     "it takes the dialog's opening value %s\n",
                     elementName(f, i).c_str(), formatElement(f, &before, i).c_str(), verdict.title.c_str(),
                     verdict.message.c_str(), formatElement(f, &workingSettings(), i).c_str());
        verdict = after;
        replaced = true;
      }
      if (replaced) break;
    }
  }
  if (verdict.message.empty()) return 0;

  // What is still refused is a --set value when the dialog takes its
  // first-run value in place of the given ones.
  const SettingsRecord withGiven = workingSettings();
  for (const FieldElement& e : given) takeElement(e, firstRun);
  const bool givenRefused = !given.empty() && checkCommandDialog(id).message.empty();
  for (const FieldElement& e : given) takeElement(e, withGiven);
  if (!givenRefused) {
    std::fprintf(stderr, "velkora-cli: the dialog \"%s\" refuses the values of the parameter file: %s\n",
                 verdict.title.c_str(), verdict.message.c_str());
    return 1;
  }
  std::string names;
  for (const FieldElement& e : given) names += (names.empty() ? "" : ", ") + elementName(*e.field, e.index);
  std::fprintf(stderr, "velkora-cli: the dialog \"%s\" refuses a value given with --set (%s): %s\n",
               verdict.title.c_str(), names.c_str(), verdict.message.c_str());
  return 2;
}

}  // namespace velkora::cli
