#pragma once
// The desktop program: start-up, the event loop, the end of the run.

#include <QIcon>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>

class QWidget;

namespace velkora::platform::qt {

// Puts the main window at the placement of savedSettings (read, completed
// and fitted to the screen by readParameterFile and placeWindow). The stored
// rectangle is the whole window, frame and title bar included, as the
// window's rectangle on the screen is stored at the end of a run. Returns
// that rectangle.
QRect placeMainWindow(QWidget& window);

// The frame `frame` moved and cut per axis so that it lies inside `area`.
QRect frameFittedToArea(const QRect& frame, const QRect& area);
// Places a top-level window so that its frame covers `frame`: the frame's
// top left corner there, the client area `frame` less the frame `margins`.
void setFrameGeometry(QWidget& window, const QRect& frame, const QMargins& margins);
// The frame margins the window system gives the window (none before it is
// shown, and on a platform without frames).
QMargins frameMarginsOf(const QWidget& window);
// Call before show with the rectangle placeMainWindow gave: once
// the window system has framed it, the window is placed again so that the
// frame covers that rectangle, fitted into the available area of the screen
// (title bar included). Watches the first moments after show.
void keepFrameOnScreen(QWidget& window, const QRect& frame);

// Runs the program; returns its exit code (0 also when a copy of the program
// already runs, or when the main window could not be made ready; 2 for an
// unknown option).
int runDesktopProgram(int argc, char** argv);

// --help (-h) and --version: their answer goes to `out` and the exit code is
// returned; nothing for any other command line.
std::optional<int> answerInformationOption(int argc, char** argv, std::FILE* out);
// The FILE of the command line (what Qt left of it, the program first), as
// an absolute path; "" for none. An unknown option or a second FILE gives ""
// and the reason in `error`.
QString givenFileArgument(const QStringList& arguments, QString* error);

// The program's own icon, in every size it is drawn in.
QIcon programIcon();

// Restores a minimised window, raises and activates it.
void bringToFront(QWidget& window);

}  // namespace velkora::platform::qt
