/*
 * Builds the three settings sheets and carries out what follows when one closes. A command id
 * reaches its setup function through runSheetCommand; that runs the sheet modally, so the pages
 * have finished writing before the settings are copied on. For profile and condition, the changed
 * flag then decides whether derived values, gear table and report are renewed. The report goes
 * through the replaceable function pointers in g_reports.
 */
#include "profile/sheets.h"

#include "base/process_state.h"
#include "base/settings.h"
#include "physics/gear_table.h"
#include "physics/profile_derivation.h"
#include "platform/platform.h"
#include "profile/pages_common.h"
#include "profile/pages_condition.h"
#include "profile/pages_preference.h"
#include "profile/pages_profile.h"
#include "profile/pages_running_gear.h"
#include "profile/profile_file.h"
#include "profile/profile_report.h"

namespace velkora::profile {
namespace {

// SheetReports holds functions without parameters, so the section mask is fixed here.
void writeFullConditionReport() { writeConditionReport(kConditionAll); }

const SheetReports kDefaultReports = {writeFullProfileReport, writeFullConditionReport};
SheetReports g_reports = kDefaultReports;
const ProcessStateSlot kSheetReportsSlot(resetSheetReports);

}  // namespace

// The reference is writable: a caller can replace either report or set it to null, which the setup
// functions test for before calling.
SheetReports& sheetReports() { return g_reports; }
void resetSheetReports() { g_reports = kDefaultReports; }

// The sheet takes ownership of its pages, and the order of the calls is the page order.
std::unique_ptr<platform::SheetModel> makeProfileSheet() {
  auto sheet = std::make_unique<platform::SheetModel>("profile");
  sheet->addPage(std::make_unique<HumanPage>());
  sheet->addPage(std::make_unique<EquipPage>());
  sheet->addPage(std::make_unique<ShiftPage>());
  sheet->addPage(std::make_unique<WheelPage>());
  sheet->addPage(std::make_unique<TyrePage>());
  sheet->addPage(std::make_unique<BrakePage>());
  sheet->addPage(std::make_unique<LossPage>());
  sheet->addPage(std::make_unique<AssistPage>());
  return sheet;
}

std::unique_ptr<platform::SheetModel> makeConditionSheet() {
  auto sheet = std::make_unique<platform::SheetModel>("condition");
  sheet->addPage(std::make_unique<CoursePage>());
  sheet->addPage(std::make_unique<PelotonPage>());
  return sheet;
}

std::unique_ptr<platform::SheetModel> makePreferenceSheet() {
  auto sheet = std::make_unique<platform::SheetModel>("preference");
  sheet->addPage(std::make_unique<PhysiologyPage>());
  sheet->addPage(std::make_unique<ProcessIntervalPage>());
  // One page class serves two pages; the property passed in tells them apart.
  sheet->addPage(std::make_unique<MaterialPage>(MaterialPage::Property::SpecificHeat));
  sheet->addPage(std::make_unique<MaterialPage>(MaterialPage::Property::Emittance));
  sheet->addPage(std::make_unique<GraphPage>());
  sheet->addPage(std::make_unique<InitialValuesPage>());
  sheet->addPage(std::make_unique<GpsPage>());
  return sheet;
}

int runProfileSheet() {
  auto sheet = makeProfileSheet();
  return platform::runModalSheet(*sheet);
}

int runConditionSheet() {
  auto sheet = makeConditionSheet();
  return platform::runModalSheet(*sheet);
}

int runPreferenceSheet() {
  auto sheet = makePreferenceSheet();
  return platform::runModalSheet(*sheet);
}

// The order matters: the copy into the profile record comes first because the derivation and the
// gear table follow from the record, and the report comes last so that it shows the new values.
// The copies run even when nothing changed.
void setupProfile() {
  runProfileSheet();
  SettingsRecord& working = workingSettings();
  copyProfileDefaults(savedSettings(), working);
  applyProfileFromSettings(working);
  if (!profileChanged()) return;
  deriveProfileValues();
  buildGearTable();
  if (sheetReports().profile) sheetReports().profile();
  // Cleared only after the report, so the next run of the sheet starts without a pending change.
  profileChanged() = false;
  platform::current().focusPane(platform::kUpperPane);
}

void setupCondition() {
  runConditionSheet();
  SettingsRecord& working = workingSettings();
  copyConditionDefaults(savedSettings(), working);
  applyConditionFromSettings(working);
  if (!conditionChanged()) return;
  deriveProfileValues();
  buildGearTable();
  if (sheetReports().condition) sheetReports().condition();
  conditionChanged() = false;
  platform::current().focusPane(platform::kUpperPane);
}

// Preferences are not part of the profile record, so nothing is derived or reported.
void setupPreference() {
  runPreferenceSheet();
  copyPreferenceDefaults(savedSettings(), workingSettings());
}

void runSheetCommand(CommandId id) {
  switch (id) {
    case 321:
      setupProfile();
      break;
    case 324:
      setupCondition();
      break;
    case 325:
      setupPreference();
      break;
    default:
      break;
  }
}

void registerSheetCommands() {
  registerImmediate(321, runSheetCommand);
  registerImmediate(324, runSheetCommand);
  registerImmediate(325, runSheetCommand);
}

}  // namespace velkora::profile
