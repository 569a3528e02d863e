// 50,000 report lines from the worker thread to the lower pane through the
// report sink, until the pane shows them.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <atomic>
#include <cstdio>
#include <thread>

#include "desktop/qt_platform.h"
#include "platform/platform.h"
#include "views/result_pane.h"

namespace {

using velkora::platform::qt::QtPlatform;
using velkora::views::ResultPane;

QApplication& application() {
  // QApplication keeps references to argc and argv, so both are static and outlive this call along
  // with the application.
  static int argc = 1;
  static char name[] = "velkora_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    // The platform plugin is picked while QApplication is constructed, so the variable is set
    // first; a value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

void BM_WorkerReportToLowerPane(benchmark::State& state) {
  application();
  const int lines = static_cast<int>(state.range(0));
  QtPlatform platform;
  velkora::platform::install(&platform);
  QWidget window;
  window.resize(800, 480);
  auto* upper = new ResultPane(&window);
  auto* lower = new ResultPane(&window);
  upper->setGeometry(0, 0, 800, 150);
  lower->setGeometry(0, 150, 800, 312);
  QLabel status(&window);
  QProgressBar bar(&window);
  platform.attachPanes(upper, lower);
  platform.attachStatusLine(&status, &bar);
  window.show();
  QApplication::processEvents();

  for (auto _ : state) {
    std::atomic<bool> done{false};
    // The lambda captures done and lines by reference, so the thread must be joined before the
    // iteration's scope ends.
    std::thread worker([&] {
      namespace p = velkora::platform;
      p::clearPane(p::kLowerPane);
      p::setStatusText("status : a long report");
      p::showProgress();
      for (int i = 0; i < lines; ++i) {
        p::appendLine(p::kLowerPane, "\t%s\t\t:%9.3lf kph\t:%7.1lf W\n", "velocity", i * 0.01, i * 0.5);
        // Integer division: with 50,000 lines the value moves up once every 500 lines and ends at
        // 99.
        p::setProgress(i * 100 / lines);
      }
      p::hideProgress();
      // The hand-back: runs on the GUI thread after everything before it.
      p::current().runOnMainThread([&] { done = true; });
    });
    while (!done.load()) QApplication::processEvents(QEventLoop::AllEvents, 5);
    worker.join();
    // Paints at once instead of queueing an update, so drawing the final text counts in the
    // measured time.
    lower->viewport()->repaint();
    // Each line ends in a newline, which leaves one empty block at the end: 50,000 lines make
    // 50,001 blocks. Text kept from an earlier iteration would also break the count.
    if (lower->document()->blockCount() != lines + 1) state.SkipWithError("lines missing");
  }
  state.SetItemsProcessed(state.iterations() * lines);
  // The platform is a local object, so it is uninstalled before it goes out of scope.
  velkora::platform::install(nullptr);
}

BENCHMARK(BM_WorkerReportToLowerPane)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
