// velkora-cli runs of acceleration (802) and inclination and velocity powered
// zero (805) print exactly the lower pane of the same run inside the
// program, process table included.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/profile_record.h"
#include "base/settings.h"
#include "base/settings_record.h"
#include "common/cli_simulation_fixture.h"
#include "common/first_run.h"
#include "common/temp_dir.h"
#include "logic/command_registration.h"
#include "physics/gear_table.h"
#include "physics/profile_derivation.h"
#include "platform/headless/headless_platform.h"
#include "profile/profile_file.h"
#include "simulation/simulation_executor.h"

namespace velkora {
namespace {

class CliMotionTest : public test_support::CliSimulationFixture {
 protected:
  // The lower pane of the run in this process on the first-run records.
  std::string inProcess(int kind, int variant, int inclinationOption) {
    return inProcessRun(kind, variant, [&](SettingsRecord& w) { w.inclinationOption = inclinationOption; });
  }
};

TEST_F(CliMotionTest, AccelerationPrintsThePane) {
  for (int factor : {0, 4, 8}) {
    const std::string expected = inProcess(1, factor, 0);
    const auto o =
        cli({"acceleration", "--set", "simulationKind=1", "--set", "simulationVariant=" + std::to_string(factor)});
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
