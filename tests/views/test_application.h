#pragma once
// One QApplication for the whole test program (offscreen).

#include <QApplication>

namespace velkora::testing_support {

inline QApplication& application() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  static int argc = 1;
  static char name[] = "velkora_tests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Lives for the whole test program.
  static QApplication* app = nullptr;
  app = new QApplication(argc, argv);
  return *app;
}

// A base for fixtures whose members are widgets: the application exists
// before them.
struct WithApplication {
  WithApplication() { application(); }
};

}  // namespace velkora::testing_support
