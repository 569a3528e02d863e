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

#include <cstddef>
#include <memory>
#include <vector>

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

// --- per-thread instances ---------------------------------------------------
//
// A pipeline that runs on many threads at once (the season summary's
// workers: load, analysis and prediction of one ride each) must not share the
// slots it reads and writes. Each such slot keeps its process-wide instance
// and adds a ThreadInstance beside it; its accessor returns the calling
// thread's own copy while a ThreadStateScope is open on the thread, and the
// process-wide instance otherwise (every other thread, and the thread itself
// before and after):
//
//   ThreadStateSnapshot snapshot;           // the owning thread: copies of every slot
//   ... on each worker:
//   ThreadStateScope scope(snapshot);       // this thread works on its own copies
//   runActivityLoad(buffer);                // activityModel() is the worker's
//
// The snapshot is taken where the process-wide state is not being written
// (the thread that owns it); workers only read it. Nothing a worker does
// reaches the process-wide instances.

inline constexpr int kMaxThreadInstances = 16;
// The calling thread's copies, by slot number; nullptr outside a scope.
inline thread_local void* t_threadInstances[kMaxThreadInstances] = {};

struct ThreadInstanceOps {
  void* (*clone)(const void* from);
  void (*assign)(void* to, const void* from);
  void (*destroy)(void* instance);
  const void* global;
};
// Registers a slot during static initialisation; returns its number.
int registerThreadInstance(const ThreadInstanceOps& ops);

template <class T>
class ThreadInstance {
 public:
  explicit ThreadInstance(T& global)
      : global_(global),
        slot_(registerThreadInstance(
            {[](const void* from) -> void* { return new T(*static_cast<const T*>(from)); },
             [](void* to, const void* from) { *static_cast<T*>(to) = *static_cast<const T*>(from); },
             [](void* instance) { delete static_cast<T*>(instance); }, &global})) {}
  ThreadInstance(const ThreadInstance&) = delete;
  ThreadInstance& operator=(const ThreadInstance&) = delete;

  // The calling thread's instance.
  T& get() const {
    void* own = t_threadInstances[slot_];
    return own != nullptr ? *static_cast<T*>(own) : global_;
  }

 private:
  T& global_;
  int slot_;
};

// Copies of every registered slot's process-wide instance.
class ThreadStateSnapshot {
 public:
  ThreadStateSnapshot();
  ~ThreadStateSnapshot();
  ThreadStateSnapshot(const ThreadStateSnapshot&) = delete;
  ThreadStateSnapshot& operator=(const ThreadStateSnapshot&) = delete;
  const void* instance(int slot) const { return copies_[static_cast<size_t>(slot)]; }

 private:
  std::vector<void*> copies_;
};

// While open, the calling thread works on its own copies of a snapshot (and
// its progress calls reach no platform). Not nested.
class ThreadStateScope {
 public:
  explicit ThreadStateScope(const ThreadStateSnapshot& snapshot);
  ~ThreadStateScope();
  // The thread's copies back to the snapshot (before each job, so that no
  // job depends on what the one before it left).
  void restore();
  ThreadStateScope(const ThreadStateScope&) = delete;
  ThreadStateScope& operator=(const ThreadStateScope&) = delete;

 private:
  const ThreadStateSnapshot& snapshot_;
};

}  // namespace velkora
