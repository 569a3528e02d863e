/*
 * Holds the process's one ProfileRecord, zero at start and after each reset.
 */
#include "profile/profile_record.h"

#include <cstring>

namespace velkora {
namespace {
ProfileRecord g_profile{};
}  // namespace

ProfileRecord& profileRecord() { return g_profile; }

void resetProfileRecord() { std::memset(&g_profile, 0, sizeof g_profile); }

}  // namespace velkora
