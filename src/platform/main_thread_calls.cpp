/*
 * Passes calls to the owner thread through a queue and blocks each caller until its call has run,
 * with one condition variable for both sides.
 */
#include "platform/main_thread_calls.h"

namespace velkora::platform {

void MainThreadCalls::runAndWait(const std::function<void()>& fn, const std::function<void()>& wakeOwner) {
  // Lives on this stack while the queue holds a pointer to it, so this method must not return
  // before done is set.
  Call call{&fn};
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(&call);
  }
  changed_.notify_all();
  if (wakeOwner) wakeOwner();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return call.done; });
}

int MainThreadCalls::runPending() {
  int ran = 0;
  for (;;) {
    Call* call = nullptr;
    {
      // This lock ends before fn runs, so other threads can queue calls meanwhile.
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return ran;
      call = queue_.front();
      queue_.pop_front();
    }
    (*call->fn)();
    ++ran;
    {
      std::lock_guard lock(mutex_);
      call->done = true;
    }
    changed_.notify_all();
  }
}

bool MainThreadCalls::waitForCall(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return !queue_.empty(); });
}

}  // namespace velkora::platform
