/*
 * Shows the loaded graph in a Qt tool window and saves it as a PNG. Screen and image share one
 * path: the store is laid out for a given size and two chosen series, then painted, so a saved
 * picture matches the window's graph without its controls. File-level state tracks the current
 * window, its owner and the place of the last one; opening a new window closes the current one
 * first and takes over its place. Each window shares ownership of its store, so the data outlives
 * a release elsewhere.
 */
#include "views/graph_window.h"

#include <QAction>
#include <QBuffer>
#include <QByteArray>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <algorithm>
#include <cstring>

#include "base/file_io.h"
#include "graph/graph_geometry.h"
#include "platform/platform.h"

namespace velkora::views {
namespace {

// Clears itself when the window is destroyed, so a window closed by the user leaves null here and
// no dangling pointer.
QPointer<GraphWindow> g_window;
QPointer<QWidget> g_owner;
// Where the last graph window was when it closed (frame's corner, client
// size): the next one opens there, for the run.
std::optional<QRect> g_place;

// The frame's corner goes with move() and the client size with resize(). Storing the frame's size
// instead would make the window grow each time it is reopened. A hidden window leaves the stored
// place alone.
void rememberPlace(const QWidget& window) {
  if (window.isVisible()) g_place = QRect(window.frameGeometry().topLeft(), window.size());
}

QColor colorOf(GraphColor c) { return c == GraphColor::Grey ? QColor(153, 153, 153) : QColor(0, 0, 0); }

QString seriesText(const GraphStore& store, int j) {
  const GraphText& name = store.seriesNames[static_cast<size_t>(j)];
  // The length is bounded by the buffer, since a name that fills it has no terminating zero.
  return QString::fromLatin1(name.text, static_cast<int>(strnlen(name.text, sizeof name.text)));
}

// Sized in pixels, like the layout's coordinates, so text keeps its proportion to the graph
// whatever the screen's DPI.
QFont labelFont(int pixelHeight) {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(pixelHeight);
  return font;
}

// Widths of the texts as paintLayout draws them.
int measuredWidth(const std::string& text, int fontHeight) {
  return QFontMetrics(labelFont(fontHeight)).horizontalAdvance(QString::fromStdString(text));
}

// Hands the layout a measuring function that uses the drawing font; with another font, labels
// would be placed for the wrong widths.
GraphLayout measuredLayout(const GraphStore& store, int width, int height, int y1, int y2) {
  return layoutGraph(store, width, height, y1, y2, &measuredWidth);
}

void paintLayout(QPainter& painter, const GraphLayout& g) {
  painter.save();
  const QFont font = labelFont(g.fontHeight);
  painter.setFont(font);
  const QFontMetrics metrics(font);

  // Straight lines stay crisp without smoothing; it is switched on below for the curves.
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const GraphLine& line : g.lines) {
    painter.setPen(QPen(colorOf(line.color), line.width));
    painter.drawLine(line.x1, line.y1, line.x2, line.y2);
  }
  for (const GraphLabel& label : g.labels) {
    painter.setPen(colorOf(label.color));
    // Qt draws text from its baseline while the layout gives the top edge. With an ascent of 13, a
    // label at y 20 is drawn at 33.
    painter.drawText(label.x, label.y + metrics.ascent(), QString::fromStdString(label.text));
  }
  painter.setRenderHint(QPainter::Antialiasing, true);
  for (const GraphCurve& curve : g.curves) {
    if (curve.points.empty()) continue;
    QPolygon polygon(static_cast<int>(curve.points.size()));
    for (size_t i = 0; i < curve.points.size(); ++i)
      polygon.setPoint(static_cast<int>(i), curve.points[i].x, curve.points[i].y);
    painter.setPen(QPen(colorOf(curve.color), curve.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(polygon);
  }
  painter.restore();
}

QFont controlFont() {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(14);
  return font;
}

}  // namespace

// The store must not be null, as it is read at once.
GraphWindow::GraphWindow(std::shared_ptr<const GraphStore> store, QWidget* owner)
    : QWidget(owner, Qt::Tool), store_(std::move(store)) {
  // A tool window of the main window: it stays above it and closes with it.
  setWindowTitle(QStringLiteral("graph"));
  // Qt deletes the window when it closes, so it has to be created with new.
  setAttribute(Qt::WA_DeleteOnClose);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  resize(store_->width > 0 ? store_->width : 640, store_->height > 0 ? store_->height : 480);

  // The first two series are the starting choice, also for graph types that get no selectors.
  y1_ = 1;
  y2_ = 2;
  if (store_->type == 3) {
    const QFont font = controlFont();
    selectLabel_ = new QLabel(QStringLiteral("Select"), this);
    selectLabel_->setFont(font);
    const QSize labelSize = selectLabel_->sizeHint();
    selectLabel_->setGeometry(20, 14, std::max(40, labelSize.width()), 20);
    leftBox_ = new QComboBox(this);
    rightBox_ = new QComboBox(this);
    for (QComboBox* box : {leftBox_, rightBox_}) {
      box->setFont(font);
      box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
      // Series 0 is not offered, so a list entry is the series number minus 1: with 4 series,
      // entries 0 to 2 are series 1 to 3.
      for (int j = 1; j < store_->nseries; ++j) box->addItem(seriesText(*store_, j));
    }
    // Wide enough for the longest series name: nothing is cut.
    const int boxWidth = std::max({80, leftBox_->sizeHint().width(), rightBox_->sizeHint().width()});
    const int left = std::max(60, selectLabel_->geometry().right() + 6);
    leftBox_->setGeometry(left, 10, boxWidth, 22);
    rightBox_->setGeometry(left + boxWidth + 10, 10, boxWidth, 22);
    leftBox_->setCurrentIndex(y1_ - 1);
    rightBox_->setCurrentIndex(y2_ - 1);
    // The activated signal comes only from a user's choice, so the index set inside the select
    // methods does not call them again.
    connect(leftBox_, &QComboBox::activated, this, [this](int entry) { selectLeftSeries(entry + 1); });
    connect(rightBox_, &QComboBox::activated, this, [this](int entry) { selectRightSeries(entry + 1); });
  }
  saveButton_ = new QPushButton(QStringLiteral("Save image"), this);
  saveButton_->setFont(controlFont());
  saveButton_->setFocusPolicy(Qt::NoFocus);
  saveButton_->adjustSize();
  // Never narrower than the selectors and the button side by side: in a
  // small window the button would cover the second selector.
  const int controlsRight = rightBox_ ? rightBox_->geometry().right() + 1 : 0;
  // With a second selector ending at 235 and a button 90 wide, the minimum is 345; the button then
  // starts at 245, 10 px clear of the selector.
  setMinimumWidth(controlsRight + 10 + saveButton_->width() + 10);
  connect(saveButton_, &QPushButton::clicked, this, [this] { saveImage(); });
  auto* shortcut = new QShortcut(QKeySequence::Save, this);
  connect(shortcut, &QShortcut::activated, this, [this] { saveImage(); });
}

// A number outside 1 to nseries - 1 is ignored and the present choice stays. Setting the box keeps
// it in step when the call comes from code.
void GraphWindow::selectLeftSeries(int series) {
  if (series < 1 || series >= store_->nseries) return;
  y1_ = series;
  if (leftBox_) leftBox_->setCurrentIndex(series - 1);
  update();
}

void GraphWindow::selectRightSeries(int series) {
  if (series < 1 || series >= store_->nseries) return;
  y2_ = series;
  if (rightBox_) rightBox_->setCurrentIndex(series - 1);
  update();
}

QImage GraphWindow::renderImage() const { return renderGraphImage(*store_, width(), height(), y1_, y2_); }

// Cancelling the dialog returns false silently; a failed write also shows a message.
bool GraphWindow::saveImage() {
  if (!platform::installed()) return false;
  platform::FileDialogSpec spec;
  spec.title = "save image as ...";
  spec.kind = platform::FileKind::Image;
  spec.filters = {{"png file (*.png)", "*.png"}};
  spec.defaultExtension = "png";
  spec.confirmOverwrite = true;
  std::string path = "graph.png";
  if (!platform::current().saveFileDialog(spec, path)) return false;
  if (writeGraphImage(renderImage(), QString::fromStdString(path))) return true;
  platform::current().messageBox("failed to save graph image", "error", platform::MessageButtons::Ok);
  return false;
}

// The layout is made anew from the current size and series at each paint, so a resize or a new
// choice leaves nothing stale.
void GraphWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintLayout(painter, measuredLayout(*store_, width(), height(), y1_, y2_));
}

void GraphWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The button follows the right edge, keeping a 10 px margin.
  if (saveButton_) saveButton_->move(width() - saveButton_->width() - 10, 8);
}

