// velkora-cli runs of the braking, deceleration and cornering commands print
// exactly the lower pane of the same run inside the program.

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
#include "physics/simulation_state.h"
#include "platform/headless/headless_platform.h"
#include "profile/profile_file.h"
#include "simulation/simulation_executor.h"

namespace velkora {
namespace {

// Holds the standard output of velkora-cli against the text of the same simulation run inside the
// test process. Each test first computes the expected pane with inProcess(), then starts the
// program with the same kind, variant and field values given as --set. A value changed on one side
// must be changed on the other, or the texts differ for no fault of the program.
class CliSimulationTest : public test_support::CliSimulationFixture {
 protected:
  // The assignments (field, value) applied to the first-run settings.
  struct Assignment {
    // Points into the record that workingSettings() returns. The write goes through this pointer
    // and not through the record handed to the callback, so it has to be the record the run reads.
    double* field;
    double value;
  };
  std::string inProcess(int kind, int variant, const std::vector<Assignment>& sets) {
    // The assignments are made inside the callback and not before the call, so they land on top of
    // the first-run settings.
    return inProcessRun(kind, variant, [&](SettingsRecord&) {
      for (const Assignment& a : sets) *a.field = a.value;
    });
  }
};

TEST_F(CliSimulationTest, CriticalCorneringPrintsThePane) {
  SettingsRecord& w = workingSettings();
  for (int target : {0, 1, 2}) {
    const std::string expected = inProcess(5, target, {{&w.cornerRadius, 20}});
    const auto o = cli({"critical-cornering", "--set", "simulationKind=5", "--set",
                        "simulationVariant=" + std::to_string(target), "--set", "cornerRadius=20"});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out, expected) << target;
    EXPECT_NE(o.err.find("critical cornering which calculation target is"), std::string::npos) << o.err;
  }
}

TEST_F(CliSimulationTest, PatternBrakingPrintsThePane) {
  SettingsRecord& w = workingSettings();
  for (int pattern : {0, 1, 2, 3}) {
    // The distance stands here as a number and below as text; both have to say 2000.
    const std::string expected = inProcess(3, pattern, {{&w.brakingTotalDistance, 2000}});
    const auto o = cli({"pattern-braking", "--set", "simulationKind=3", "--set",
                        "simulationVariant=" + std::to_string(pattern), "--set", "brakingTotalDistance=2000"});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out, expected) << pattern;
    EXPECT_NE(o.out.find("radiate means both of convective and radiant"), std::string::npos);
  }
  // A fatal code: exit status 1 and the code on stderr.
  const auto o = cli({"pattern-braking", "--set", "simulationKind=3", "--set", "simulationVariant=2", "--set",
                      "brakingPatternValue[2]=0"});
  EXPECT_EQ(o.exitCode, 1);
  // The reason is looked for in the report on standard output, so a failed run still prints its
  // pane.
  EXPECT_NE(o.out.find("too small gradient for rolling\n"), std::string::npos);
}

TEST_F(CliSimulationTest, DecelerationPrintsThePane) {
  SettingsRecord& w = workingSettings();
  for (int factor : {0, 3, 7}) {
    // Element 2 of simPower is set on both sides, here through its address and below by its
    // indexed name.
    const std::string expected = inProcess(2, factor, {{&w.simPower[2], 150}});
    const auto o = cli({"deceleration", "--set", "simulationKind=2", "--set",
                        "simulationVariant=" + std::to_string(factor), "--set", "simPower[2]=150"});
    EXPECT_EQ(o.out, expected) << factor;
    EXPECT_NE(o.err.find("deceleration which calculation referer is"), std::string::npos) << o.err;
  }
}

}  // namespace
}  // namespace velkora
