/*
 * Drives the graph window, its selectors and the image writer behind it, with a headless platform
 * that answers file dialogs from a queue. Most cases build a record with sampleRecord, publish it
 * to the process-wide store, open the window through openGraphWindowFor and read it back through
 * graphWindow(). The order matters: with nothing published, the open returns 1 and leaves no
 * window. The last two cases leave the window out and feed a local store to renderGraphImage and
 * writeGraphImage, checking what ends up on disk.
 */
#include "views/graph_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "artifacts_dir.h"
#include "base/process_state.h"
#include "common/fifo_reader.h"
#include "common/temp_dir.h"
#include "platform/headless/headless_platform.h"
#include "simulation/graph_record.h"
#include "simulation/graph_store.h"

namespace velkora::views {
namespace {

using velkora::testing::artifactsDir;

// A record of the mode with npoints rows of smooth curves (series 0 rising,
// the others various shapes, some negative).
GraphRecord sampleRecord(int mode, int npoints = 100) {
  GraphRecord r;
  // The row count is set before initGraphRecord runs, and cells are addressed only after it, once
  // the mode has settled nseries.
  r.npoints = npoints;
  initGraphRecord(r, mode);
  for (int i = 0; i < npoints; ++i) {
    // x runs from 0 to 40 inclusive: with 100 points, row 99 gives 99 * 40 / 99 = 40. It takes at
    // least 2 points, since a single one would divide 0 by 0 and give NaN.
    const double x = i * 40.0 / (npoints - 1);
    r.at(i, 0) = x;
    for (int j = 1; j < r.nseries; ++j) {
      // The shapes cover different ranges. Over x = 0..40, series 1 climbs from 3 to 323, series 2
      // swings between -60 and 60, series 3 falls from 10 to -70 and series 4 reaches 0.02 * 64000
      // / 4 = 320.
      switch (j % 4) {
        case 0:
          r.at(i, j) = 0.02 * x * x * x / j;
          break;
        case 1:
          r.at(i, j) = 8 * x + 3 * j;
          break;
        case 2:
          r.at(i, j) = 30 * std::sin(x / 6.0) * j;
          break;
        default:
          r.at(i, j) = -2 * x + 10;
          break;
      }
    }
  }
  return r;
}

// True at the first pixel that differs from opaque white. The comparison includes alpha, so a
// transparent pixel counts as ink too; an image without pixels has none.
bool hasInk(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != qRgb(255, 255, 255)) return true;
  return false;
}

class GraphWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProcessState();
    // The window's place is remembered for the whole run, so without this a case that moved or
    // resized it would upset the 640 by 480 that others expect.
    forgetGraphWindowPlace();
    platform::install(&sink);
  }
  void TearDown() override {
    // Closed while the sink is still installed. The platform pointer is cleared last, before the
    // sink member itself is destroyed.
    closeGraphWindow();
    resetProcessState();
    platform::install(nullptr);
  }
  platform::HeadlessPlatform sink;
};

TEST_F(GraphWindowTest, OpensFromTheStoreWithSelectorsAndClosesReleasingIt) {
  GraphRecord r = sampleRecord(kGraphPowerVelocity);
  publishGraphRecord(r);
  ASSERT_EQ(openGraphWindowFor(nullptr), 0);
  GraphWindow* window = graphWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "graph");
  EXPECT_EQ(window->width(), 640);
  EXPECT_EQ(window->height(), 480);
  EXPECT_EQ(window->leftSeries(), 1);
  EXPECT_EQ(window->rightSeries(), 2);
  const auto boxes = window->findChildren<QComboBox*>();
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_EQ(boxes[0]->count(), 7);
  EXPECT_EQ(boxes[0]->itemText(0), "pedaling power(W)");
  // The selectors list the series from 1, as series 0 holds x. So the right series 2 stands at
  // index 1, and the 7 entries are series 1 to 7.
  EXPECT_EQ(boxes[1]->currentIndex(), 1);
  window->selectLeftSeries(5);
  EXPECT_EQ(window->leftSeries(), 5);
  window->selectRightSeries(8);  // no such series: unchanged
  EXPECT_EQ(window->rightSeries(), 2);
  EXPECT_TRUE(hasInk(window->renderImage()));

  closeGraphWindow();
  EXPECT_EQ(graphWindow(), nullptr);
  // Closing through closeGraphWindow releases the store as well, unlike closing the window by
  // hand, which keeps it.
  EXPECT_EQ(loadedGraphStore(), nullptr);
  closeGraphWindow();  // nothing open: nothing happens
}

