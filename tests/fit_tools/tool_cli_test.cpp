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

// Runs the built velkora-cli binary on files in the test's scratch directory and judges it from
// outside, by exit code, captured output and the files it leaves there. SetUp writes ride.fit,
// cli() points each run at a settings path inside the scratch directory, and the tests read
// results back through readBack and decodeFile of the fixture. A run that was accepted but refused
// or failed is expected to exit with 1, bad usage with 2. Cases within one test share the
// directory, so a file left by one case is visible to the next.
class ToolCli : public ToolTest {
 protected:
  // The base class must set up first. A skip here returns before ride.fit is written, and gtest
  // then leaves the test body out.
  void SetUp() override {
    ToolTest::SetUp();
    if (!std::filesystem::exists(binary)) GTEST_SKIP() << "velkora-cli is not built";
    put("ride.fit", ride().file(14));
  }
  test_support::CliOutcome cli(std::vector<std::string> args) {
    // The option goes right after the command and its tool: run 992 ride.fit dump becomes run 992
    // --settings <scratch>/none.par ride.fit dump. The insert position needs at least two
    // arguments in args. No test creates none.par.
    args.insert(args.begin() + 2, {"--settings", tmp.file("none.par")});
    return test_support::runCli(binary, tmp, args);
  }
  const std::string binary = VELKORA_BINARY_DIR "/src/velkora-cli";
};

// The order of the cases matters because later ones read what earlier ones wrote:
// increase-timestamp makes later.fit, combine-fit-files joins it with ride.fit into both.fit, and
// divide-a-fit-file splits that back into two parts. The sources are combined with the later ride
// named first.
TEST_F(ToolCli, ToolsRunFromTheirFileArguments) {
  struct Case {
    std::vector<std::string> args;
    std::string written;
    std::string status;
  } cases[] = {
      {{"run", "convert-fit-file-format", "ride.fit", "legacy.fit"},
       "legacy.fit",
       "status : success to convert a fit file to 'legacy.fit'"},
      {{"run", "906", "--set", "convertOptions[0]=0", "--set", "convertOptions[4]=1", "ride.fit", "mps"},
       "mps.fit",
       "status : success to convert a fit file to 'mps.fit'"},
      {{"run", "increase-timestamp", "--set", "timestampOptions[5]=3600", "ride.fit", "later.fit"},
       "later.fit",
       "status : success to convert a fit file to 'later.fit'"},
      {{"run", "exclude-messages", "--set", "excludeOptions[0]=1", "ride.fit", "nolap.fit"},
       "nolap.fit",
       "status : success to add messages to 'nolap.fit'"},
      {{"run", "add-messages", "--set", "addOptions[0]=1", "plain.fit", "added.fit"},
       "added.fit",
       "status : success to add messages to 'added.fit'"},
      {{"run", "combine-fit-files", "later.fit", "ride.fit", "both.fit"},
       "both.fit",
       "status : success to combine source fit files to 'both.fit'"},
      {{"run", "divide-a-fit-file", "both.fit", "part.fit"},
       "part_001.fit",
       "status : success to divide a fit file to 'part_000.fit, part_001.fit'"},
      {{"run", "repair-a-fit-file", "cut.fit", "fixed.fit"},
       "fixed.fit",
       "status : repaired a fit file to 'fixed.fit'"},
  };
  // Without lap, session and activity messages, so that add-messages has something to add.
  put("plain.fit", ride({.summaries = false}).file());
  std::vector<uint8_t> cut = ride().file();
  // The last four bytes are the two-byte file CRC and the final two bytes of the activity message,
  // so the stream ends inside a message while the header still states the full data size.
  cut.erase(cut.end() - 4, cut.end());
  put("cut.fit", cut);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const test_support::CliOutcome o = cli(c.args);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.err.find(c.status), std::string::npos) << o.err;
    // readBack expects the reader to return 0, so the output has to be a readable FIT file and not
    // merely exist. For the divide case this is the second part, which exists only if the ride was
    // really split.
    FitFileBuffer written = readBack(tmp.file(c.written));
    EXPECT_GT(written.dataSize, 0);
  }
}

