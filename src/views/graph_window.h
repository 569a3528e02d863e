#pragma once
// The graph window: the curves of the last published graph store, drawn from
// the layout of graph_geometry.h. Type 3 graphs offer two series selectors
// (left and right axis); every graph can be saved as a PNG image ("Save
// image", also Ctrl+S and the context menu).
//
// Main thread only. The window takes its own reference to the store when it
// opens, so a later load or release does not change what it draws.

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "simulation/graph_store.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace velkora::views {

class GraphWindow : public QWidget {
  Q_OBJECT

 public:
  GraphWindow(std::shared_ptr<const GraphStore> store, QWidget* owner);

  int leftSeries() const { return y1_; }
  int rightSeries() const { return y2_; }
  // Selects the series of the left (y1) or right (y2) axis, 1..nseries - 1.
  void selectLeftSeries(int series);
  void selectRightSeries(int series);
  const GraphStore& store() const { return *store_; }

  // The graph as it is shown, at the window's present client size.
  QImage renderImage() const;
  // Asks for a file name and saves the image there; false when cancelled or
  // when the file could not be written (reported in a message box).
  bool saveImage();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  std::shared_ptr<const GraphStore> store_;
  int y1_ = 1;
  int y2_ = 2;
  QLabel* selectLabel_ = nullptr;
  QComboBox* leftBox_ = nullptr;
  QComboBox* rightBox_ = nullptr;
  QPushButton* saveButton_ = nullptr;
};

// Draws the graph of store with the given selection into an image of
// width x height pixels (white background).
QImage renderGraphImage(const GraphStore& store, int width, int height, int y1, int y2);
// Writes image as PNG through a temporary file that replaces path only when
// complete. Returns false (and leaves path as it was) on failure.
bool writeGraphImage(const QImage& image, const QString& path);

// --- the process-wide window ---------------------------------------------------
// The owner of the window (the main window); set once by the front end.
void setGraphWindowOwner(QWidget* owner);
// Class registration of the window-system layer; nothing to do with Qt.
int registerGraphClass();
// Creates and shows the window for the loaded store, centred on the screen;
// returns 0, or 1 when no graph is loaded (nothing is shown).
int openGraphWindowFor(QWidget* owner);
// For registerGraphWindow: the same with the owner set above.
void openGraphWindow();
// When the window exists: releases the store and closes the window.
void closeGraphWindow();
// The open window, or null.
GraphWindow* graphWindow();
// Where the next window opens: where the user left the last one (frame's
// top left corner, client size), or nothing before the first one closed.
const std::optional<QRect>& graphWindowPlace();
// Forgets that place: the next window is centred again (tests).
void forgetGraphWindowPlace();

}  // namespace velkora::views
