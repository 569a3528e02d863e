#pragma once
// The simulation kinds of the program, registered with the executor: each
// kind's unit gives its registration (frame and pieces); a kind whose unit is
// not built yet registers its frame only.

namespace velkora {

// Registers every kind 0..5.
void registerSimulationKinds();
// For tests: forgets every registration (fakes included) and registers the
// program's kinds again.
void resetSimulationKinds();

}  // namespace velkora
