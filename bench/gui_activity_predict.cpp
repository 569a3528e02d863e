// A 10-hour ride at 1 s (36,000 records) through command 903 in the desktop
// main window, after 901 has loaded it: menu action, dialog 2053, the track
// analysis, the prediction with braking detection, the analysed summary and
// the remarkable-fields table with the predicted and braking columns, until
// the lower pane shows the whole report. The dialog is answered at once
// (Analysis over its opening values), so the time is the program's own.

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

#include "activity/prediction.h"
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

void BM_AnalyseAndPredictTenHoursInTheWindow(benchmark::State& state) {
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
  AnsweringPlatform qtPlatform{AnalyseAndPredictDialog::kAnalysis, AnalyseAndPredictDialog::kCancel};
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
      workingSettings().gpsDetectBraking = 1;
      if (!runCommand(window, 901) || workerControl().lastResult != 0) state.SkipWithError("901 failed");
      summaryChars = lower->document()->characterCount();
      for (auto _ : state) {
        if (!runCommand(window, 903) || workerControl().lastResult != 0) {
          state.SkipWithError("903 failed");
          break;
        }
        // The pane as the user sees it: laid out and painted.
        lower->viewport()->repaint();
        paneChars = lower->document()->characterCount();
        paneLines = lower->document()->blockCount();
        if (qtPlatform.pendingCalls() != 0 || paneLines < static_cast<int>(kTenHours)) {
          state.SkipWithError("903 report incomplete");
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
BENCHMARK(BM_AnalyseAndPredictTenHoursInTheWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
