#include "profile/profile_report.h"

namespace velkora {

// Placeholder until the profile and condition reports land.
void writeFullProfileReport() {}

}  // namespace velkora