void GraphWindow::closeEvent(QCloseEvent* event) {
  // Done while the window is still visible, which rememberPlace requires.
  rememberPlace(*this);
  QWidget::closeEvent(event);
}

void GraphWindow::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* save = menu.addAction(QStringLiteral("Save image"));
  // Dismissing the menu returns null, which differs from the action, so nothing is saved.
  if (menu.exec(event->globalPos()) == save) saveImage();
}

QImage renderGraphImage(const GraphStore& store, int width, int height, int y1, int y2) {
  // A QImage with a zero side is null and cannot be painted on, hence at least 1 by 1.
  QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  paintLayout(painter, measuredLayout(store, width, height, y1, y2));
  // Ends painting before the image is returned, since the painter would otherwise still be active
  // on it.
  painter.end();
  return image;
}

bool writeGraphImage(const QImage& image, const QString& path) {
  // The PNG is made in memory, then written by the program's one atomic
  // writer: complete or absent, never over a read-only file, mode and owner
  // of a replaced file kept, a pipe or device written in place.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // An encoding failure returns here, before the target file is touched.
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return false;
  return writeFileAtomically(QFile::encodeName(path).toStdString(),
                             {ByteRange{bytes.constData(), static_cast<size_t>(bytes.size())}});
}

void setGraphWindowOwner(QWidget* owner) { g_owner = owner; }

