// velkora-cli options and --option, run as a program.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/cli_run.h"
#include "common/temp_dir.h"

namespace velkora {
namespace {

using test_support::TempDir;

// Checks how options reach velkora-cli from an options file and from --option, and how the options
// command lists them. The options file is found through the --settings path: with test.par named
// there, test.opt beside it is read. The tests cover the listing, the place used without
// --settings, refused input, and a run whose output must stay the same.
class CliOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(binary)) GTEST_SKIP() << "velkora-cli is not built";
  }
  test_support::CliOutcome cli(const std::vector<std::string>& args) { return test_support::runCli(binary, tmp, args); }
  void writeOptions(const std::string& text) {
    test_support::writeBytes(tmp.file("test.opt"), std::vector<uint8_t>(text.begin(), text.end()));
  }
  const std::string binary = VELKORA_BINARY_DIR "/src/velkora-cli";
  TempDir tmp;
};

TEST_F(CliOptions, ListsEveryOptionWithTheValueInEffect) {
  writeOptions("altitudeLag = -4\nmystery = 1\n");
  const auto o = cli({"--option", "robustGradient=1", "options", "--settings", tmp.file("test.par")});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_NE(o.out.find("options file: " + tmp.file("test.opt") + "\n"), std::string::npos) << o.out;
  // The blanks are part of the check: the name column is padded so that the equals signs line up,
  // and value and padding fill 13 characters, for 1 as for -4.
  EXPECT_NE(o.out.find("robustGradient           = 1            "), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("altitudeLag              = -4           "), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("(default 0)\n"), std::string::npos);
  EXPECT_NE(o.err.find("test.opt line 2: unknown key 'mystery', ignored"), std::string::npos) << o.err;
  // Neither the parameter file nor the options file is written.
  EXPECT_FALSE(std::filesystem::exists(tmp.file("test.par")));
  EXPECT_EQ(test_support::slurp(tmp.file("test.opt")), "altitudeLag = -4\nmystery = 1\n");
}

TEST_F(CliOptions, ListsTheDefaultPlaceWithoutASettingsFile) {
  // The options file then lies where the program keeps its parameter file.
  const auto o = cli({"options"});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_NE(o.out.find("options file: "), std::string::npos) << o.out;
  // Only the end of the path is compared, as the folder depends on the environment of the run.
  EXPECT_NE(o.out.find("Velkora.opt\n"), std::string::npos) << o.out;
  EXPECT_EQ(o.err.find("runtime error"), std::string::npos) << o.err;
}

TEST_F(CliOptions, UnknownKeysAndBadValuesAreBadUsage) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"options", "--option", "nope=1"},
           {"options", "--option", "robustGradient=2"},
           {"options", "--option", "altitudeLag"},
           {"options", "--option"},
           {"--option=robustGradient=yes", "fields"},
           {"run", "all-profile", "--option", "altitudeLag=99"},
       }) {
    // The rows are const, so a copy takes the settings path, which keeps the runs on the temporary
    // folder.
    std::vector<std::string> full = args;
    full.push_back("--settings");
    full.push_back(tmp.file("test.par"));
    const auto o = cli(full);
    EXPECT_EQ(o.exitCode, 2) << args[0] << " " << (args.size() > 1 ? args[1] : "") << "\n" << o.err;
  }
}

TEST_F(CliOptions, TheOptionsAtTheirDefaultsChangeNoOutput) {
  const auto plain = cli({"run", "all-profile", "--settings", tmp.file("test.par")});
  // Both spellings, --option NAME=VALUE and --option=NAME=VALUE, are used here. Neither run has
  // --save, so both start from the same settings.
  const auto withDefaults = cli({"run", "all-profile", "--settings", tmp.file("test.par"), "--option",
                                 "robustGradient=0", "--option=altitudeLag=0"});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(withDefaults.exitCode, 0) << withDefaults.err;
  EXPECT_EQ(plain.out, withDefaults.out);
}

}  // namespace
}  // namespace velkora
