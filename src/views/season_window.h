#pragma once
// The "Season Summary" window (GPS menu): a folder of rides summarised in
// the background (activity/season_summary.h) with progress and Cancel, a
// table of its rides sortable by any column with a totals row under it, the
// season chart (views/season_chart.h) beside it, export as CSV, and a
// double-click on a ride loads it as "Load Activity FIT File" does.
//
// Main thread only. The summary runs on a thread of its own over a copy of
// the program's state taken when it starts, so the window stays responsive
// and the program's commands keep working meanwhile.

#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "activity/season_summary.h"
#include "activity/training_load.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace velkora::views {

class SeasonChartWidget : public QWidget {
 public:
  explicit SeasonChartWidget(QWidget* parent);
  void setLoad(TrainingLoad load);
  const TrainingLoad& load() const { return load_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TrainingLoad load_;
};

class SeasonWindow : public QWidget {
  Q_OBJECT

 public:
  explicit SeasonWindow(QWidget* owner);
  ~SeasonWindow() override;

  // Starts summarising the rides of a folder; false while a summary or a
  // command of the program runs.
  bool summarise(const QString& folder);
  bool running() const { return worker_.joinable(); }
  void cancel();

  const std::vector<RideSummary>& rows() const { return rows_; }
  QTableWidget* table() const { return table_; }
  QTableWidget* totals() const { return totals_; }
  SeasonChartWidget* chart() const { return chart_; }
  QProgressBar* progress() const { return progress_; }
  QLabel* statusLabel() const { return status_; }
  // Writes the table as CSV; false (reported in a message box) when the file
  // cannot be written.
  bool exportCsv(const QString& path);
  // Loads the ride of a table row (as sorted) into the program.
  bool loadRow(int row);

 signals:
  void summaryFinished();

 private slots:
  // Main thread: what the worker handed over since the last call.
  void takeNews();

 private:
  // Worker (under news_.mutex): asks for one takeNews call.
  void wake();
  void chooseFolder();
  void chooseExport();
  void onProgress(std::size_t done, std::size_t total);
  void onFinished(std::vector<RideSummary> rows, bool cancelled);
  void fillTable();
  void setBusy(bool busy);

  QPushButton* folderButton_;
  QPushButton* cancelButton_;
  QPushButton* exportButton_;
  QLabel* folder_;
  QLabel* status_;
  QProgressBar* progress_;
  QTableWidget* table_;
  QTableWidget* totals_;
  SeasonChartWidget* chart_;
  std::vector<RideSummary> rows_;
  std::thread worker_;
  std::atomic<bool> cancel_{false};
  std::unique_ptr<ThreadStateSnapshot> snapshot_;
  struct News {
    std::mutex mutex;
    bool posted = false;  // a takeNews call is on its way
    std::size_t done = 0, total = 0;
    bool finished = false, cancelled = false;
    std::vector<RideSummary> rows;
  };
  News news_;
};

// Registers command 913 (the menu item) to open the window, owned by
// `owner` (the main window); nullptr unregisters the owner and closes it.
void registerSeasonSummaryCommand(QWidget* owner);
// Opens (or raises) the window; nullptr without an owner.
SeasonWindow* openSeasonWindow();
// The window open now, or nullptr.
SeasonWindow* seasonWindow();

}  // namespace velkora::views
