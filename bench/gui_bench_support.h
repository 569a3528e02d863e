#pragma once
// What the desktop benchmarks share: one offscreen application, the desktop
// platform with the user's part of the dialogs taken away, a noisy ride and
// running a worker command through its menu action.

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <clocale>
#include <cstdint>
#include <functional>
#include <string>

#include "../tests/activity/ride_fixture.h"
#include "app/command_executor.h"
#include "desktop/main_window_widget.h"
#include "desktop/qt_platform.h"
#include "platform/dialog_model.h"
#include "platform/platform.h"

namespace velkora::bench {

using platform::qt::MainWindowWidget;
using platform::qt::QtPlatform;

inline constexpr size_t kTenHours = 36000;

inline QApplication& application() {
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

// The desktop platform with the user's part of the dialogs taken away: the
// open dialog picks `ride`, and a dialog model is closed with its button
// `acceptButton` as the user would click it (`cancelButton` when it stays
// open).
class AnsweringPlatform : public QtPlatform {
 public:
  AnsweringPlatform(int acceptButton, int cancelButton) : accept_(acceptButton), cancel_(cancelButton) {}
  std::string ride;

  bool openFileDialog(const platform::FileDialogSpec& /*spec*/, std::string& path) override {
    flush();
    path = ride;
    return true;
  }
  int runDialog(platform::DialogModel& dialog) override {
    flush();
    return dialog.clickButton(accept_).value_or(cancel_);
  }

 private:
  int accept_;
  int cancel_;
};

// A ride with GPS noise, as the headless activity benchmark rides it:
// positions scatter by about a metre, altitude by a few decimetres, speed by
// a few per cent. Position, altitude, distance, speed and heart rate; no
// power.
inline ride_fixture::Ride noisyRide(size_t count) {
  ride_fixture::Ride ride = ride_fixture::straightRide(count, 8.0, ride_fixture::kGps | ride_fixture::kHeartRate);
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

inline bool waitUntil(const std::function<bool()>& done, int ms = 60000) {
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
inline bool runCommand(MainWindowWidget& window, CommandId id) {
  QAction* action = window.commandAction(id);
  if (action == nullptr || !action->isEnabled()) return false;
  action->trigger();
  return waitUntil([] { return workerControl().currentCommand.load() == 0; });
}

}  // namespace velkora::bench
