#include "base/settings_record.h"

#include <cstring>

#include "base/process_state.h"

namespace velkora {
namespace {
SettingsRecord g_saved{};
SettingsRecord g_working{};
const ProcessStateSlot kSettingsSlot(resetSettingsRecords);
}  // namespace

SettingsRecord& savedSettings() { return g_saved; }
SettingsRecord& workingSettings() { return g_working; }

void resetSettingsRecords() {
  std::memset(&g_saved, 0, sizeof g_saved);
  std::memset(&g_working, 0, sizeof g_working);
}

}  // namespace velkora
