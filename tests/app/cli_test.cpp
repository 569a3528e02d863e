// velkora-cli, run as a program.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/parameter_file.h"
#include "base/record_layout.h"
#include "base/settings.h"
#include "base/settings_fields.h"
#include "common/cli_run.h"
#include "common/temp_dir.h"

namespace velkora {
namespace {

using test_support::readBytes;
using test_support::TempDir;

using Outcome = test_support::CliOutcome;

// Starts the built program as a subprocess and checks its exit status, both output streams and the
// files it leaves behind. Status 0 is success, 1 a run or a write that failed, and 2 bad usage,
// which is refused before anything runs. cli() passes its arguments on unchanged, so a test that
// needs the temporary parameter file names it with --settings. Runs hand values to each other
// through that file, and only where --save is given; a test that expects no trace ends by checking
// that the folder is empty.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the tests need no check of their
    // own for the binary.
    if (!std::filesystem::exists(binary)) GTEST_SKIP() << "velkora-cli is not built";
  }

  // Runs velkora-cli in the temporary directory with the settings file there.
  Outcome cli(const std::vector<std::string>& args) { return test_support::runCli(binary, tmp, args); }

  std::string settings() const { return tmp.file("test.par"); }

  const std::string binary = VELKORA_BINARY_DIR "/src/velkora-cli";
  TempDir tmp;
};

TEST_F(CliTest, FieldsListsTheWholeRecordWithoutWritingIt) {
  const Outcome o = cli({"fields", "--settings", settings(), "--set", "bodyWeight=72.5"});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  size_t elements = 0;
  // A character array is listed as one line and any other field as one line per element:
  // profileFileName with its 260 bytes counts 1, simVelocity with its six values counts 6.
  for (const RecordField& f : settingsFields()) elements += f.type == FieldType::Char ? 1 : f.count;
  std::istringstream lines(o.out);
  std::string line;
  size_t count = 0;
  while (std::getline(lines, line)) ++count;
  EXPECT_EQ(count, elements);
  // The --set value appears in the listing although nothing is stored. The first column is the
  // byte offset in the record: simVelocity[0] is at 1528, and six doubles of 8 bytes later, at
  // 1576, simPower[0] begins. Its 11.11 is in m/s, which is 40 kph divided by 3.6.
  EXPECT_NE(o.out.find("  520  f64        bodyWeight                        72.5\n"), std::string::npos);
  EXPECT_NE(o.out.find(" 1528  f64        simVelocity[0]                    11.11111111111111\n"), std::string::npos);
  EXPECT_NE(o.out.find("  248  char[260]  profileFileName                   default.pro\n"), std::string::npos);
  EXPECT_NE(o.out.find(" 2404  i32        timestampOptions[4]               0\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(settings()));
}

TEST_F(CliTest, BadSetsNameTheField) {
  // The second member is the text the error message must quote. It is the name as typed, index
  // included, even if the name is unknown; an assignment without a name is quoted whole, as '=3'.
  struct Case {
    std::string assignment;
    std::string named;
  };
  const Case cases[] = {
      {"simPowr[0]=300", "simPowr[0]"},
      {"simPower=300", "simPower"},
      {"simPower[6]=300", "simPower[6]"},
      {"simPower[0]=fast", "simPower[0]"},
      {"simPower[0]=nan", "simPower[0]"},
      {"bodyWeight", "bodyWeight"},
      {"bodyWeight[1]=3", "bodyWeight[1]"},
      {"windowLeft=1e3", "windowLeft"},
      {"expressGraph=-1", "expressGraph"},
      {"=3", "=3"},
      {"simPower[-1]=3", "simPower[-1]"},
      {"simPower[0]]=3", "simPower[0]]"},
      {"simPower[x]=3", "simPower[x]"},
      {"simPower[]=3", "simPower[]"},
      {"simPowr[-1]=3", "simPowr[-1]"},
      // Values the field's page refuses.
      {"ridingPosition=-2147483648", "ridingPosition"},
      {"wheelResistVelocity[0]=0", "wheelResistVelocity[0]"},
      {"bodyWeight=1e308", "bodyWeight"},
      {"chainringTeeth[0]=27", "chainringTeeth[0]"},
      {"simulationKind=6", "simulationKind"},
      {"energyEfficiency=0.51", "energyEfficiency"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignment);
    const Outcome o = cli({"run", "801", "--settings", settings(), "--set", c.assignment});
    EXPECT_EQ(o.exitCode, 2);
    // The quotes are part of the search, so a message about 'simPower[6]' does not pass for one
    // about 'simPower'.
    EXPECT_NE(o.err.find("'" + c.named + "'"), std::string::npos) << o.err;
  }
  EXPECT_FALSE(std::filesystem::exists(settings()));
}

TEST_F(CliTest, BadUsage) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{},
                                             {"walk"},
                                             {"run"},
                                             {"run", "fly"},
                                             {"run", "801", "--fast"},
                                             {"run", "about"},
                                             {"run", "load-profile-data"},
                                             {"run", "801", "--settings"},
                                             {"fields", "extra"},
                                             // a FILE for a command without file dialogs
                                             {"run", "801", "extra.fit"},
                                             {"run", "701", "x"},
                                             {"run", "all-profile", "x.pro"},
                                             // no parameter file named, or a directory
                                             {"run", "801", "--settings", ""},
                                             {"fields", "--settings="},
                                             {"run", "801", "--settings", "."}}) {
    const Outcome o = cli(args);
    // The first row has no arguments at all, and back() on an empty vector is undefined, hence the
    // test for empty.
    EXPECT_EQ(o.exitCode, 2) << (args.empty() ? "" : args.back());
    EXPECT_NE(o.err.find("usage:"), std::string::npos) << o.err;
  }
  EXPECT_EQ(tmp.entries(), std::vector<std::string>{});
}