TEST_F(ToolCli, IncreaseTimestampShiftsByExactlyTheGivenSecondsWithinTheDialogsLimits) {
  // Works out to 31622399 seconds, one second less than 366 days. The cases try this value and one
  // second more.
  const int64_t limit = ((365 * 24 + 23) * 60 + 59) * 60 + 59;  // 365 d 23:59, leftover seconds shown as 0
  struct Case {
    int64_t shift;
    bool accepted;
  } cases[] = {{3600, true},   {-3600, true},      {-1, true},        {90, true},         {limit, true},
               {-limit, true}, {limit + 1, false}, {40000000, false}, {-40000000, false}, {INT32_MIN, false}};
  // INT32_MIN is among the refused shifts because its magnitude does not fit a signed 32-bit
  // integer, so a limit check that negates it in that width would go wrong.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shift);
    // Clears the previous case's output; otherwise a refused shift would seem to have written a
    // file, and an accepted one could be judged by stale data.
    std::filesystem::remove(tmp.file("later.fit"));
    const test_support::CliOutcome o = cli({"run", "increase-timestamp", "--set",
                                            "timestampOptions[5]=" + std::to_string(c.shift), "ride.fit", "later.fit"});
    if (!c.accepted) {
      EXPECT_EQ(o.exitCode, 2);
      EXPECT_NE(o.err.find("found too large value of days"), std::string::npos) << o.err;
      EXPECT_FALSE(std::filesystem::exists(tmp.file("later.fit")));
      continue;
    }
    ASSERT_EQ(o.exitCode, 0) << o.err;
    const std::vector<Decoded> records = only(decodeFile(tmp.file("later.fit")), 20);
    ASSERT_EQ(records.size(), 10u);
    // Record 3 of the default ride is stamped 1000000000 + 3, so a shift of 3600 must give
    // 1000003603 and a shift of -1 gives 1000000002.
    EXPECT_EQ(records[3].get(253), static_cast<uint32_t>(1000000003 + c.shift));
  }
}

TEST_F(ToolCli, HelpNamesTheFieldOfEveryInput) {
  struct Case {
    std::string command;
    std::vector<std::string> rows;  // "input ... field" as the help line ends
  } cases[] = {
      {"991",
       {"days", "timestampOptions[5]", "truncate, AND 0xFFFFFF00", "timestampOptions[4]", "legacy",
        "timestampOptions[1] (with \"convert fit file format\" clicked)", "fullpath of a destination file", "last FILE",
        "fullpath of a source file", "FILE 1"}},
      {"906", {"convert speed unit to 'mps' from 'kph'", "convertOptions[4]"}},
      {"908", {"specify sport type", "divideOptions[2]", "save as default", "saveAsDefaultGps[6]"}},
      {"909", {"legacy", "excludeOptions[4] (with \"lap message\" and \"convert fit file format\" clicked)"}},
      {"910", {"express fields data", "createOptions[0]", "fullpath of a source file", "FILE 1"}},
      {"911", {"fullpath of a destination file", "last FILE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const test_support::CliOutcome o = cli({"help", c.command});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out.find(" -\n"), std::string::npos) << o.out;  // no input without its field
    // rows is a flat list of pairs, the input's label followed by the field that must end its
    // line, hence the step of two.
    for (size_t k = 0; k + 1 < c.rows.size(); k += 2) {
      // The two spaces before and one after keep the label from matching inside a longer word.
      const size_t row = o.out.find("  " + c.rows[k] + " ");
      ASSERT_NE(row, std::string::npos) << c.rows[k] << "\n" << o.out;
      const std::string line = o.out.substr(row, o.out.find('\n', row) - row);
      // The two spaces belong to the match, so the expected text has to be the whole last column
      // and not just the tail of a longer one.
      EXPECT_TRUE(line.ends_with("  " + c.rows[k + 1])) << line;
    }
  }
}

TEST_F(ToolCli, AtOneStrokeRefusesAnIncoherentRideWithTheLoadsMessage) {
  // A second record definition of other fields (power and cadence only):
  // the load refuses the ride for its coherence.
  FitImage image = ride({.records = 2});
  // Redefines local type 2, which carried the ride's records until now, so the added record
  // follows the ride's closing messages and has no timestamp.
  image.define(2, 20, {f16(7), fixture::f8(4)}).data(2, {200, 90});
  put("mixed.fit", image.file(14));
  const test_support::CliOutcome o = cli({"run", "at-one-stroke", "mixed.fit", "out.fit"});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("message box 'error': detected lack coherence, please divide the fit file for analysis"),
            std::string::npos)
      << o.err;
  EXPECT_EQ(o.err.find("no need to analyse"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("did not start: the dialog \"load and analyse and create\" refused its inputs"),
            std::string::npos)
      << o.err;
}

TEST_F(ToolCli, TextDump) {
  const test_support::CliOutcome o = cli({"run", "992", "ride.fit", "dump"});
  EXPECT_EQ(o.exitCode, 0) << o.err;
  // The name dump has gained .csv. 0E is the first byte of the source, its header size of 14.
  // Comparing rfind from position 0 with 0 makes this a prefix test.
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
  // The two FIT outputs are recognised by their first byte, the header size: 12 for the converted
  // file and 14 for the created one.
  const Case cases[] = {
      {{"run", "992", "ride.fit", "dump.pipe"}, "-- file header --\n0E, "},
      {{"run", "convert-fit-file-format", "ride.fit", "out.pipe"}, std::string(1, '\x0c')},
      {{"run", "create-fit-file-analysed", "ride.fit", "analysed.pipe"}, std::string(1, '\x0e')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    // The pipe has to exist before the tool starts, or the tool would find no such destination and
    // could create a plain file.
    test_support::FifoReader pipe(tmp.file(c.args.back()));
    ASSERT_TRUE(pipe.ready());
    std::atomic<bool> running{true};
    test_support::CliOutcome o;
    // The tool runs on its own thread because a pipe holds a limited amount: a writer blocks until
    // someone reads. The flag tells collect that the run is over, and o is read only after the
    // join.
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
  // Directory order is unspecified, so the names are sorted before the exact comparison, which
  // also catches stray files under unforeseen names.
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
    // Repeats the insertion of cli(), which has no parameter for the target of standard output.
    args.insert(args.begin() + 2, {"--settings", tmp.file("none.par")});
    const test_support::CliOutcome full = test_support::runCli(binary, tmp, args, "/dev/full");
    EXPECT_EQ(full.exitCode, 1) << full.err;
    EXPECT_NE(full.err.find(f.message), std::string::npos) << full.err;
  }
  // The directory must list the same four names as before the failed runs.
  entries = tmp.entries();
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"analysed.pipe", "dump.pipe", "out.pipe", "ride.fit"}));
}

