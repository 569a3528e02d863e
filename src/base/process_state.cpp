#include "base/process_state.h"

#include <vector>

namespace velkora {
namespace {

struct Slot {
  void (*reset)();
  ResetOrder order;
};

// Constructed on first use: slots register during static initialisation, in
// whatever order the translation units run.
std::vector<Slot>& slots() {
  static std::vector<Slot> registered;
  return registered;
}

}  // namespace

ProcessStateSlot::ProcessStateSlot(void (*reset)(), ResetOrder order) {
  slots().push_back({reset, order});
}

void resetProcessState() {
  for (const ResetOrder order : {ResetOrder::Threads, ResetOrder::Data}) {
    for (const Slot& slot : slots()) {
      if (slot.order == order) slot.reset();
    }
  }
}

}  // namespace velkora
