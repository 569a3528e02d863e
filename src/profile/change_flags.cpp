#include "profile/change_flags.h"

namespace velkora::profile {
namespace {
bool g_profileChanged = false;
bool g_conditionChanged = false;
}  // namespace

bool& profileChanged() { return g_profileChanged; }
bool& conditionChanged() { return g_conditionChanged; }

void resetChangeFlags() {
  g_profileChanged = false;
  g_conditionChanged = false;
}

}  // namespace velkora::profile
