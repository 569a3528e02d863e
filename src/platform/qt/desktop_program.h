#pragma once
// The desktop program: start-up, the event loop, the end of the run.

namespace velkora::platform::qt {

// Runs the program; returns its exit code (0 also when a copy of the program
// already runs, or when the main window could not be made ready).
int runDesktopProgram(int argc, char** argv);

}  // namespace velkora::platform::qt
