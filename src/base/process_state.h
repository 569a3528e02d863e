#pragma once
// Process-wide state and its one reset. Every process-wide slot of the
// program (the settings records, the ProfileRecord, the SimulationState, the
// loaded activity, the graph store, the registrations, ...) lives in one
// source file and registers its reset there with a ProcessStateSlot.
// resetProcessState() brings every slot linked into the program back to its
// state at start-up, before the front end registers its commands; tests call
// it before and after each case.
//
// The installed platform is not a slot: it belongs to the front end or the
// test fixture that installed it, and stays.

namespace velkora {

enum class ResetOrder {
  Threads,  // first: stops what runs on other threads (the worker)
  Data,     // then every record and registration
};

class ProcessStateSlot {
 public:
  // Registers `reset`; made as a static object beside the slot's state.
  explicit ProcessStateSlot(void (*reset)(), ResetOrder order = ResetOrder::Data);
  ProcessStateSlot(const ProcessStateSlot&) = delete;
  ProcessStateSlot& operator=(const ProcessStateSlot&) = delete;
};

// Main thread, no command current or the platform still installed (the
// worker's hand-back is taken first): runs every registered reset, those of
// ResetOrder::Threads first, each group in registration order.
void resetProcessState();

}  // namespace velkora
