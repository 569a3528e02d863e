#include "base/profile_record.h"

#include <cstring>

#include "base/process_state.h"

namespace velkora {
namespace {
ProfileRecord g_profile{};
const ProcessStateSlot kProfileSlot(resetProfileRecord);
}  // namespace

ProfileRecord& profileRecord() { return g_profile; }

void resetProfileRecord() { std::memset(&g_profile, 0, sizeof g_profile); }

}  // namespace velkora
