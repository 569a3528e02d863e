// velkora-cli as a scripter meets it: the command list, the inputs of one
// command, the version, the variant asked for with --set, and --graph.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/cli_run.h"
#include "common/fifo_reader.h"
#include "common/temp_dir.h"

namespace velkora {
namespace {

using test_support::TempDir;
using Outcome = test_support::CliOutcome;

class CliCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(binary)) GTEST_SKIP() << "velkora-cli is not built";
  }
  // Runs velkora-cli; run and help read the settings file of the temporary
  // directory (missing: the first-run defaults).
  Outcome cli(std::vector<std::string> args) {
    if (!args.empty() && (args[0] == "run" || args[0] == "help")) {
      args.push_back("--settings");
      args.push_back(tmp.file("test.par"));
    }
    return test_support::runCli(binary, tmp, args);
  }
  const std::string binary = VELKORA_BINARY_DIR "/src/velkora-cli";
  TempDir tmp;
};

// Checks that the text is a well-formed element tree (start and end tags
// balance, attributes quoted) and returns the tag names in document order.
std::vector<std::string> xmlTags(const std::string& xml, bool& wellFormed) {
  std::vector<std::string> stack, tags;
  wellFormed = true;
  size_t i = xml.find("<svg");
  if (i == std::string::npos) {
    wellFormed = false;
    return tags;
  }
  while ((i = xml.find('<', i)) != std::string::npos) {
    const size_t end = xml.find('>', i);
    if (end == std::string::npos) {
      wellFormed = false;
      break;
    }
    std::string tag = xml.substr(i + 1, end - i - 1);
    i = end + 1;
    size_t quotes = 0;
    for (char c : tag) quotes += c == '"';
    if (quotes % 2 != 0) wellFormed = false;
    if (tag.starts_with("/")) {
      if (stack.empty() || stack.back() != tag.substr(1)) {
        wellFormed = false;
        break;
      }
      stack.pop_back();
      continue;
    }
    const bool selfClosing = tag.ends_with("/");
    const std::string name = tag.substr(0, tag.find_first_of(" /"));
    tags.push_back(name);
    if (!selfClosing) stack.push_back(name);
  }
  if (!stack.empty()) wellFormed = false;
  return tags;
}

