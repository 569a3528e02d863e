#pragma once
// The calls other threads hand to the main thread (Platform::runOnMainThread),
// shared by both platform implementations. A caller queues its call and
// blocks until the thread that owns the windows has run it; the owner runs
// the queue from its event loop (Qt) or while it waits for the worker
// (headless). Everything is guarded by a std::mutex, so a queued call and
// what it touches are ordered for the caller, the owner and ThreadSanitizer
// alike.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace velkora::platform {

class MainThreadCalls {
 public:
  // The thread constructing the queue owns it.
  MainThreadCalls() : owner_(std::this_thread::get_id()) {}
  MainThreadCalls(const MainThreadCalls&) = delete;
  MainThreadCalls& operator=(const MainThreadCalls&) = delete;

  bool onOwnerThread() const { return std::this_thread::get_id() == owner_; }

  // Any thread but the owner: queues fn, calls wakeOwner (which may be empty)
  // once the call is queued, and returns when the owner has run fn.
  void runAndWait(const std::function<void()>& fn, const std::function<void()>& wakeOwner);

  // Owner thread: runs the queued calls in the order they came, including
  // those queued while it runs; returns how many ran.
  int runPending();

  // Owner thread: waits up to `timeout` for a call to be queued; true when
  // one is waiting.
  bool waitForCall(std::chrono::milliseconds timeout);

 private:
  struct Call {
    const std::function<void()>* fn;
    bool done = false;
  };

  const std::thread::id owner_;
  std::mutex mutex_;
  std::condition_variable changed_;  // a call queued or a call done
  std::deque<Call*> queue_;
};

}  // namespace velkora::platform
