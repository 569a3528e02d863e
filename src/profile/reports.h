#pragma once
// The current profile and condition reports: what the physical model will
// use, written into the upper pane (replacing its contents).

#include <cstdint>

#include "app/command_executor.h"

namespace velkora {

struct SettingsRecord;

// Section masks of the profile report.
enum ProfileSection : uint32_t {
  kProfileHuman = 1,
  kProfileEquipment = 2,
  kProfileShifting = 4,
  kProfileWheel = 8,
  kProfileTyre = 16,
  kProfileBrake = 32,
  kProfilePowerLoss = 64,
  kProfileAssist = 128,
  kProfileAll = 255,
};

// Section masks of the condition report.
enum ConditionSection : uint32_t {
  kConditionCourse = 1,
  kConditionPeloton = 2,
  kConditionAll = 3,
};

// Values from profileRecord(); the profile file name from `settings`.
void writeProfileReport(const SettingsRecord& settings, uint32_t sectionMask);
// Values from the condition copy in profileRecord().
void writeConditionReport(uint32_t sectionMask);
// Every section of the profile report, file name from workingSettings().
void writeFullProfileReport();

// Commands 501..508 (one section each), 509 (all sections) and 512 (the
// condition); the upper pane gets the focus afterwards.
void runReportCommand(CommandId id);
void registerReportCommands();

}  // namespace velkora
