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

#include "../tests/activity/ride_fixture.h"
#include "activity/prediction.h"
#include "app/command_executor.h"
#include "app/command_registration.h"
#include "app/main_window.h"
#include "app/parameter_file.h"
#include "app/settings.h"
#include "app/settings_record.h"
#include "platform/dialog_model.h"
#include "platform/platform.h"
#include "platform/qt/main_window_widget.h"
#include "platform/qt/qt_platform.h"
#include "profile/profile_record.h"
#include "views/result_pane.h"

namespace {

using namespace velkora;
using platform::qt::MainWindowWidget;
using platform::qt::QtPlatform;

constexpr size_t kTenHours = 36000;

QApplication& application() {
  static int argc = 1;
  static char name[] = "velkora_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* made = new QApplication(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);
    return made;
  }();
  return *app;
}

// The desktop platform with the user's part of the two dialogs taken away:
// the open dialog picks `ride`, and a dialog model is accepted with its
// button 1 (Analysis for dialog 2053) as the user would click it.
class AnsweringPlatform : public QtPlatform {
 public:
  std::string ride;

  bool openFileDialog(const platform::FileDialogSpec& /*spec*/, std::string& path) override {
    flush();
    path = ride;
    return true;
  }
  int runDialog(platform::DialogModel& dialog) override {
    flush();
    return dialog.clickButton(AnalyseAndPredictDialog::kAnalysis).value_or(AnalyseAndPredictDialog::kCancel);
  }
};

// A ride with GPS noise, as the headless activity benchmark rides it:
// positions scatter by about a metre, altitude by a few decimetres, speed by
// a few per cent. Position, altitude, distance, speed and heart rate; no
// power.
ride_fixture::Ride noisyRide(size_t count) {
  ride_fixture::Ride ride =
      ride_fixture::straightRide(count, 8.0, ride_fixture::kGps | ride_fixture::kHeartRate);
  uint32_t seed = 12345;
  auto noise = [&seed](int span) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(2 * span + 1)) - span;
  };
  for (ride_fixture::Sample& s : ride.samples) {
    s.lat += noise(100);
    s.lon += noise(100);
    s.altitude = static_cast<uint16_t>(s.altitude + noise(2));
    s.speed = static_cast<uint16_t>(s.speed + noise(300));
  }
  return ride;
}

bool waitUntil(const std::function<bool()>& done, int ms = 60000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Triggers the menu action of a worker command and waits until the worker
// has handed back (the report sink is brought in before the hand-back runs).
bool runCommand(MainWindowWidget& window, CommandId id) {
  QAction* action = window.commandAction(id);
  if (action == nullptr || !action->isEnabled()) return false;
  action->trigger();
  return waitUntil([] { return workerControl().currentCommand.load() == 0; });
}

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
  AnsweringPlatform qtPlatform;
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
