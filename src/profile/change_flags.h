#pragma once

namespace velkora::profile {

// Set by the profile pages and the condition pages when they store their
// values; read and cleared by the sheet commands, cleared by a profile load
// and at start-up.
bool& profileChanged();
bool& conditionChanged();
void resetChangeFlags();

}  // namespace velkora::profile
