#pragma once

namespace velkora {

// The full profile report (every section) into the upper pane.
void writeFullProfileReport();

}  // namespace velkora
