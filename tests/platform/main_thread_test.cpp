// The headless platform keeps the Qt platform's thread contract: what another
// thread hands to runOnMainThread runs on the thread that made the platform,
// only while that thread waits for it, and the caller is held until then.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/headless_platform.h"

namespace velkora::platform {
namespace {

// Checks how work passes between threads on the headless platform. A second thread hands over a
// call and is held until the test's own thread enters runMainThreadUntil(), which runs waiting
// calls until its condition holds. That wait must come before join(): joining first would block
// the one thread able to release the other. Variables filled by the second thread are read after
// the join, and the flags polled earlier are atomic.
TEST(HeadlessMainThread, CallsFromAnotherThreadRunOnTheMainThreadWhileItWaits) {
  HeadlessPlatform headless;
  const std::thread::id mainThread = std::this_thread::get_id();
  std::thread::id ranOn;
  std::atomic<bool> callerReturned{false};
  std::thread other([&] {
    headless.appendToPane(kLowerPane, "before ");
    headless.runOnMainThread([&] {
      ranOn = std::this_thread::get_id();
      headless.appendToPane(kLowerPane, "on main ");
    });
    callerReturned = true;
  });
  // Nobody runs main-thread calls yet: the caller is held.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // The first append, made directly from the other thread, has gone through, while the one inside
  // the handed-over call has not.
  EXPECT_FALSE(callerReturned);
  EXPECT_EQ(headless.paneText(kLowerPane), "before ");

  headless.runMainThreadUntil([&] { return callerReturned.load(); });
  other.join();
  EXPECT_EQ(ranOn, mainThread);
  EXPECT_EQ(headless.paneText(kLowerPane), "before on main ");
}

TEST(HeadlessMainThread, MainThreadOperationsAskedForElsewhereAreCarriedOver) {
  HeadlessPlatform headless;
  // The answers are queued before the other thread starts, so they are ready when its dialogs ask.
  headless.messageAnswers.push_back(MessageAnswer::No);
  headless.fileAnswers.push_back({true, "ride.fit"});
  MessageAnswer answer = MessageAnswer::Ok;
  bool chosen = false;
  std::string path;
  std::atomic<bool> finished{false};
  std::thread other([&] {
    answer = headless.messageBox("go on?", "confirmation", MessageButtons::YesNo);
    chosen = headless.openFileDialog(FileDialogSpec{"open file selected", {}, 0, "", true, false}, path);
    headless.enableMenuItem(902, false);
    headless.focusPane(kLowerPane);
    // Set last, so the main thread goes on serving calls until all four operations are done.
    finished = true;
  });
  headless.runMainThreadUntil([&] { return finished.load(); });
  other.join();
  EXPECT_EQ(answer, MessageAnswer::No);
  EXPECT_TRUE(chosen);
  EXPECT_EQ(path, "ride.fit");
  EXPECT_FALSE(headless.isMenuItemEnabled(902));
  EXPECT_EQ(headless.focusedPane(), kLowerPane);
  // The log keeps the order in which the other thread asked.
  EXPECT_EQ(headless.calls(), (std::vector<std::string>{
                                  "messageBox confirmation: go on?",
                                  "openFileDialog open file selected",
                                  "enableMenuItem 902 0",
                                  "focusPane 1",
                              }));
}

// Runs the call directly, with no runMainThreadUntil(). Queueing it would hang, as the waiting
// thread would be the one that has to run it.
TEST(HeadlessMainThread, CallOnTheMainThreadRunsAtOnce) {
  HeadlessPlatform headless;
  int runs = 0;
  headless.runOnMainThread([&] { ++runs; });
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace velkora::platform
