/*
 * Keeps the one profile record behind a thread-instance accessor and passes its zero-filling reset
 * to a process-state slot during static initialization.
 */
#include "base/profile_record.h"

#include <cstring>

#include "base/process_state.h"

namespace velkora {
namespace {
ProfileRecord g_profile{};
const ThreadInstance<ProfileRecord> kProfileThreadInstance(g_profile);
const ProcessStateSlot kProfileSlot(resetProfileRecord);
}  // namespace

ProfileRecord& profileRecord() { return kProfileThreadInstance.get(); }

void resetProfileRecord() { std::memset(&profileRecord(), 0, sizeof profileRecord()); }

}  // namespace velkora
