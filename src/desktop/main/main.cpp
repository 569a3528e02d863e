// The desktop program.
#include "desktop/desktop_program.h"

int main(int argc, char** argv) { return velkora::platform::qt::runDesktopProgram(argc, argv); }