TEST_F(ToolCli, RefusedSourcesAndBadArguments) {
  test_support::CliOutcome o = cli({"run", "convert-fit-file-format", "missing.fit", "out.fit"});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("not existing a source file"), std::string::npos) << o.err;
  // More FILEs than the dialog has rows: bad usage, nothing runs.
  o = cli({"run", "increase-timestamp", "ride.fit", "a.fit", "b.fit"});
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_NE(o.err.find("at most 2 FILE arguments; 'b.fit' would not be used"), std::string::npos) << o.err;
  // Six sources and a destination make seven FILE arguments, one above the limit.
  o = cli(
      {"run", "combine-fit-files", "ride.fit", "ride.fit", "ride.fit", "ride.fit", "ride.fit", "ride.fit", "all.fit"});
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_NE(o.err.find("combine fit files takes at most 6 FILE arguments"), std::string::npos) << o.err;
  EXPECT_FALSE(std::filesystem::exists(tmp.file("all.fit")));
  // Nothing a strict reader takes: nothing written, exit 1.
  put("stray.fit", FitImage().raw({0x01, 0x00}).file(14));
  // The only message in stray.fit is a data header for local type 1, which no definition precedes,
  // so there is no whole message to keep.
  o = cli({"run", "repair-a-fit-file", "stray.fit", "fixed.fit"});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("status : nothing to repair in the fit file 'stray.fit'"), std::string::npos) << o.err;
  EXPECT_FALSE(std::filesystem::exists(tmp.file("fixed.fit")));
  // No shift: the Convert button stays disabled, nothing runs.
  o = cli({"run", "increase-timestamp", "ride.fit", "c.fit"});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("did not start: its \"Convert\" button stays disabled"), std::string::npos) << o.err;
  EXPECT_FALSE(std::filesystem::exists(tmp.file("c.fit")));
}

}  // namespace
}  // namespace velkora
