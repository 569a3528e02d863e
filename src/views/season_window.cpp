/*
 * Turns a folder of rides into a table, a totals row and a chart, with the slow work on a worker
 * thread. summarise starts the worker, which leaves progress and rows in news_ under its mutex and
 * queues a takeNews call; that call updates the widgets on the main thread through onProgress or
 * onFinished. The worker is joined before its snapshot is freed and before the window goes. rows_
 * keeps the order the run returned, and table rows find their ride by a stored index, so sorting
 * the view does not touch it.
 */
#include "views/season_window.h"

#include <QFileDialog>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/command_executor.h"
#include "base/file_io.h"
#include "graph/season_chart.h"

namespace velkora::views {
namespace {

// Both are QPointers, so they turn null by themselves when the widget dies, for example when the
// owner deletes the window as its child.
QPointer<QWidget> g_owner;
QPointer<SeasonWindow> g_window;

// The mask keeps the low 24 bits, 0xRRGGBB: 0x4E79A7 becomes red 78, green 121, blue 167, fully
// opaque.
QColor colorOf(uint32_t rgb) { return QColor::fromRgb(rgb & 0xFFFFFF); }

// Columns shown as text (the others sort as numbers).
bool textColumn(std::size_t c) { return c == 0 || c == 1 || c == 2 || c == 12 || c == 23; }

// The caller hands the new item to a table, which then owns it. An empty cell stays text even in a
// number column, so a missing value does not show as 0.
QTableWidgetItem* cellItem(const std::string& text, std::size_t column) {
  auto* item = new QTableWidgetItem;
  if (textColumn(column) || text.empty()) {
    item->setText(QString::fromStdString(text));
  } else {
    // Stored as a double so that sorting compares values: as text "10.2" would come before "9.5".
    item->setData(Qt::DisplayRole, QString::fromStdString(text).toDouble());
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  // Without the editable flag a double-click does not open an editor and is left to load the ride.
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

}  // namespace

SeasonChartWidget::SeasonChartWidget(QWidget* parent) : QWidget(parent) {
  setMinimumSize(360, 260);
  setObjectName(QStringLiteral("seasonChart"));
}

void SeasonChartWidget::setLoad(TrainingLoad load) {
  load_ = std::move(load);
  update();
}

// The layout is computed again at each paint from the current size, so a resize needs no handling
// of its own.
void SeasonChartWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  painter.setRenderHint(QPainter::Antialiasing);
  QFont font = painter.font();
  // Measures with the same font and the same whole pixel size as the drawing below (11.7 becomes
  // 11 in both); otherwise the widths the layout relies on would not match the painted text.
  const auto measure = [&font](const std::string& text, double size) {
    QFont f = font;
    f.setPixelSize(static_cast<int>(size));
    return QFontMetricsF(f).horizontalAdvance(QString::fromStdString(text));
  };
  const Chart chart = layoutSeasonChart(load_, width(), height(), measure);
  for (const ChartLine& l : chart.lines) {
    painter.setPen(QPen(colorOf(l.color), l.width));
    painter.drawLine(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2));
  }
  // Painted after the lines and before the curves, so bars cover the grid and curves stay visible
  // over the bars.
  for (const ChartRect& r : chart.rects) painter.fillRect(QRectF(r.x, r.y, r.w, r.h), colorOf(r.color));
  for (const ChartPolyline& c : chart.curves) {
    QPainterPath path;
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      const QPointF p(c.points[i].first, c.points[i].second);
      // The first point only sets the start; a lineTo there would draw a stroke from the origin.
      if (i == 0)
        path.moveTo(p);
      else
        path.lineTo(p);
    }
    painter.setPen(QPen(colorOf(c.color), c.width));
    painter.drawPath(path);
  }
  for (const ChartText& t : chart.texts) {
    QFont f = font;
    f.setPixelSize(static_cast<int>(t.size));
    painter.setFont(f);
    painter.setPen(colorOf(t.color));
    // With a point, drawText takes y as the baseline, which is what the layout supplies.
    painter.drawText(QPointF(t.x, t.baseline), QString::fromStdString(t.text));
  }
}