TEST_F(CliTest, FileArgumentsThatNoDialogTakesAreBadUsage) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // 260 letters and the extension make a name of 264 bytes before the folder is even added, so the
  // path is over the limit wherever the temporary folder lies. The limit of 259 leaves room for a
  // closing zero in 260 bytes, the size profileFileName has in the record.
  const std::string longPath = tmp.file(std::string(260, 'x') + ".fit");
  const Case cases[] = {
      {{"run", "load-activity-fit-file", "a.fit", "b.fit"}, "takes at most 1 FILE argument; 'b.fit' would not be used"},
      {{"run", "910", "a.fit", "b.fit", "c.fit"}, "'c.fit' would not be used"},
      {{"run", "901", "-"}, "FILE '-': velkora-cli reads no standard input"},
      {{"run", "906", "-", "out.fit"}, "FILE '-'"},
      {{"run", "901", longPath}, "is too long: a path holds at most 259 bytes"},
      {{"run", "express-source-data"}, "works on a loaded ride: give RIDE.fit"},
      {{"run", "904", "out.fit"}, "needs RIDE.fit and OUT.fit"},
      {{"help", "801", "a.fit"}, "only for the activity commands"},
      {{"help", "902", "-"}, "FILE '-'"},
  };
  // None of the named files exists, yet the status is 2 and not 1: the arguments are judged before
  // a file is opened.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    std::vector<std::string> args = c.args;
    // The settings go in behind the command and ahead of its files, so run 901 - becomes run 901
    // --settings test.par -. Every row therefore needs at least two words.
    args.insert(args.begin() + 2, {"--settings", settings()});
    const Outcome o = cli(args);
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("usage:"), std::string::npos);
    EXPECT_EQ(o.out, "");
  }
  EXPECT_EQ(tmp.entries(), std::vector<std::string>{});
}

TEST_F(CliTest, EverySubCommandTakesHelp) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"--help"},
                                                                                    {"-h"},
                                                                                    {"help"},
                                                                                    {"run", "--help"},
                                                                                    {"run", "801", "-h"},
                                                                                    {"fields", "--help"},
                                                                                    {"commands", "-h"},
                                                                                    {"help", "-h"},
                                                                                    {"help", "run"},
                                                                                    {"help", "fields"},
                                                                                    {"help", "commands"}}) {
    const Outcome o = cli(args);
    EXPECT_EQ(o.exitCode, 0) << args.back() << o.err;
    // Help that was asked for goes to standard output with status 0, while the usage text after a
    // mistake goes to standard error with status 2.
    EXPECT_TRUE(o.out.starts_with("usage: velkora-cli fields")) << o.out;
    EXPECT_NE(o.out.find("help COMMAND [--settings FILE] [--set NAME=VALUE]... [RIDE.fit]"), std::string::npos);
    EXPECT_NE(o.out.find("'-' is refused"), std::string::npos);
  }
  EXPECT_EQ(tmp.entries(), std::vector<std::string>{});
}

