#include "physics/profile_derivation.h"

namespace velkora {

// Placeholder until the environment and resistance model lands.
int deriveProfileValues() { return 0; }

}  // namespace velkora
