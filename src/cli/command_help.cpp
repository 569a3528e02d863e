#include "cli/command_help.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/command_executor.h"
#include "base/settings.h"
#include "base/settings_fields.h"
#include "cli/command_names.h"
#include "fit_tools/fit_tool_common.h"
#include "platform/dialog_model.h"
#include "platform/headless/dialog_driver.h"
#include "platform/headless/headless_platform.h"
#include "simulation/simulation_executor.h"

namespace velkora::cli {
namespace {

struct FileUse {
  int id;
  const char* files;
  int most;  // FILE arguments at most, -1 for as many as the dialog has rows
};

// FILE arguments of the commands that take files; every other worker command
// and the reports take none.
constexpr FileUse kFileUses[] = {
    {322, "PROFILE.pro", 1},
    {323, "PROFILE.pro", 1},
    {901, "RIDE.fit", 1},
    {902, "RIDE.fit", 1},
    {903, "RIDE.fit", 1},
    {904, "RIDE.fit OUT.fit", 2},
    {905, "FIRST.fit SECOND.fit [MORE.fit...] OUT.fit", -1},
    {906, "SOURCE.fit OUT.fit", 2},
    {907, "SOURCE.fit OUT.fit", 2},
    {908, "SOURCE.fit PART.fit", 2},
    {909, "SOURCE.fit OUT.fit", 2},
    {910, "RIDE.fit OUT.fit", 2},
    {911, "BROKEN.fit FIXED.fit", 2},
    {912, "SOURCE.fit OUT.fit", 2},
    {991, "SOURCE.fit OUT.fit", 2},
    {992, "SOURCE.fit DUMP.csv", 2},
};

// A simulation is built when its kind registered a run, not only its frame.
bool built(int id) {
  if (id >= 801 && id <= 806) {
    const SimulationKindRegistration* kind = simulationKindRegistration(id - 801);
    return kind != nullptr && kind->run != nullptr;
  }
  return hasDriver(id);
}

bool runsHeadless(int id) { return isWorkerCommand(id) || (id >= 501 && id <= 512) || id == 322 || id == 323; }

bool sameBytes(const SettingsRecord& a, const SettingsRecord& b, const RecordField& f, uint32_t i) {
  const uint32_t size = f.type == FieldType::Char ? f.size() : f.elementSize();
  const uint32_t offset = f.type == FieldType::Char ? f.offset : f.offset + i * f.elementSize();
  return std::memcmp(reinterpret_cast<const char*>(&a) + offset, reinterpret_cast<const char*>(&b) + offset, size) == 0;
}

// The names of the settings elements that differ between a and b.
std::string changedFields(const SettingsRecord& a, const SettingsRecord& b) {
  std::string names;
  for (const RecordField& f : settingsFields()) {
    const uint32_t elements = f.type == FieldType::Char ? 1 : f.count;
    for (uint32_t i = 0; i < elements; ++i) {
      if (sameBytes(a, b, f, i)) continue;
      if (!names.empty()) names += ", ";
      names += elementName(f, i);
    }
  }
  return names;
}

int checkButton(const platform::DialogModel& dialog) {
  for (const platform::Control& c : dialog.controls())
    if (c.kind == platform::ControlKind::Button && c.role == platform::ButtonRole::Check) return c.id;
  return 0;
}

std::string limitText(const platform::Control& c, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", v);
  return c.integer ? std::to_string(static_cast<long long>(std::llround(v))) : std::string(buf);
}

// Changes one control the way a user would and accepts the dialog; the
// dialog is then closed without starting the command. Returns the settings
// fields the acceptance wrote.
// index -1 changes nothing: the settings as the dialog stores them when it
// is accepted as it opens (the opening may adjust values to the loaded
// activity), which the changes of single controls are compared with.
// The check boxes of `enablers` (indices) are clicked first: the control
// they enable is then probed against the dialog with only those clicks.
bool acceptDialog(platform::HeadlessPlatform& headless, CommandId id, int index, SettingsRecord& after,
                  const std::vector<int>& enablers = {}) {
  const SettingsRecord before = workingSettings();
  bool accepted = false;
  headless.dialogScript = [&](platform::DialogModel& dialog) {
    platform::DialogDriver driver(dialog);
    for (int e : enablers) driver.click(dialog.controls()[static_cast<size_t>(e)].id);
    const platform::Control& c = dialog.controls()[static_cast<size_t>(index < 0 ? 0 : index)];
    switch (index < 0 ? platform::ControlKind::Heading : c.kind) {
      case platform::ControlKind::Number: {
        // A value one step inside the limits from where the field opens.
        const double v = c.value + c.step <= c.max ? c.value + c.step : c.value - c.step;
        driver.type(c.id, c.integer ? platform::formatInteger("%d", v) : platform::formatReal("%.6lf", v));
        break;
      }
      case platform::ControlKind::CheckBox:
        driver.click(c.id);
        break;
      case platform::ControlKind::Radio: {
        // The chosen option of a group: choose another one of the group, so
        // the group's field changes.
        int other = c.id;
        if (c.checked) {
          for (const platform::Control& o : dialog.controls())
            if (o.kind == platform::ControlKind::Radio && o.radioGroup == c.radioGroup && o.id != c.id && o.enabled)
              other = o.id;
        }
        driver.click(other);
        break;
      }
      case platform::ControlKind::Combo:
        if (c.items.size() > 1) driver.select(c.id, c.selection == 0 ? 1 : 0);
        break;
      default:
        break;
    }
    // A dialog whose acceptance also checks files (the FIT tools, 904, 910)
    // stores its inputs without them; the others are accepted by their button.
    if (dialog.checkInputs().empty() && dialog.storeInputs()) {
      accepted = true;
    } else if (const int button = checkButton(dialog)) {
      accepted = driver.press(button).has_value();
    }
    return 2;  // closed: the command does not start
  };
  selectCommand(id);
  headless.dialogScript = nullptr;
  after = workingSettings();
  workingSettings() = before;
  return accepted;
}

std::string probeControl(platform::HeadlessPlatform& headless, CommandId id, int index, const SettingsRecord& asOpened,
                         const std::vector<int>& enablers = {}) {
  SettingsRecord after{};
  return acceptDialog(headless, id, index, after, enablers) ? changedFields(asOpened, after) : std::string();
}

// The check boxes (one, or two in a row) whose clicks enable the control of
// that index; empty when none do.
std::vector<int> enablersOf(platform::HeadlessPlatform& headless, CommandId id, int index) {
  std::vector<int> found;
  headless.dialogScript = [&](platform::DialogModel& dialog) {
    platform::DialogDriver driver(dialog);
    const auto enabled = [&](size_t k) { return dialog.controls()[k].enabled; };
    const auto isBox = [&](size_t k) { return dialog.controls()[k].kind == platform::ControlKind::CheckBox; };
    const size_t n = dialog.controls().size();
    // One box first, then two in a row.
    for (int clicks = 1; clicks <= 2 && found.empty(); ++clicks) {
      for (size_t e = 0; e < n && found.empty(); ++e) {
        if (!isBox(e) || !enabled(e)) continue;
        driver.click(dialog.controls()[e].id);
        if (clicks == 1 && enabled(static_cast<size_t>(index))) found = {static_cast<int>(e)};
        for (size_t f = 0; clicks == 2 && f < n && found.empty(); ++f) {
          if (f == e || !isBox(f) || !enabled(f)) continue;
          driver.click(dialog.controls()[f].id);
          if (enabled(static_cast<size_t>(index))) found = {static_cast<int>(e), static_cast<int>(f)};
          driver.click(dialog.controls()[f].id);
        }
        driver.click(dialog.controls()[e].id);
      }
    }
    return 2;
  };
  selectCommand(id);
  headless.dialogScript = nullptr;
  return found;
}

// The FILE argument a path edit takes: the FIT tools fill their source rows
// with the FILEs in order and the destination row with the last one; the
// other dialogs answer their browse buttons in order.
std::string fileArgumentOf(const std::vector<platform::Control>& controls, size_t index, int destinationEdit) {
  std::vector<int> paths;
  for (const platform::Control& c : controls)
    if (c.kind == platform::ControlKind::Button && c.browse && c.browseTarget != 0) paths.push_back(c.browseTarget);
  const int id = controls[index].id;
  if (id == destinationEdit || (destinationEdit == 0 && !paths.empty() && paths.back() == id)) return "last FILE";
  for (size_t k = 0; k < paths.size(); ++k)
    if (paths[k] == id) return "FILE " + std::to_string(k + 1);
  return std::string();
}

const char* kindName(platform::ControlKind kind) {
  switch (kind) {
    case platform::ControlKind::Number:
      return "number";
    case platform::ControlKind::Text:
      return "text";
    case platform::ControlKind::CheckBox:
      return "check box";
    case platform::ControlKind::Radio:
      return "option";
    case platform::ControlKind::Combo:
      return "list";
    default:
      return "";
  }
}

}  // namespace

const char* commandFiles(int id) {
  if (!runsHeadless(id)) return nullptr;
  for (const FileUse& use : kFileUses)
    if (use.id == id) return use.files;
  return "";
}

int commandMostFiles(int id) {
  for (const FileUse& use : kFileUses)
    if (use.id == id) return use.most;
  return 0;
}

void printCommandList() {
  std::printf("%-4s  %-28s  %-9s  %-7s  %s\n", "id", "name", "runs", "built", "files");
  for (const CommandName& c : commandNames()) {
    const char* files = commandFiles(c.id);
    const char* runs = files == nullptr ? "window" : isWorkerCommand(c.id) ? "worker" : "report";
    if (c.id == 322 || c.id == 323) runs = "file";
    const char* state = files == nullptr                                          ? "-"
                        : (isWorkerCommand(c.id) || (c.id >= 501 && c.id <= 512)) ? (built(c.id) ? "yes" : "no")
                                                                                  : "yes";
    std::printf("%-4d  %-28s  %-9s  %-7s  %s\n", c.id, c.name, runs, state, files ? files : "");
  }
}

void printCommandHelp(int id) {
  const std::string name(commandName(id));
  const char* files = commandFiles(id);
  std::printf("%d %s\n", id, name.c_str());
  if (files == nullptr) {
    std::printf("  runs in the desktop program only\n");
    return;
  }
  std::printf("  usage: velkora-cli run %s%s%s\n", name.c_str(), *files ? " " : "", files);
  if (!isWorkerCommand(id)) {
    std::printf("  no input dialog\n");
    return;
  }
  auto& headless = static_cast<platform::HeadlessPlatform&>(platform::current());
  std::string title;
  std::vector<platform::Control> controls;
  int destinationEdit = 0;
  headless.dialogScript = [&](platform::DialogModel& dialog) {
    title = dialog.title();
    controls = dialog.controls();
    if (const auto* tool = dynamic_cast<const fit_tools::ToolDialog*>(&dialog))
      destinationEdit = tool->destinationEdit();
    return 2;
  };
  selectCommand(id);
  headless.dialogScript = nullptr;
  if (controls.empty()) {
    std::printf("  no input dialog%s\n",
                id >= 902 && id <= 904 ? " (it opens on a loaded activity: give RIDE.fit)" : "");
    return;
  }
  std::printf("  dialog \"%s\"; --set the fields below (stored units; the dialog shows its own)\n", title.c_str());
  std::printf("  %-36s  %-9s  %-10s  %-24s  %-8s  %-12s  %s\n", "input", "kind", "unit", "limits", "step", "opens with",
              "field");
  SettingsRecord asOpened{};
  if (!acceptDialog(headless, id, -1, asOpened)) asOpened = workingSettings();
  for (size_t i = 0; i < controls.size(); ++i) {
    const platform::Control& c = controls[i];
    const char* kind = kindName(c.kind);
    if (*kind == '\0') continue;
    std::string limits, step, now = c.editText;
    if (c.kind == platform::ControlKind::Number) {
      limits = limitText(c, c.min) + " .. " + limitText(c, c.max);
      step = limitText(c, c.step);
    } else if (c.kind == platform::ControlKind::Combo) {
      for (size_t k = 0; k < c.items.size(); ++k) limits += (k ? " | " : "") + std::to_string(k) + " " + c.items[k];
      now = c.selection >= 0 && static_cast<size_t>(c.selection) < c.items.size()
                ? c.items[static_cast<size_t>(c.selection)]
                : "";
    } else if (c.kind == platform::ControlKind::CheckBox || c.kind == platform::ControlKind::Radio) {
      now = c.checked ? "on" : "off";
    }
    std::string fields;
    if (c.kind == platform::ControlKind::Text) {
      fields = fileArgumentOf(controls, i, destinationEdit);
    } else if (c.enabled) {
      fields = probeControl(headless, id, static_cast<int>(i), asOpened);
    } else if (const std::vector<int> enablers = enablersOf(headless, id, static_cast<int>(i)); !enablers.empty()) {
      // Probed with the check boxes that enable it clicked, against the
      // dialog with only those clicks.
      SettingsRecord withEnablers{};
      if (!acceptDialog(headless, id, -1, withEnablers, enablers)) withEnablers = asOpened;
      fields = probeControl(headless, id, static_cast<int>(i), withEnablers, enablers);
      std::string boxes;
      for (int e : enablers) boxes += (boxes.empty() ? "\"" : " and \"") + controls[static_cast<size_t>(e)].text + "\"";
      if (!fields.empty()) fields += " (with " + boxes + " clicked)";
    } else {
      fields = "(disabled as it opens)";
    }
    if (fields.empty()) fields = "-";
    const std::string& caption = c.text.empty() ? c.label : c.text;
    std::printf("  %-36s  %-9s  %-10s  %-24s  %-8s  %-12s  %s\n", caption.c_str(), kind, c.unit.c_str(), limits.c_str(),
                step.c_str(), now.c_str(), fields.c_str());
  }
}

}  // namespace velkora::cli