// Qt::Window makes this a top-level window although it has a parent; the parent still deletes it.
SeasonWindow::SeasonWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("seasonWindow"));
  setWindowTitle(QStringLiteral("Season Summary"));
  folderButton_ = new QPushButton(QStringLiteral("Choose Folder..."), this);
  folderButton_->setObjectName(QStringLiteral("chooseFolder"));
  cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancelButton_->setObjectName(QStringLiteral("cancel"));
  exportButton_ = new QPushButton(QStringLiteral("Export CSV..."), this);
  exportButton_->setObjectName(QStringLiteral("exportCsv"));
  folder_ = new QLabel(QStringLiteral("no folder chosen"), this);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("progress"));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("status"));

  // Both tables take their columns from this one list, so a column index means the same in each.
  const std::vector<std::string>& columns = seasonColumns();
  QStringList headers;
  for (const std::string& c : columns) headers << QString::fromStdString(c);
  table_ = new QTableWidget(0, static_cast<int>(columns.size()), this);
  table_->setObjectName(QStringLiteral("rides"));
  table_->setHorizontalHeaderLabels(headers);
  table_->setSortingEnabled(true);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->hide();
  totals_ = new QTableWidget(1, static_cast<int>(columns.size()), this);
  totals_->setObjectName(QStringLiteral("totals"));
  totals_->horizontalHeader()->hide();
  totals_->verticalHeader()->hide();
  totals_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  totals_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // One row plus the frame above and below: a row of 30 px with a 1 px frame gives 32.
  totals_->setFixedHeight(totals_->rowHeight(0) + 2 * totals_->frameWidth());
  // The totals follow the table's columns.
  connect(table_->horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int column, int, int size) { totals_->setColumnWidth(column, size); });
  connect(table_->horizontalScrollBar(), &QScrollBar::valueChanged, totals_->horizontalScrollBar(),
          &QScrollBar::setValue);
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { loadRow(row); });
  chart_ = new SeasonChartWidget(this);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(folderButton_);
  buttons->addWidget(folder_, 1);
  buttons->addWidget(progress_);
  buttons->addWidget(cancelButton_);
  buttons->addWidget(exportButton_);
  auto* tables = new QWidget(this);
  auto* tableLayout = new QVBoxLayout(tables);
  tableLayout->setContentsMargins(0, 0, 0, 0);
  tableLayout->setSpacing(0);
  tableLayout->addWidget(table_, 1);
  tableLayout->addWidget(totals_);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->addWidget(tables);
  splitter->addWidget(chart_);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(splitter, 1);
  layout->addWidget(status_);

  connect(folderButton_, &QPushButton::clicked, this, &SeasonWindow::chooseFolder);
  connect(cancelButton_, &QPushButton::clicked, this, &SeasonWindow::cancel);
  connect(exportButton_, &QPushButton::clicked, this, &SeasonWindow::chooseExport);
  // Needs the three buttons and the progress bar to exist. fillTable then runs on empty rows_,
  // which sets up the totals row.
  setBusy(false);
  fillTable();
  resize(1200, 620);
}

// The worker uses this object until it ends, so it is told to stop and joined before any member is
// destroyed. Destroying a joinable std::thread would also end the program.
SeasonWindow::~SeasonWindow() {
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
}

void SeasonWindow::setBusy(bool busy) {
  folderButton_->setEnabled(!busy);
  cancelButton_->setEnabled(busy);
  // Reads rows_, so onFinished has to store the new rows before it calls setBusy(false).
  exportButton_->setEnabled(!busy && !rows_.empty());
  progress_->setVisible(busy);
}

void SeasonWindow::chooseFolder() {
  const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("choose a folder of rides"));
  if (!folder.isEmpty()) summarise(folder);
}

