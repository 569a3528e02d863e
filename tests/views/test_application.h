#pragma once
// One QApplication for the whole test program (offscreen).

#include <QApplication>

namespace velkora::testing_support {

inline QApplication& application() {
  static int argc = 1;
  static char name[] = "velkora_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

// A base for fixtures whose members are widgets: the application exists
// before them.
struct WithApplication {
  WithApplication() { application(); }
};

}  // namespace velkora::testing_support
