// velkora-cli run TOOL FILE...: the FILE arguments fill the tool dialog's
// path rows (sources first, destination last) and its checks run.

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "common/cli_run.h"
#include "common/fifo_reader.h"
#include "tool_fixture.h"

namespace velkora {
namespace {

using namespace tool_testing;

class ToolCli : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    if (!std::filesystem::exists(binary)) GTEST_SKIP() << "velkora-cli is not built";
    put("ride.fit", ride().file(14));
  }
  test_support::CliOutcome cli(std::vector<std::string> args) {
    args.insert(args.begin() + 2, {"--settings", tmp.file("none.par")});
    return test_support::runCli(binary, tmp, args);
  }
  const std::string binary = VELKORA_BINARY_DIR "/src/velkora-cli";
};

TEST_F(ToolCli, ToolsRunFromTheirFileArguments) {
  struct Case {
    std::vector<std::string> args;
    std::string written;
    std::string status;
  } cases[] = {
      {{"run", "convert-fit-file-format", "ride.fit", "legacy.fit"}, "legacy.fit",
       "status : success to convert a fit file to 'legacy.fit'"},
      {{"run", "906", "--set", "convertOptions[0]=0", "--set", "convertOptions[4]=1", "ride.fit",
        "mps"},
       "mps.fit", "status : success to convert a fit file to 'mps.fit'"},
      {{"run", "increase-timestamp", "--set", "timestampOptions[5]=3600", "ride.fit", "later.fit"},
       "later.fit", "status : success to convert a fit file to 'later.fit'"},
      {{"run", "exclude-messages", "--set", "excludeOptions[0]=1", "ride.fit", "nolap.fit"},
       "nolap.fit", "status : success to add messages to 'nolap.fit'"},
      {{"run", "add-messages", "--set", "addOptions[0]=1", "plain.fit", "added.fit"}, "added.fit",
       "status : success to add messages to 'added.fit'"},
      {{"run", "combine-fit-files", "later.fit", "ride.fit", "both.fit"}, "both.fit",
       "status : success to combine source fit files to 'both.fit'"},
      {{"run", "divide-a-fit-file", "both.fit", "part.fit"}, "part_001.fit",
       "status : success to divide a fit file to 'part_000.fit, part_001.fit'"},
      {{"run", "repair-a-fit-file", "cut.fit", "fixed.fit"}, "fixed.fit",
       "status : repaired a fit file to 'fixed.fit'"},
  };
  put("plain.fit", ride({.summaries = false}).file());
  std::vector<uint8_t> cut = ride().file();
  cut.erase(cut.end() - 4, cut.end());
  put("cut.fit", cut);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const test_support::CliOutcome o = cli(c.args);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.err.find(c.status), std::string::npos) << o.err;
    FitFileBuffer written = readBack(tmp.file(c.written));
    EXPECT_GT(written.dataSize, 0);
  }
}

TEST_F(ToolCli, TextDump) {
  const test_support::CliOutcome o = cli({"run", "992", "ride.fit", "dump"});
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(test_support::slurp(tmp.file("dump.csv")).rfind("-- file header --\n0E, ", 0), 0u);
}

// A named pipe or standard output as the destination is written in place:
// never replaced by a file, and no name is made beside it (no ".csv" or
// ".fit" added).
TEST_F(ToolCli, PipesAndStandardOutputAreWrittenInPlace) {
  struct Case {
    std::vector<std::string> args;
    std::string begins;
  };
  const Case cases[] = {
      {{"run", "992", "ride.fit", "dump.pipe"}, "-- file header --\n0E, "},
      {{"run", "convert-fit-file-format", "ride.fit", "out.pipe"}, std::string(1, '\x0c')},
      {{"run", "create-fit-file-analysed", "ride.fit", "analysed.pipe"}, std::string(1, '\x0e')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    test_support::FifoReader pipe(tmp.file(c.args.back()));
    ASSERT_TRUE(pipe.ready());
    std::atomic<bool> running{true};
    test_support::CliOutcome o;
    std::thread run([&] {
      o = cli(c.args);
      running = false;
    });
    const std::string got = pipe.collect(running);
    run.join();
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_TRUE(got.starts_with(c.begins)) << got.substr(0, 40);
    EXPECT_TRUE(std::filesystem::is_fifo(tmp.file(c.args.back())));
    EXPECT_FALSE(std::filesystem::exists(tmp.file(c.args.back() + ".csv")));
    EXPECT_FALSE(std::filesystem::exists(tmp.file(c.args.back() + ".fit")));
  }
  // Standard output (here a file the shell redirected to): the dump comes
  // first, then the pane text, in the one file.
  const test_support::CliOutcome o = cli({"run", "992", "ride.fit", "/dev/stdout"});
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_TRUE(o.out.starts_with("-- file header --\n0E, ")) << o.out.substr(0, 40);
  std::vector<std::string> entries = tmp.entries();
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"analysed.pipe", "dump.pipe", "out.pipe", "ride.fit"}));

  // Standard output on a full device: the loaded activity's report and the
  // dump fail with 1, and no file is made.
  if (!std::filesystem::exists("/dev/full")) return;
  struct Full {
    std::vector<std::string> args;
    std::string message;
  };
  const Full fulls[] = {
      {{"run", "load-activity-fit-file", "ride.fit"}, "velkora-cli: write error on standard output"},
      {{"run", "992", "ride.fit", "/dev/stdout"}, "message box 'error': failed to create a file"},
  };
  for (const Full& f : fulls) {
    SCOPED_TRACE(f.args[1]);
    std::vector<std::string> args = f.args;
    args.insert(args.begin() + 2, {"--settings", tmp.file("none.par")});
    const test_support::CliOutcome full = test_support::runCli(binary, tmp, args, "/dev/full");
    EXPECT_EQ(full.exitCode, 1) << full.err;
    EXPECT_NE(full.err.find(f.message), std::string::npos) << full.err;
  }
  entries = tmp.entries();
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"analysed.pipe", "dump.pipe", "out.pipe", "ride.fit"}));
}

TEST_F(ToolCli, RefusedSourcesAndBadArguments) {
  test_support::CliOutcome o = cli({"run", "convert-fit-file-format", "missing.fit", "out.fit"});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("not existing a source file"), std::string::npos) << o.err;
  o = cli({"run", "increase-timestamp", "ride.fit", "a.fit", "b.fit"});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("at most 2 FILE arguments"), std::string::npos) << o.err;
  // No shift: the Convert button stays disabled, nothing runs.
  o = cli({"run", "increase-timestamp", "ride.fit", "c.fit"});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(tmp.file("c.fit")));
}

}  // namespace
}  // namespace velkora