TEST_F(GraphWindowTest, ToolWindowOfItsOwnerWithSelectorsWideEnoughForTheNames) {
  auto owner = std::make_unique<QWidget>();
  owner->resize(800, 600);
  owner->show();
  GraphRecord r = sampleRecord(kGraphMotion);
  publishGraphRecord(r);
  ASSERT_EQ(openGraphWindowFor(owner.get()), 0);
  // A QPointer turns null by itself when the window is deleted, so it can still be tested after
  // the owner has taken the window with it.
  QPointer<GraphWindow> window = graphWindow();
  ASSERT_NE(window, nullptr);
  // Stays above the main window and goes with it.
  EXPECT_EQ(window->windowType(), Qt::Tool);
  EXPECT_EQ(window->parentWidget(), owner.get());
  const auto boxes = window->findChildren<QComboBox*>();
  ASSERT_EQ(boxes.size(), 2);
  for (QComboBox* box : boxes) {
    for (int i = 0; i < box->count(); ++i) {
      // The box must be wider than its longest name by more than 16 pixels, so each entry is
      // checked and not just the current one.
      EXPECT_GT(box->width(), box->fontMetrics().horizontalAdvance(box->itemText(i)) + 16)
          << box->itemText(i).toStdString();
    }
  }
  // QRect::right() is the last pixel inside the box, so boxes that touch still pass while
  // overlapping ones by more than a pixel do not.
  EXPECT_LE(boxes[0]->geometry().right(), boxes[1]->geometry().left());
  EXPECT_TRUE(window->grab().save(artifactsDir() + "/graph_window_motion.png"));
  owner.reset();
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(graphWindow(), nullptr);
}