TEST_F(CliTest, LimitsOfASetAreThoseOfItsPage) {
  // The ends of a range are accepted; an unused sprocket tooth is not checked.
  const Outcome o = cli({"fields", "--settings", settings(), "--set", "wheelResistVelocity[0]=40", "--set",
                         "windSpeed=-30", "--set", "sprocketTeeth[14]=99"});
  EXPECT_EQ(o.exitCode, 0) << o.err;
  // 39.9 lies just under the 40 accepted above, which pins the lower end of the range as
  // inclusive.
  const Outcome bad = cli({"fields", "--settings", settings(), "--set", "wheelResistVelocity[0]=39.9"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find("outside 40..50"), std::string::npos) << bad.err;
}

TEST_F(CliTest, TheDialogsOwnChecksRefuseWhatItsOkWouldRefuse) {
  struct Case {
    std::string command, assignment, message;
  };
  const Case cases[] = {
      {"801", "simVelocity[0]=999", "found too large value of a velocity"},
      {"801", "simVelocity[0]=-5", "found too small value of a velocity"},
      {"804", "simForce[3]=140875.25", "found too large value of a force"},
      {"806", "cornerRadius=1e300", "found too large value of a corner radius"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignment);
    // Given with --set: bad usage, the dialog's message, nothing runs.
    const Outcome o = cli({"run", c.command, "--settings", settings(), "--set", c.assignment});
    // The same value is treated in two ways: typed with --set it stops the command, whereas read
    // from the parameter file it is replaced and the run goes on.
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");

    // Stored in the parameter file (801 checks none of 804's and 806's
    // inputs): the dialog opens with its first-run value, and says so.
    if (c.command == "801") continue;
    std::filesystem::remove(settings());
    // Command 801 serves as the way to get the bad value into the file, as a --set on the command
    // under test would be refused. Without this step the next run would find nothing to replace.
    ASSERT_EQ(cli({"run", "801", "--settings", settings(), "--set", c.assignment, "--save"}).exitCode, 0);
    const Outcome stored = cli({"run", c.command, "--settings", settings()});
    EXPECT_EQ(stored.exitCode, 0) << stored.err;
    // The name is cut off at the equals sign, so simForce[3]=140875.25 is looked for as
    // simForce[3].
    EXPECT_NE(stored.err.find("the parameter file's " + c.assignment.substr(0, c.assignment.find('='))),
              std::string::npos)
        << stored.err;
    EXPECT_NE(stored.err.find(c.message + "); it takes the dialog's opening value"), std::string::npos);
    // This is a plain substring search, so a report that came to hold a word such as information
    // would fail here too.
    for (const char* word : {"nan", "inf"}) EXPECT_EQ(stored.out.find(word), std::string::npos) << stored.out;
    std::filesystem::remove(settings());
    // With the file gone this run starts from the first-run defaults. Equal output shows that the
    // refused value left no trace in the result and that no other input was changed.
    EXPECT_EQ(stored.out, cli({"run", c.command, "--settings", settings()}).out);
    // A --set value the dialog takes replaces the refused stored one.
    ASSERT_EQ(cli({"run", "801", "--settings", settings(), "--set", c.assignment, "--save"}).exitCode, 0);
    // The cut keeps the equals sign, which gives simForce[3]=-20 for 804 and cornerRadius=20 for
    // 806. Since the new value is valid, the stored one must not be mentioned any more.
    const Outcome replaced =
        cli({"run", c.command, "--settings", settings(), "--set",
             c.assignment.substr(0, c.assignment.find('=') + 1) + (c.command == "804" ? "-20" : "20")});
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
    EXPECT_EQ(replaced.err.find("parameter file's"), std::string::npos) << replaced.err;
    std::filesystem::remove(settings());
  }
}

TEST_F(CliTest, AWindowOnAnotherMonitorIsKeptAndAnUnusableOneReplaced) {
  // velkora-cli knows no screen: it keeps a placement the desktop stored.
  cli({"run", "801", "--settings", settings(), "--set", "windowLeft=3000", "--set", "windowRight=3800", "--set",
       "windowWidth=800", "--save"});
  Outcome o = cli({"fields", "--settings", settings()});
  EXPECT_NE(o.out.find("   36  i32        windowLeft                        3000\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("   44  i32        windowRight                       3800\n"), std::string::npos);
  // Starts from the placement saved above, with the left edge at 3000. A right edge at the largest
  // 32-bit integer makes the window unusable, and the listing then shows 800 in its place.
  cli({"run", "801", "--settings", settings(), "--set", "windowRight=2147483647", "--save"});
  o = cli({"fields", "--settings", settings()});
  EXPECT_NE(o.out.find("   44  i32        windowRight                       800\n"), std::string::npos) << o.out;
}

// A name that comes from a file is shown without its control characters:
// the stored profile name cannot forge report lines or send a terminal
// sequence, nor can a file name on the status line.
TEST_F(CliTest, NamesFromFilesCannotForgeLinesOrSendTerminalSequences) {
  // The file is built by hand because the test needs control characters inside a stored name.
  // Starting from the defaults keeps the other fields valid, so the name is the one unusual thing
  // in it.
  SettingsRecord forged{};
  applyDefaults(forged);
  const char name[] = "evil.pro\n\n human\n\n\tbody weight\t\t: 12345678901234567890 kg\n\x1b[31m";
  // sizeof counts the closing zero of the literal, so the copied name ends there and nothing of
  // the default name shows behind it.
  std::memcpy(forged.profileFileName, name, sizeof name);
  // The record starts behind a prefix, which stays all zero here; the run below still takes the
  // profile name from this file.
  std::vector<uint8_t> image(kParameterFileSize, 0);
  encodeRecord(settingsFields(), &forged, image.data() + kParameterPrefixSize);
  test_support::writeBytes(settings(), image);

  const Outcome o = cli({"run", "all-profile", "--settings", settings()});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(o.out.find('\x1b'), std::string::npos);
  // Each control character turns into one question mark, so lengths are kept: the two newlines and
  // the tab before body weight become three marks. Printable rest such as [31m stays, as it does
  // nothing without the escape character.
  EXPECT_TRUE(
      o.out.starts_with("\n\t\tcurrent profile   : evil.pro?? human???body weight??: 12345678901234567890 kg??[31m\n"))
      << o.out;
  std::istringstream lines(o.out);
  std::string line;
  int bodyWeightLines = 0;
  while (std::getline(lines, line)) bodyWeightLines += line.find("body weight") != std::string::npos;
  EXPECT_EQ(bodyWeightLines, 1);  // only in the name's own line

  const std::string badName = "x\n\x1b[2Jy.pro";
  // Three bytes are no profile, since a saved one has 876. The file opens but cannot be read as
  // one, which leads to the status line that repeats its name.
  test_support::writeBytes(tmp.file(badName), {1, 2, 3});
  const Outcome load = cli({"run", "load-profile-data", "--settings", settings(), badName});
  EXPECT_EQ(load.exitCode, 1);
  EXPECT_NE(load.err.find("status : failed to read a file 'x??[2Jy.pro'\n"), std::string::npos) << load.err;
  EXPECT_EQ(load.err.find('\x1b'), std::string::npos);
}

// Output that cannot be written is a failure: exit 1 and a message on
// standard error, for every sub-command (standard output on a full device).
TEST_F(CliTest, AFullStandardOutputFailsEverySubCommand) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to redirect to";
  // Writes to /dev/full fail with a no-space error. Output as short as that of --version can sit
  // in a stream buffer until it is flushed, so the program has to look for errors after the flush
  // and not just after each print.
  const std::vector<std::vector<std::string>> runs = {
      {"commands"},
      {"--help"},
      {"help"},
      {"--version"},
      {"fields", "--settings", settings()},
      {"help", "801", "--settings", settings()},
      {"run", "all-profile", "--settings", settings()},
      {"run", "power-and-velocity", "--settings", settings()},
  };
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    const Outcome o = test_support::runCli(binary, tmp, args, "/dev/full");
    EXPECT_EQ(o.exitCode, 1) << o.err;
    EXPECT_NE(o.err.find("velkora-cli: write error on standard output"), std::string::npos) << o.err;
  }
  // Bad usage writes to standard error only and keeps its own code.
  EXPECT_EQ(test_support::runCli(binary, tmp, {"walk"}, "/dev/full").exitCode, 2);
  // The runs that name a parameter file must not leave one behind either.
  EXPECT_EQ(tmp.entries(), std::vector<std::string>{});
}

TEST_F(CliTest, AnUnreadableParameterFileIsNamedAndNotOverwritten) {
  // A named pipe: it exists, is no regular file, and opening it must not wait
  // for a writer.
  const std::string pipe = tmp.file("pipe.par");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const Outcome o = cli({"run", "all-profile", "--settings", pipe, "--save"});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("status : failed to read .par file; the defaults are used"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("could not be read; it is left as it is"), std::string::npos) << o.err;
  EXPECT_NE(o.out.find("human build and abilities"), std::string::npos);  // the run went on
  // Still being a pipe shows that --save did not replace it by renaming a new file over it, and
  // the list of entries shows that no such file was left beside it.
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  EXPECT_EQ(tmp.entries(), std::vector<std::string>{"pipe.par"});
}

TEST_F(CliTest, RunReachesTheExecutorAndSavesOnlyWhenAsked) {
  // The command is given once by number and once by name, and both must lead to 801. Neither run
  // has --save, so the file must be absent after each.
  for (const char* command : {"801", "power-and-velocity"}) {
    const Outcome o = cli({"run", command, "--settings", settings(), "--set", "simPower[0]=300"});
    if (o.err.find("has no driver yet") != std::string::npos) {
      EXPECT_EQ(o.exitCode, 1);
      EXPECT_NE(o.err.find("801 (power-and-velocity)"), std::string::npos) << o.err;
    }
    EXPECT_FALSE(std::filesystem::exists(settings()));
  }
  cli({"run", "801", "--settings", settings(), "--set", "simPower[0]=300", "--save"});
  const std::vector<uint8_t> file = readBytes(settings());
  // 2428 bytes are a prefix of 12 and a record of 2416. Offsets from the fields listing therefore
  // need 12 added: simPower[0] at 1576 is found at byte 1588, bodyWeight at 520 is found at byte
  // 532.
  ASSERT_EQ(file.size(), 2428u);
  EXPECT_EQ(readF64le(&file[12 + 1576]), 300);
  EXPECT_EQ(readF64le(&file[12 + 520]), 60);  // the defaults around it
  // The saved value is the next run's default.
  const Outcome o = cli({"fields", "--settings", settings()});
  EXPECT_NE(o.out.find(" 1576  f64        simPower[0]                       300\n"), std::string::npos);
}

TEST_F(CliTest, ProfileFilesRoundTrip) {
  // The weight goes into p.pro but, without --save, not into the parameter file. The 77 seen at
  // the end can therefore only have come from loading the profile.
  Outcome o = cli({"run", "save-current-profile", "--settings", settings(), "--set", "bodyWeight=77", "p.pro"});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_NE(o.err.find("status : success to save current profile to 'p.pro'\n"), std::string::npos) << o.err;
  EXPECT_EQ(readBytes(tmp.file("p.pro")).size(), 876u);

  // The file is given with its full path here, yet the status line and the stored profileFileName
  // hold the bare name.
  o = cli({"run", "322", "--settings", settings(), "--save", tmp.file("p.pro")});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_NE(o.err.find("status : success to load current profile from 'p.pro'\n"), std::string::npos) << o.err;
  // The loaded profile became the default.
  o = cli({"fields", "--settings", settings()});
  EXPECT_NE(o.out.find("  520  f64        bodyWeight                        77\n"), std::string::npos);
  EXPECT_NE(o.out.find("  248  char[260]  profileFileName                   p.pro\n"), std::string::npos);

  o = cli({"run", "load-profile-data", "--settings", settings(), "missing.pro"});
  // A missing file is a failed run and not bad usage, so the status is 1.
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("status : failed to open an existing file\n"), std::string::npos) << o.err;
}

}  // namespace
}  // namespace velkora