TEST_F(CliCommandsTest, VersionAndCommandList) {
  const Outcome version = cli({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(version.out.starts_with("velkora-cli ")) << version.out;

  const Outcome list = cli({"commands"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  for (const char* row : {"801   power-and-velocity", "901   load-activity-fit-file", "322   load-profile-data",
                          "992   analyse-fit-file", "321   setup-profile"}) {
    EXPECT_NE(list.out.find(row), std::string::npos) << row;
  }
  EXPECT_NE(list.out.find("RIDE.fit"), std::string::npos);
  EXPECT_NE(list.out.find("window"), std::string::npos);  // the sheets need the desktop program
}

TEST_F(CliCommandsTest, HelpNamesTheFieldsTheDialogWrites) {
  const Outcome help = cli({"help", "801"});
  ASSERT_EQ(help.exitCode, 0) << help.err;
  EXPECT_NE(help.out.find("dialog \"power and velocity\""), std::string::npos) << help.out;
  // The velocity field shows kph and writes simVelocity[0] (stored in m/s).
  const size_t row = help.out.find("  velocity ");
  ASSERT_NE(row, std::string::npos) << help.out;
  const std::string line = help.out.substr(row, help.out.find('\n', row) - row);
  EXPECT_NE(line.find("kph"), std::string::npos) << line;
  EXPECT_NE(line.find("0 .. 200"), std::string::npos) << line;
  EXPECT_NE(line.find("simVelocity[0]"), std::string::npos) << line;
  EXPECT_NE(help.out.find("simulationVariant"), std::string::npos);
  // Asking for help changes no file.
  EXPECT_FALSE(std::filesystem::exists(tmp.file("test.par")));

  EXPECT_NE(cli({"help", "setup-profile"}).out.find("desktop program only"), std::string::npos);
  EXPECT_EQ(cli({"help", "fly"}).exitCode, 2);
}

TEST_F(CliCommandsTest, ManPageNamesEveryFileCommandAndTheEnvironment) {
  const std::string page = test_support::slurp(std::string(VELKORA_SOURCE_DIR) + "/data/man/velkora-cli.1");
  ASSERT_FALSE(page.empty());
  // Every worker command from 904 on that takes files, with its FILE words.
  const Outcome list = cli({"commands"});
  std::istringstream lines(list.out);
  std::string line;
  std::getline(lines, line);
  int named = 0;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    int id = 0;
    std::string name, runs, built, files;
    words >> id >> name >> runs >> built;
    std::getline(words >> std::ws, files);
    if (id < 904 || files.empty()) continue;
    ++named;
    EXPECT_NE(page.find("\\fB" + std::to_string(id) + " " + name + "\\fR"), std::string::npos) << name;
  }
  EXPECT_GE(named, 10);
  EXPECT_NE(page.find(".SH ENVIRONMENT\n.TP\n.B XDG_CONFIG_HOME"), std::string::npos);
  EXPECT_NE(page.find(".B velkora-cli help\n.I COMMAND\n"), std::string::npos);
  EXPECT_NE(page.find(".RI [ RIDE.fit ]"), std::string::npos);
}

TEST_F(CliCommandsTest, VariantGivenWithSetIsTheOneThatRuns) {
  // The stored kind is another one: the dispatch would start on variant 0.
  const Outcome o = cli({"run", "801", "--set", "simulationKind=3", "--set", "simulationVariant=1"});
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_NE(o.out.find("calculation target is 'velocity'"), std::string::npos) << o.out;
  const Outcome plain = cli({"run", "801", "--set", "simulationKind=3"});
  EXPECT_NE(plain.out.find("calculation target is 'power'"), std::string::npos) << plain.out;
}

TEST_F(CliCommandsTest, GraphIsWrittenAsSvg) {
  const std::string svg = tmp.file("graph.svg");
  const Outcome o = cli({"run", "801", "--graph", svg});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  const std::string text = test_support::slurp(svg);
  bool wellFormed = false;
  const std::vector<std::string> tags = xmlTags(text, wellFormed);
  EXPECT_TRUE(wellFormed);
  size_t polylines = 0;
  for (const std::string& t : tags) polylines += t == "polyline";
  EXPECT_GE(polylines, 2u);  // the left and the right series
  EXPECT_NE(text.find(">pedaling power(W)</text>"), std::string::npos);
  // The report is the same as without --graph.
  EXPECT_EQ(o.out, cli({"run", "801"}).out);

  // A command without a graph, and a graph for a report, are refused.
  EXPECT_EQ(cli({"run", "701", "--graph", svg}).exitCode, 2);
  EXPECT_EQ(cli({"run", "509", "--graph", svg}).exitCode, 2);
}

// A named pipe or standard output as --graph gets the SVG in place; the
// pipe stays a pipe, nothing is made beside it.
TEST_F(CliCommandsTest, GraphToAPipeOrStandardOutputIsWrittenInPlace) {
  const std::string expected = test_support::slurp([&] {
    cli({"run", "801", "--graph", tmp.file("file.svg")});
    return tmp.file("file.svg");
  }());
  ASSERT_FALSE(expected.empty());
  std::filesystem::remove(tmp.file("file.svg"));
  std::filesystem::remove(tmp.file("test.par"));

  test_support::FifoReader pipe(tmp.file("p.svg"));
  ASSERT_TRUE(pipe.ready());
  std::atomic<bool> running{true};
  Outcome o;
  std::thread run([&] {
    o = cli({"run", "power-and-velocity", "--graph", tmp.file("p.svg")});
    running = false;
  });
  const std::string got = pipe.collect(running);
  run.join();
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(std::filesystem::is_fifo(tmp.file("p.svg")));

  // Standard output (a file here): the report, then the SVG.
  const Outcome toOutput = cli({"run", "801", "--graph", "/dev/stdout"});
  EXPECT_EQ(toOutput.exitCode, 0) << toOutput.err;
  EXPECT_TRUE(toOutput.out.ends_with(expected));
  EXPECT_GT(toOutput.out.size(), expected.size());
  EXPECT_EQ(tmp.entries(), std::vector<std::string>{"p.svg"});
}

}  // namespace
}  // namespace velkora
