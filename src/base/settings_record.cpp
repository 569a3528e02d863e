/*
 * Holds the saved and the working settings record and returns them by reference; the reset goes
 * through the same accessors, so it clears the very instances that callers see.
 */
#include "base/settings_record.h"

#include <cstring>

#include "base/process_state.h"

namespace velkora {
namespace {
SettingsRecord g_saved{};
const ThreadInstance<SettingsRecord> kSavedThreadInstance(g_saved);
SettingsRecord g_working{};
const ThreadInstance<SettingsRecord> kWorkingThreadInstance(g_working);
const ProcessStateSlot kSettingsSlot(resetSettingsRecords);
}  // namespace

SettingsRecord& savedSettings() { return kSavedThreadInstance.get(); }
SettingsRecord& workingSettings() { return kWorkingThreadInstance.get(); }

void resetSettingsRecords() {
  std::memset(&savedSettings(), 0, sizeof savedSettings());
  std::memset(&workingSettings(), 0, sizeof workingSettings());
}

}  // namespace velkora
