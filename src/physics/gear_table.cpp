#include "physics/gear_table.h"

namespace velkora {

// Placeholder until the drivetrain model lands.
int buildGearTable() { return 0; }

}  // namespace velkora