bool SeasonWindow::summarise(const QString& folder) {
  // running() stays true until onFinished has joined the worker, so a run that has ended but is
  // not yet collected also refuses a new one; assigning to a joinable std::thread would terminate
  // the program.
  if (running() || workerControl().currentCommand.load() != 0) {
    status_->setText(QStringLiteral("status : busy, please wait until the running work has ended"));
    return false;
  }
  folder_->setText(folder);
  const std::vector<std::string> files = collectRidePaths({folder.toStdString()});
  // The program's state as it is now; the workers copy it.
  snapshot_ = std::make_unique<ThreadStateSnapshot>();
  // Clears the flag left by an earlier cancel; it has to happen before the thread starts, or the
  // new run would begin cancelled.
  cancel_ = false;
  // A folder without rides gives the range 0 to 0, which Qt shows as a busy indicator.
  progress_->setRange(0, static_cast<int>(files.size()));
  progress_->setValue(0);
  status_->setText(QStringLiteral("summarising %1 rides").arg(files.size()));
  setBusy(true);
  // The worker hands its news over under a lock and wakes the window by a
  // queued call; the window joins the worker before it goes.
  worker_ = std::thread([this, files] {
    SeasonRun run;
    run.jobs = availableCores();
    // A plain pointer to a member, as is the snapshot below: both stay valid because the
    // destructor and onFinished join the worker first.
    run.cancel = &cancel_;
    run.snapshot = snapshot_.get();
    run.progress = [this](std::size_t done, std::size_t total) {
      std::lock_guard lock(news_.mutex);
      news_.done = done;
      news_.total = total;
      wake();
    };
    // Runs without the lock, since the progress callback takes the same non-recursive mutex and
    // would block for good.
    std::vector<RideSummary> rows = summariseSeason(files, run);
    std::lock_guard lock(news_.mutex);
    news_.rows = std::move(rows);
    news_.cancelled = cancel_.load();
    news_.finished = true;
    wake();
  });
  return true;
}

// Only sets the flag. The run still ends through takeNews and onFinished, and the rows it returned
// are shown.
void SeasonWindow::cancel() { cancel_ = true; }

void SeasonWindow::wake() {
  // Merges news: if rides 5, 6 and 7 are done before the main thread gets to it, one takeNews call
  // shows 7. The final result also travels with a call already queued.
  if (news_.posted) return;
  news_.posted = true;
  // The slot is looked up by name at run time, so renaming takeNews without this string fails only
  // when it is called.
  QMetaObject::invokeMethod(this, "takeNews", Qt::QueuedConnection);
}

void SeasonWindow::takeNews() {
  std::size_t done = 0, total = 0;
  bool finished = false, cancelled = false;
  std::vector<RideSummary> rows;
  {
    std::lock_guard lock(news_.mutex);
    // Cleared under the lock together with reading the news, so anything the worker adds
    // afterwards queues a new call and is not lost.
    news_.posted = false;
    done = news_.done;
    total = news_.total;
    finished = news_.finished;
    cancelled = news_.cancelled;
    if (finished) {
      rows = std::move(news_.rows);
      // A moved-from vector has no specified content; this and the resets below leave news_ ready
      // for the next run.
      news_.rows.clear();
      news_.finished = news_.cancelled = false;
      news_.done = news_.total = 0;
    }
  }
  if (finished) {
    onFinished(std::move(rows), cancelled);
  } else {
    onProgress(done, total);
  }
}

void SeasonWindow::onProgress(std::size_t done, std::size_t total) {
  progress_->setValue(static_cast<int>(done));
  status_->setText(QStringLiteral("summarised %1 of %2 rides").arg(done).arg(total));
}

// The order matters: join first, then free the snapshot the worker read, then store the rows that
// the table, the chart and setBusy use.
void SeasonWindow::onFinished(std::vector<RideSummary> rows, bool cancelled) {
  if (worker_.joinable()) worker_.join();
  snapshot_.reset();
  rows_ = std::move(rows);
  std::size_t refused = 0;
  // Adds 1 for each nonzero result: 12 rows with 2 of them refused read "10 rides summarised, 2
  // refused".
  for (const RideSummary& r : rows_) refused += r.result != 0;
  fillTable();
  chart_->setLoad(trainingLoad(rows_));
  setBusy(false);
  QString text = QStringLiteral("%1 rides summarised").arg(rows_.size() - refused);
  if (refused != 0) text += QStringLiteral(", %1 refused").arg(refused);
  if (cancelled) text += QStringLiteral(" (cancelled)");
  status_->setText(text);
  // Comes last, so a listener finds the widgets updated and running() false.
  emit summaryFinished();
}