int registerGraphClass() { return 0; }

// Returns 1 when no store is loaded, leaving an open window as it is, and 0 once the new window is
// shown.
int openGraphWindowFor(QWidget* owner) {
  std::shared_ptr<const GraphStore> store = loadedGraphStore();
  if (!store) return 1;
  // Closing runs closeEvent, which records the place used below, so the replacement appears where
  // the old window stood.
  if (g_window) g_window->close();
  auto* window = new GraphWindow(std::move(store), owner);
  g_window = window;
  // The remembered size may come from a graph without selectors and be below this window's
  // minimum, so it is enlarged where needed.
  if (g_place) {
    // Where the user left the last one, for the run.
    window->resize(g_place->size().expandedTo(window->minimumSize()));
    window->move(g_place->topLeft());
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    // Centres the window: 640 by 480 on a 1920 by 1080 screen at the origin goes to (640, 300).
    // The area's own corner is added for a primary screen that starts elsewhere.
    window->move(area.x() + (area.width() - window->width()) / 2, area.y() + (area.height() - window->height()) / 2);
  }
  window->show();
  return 0;
}

void forgetGraphWindowPlace() { g_place.reset(); }

const std::optional<QRect>& graphWindowPlace() { return g_place; }

void openGraphWindow() { openGraphWindowFor(g_owner.data()); }

// Without an open window this returns early and does not release the loaded store.
void closeGraphWindow() {
  if (!g_window) return;
  releaseGraphStore();
  GraphWindow* window = g_window.data();
  // Called directly because delete sends no close event, so closeEvent would not record the place.
  rememberPlace(*window);
  // Cleared first, so anything running during the destruction already finds no current window.
  g_window = nullptr;
  delete window;
}

GraphWindow* graphWindow() { return g_window.data(); }

}  // namespace velkora::views
