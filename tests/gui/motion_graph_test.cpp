// The graphs of acceleration (mode 2) and coasting (mode 4) as their runs
// leave them: shown in the graph window, rendered offscreen into the
// artifacts folder, and saved as a complete PNG by Save image.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>

#include "artifacts_dir.h"
#include "simulation/simulation_fixture.h"
#include "views/graph_window.h"

namespace velkora::views {
namespace {

using velkora::testing::artifactsDir;

class MotionGraphTest : public velkora::testing::SimulationTest {
 protected:
  void TearDown() override {
    closeGraphWindow();
    SimulationTest::TearDown();
  }
  // Runs the kind and opens its graph; the window's image goes to the
  // artifacts under the name.
  void runAndRender(int kind, int variant, const char* name, int series, int leftSeries) {
    settings().simulationKind = kind;
    settings().simulationVariant = variant;
    ASSERT_EQ(runSimulation(kind) & 0xFFFF, 0u) << sink.paneText(platform::kLowerPane);
    const auto store = loadedGraphStore();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->nseries, series);
    EXPECT_GT(store->npoints, 10);
    // Time rises along the rows, as the run went.
    for (int i = 1; i < store->npoints; ++i) ASSERT_GT(store->at(i, 0), store->at(i - 1, 0)) << i;
    ASSERT_EQ(openGraphWindowFor(nullptr), 0);
    graphWindow()->selectLeftSeries(leftSeries);
    const QImage image = graphWindow()->renderImage();
    EXPECT_EQ(image.size(), QSize(640, 480));
    const QString path = artifactsDir() + "/" + name;
    ASSERT_TRUE(writeGraphImage(image, path));
    EXPECT_EQ(QImage(path).size(), QSize(640, 480));
  }
};

TEST_F(MotionGraphTest, AccelerationGraphRendersAndSaves) {
  runAndRender(1, 0, "graph_acceleration_run.png", 7, 1);
  const QString path = artifactsDir() + "/graph_acceleration_saved.png";
  QFile::remove(path);
  sink.fileAnswers.push_back({true, path.toStdString()});
  ASSERT_TRUE(graphWindow()->saveImage());
  const QImage saved(path);
  EXPECT_FALSE(saved.isNull());
  EXPECT_EQ(saved.size(), graphWindow()->size());
}

TEST_F(MotionGraphTest, CoastingGraphRenders) {
  settings().inclinationOption = 2;  // 60 s from rest on -7 %
  runAndRender(4, 0, "graph_coasting_run.png", 4, 1);
  const auto store = loadedGraphStore();
  EXPECT_NEAR(store->at(store->npoints - 1, 0), 59.9, 1e-6);  // rows at the start of each step
}

}  // namespace
}  // namespace velkora::views
