/*
 * Keeps both change flags as process-wide variables, handed out by reference, and gives their
 * reset function to a static ProcessStateSlot.
 */
#include "profile/change_flags.h"

#include "base/process_state.h"

namespace velkora::profile {
namespace {
bool g_profileChanged = false;
bool g_conditionChanged = false;
const ProcessStateSlot kChangeFlagsSlot(resetChangeFlags);
}  // namespace

bool& profileChanged() { return g_profileChanged; }
bool& conditionChanged() { return g_conditionChanged; }

void resetChangeFlags() {
  g_profileChanged = false;
  g_conditionChanged = false;
}

}  // namespace velkora::profile