void SeasonWindow::fillTable() {
  // With sorting on, setting an item in the sorted column can move its row at once, and the
  // remaining cells would land in other rows.
  table_->setSortingEnabled(false);
  table_->setRowCount(static_cast<int>(rows_.size()));
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    const std::vector<std::string> cells = seasonCells(rows_[r]);
    for (std::size_t c = 0; c < cells.size(); ++c) {
      QTableWidgetItem* item = cellItem(cells[c], c);
      if (c == 0) {
        // The file's name; its whole path in the tooltip (and the export).
        const std::string& path = cells[c];
        // "/rides/a.fit" gives "a.fit"; without a slash npos + 1 wraps to 0 and the whole text is
        // kept.
        item->setText(QString::fromStdString(path.substr(path.find_last_of('/') + 1)));
        item->setToolTip(QString::fromStdString(path));
        // The index into rows_ moves with the item when the table is sorted; loadRow depends on
        // it.
        item->setData(Qt::UserRole, static_cast<int>(r));
      }
      table_->setItem(static_cast<int>(r), static_cast<int>(c), item);
    }
  }
  table_->setSortingEnabled(true);
  const RideSummary total = seasonTotals(rows_);
  const std::vector<std::string> cells = seasonCells(total);
  for (std::size_t c = 0; c < cells.size(); ++c) {
    // Only the summed columns (and the name) are totals.
    const bool summed = c == 0 || c == 3 || c == 4 || c == 5 || c == 6 || c == 18 || c == 19;
    totals_->setItem(0, static_cast<int>(c), cellItem(summed ? cells[c] : std::string(), c));
  }
  // sectionResized reports only changes, so widths that have not changed since the tables were
  // built are copied here.
  for (int c = 0; c < table_->columnCount(); ++c) totals_->setColumnWidth(c, table_->columnWidth(c));
}

// The row number is only a place on screen: after sorting, row 0 may carry index 7. A row without
// an item, or an index outside rows_, gives false.
bool SeasonWindow::loadRow(int row) {
  QTableWidgetItem* first = table_->item(row, 0);
  if (first == nullptr) return false;
  const int index = first->data(Qt::UserRole).toInt();
  if (index < 0 || static_cast<std::size_t>(index) >= rows_.size()) return false;
  return loadActivityFile(rows_[static_cast<std::size_t>(index)].file.c_str());
}

void SeasonWindow::chooseExport() {
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("save file as ..."), QString(),
                                                    QStringLiteral("CSV files (*.csv)"));
  if (!path.isEmpty()) exportCsv(path);
}

bool SeasonWindow::exportCsv(const QString& path) {
  // Built from rows_, so the sorting chosen in the table does not affect the file.
  const std::string csv = seasonTable(rows_, SeasonFormat::Csv);
  if (writeFileAtomically(path.toStdString(), reinterpret_cast<const uint8_t*>(csv.data()), csv.size())) {
    status_->setText(QStringLiteral("status : saved the season as '%1'").arg(path));
    return true;
  }
  QMessageBox::warning(this, QStringLiteral("error"), QStringLiteral("failed to save the season to '%1'").arg(path));
  return false;
}

void registerSeasonSummaryCommand(QWidget* owner) {
  g_owner = owner;
  // Deleting the window joins its worker, so this can wait for a running summary to stop.
  if (owner == nullptr && g_window) delete g_window.data();
  registerImmediate(913, [](CommandId) { openSeasonWindow(); });
}

SeasonWindow* openSeasonWindow() {
  if (!g_owner) return nullptr;
  // A closed window is only hidden, so opening it again shows the same object with its earlier
  // rows.
  if (!g_window) g_window = new SeasonWindow(g_owner);
  g_window->show();
  g_window->raise();
  g_window->activateWindow();
  return g_window;
}

SeasonWindow* seasonWindow() { return g_window; }

}  // namespace velkora::views
