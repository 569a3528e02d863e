// The graphs of real simulation runs from the first-run profile, rendered
// offscreen and saved as PNG under build/<preset>/artifacts.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QString>

#include "base/process_state.h"
#include "base/profile_record.h"
#include "base/settings.h"
#include "base/settings_record.h"
#include "common/first_run.h"
#include "physics/gear_table.h"
#include "physics/profile_derivation.h"
#include "physics/simulation_state.h"
#include "platform/headless/headless_platform.h"
#include "profile/profile_file.h"
#include "simulation/graph_store.h"
#include "simulation/simulation_executor.h"
#include "simulation/simulation_kinds.h"
#include "views/graph_window.h"

namespace velkora::views {
namespace {

// Runs simulations from the first-run settings and follows each result from the graph store
// through the graph window into a PNG. SetUp builds the state a run needs: the settings are
// applied first, then the values derived from them, then the gear table. Each test calls renderRun
// for several variants, and renderRun closes the graph window after each one so that the next
// opens on its own data.
QString presetArtifacts() {
  const QString dir = QStringLiteral(VELKORA_BINARY_DIR "/artifacts");
  QDir().mkpath(dir);
  return dir;
}

class SimulationGraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProcessState();
    test_support::setFirstRunSettings();
    applyProfileFromSettings(workingSettings());
    applyConditionFromSettings(workingSettings());
    deriveProfileValues();
    buildGearTable();
    platform::install(&sink);
  }
  // The window is closed before the state is reset and the platform removed.
  void TearDown() override {
    closeGraphWindow();
    resetProcessState();
    platform::install(nullptr);
  }

  // Runs the kind and variant with its graph switch on and saves the graph.
  void renderRun(int kind, int variant, const char* file) {
    SettingsRecord& w = workingSettings();
    w.simulationKind = kind;
    w.simulationVariant = variant;
    w.expressGraph = 1;
    w.frequencyBandCornering = 1;
    const uint32_t code = runSimulation(kind);
    // Only the low 16 bits of the code decide success here; the high bits may be set without
    // failing the test.
    ASSERT_EQ(code & 0xFFFF, 0u) << file;
    ASSERT_NE(loadedGraphStore(), nullptr) << file;
    ASSERT_EQ(openGraphWindowFor(nullptr), 0) << file;
    const QImage image = graphWindow()->renderImage();
    EXPECT_EQ(image.size(), QSize(640, 480));
    const QString path = presetArtifacts() + "/" + file;
    EXPECT_TRUE(writeGraphImage(image, path)) << file;
    // The file is read back, which shows that it is a readable image of full size and not merely
    // that writing reported success.
    EXPECT_EQ(QImage(path).size(), QSize(640, 480)) << file;
    closeGraphWindow();
  }

  platform::HeadlessPlatform sink;
};

TEST_F(SimulationGraphTest, CriticalCorneringCurves) {
  renderRun(5, 0, "cornering_velocity.png");
  renderRun(5, 1, "cornering_radius.png");
  renderRun(5, 2, "cornering_margin.png");
}

TEST_F(SimulationGraphTest, PatternBrakingTemperatures) {
  renderRun(3, 0, "braking_constant_force.png");
  renderRun(3, 2, "braking_constant_velocity.png");
  renderRun(3, 3, "braking_intermittent.png");
}

TEST_F(SimulationGraphTest, DecelerationCurves) {
  workingSettings().simPower[2] = 150;
  renderRun(2, 0, "deceleration_maxi_power.png");
  // Same kind and variant as above, so only the changed power, now negative, makes the second
  // curve.
  workingSettings().simPower[2] = -3000;
  renderRun(2, 0, "deceleration_braking.png");
}

}  // namespace
}  // namespace velkora::views
