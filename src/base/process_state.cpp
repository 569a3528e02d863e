/*
 * Keeps two registries that fill during static initialisation: reset functions for process-wide
 * state, and clone, assign and destroy operations for state that threads may copy. A snapshot
 * clones each registered process-wide instance; a scope clones the snapshot into the calling
 * thread's table, where ThreadInstance::get finds it. The slot number is the common index into the
 * registry, the snapshot and the thread's table, so registration must be finished before the first
 * snapshot is taken.
 */
#include "base/process_state.h"

#include <cstdlib>
#include <vector>

#include "platform/platform.h"

namespace velkora {
namespace {

struct Slot {
  void (*reset)();
  ResetOrder order;
};

// Constructed on first use: slots register during static initialisation, in
// whatever order the translation units run.
std::vector<Slot>& slots() {
  // A function-local static exists from the first call on, whereas a namespace-scope vector might
  // not yet be constructed when another translation unit registers.
  static std::vector<Slot> registered;
  return registered;
}

std::vector<ThreadInstanceOps>& threadSlots() {
  static std::vector<ThreadInstanceOps> registered;
  return registered;
}

}  // namespace

// The returned number is the position in the registry and also the index into t_threadInstances,
// so entries are only ever appended. The first slot gets 0 and the sixteenth 15; a seventeenth
// aborts, as the thread's table has no place for it.
int registerThreadInstance(const ThreadInstanceOps& ops) {
  std::vector<ThreadInstanceOps>& all = threadSlots();
  // A fixed number of places: a slot beyond them is a build error in waiting.
  if (all.size() >= static_cast<size_t>(kMaxThreadInstances)) std::abort();
  all.push_back(ops);
  return static_cast<int>(all.size() - 1);
}

// Copies in slot order, so that copies_[i] belongs to slot i. It reads the process-wide instances
// directly, even if the calling thread has copies of its own.
ThreadStateSnapshot::ThreadStateSnapshot() {
  for (const ThreadInstanceOps& ops : threadSlots()) copies_.push_back(ops.clone(ops.global));
}

// Each copy is destroyed through the operations of its own slot, because a void pointer does not
// carry the type to delete.
ThreadStateSnapshot::~ThreadStateSnapshot() {
  const std::vector<ThreadInstanceOps>& all = threadSlots();
  for (size_t i = 0; i < copies_.size(); ++i) all[i].destroy(copies_[i]);
}

// Once the table is filled, get() on this thread returns these copies. The snapshot is held by
// reference for restore(), so it has to outlive the scope.
ThreadStateScope::ThreadStateScope(const ThreadStateSnapshot& snapshot) : snapshot_(snapshot) {
  const std::vector<ThreadInstanceOps>& all = threadSlots();
  for (size_t i = 0; i < all.size(); ++i) t_threadInstances[i] = all[i].clone(snapshot.instance(static_cast<int>(i)));
  platform::muteProgressOnThisThread(true);
}

// Assigns into the existing copies instead of cloning again, so references obtained from get()
// earlier in the scope stay valid.
void ThreadStateScope::restore() {
  const std::vector<ThreadInstanceOps>& all = threadSlots();
  for (size_t i = 0; i < all.size(); ++i) all[i].assign(t_threadInstances[i], snapshot_.instance(static_cast<int>(i)));
}

ThreadStateScope::~ThreadStateScope() {
  const std::vector<ThreadInstanceOps>& all = threadSlots();
  for (size_t i = 0; i < all.size(); ++i) {
    all[i].destroy(t_threadInstances[i]);
    // Without this, get() would return the deleted copy; a null entry sends it back to the
    // process-wide instance.
    t_threadInstances[i] = nullptr;
  }
  platform::muteProgressOnThisThread(false);
}

ProcessStateSlot::ProcessStateSlot(void (*reset)(), ResetOrder order) { slots().push_back({reset, order}); }

void resetProcessState() {
  // Goes through the list once per order, so registration order across translation units does not
  // matter between the groups. Slots registered as Data, Threads, Data run as second, first,
  // third. Threads must stop first, or a worker could still write to a record that has just been
  // reset.
  for (const ResetOrder order : {ResetOrder::Threads, ResetOrder::Data}) {
    for (const Slot& slot : slots()) {
      if (slot.order == order) slot.reset();
    }
  }
}

}  // namespace velkora