TEST_F(GraphWindowTest, ReopensWhereTheUserLeftItForTheRun) {
  GraphRecord r = sampleRecord(kGraphMotion);
  publishGraphRecord(r);
  ASSERT_EQ(openGraphWindowFor(nullptr), 0);
  graphWindow()->move(40, 30);
  graphWindow()->resize(700, 500);
  QCoreApplication::processEvents();
  // The corner is read back rather than assumed to be (40, 30), as the window system may place the
  // frame elsewhere than asked.
  const QPoint corner = graphWindow()->frameGeometry().topLeft();
  closeGraphWindow();  // before the next command
  // The record is published again because closeGraphWindow released the store. After the close by
  // hand further down the store is still loaded, so that reopening needs no publish.
  publishGraphRecord(r);
  ASSERT_EQ(openGraphWindowFor(nullptr), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(graphWindow()->frameGeometry().topLeft(), corner);
  EXPECT_EQ(graphWindow()->size(), QSize(700, 500));
  // Closed by hand, too.
  graphWindow()->move(60, 50);
  QCoreApplication::processEvents();
  const QPoint moved = graphWindow()->frameGeometry().topLeft();
  graphWindow()->close();
  // Deletes the closed window now. processEvents does not deliver deferred deletes, so without
  // this the old window could still be there when the next one opens.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(openGraphWindowFor(nullptr), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(graphWindow()->frameGeometry().topLeft(), moved);
}

TEST_F(GraphWindowTest, SaveButtonNeverCoversTheSelectors) {
  GraphRecord r = sampleRecord(kGraphMotion);
  publishGraphRecord(r);
  ASSERT_EQ(openGraphWindowFor(nullptr), 0);
  GraphWindow* window = graphWindow();
  window->resize(220, 200);
  QCoreApplication::processEvents();
  const auto boxes = window->findChildren<QComboBox*>();
  ASSERT_EQ(boxes.size(), 2);
  QPushButton* save = nullptr;
  // Keeps the last button found, or stays null when there is none, which the assertion below
  // catches.
  for (QPushButton* b : window->findChildren<QPushButton*>()) save = b;
  ASSERT_NE(save, nullptr);
  for (QComboBox* box : boxes) EXPECT_FALSE(box->geometry().intersects(save->geometry()));
  EXPECT_LE(save->geometry().right(), window->width());
  EXPECT_TRUE(window->grab().save(artifactsDir() + "/graph_window_small.png"));
}

TEST_F(GraphWindowTest, NothingLoadedOpensNothing) {
  EXPECT_EQ(openGraphWindowFor(nullptr), 1);
  EXPECT_EQ(graphWindow(), nullptr);
}

TEST_F(GraphWindowTest, ClosedByHandKeepsTheStore) {
  GraphRecord r = sampleRecord(kGraphCornering);
  publishGraphRecord(r);
  openGraphWindowFor(nullptr);
  ASSERT_NE(graphWindow(), nullptr);
  EXPECT_TRUE(graphWindow()->findChildren<QComboBox*>().isEmpty());  // type 1: no selectors
  graphWindow()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(graphWindow(), nullptr);
  // The store outlives the window here, so the same graph can be opened again.
  EXPECT_NE(loadedGraphStore(), nullptr);
}

TEST_F(GraphWindowTest, EveryGraphTypeRendersOffscreen) {
  struct Row {
    int mode;
    const char* file;
  };
  const Row rows[] = {{kGraphPowerVelocity, "graph_power_velocity.png"},
                      {kGraphMotion, "graph_motion.png"},
                      {kGraphBraking, "graph_braking.png"},
                      {kGraphCoasting, "graph_coasting.png"},
                      {kGraphCornering, "graph_cornering.png"}};
  for (const Row& row : rows) {
    GraphRecord r = sampleRecord(row.mode);
    publishGraphRecord(r);
    ASSERT_EQ(openGraphWindowFor(nullptr), 0);
    const QImage image = graphWindow()->renderImage();
    EXPECT_EQ(image.size(), QSize(640, 480));
    EXPECT_TRUE(hasInk(image)) << row.file;
    const QString path = artifactsDir() + "/" + row.file;
    EXPECT_TRUE(writeGraphImage(image, path)) << row.file;
    // Reading the file back shows that it is a complete image of the right size, which the
    // writer's return value alone would not.
    EXPECT_TRUE(QImage(path).size() == QSize(640, 480)) << row.file;
    // Closes the window and releases the store, so each mode starts from a fresh window with its
    // own record.
    closeGraphWindow();
  }
}

// With each series flat at 0, minimum and maximum coincide, the case in which a scale taken from
// the data's range would be zero wide. The image must still show something.
TEST_F(GraphWindowTest, AllZeroSeriesStillDrawAxes) {
  GraphRecord r;
  r.npoints = 100;
  initGraphRecord(r, kGraphPowerVelocity);  // every value 0
  publishGraphRecord(r);
  ASSERT_EQ(openGraphWindowFor(nullptr), 0);
  const QImage image = graphWindow()->renderImage();
  EXPECT_TRUE(hasInk(image));
  writeGraphImage(image, artifactsDir() + "/graph_all_zero.png");
}

TEST_F(GraphWindowTest, SaveImageAsksForAFileAndWritesAPng) {
  GraphRecord r = sampleRecord(kGraphBraking);
  publishGraphRecord(r);
  openGraphWindowFor(nullptr);
  const QString path = artifactsDir() + "/graph_saved.png";
  // An image left by an earlier run would let the size check pass without anything being written.
  QFile::remove(path);
  // Queues one answer: accepted, with this path. The second saveImage finds the queue empty, which
  // counts as a cancelled dialog.
  sink.fileAnswers.push_back({true, path.toStdString()});
  EXPECT_TRUE(graphWindow()->saveImage());
  ASSERT_EQ(sink.fileDialogs.size(), 1u);
  EXPECT_EQ(sink.fileDialogs[0].defaultExtension, "png");
  EXPECT_TRUE(sink.fileDialogs[0].confirmOverwrite);
  QImage saved(path);
  EXPECT_EQ(saved.size(), graphWindow()->size());

  // Cancelled: nothing written, no message.
  EXPECT_FALSE(graphWindow()->saveImage());
  // A folder that does not exist: refused with a message, no file left.
  const QString bad = artifactsDir() + "/no-such-dir/graph.png";
  sink.fileAnswers.push_back({true, bad.toStdString()});
  EXPECT_FALSE(graphWindow()->saveImage());
  // One message in all proves two things: the refused folder reported its error and the cancelled
  // dialog before it stayed silent.
  ASSERT_EQ(sink.messages().size(), 1u);
  EXPECT_EQ(sink.messages()[0].title, "error");
  EXPECT_FALSE(QFileInfo::exists(bad));
}

TEST_F(GraphWindowTest, ExistingImageIsReplacedWholeOrKept) {
  const QString path = artifactsDir() + "/graph_replace.png";
  QImage small(10, 10, QImage::Format_RGB32);
  small.fill(Qt::red);
  ASSERT_TRUE(writeGraphImage(small, path));
  GraphStore store;
  GraphRecord r = sampleRecord(kGraphCoasting, 20);
  fillGraphStore(store, r);
  // The two images differ in size, 10 by 10 and 320 by 200, so the size read back tells which one
  // the file holds.
  ASSERT_TRUE(writeGraphImage(renderGraphImage(store, 320, 200, 1, 2), path));
  EXPECT_EQ(QImage(path).size(), QSize(320, 200));
  QDir dir(artifactsDir());
  for (const QString& name : dir.entryList())
    EXPECT_FALSE(name.startsWith("graph_replace.png.")) << name.toStdString();  // no temporary left
}

// Save image goes through the program's one writer: a read-only image is
// refused and kept as it is, a replaced one keeps its mode, and a named pipe
// gets the PNG in place.
TEST_F(GraphWindowTest, SavedImagesFollowTheRulesOfTheOneWriter) {
  namespace fs = std::filesystem;
  test_support::TempDir tmp;
  QImage small(10, 10, QImage::Format_RGB32);
  small.fill(Qt::red);
  GraphStore store;
  GraphRecord r = sampleRecord(kGraphCoasting, 20);
  fillGraphStore(store, r);
  const QImage large = renderGraphImage(store, 320, 200, 1, 2);

  const std::string readOnly = tmp.file("kept.png");
  ASSERT_TRUE(writeGraphImage(small, QString::fromStdString(readOnly)));
  // Replacing a file by renaming needs write permission on the folder only, so the refusal must
  // come from the writer looking at the file's own mode.
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
  EXPECT_FALSE(writeGraphImage(large, QString::fromStdString(readOnly)));
  EXPECT_EQ(QImage(QString::fromStdString(readOnly)).size(), QSize(10, 10));
  EXPECT_EQ(fs::status(readOnly).permissions(), fs::perms::owner_read | fs::perms::group_read);

  const std::string shared = tmp.file("shared.png");
  ASSERT_TRUE(writeGraphImage(small, QString::fromStdString(shared)));
  // Group write is a bit that the common umask of 022 takes from a new file, so finding it
  // afterwards shows that the old mode was carried over.
  const fs::perms mode =
      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write;
  fs::permissions(shared, mode);
  ASSERT_TRUE(writeGraphImage(large, QString::fromStdString(shared)));
  EXPECT_EQ(QImage(QString::fromStdString(shared)).size(), QSize(320, 200));
  EXPECT_EQ(fs::status(shared).permissions(), mode);

  // Opening a named pipe for writing normally waits for a reader, so the reader is set up first.
  test_support::FifoReader pipe(tmp.file("pipe.png"));
  ASSERT_TRUE(pipe.ready());
  ASSERT_TRUE(writeGraphImage(small, QString::fromStdString(tmp.file("pipe.png"))));
  const std::string png = pipe.drain();
  EXPECT_TRUE(png.starts_with("\x89PNG\r\n\x1a\n"));
  // Still a pipe, so the bytes went through it and no regular file was renamed over it.
  EXPECT_TRUE(fs::is_fifo(tmp.file("pipe.png")));

  // Directory order is unspecified, hence the sort. Comparing the whole list also shows that no
  // temporary file stayed behind.
  std::vector<std::string> entries = tmp.entries();
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"kept.png", "pipe.png", "shared.png"}));
}

}  // namespace
}  // namespace velkora::views
