// A 10-hour ride at 1 s (36,000 records) through commands 901 and 902 in the
// desktop main window: menu action, load and summary report, dialog 2052, the
// track analysis and the remarkable-fields table, until the lower pane shows
// the whole report. The two dialogs are answered at once (the open dialog with
// the ride, dialog 2052 with Express over its opening values), so the time is
// the program's own.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <clocale>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "activity/express_source_data.h"
#include "app/command_executor.h"
#include "base/parameter_file.h"
#include "base/profile_record.h"
#include "base/settings.h"
#include "base/settings_record.h"
#include "desktop/main_window_widget.h"
#include "desktop/qt_platform.h"
#include "gui_bench_support.h"
#include "logic/command_registration.h"
#include "logic/main_window.h"
#include "platform/dialog_model.h"
#include "platform/platform.h"
#include "views/result_pane.h"

namespace {

using namespace velkora;
using namespace velkora::bench;

void BM_LoadAndExpressTenHoursInTheWindow(benchmark::State& state) {
  application();
  QTemporaryDir dir;
  if (!dir.isValid()) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string ride = dir.filePath(QStringLiteral("ten-hours.fit")).toStdString();
  if (!ride_fixture::buildRide(noisyRide(kTenHours)).write(ride)) {
    state.SkipWithError("ride not written");
    return;
  }

  // The start-up of the desktop program, with its parameter file in the
  // temporary directory and without the single-instance lock.
  resetCommandExecutor();
  resetSettingsRecords();
  resetProfileRecord();
  resetParameterFileState();
  resetMainWindow();
  setParameterFilePath(dir.filePath(QStringLiteral("Velkora.par")).toStdString());
  AnsweringPlatform qtPlatform{ExpressSourceDataDialog::kExpress, ExpressSourceDataDialog::kCancel};
  qtPlatform.ride = ride;
  platform::install(&qtPlatform);
  readParameterFile();
  placeWindow();
  registerCommands();
  registerMainWindowCommands();
  platform::qt::registerPaneCommands();
  {
    MainWindowWidget window(qtPlatform);
    const SettingsRecord& saved = savedSettings();
    window.setGeometry(saved.windowLeft, saved.windowTop, saved.windowRight - saved.windowLeft,
                       saved.windowBottom - saved.windowTop);
    if (!onMainWindowCreated(window)) {
      state.SkipWithError("main window not created");
    } else {
      window.show();
      QApplication::processEvents();
      views::ResultPane* lower = window.pane(platform::kLowerPane);
      qsizetype summaryChars = 0, paneChars = 0;
      int paneLines = 0;
      for (auto _ : state) {
        if (!runCommand(window, 901) || workerControl().lastResult != 0) {
          state.SkipWithError("901 failed");
          break;
        }
        summaryChars = lower->document()->characterCount();
        if (!runCommand(window, 902) || workerControl().lastResult != 0) {
          state.SkipWithError("902 failed");
          break;
        }
        // The pane as the user sees it: laid out and painted.
        lower->viewport()->repaint();
        paneChars = lower->document()->characterCount();
        paneLines = lower->document()->blockCount();
        // Every record of the ride moves, so the table holds a row for each.
        if (qtPlatform.pendingCalls() != 0 || paneLines < static_cast<int>(kTenHours)) {
          state.SkipWithError("902 report incomplete");
          break;
        }
      }
      state.counters["pane_chars"] = static_cast<double>(paneChars);
      state.counters["pane_lines"] = static_cast<double>(paneLines);
      state.counters["summary_chars"] = static_cast<double>(summaryChars);
      waitUntil([] { return workerControl().currentCommand.load() == 0; });
      onMainWindowCloseRequest();
    }
  }
  platform::install(nullptr);
  resetCommandExecutor();
  resetMainWindow();
  resetParameterFileState();
}
BENCHMARK(BM_LoadAndExpressTenHoursInTheWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
