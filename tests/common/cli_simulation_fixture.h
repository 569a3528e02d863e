#pragma once
// Runs of a simulation command by velkora-cli beside the same run inside
// this process, on the first-run records: the tests compare the two panes.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/profile_record.h"
#include "base/settings.h"
#include "base/settings_record.h"
#include "common/cli_run.h"
#include "common/first_run.h"
#include "common/temp_dir.h"
#include "logic/command_registration.h"
#include "physics/gear_table.h"
#include "physics/profile_derivation.h"
#include "platform/headless/headless_platform.h"
#include "profile/profile_file.h"
#include "simulation/simulation_executor.h"

namespace velkora::test_support {

class CliSimulationFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(binary)) GTEST_SKIP() << "velkora-cli is not built";
  }

  // The lower pane of the run of kind and variant in this process on the
  // first-run records, changed by adjust before the profile is applied.
  std::string inProcessRun(int kind, int variant, const std::function<void(SettingsRecord&)>& adjust) {
    setFirstRunSettings();
    SettingsRecord& w = workingSettings();
    w.simulationKind = kind;
    w.simulationVariant = variant;
    if (adjust) adjust(w);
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

  // velkora-cli run ARGS... --settings <a parameter file that does not exist>.
  CliOutcome cli(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"run"};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back("--settings");
    all.push_back(tmp.file("none.par"));
    return runCli(binary, tmp, all);
  }

  const std::string binary = VELKORA_BINARY_DIR "/src/velkora-cli";
  TempDir tmp;
};

}  // namespace velkora::test_support
