#pragma once
// The desktop program: start-up, the event loop, the end of the run.

#include <QIcon>

class QWidget;

namespace velkora::platform::qt {

// Puts the main window at the placement of savedSettings (read, completed
// and fitted to the screen by readParameterFile and placeWindow).
void placeMainWindow(QWidget& window);

// Runs the program; returns its exit code (0 also when a copy of the program
// already runs, or when the main window could not be made ready).
int runDesktopProgram(int argc, char** argv);

// The program's own icon, in every size it is drawn in.
QIcon programIcon();

// Restores a minimised window, raises and activates it.
void bringToFront(QWidget& window);

}  // namespace velkora::platform::qt
