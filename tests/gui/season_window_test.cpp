// The Season Summary window under the offscreen platform: opened from its
// menu command, a folder summarised in the background with the window
// responsive, the sortable table and its totals row, the chart, the CSV
// export, a double-click that loads the ride, and Cancel.
#include "views/season_window.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "../activity/ride_fixture.h"
#include "app/command_executor.h"
#include "artifacts_dir.h"
#include "base/parameter_file.h"
#include "base/process_state.h"
#include "common/temp_dir.h"
#include "desktop/main_window_widget.h"
#include "desktop/qt_platform.h"
#include "logic/command_registration.h"
#include "program_start.h"
#include "views/test_application.h"

namespace velkora::platform::qt {
namespace {

// How long this file's waits may take.
bool waitFor(const std::function<bool()>& done, int ms = 20000) { return testing_support::waitFor(done, ms); }

class SeasonWindowTest : public ::testing::Test, testing_support::WithApplication {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    testing_support::startProgram(dir_, platform_);
    window_ = std::make_unique<MainWindowWidget>(platform_);
    window_->setGeometry(100, 100, 800, 480);
    ASSERT_TRUE(onMainWindowCreated(*window_));
    window_->show();
    using namespace ride_fixture;
    // Three rides of known distance (10 m a record) and one broken file.
    for (int i = 0; i < 3; ++i) {
      Ride ride = straightRide(600 + 300 * static_cast<size_t>(i), 10.0, kGps | kHeartRate | kCadence | kPower,
                               1000000000u + 86400u * static_cast<uint32_t>(2 - i));
      ASSERT_TRUE(buildRide(ride).write(tmp_.file("ride" + std::to_string(i) + ".fit")));
    }
    std::ofstream(tmp_.file("broken.fit")) << "no fit file";
  }
  void TearDown() override {
    if (window_ && !window_->destroyed()) {
      waitFor([] { return workerControl().currentCommand.load() == 0; });
      onMainWindowCloseRequest();
    }
    window_.reset();
    platform::install(nullptr);
    resetProcessState();
  }

  views::SeasonWindow* open() {
    selectCommand(913);
    return views::seasonWindow();
  }

  QTemporaryDir dir_;
  test_support::TempDir tmp_;
  QtPlatform platform_;
  std::unique_ptr<MainWindowWidget> window_;
};

TEST_F(SeasonWindowTest, SummarisesAFolderIntoTableTotalsAndChart) {
  views::SeasonWindow* season = open();
  ASSERT_NE(season, nullptr);
  EXPECT_TRUE(season->isVisible());
  EXPECT_EQ(season->windowTitle(), QStringLiteral("Season Summary"));
  ASSERT_TRUE(season->summarise(QString::fromStdString(tmp_.path())));
  EXPECT_TRUE(season->running());
  EXPECT_FALSE(season->summarise(QString::fromStdString(tmp_.path())));  // one at a time
  ASSERT_TRUE(waitFor([&] { return !season->running(); }));

  QTableWidget* table = season->table();
  ASSERT_EQ(table->rowCount(), 4);
  // Ordered by start: the third ride started first; the broken file last.
  EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("ride2.fit"));
  EXPECT_EQ(table->item(0, 0)->toolTip().toStdString(), tmp_.file("ride2.fit"));
  EXPECT_EQ(table->item(3, 22)->text(), QStringLiteral("4"));  // too short for a FIT header
  // Totals: the distances of the three rides.
  double km = 0;
  for (const RideSummary& r : season->rows()) km += r.distanceKm.value_or(0);
  EXPECT_GT(km, 0.9 * (5.99 + 8.99 + 11.99));
  EXPECT_EQ(season->totals()->item(0, 0)->text(), QStringLiteral("total (4 rides)"));
  EXPECT_NEAR(season->totals()->item(0, 5)->data(Qt::DisplayRole).toDouble(), km, 0.002);
  EXPECT_TRUE(season->totals()->item(0, 13)->text().isEmpty());  // an average is no total
  // Sorting by distance, as a number.
  table->sortItems(5, Qt::DescendingOrder);
  EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("ride2.fit"));
  table->sortItems(5, Qt::AscendingOrder);
  EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("ride0.fit"));  // the empty cell first
  EXPECT_EQ(season->chart()->load().weeks.size() >= 1, true);
  EXPECT_EQ(season->statusLabel()->text(), QStringLiteral("3 rides summarised, 1 refused"));
  EXPECT_TRUE(season->grab().save(velkora::testing::artifactsDir() + QStringLiteral("/season-window.png")));

  // Export, byte for byte the CSV of the command line.
  const QString csv = QString::fromStdString(tmp_.file("season.csv"));
  ASSERT_TRUE(season->exportCsv(csv));
  std::ifstream in(csv.toStdString(), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, seasonTable(season->rows(), SeasonFormat::Csv));

  // A double-click loads the ride as Load Activity FIT File does.
  ASSERT_TRUE(season->loadRow(1));
  ASSERT_TRUE(waitFor([] { return workerControl().currentCommand.load() == 0; }));
  EXPECT_EQ(std::string(activityFilePath()), tmp_.file("ride0.fit"));
  EXPECT_EQ(workerControl().lastResult, 0u);
  EXPECT_TRUE(menuItemEnabled(902));
}

TEST_F(SeasonWindowTest, CancelEndsTheRunWithWhatFinished) {
  for (int i = 3; i < 40; ++i) {
    const ride_fixture::Ride ride =
        ride_fixture::straightRide(3600, 9.0, ride_fixture::kGps, 1000000000u + 86400u * static_cast<uint32_t>(i));
    ASSERT_TRUE(ride_fixture::buildRide(ride).write(tmp_.file("long" + std::to_string(i) + ".fit")));
  }
  views::SeasonWindow* season = open();
  ASSERT_TRUE(season->summarise(QString::fromStdString(tmp_.path())));
  season->cancel();
  ASSERT_TRUE(waitFor([&] { return !season->running(); }));
  EXPECT_LT(season->rows().size(), 41u);
  EXPECT_TRUE(season->statusLabel()->text().endsWith(QStringLiteral("(cancelled)")));
}

}  // namespace
}  // namespace velkora::platform::qt
