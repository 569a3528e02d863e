// velkora-cli runs of acceleration (802) and inclination and velocity powered
// zero (805) print exactly the lower pane of the same run inside the
// program, process table included.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "logic/command_registration.h"
#include "base/settings.h"
#include "base/settings_record.h"
#include "common/cli_run.h"
#include "common/first_run.h"
#include "common/temp_dir.h"
#include "physics/gear_table.h"
#include "physics/profile_derivation.h"
#include "platform/headless/headless_platform.h"
#include "profile/profile_file.h"
#include "base/profile_record.h"
#include "simulation/simulation_executor.h"

namespace velkora {
namespace {

class CliMotionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(binary)) GTEST_SKIP() << "velkora-cli is not built";
  }

  // The lower pane of the run in this process on the first-run records.
  std::string inProcess(int kind, int variant, int inclinationOption) {
    test_support::setFirstRunSettings();
    SettingsRecord& w = workingSettings();
    w.simulationKind = kind;
    w.simulationVariant = variant;
    w.inclinationOption = inclinationOption;
    resetProfileRecord();
    applyProfileFromSettings(w);
    applyConditionFromSettings(w);
    deriveProfileValues();
    buildGearTable();
    platform::HeadlessPlatform sink;
    platform::install(&sink);
    registerCommands();
    runSimulation(kind);
    platform::install(nullptr);
    return sink.paneText(platform::kLowerPane);
  }

  test_support::CliOutcome cli(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"run"};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back("--settings");
    all.push_back(tmp.file("none.par"));
    return test_support::runCli(binary, tmp, all);
  }

  const std::string binary = VELKORA_BINARY_DIR "/src/velkora-cli";
  test_support::TempDir tmp;
};

TEST_F(CliMotionTest, AccelerationPrintsThePane) {
  for (int factor : {0, 4, 8}) {
    const std::string expected = inProcess(1, factor, 0);
    const auto o = cli({"acceleration", "--set", "simulationKind=1", "--set",
                        "simulationVariant=" + std::to_string(factor)});
    EXPECT_EQ(o.exitCode, factor == 8 ? 1 : 0) << o.err;  // 8: the wheel-spin warning
    EXPECT_EQ(o.out, expected) << factor;
    EXPECT_NE(o.out.find("\tprocess of acceleration powered pedaling based as follows\n"), std::string::npos);
    EXPECT_NE(o.err.find("acceleration which calculation referer is"), std::string::npos) << o.err;
  }
  // A warning is a result too: exit status 1 and the code on stderr.
  const auto o = cli({"acceleration", "--set", "simulationKind=1", "--set", "simulationVariant=2"});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("0x00400000"), std::string::npos) << o.err;
}

TEST_F(CliMotionTest, InclinationAndVelocityPrintsThePane) {
  for (int target : {0, 1}) {
    for (int limitation : {0, 1, 2}) {
      const std::string expected = inProcess(4, target, limitation);
      const auto o = cli({"inclination-and-velocity", "--set", "simulationKind=4", "--set",
                          "simulationVariant=" + std::to_string(target), "--set",
                          "inclinationOption=" + std::to_string(limitation)});
      EXPECT_EQ(o.exitCode, 0) << o.err;
      EXPECT_EQ(o.out, expected) << target << " " << limitation;
      EXPECT_NE(o.out.find("\tprocess of inclination and velocity powered zero as follows\n"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace velkora
