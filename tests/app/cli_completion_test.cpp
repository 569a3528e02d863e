// The bash completion of velkora-cli (data/velkora-cli.bash), run in a bash
// subprocess in a folder whose files would match the completions as globs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/cli_run.h"
#include "common/temp_dir.h"

namespace velkora {
namespace {

using test_support::shellQuoted;
using test_support::TempDir;

// Sources the completion script in a real bash and compares what it offers with expected lists.
// SetUp fills a temporary folder with files of several extensions, and complete() runs a generated
// script there that fills the completion variables by hand. The test then walks a table of command
// lines through it.
class CliCompletionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(binary)) GTEST_SKIP() << "velkora-cli is not built";
    if (std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "no bash";
    // simVelocity0= is what the glob simVelocity[0]= matches.
    for (const char* name : {"ride.fit", "LOUD.FIT", "dump.csv", "notes.txt", "simVelocity0="})
      std::ofstream(tmp.file(name)) << "x";
    std::filesystem::create_directory(tmp.file("rides"));
  }

  // The completions of the words (the last one is being completed), one a
  // line, sorted.
  std::string complete(const std::vector<std::string>& words) {
    std::string line = shellQuoted(binary);
    for (const std::string& w : words) line += " " + shellQuoted(w);
    // Each word goes in quoted, so brackets and an empty last word survive as array elements. For
    // run, 801 and an empty word the array holds four elements with the binary, and COMP_CWORD is
    // 3. With no completions printf still applies its format once, so the table expects a lone
    // newline there.
    const std::string script = "source " + shellQuoted(std::string(VELKORA_SOURCE_DIR) + "/data/velkora-cli.bash") +
                               "\nCOMP_WORDS=(" + line +
                               ")\nCOMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                               "_velkora_cli\nprintf '%s\\n' \"${COMPREPLY[@]}\" | sort\n";
    std::ofstream(tmp.file("complete.sh")) << script;
    const std::string command = "cd " + shellQuoted(tmp.dir()) + " && HOME=" + shellQuoted(tmp.dir()) +
                                " XDG_CONFIG_HOME=" + shellQuoted(tmp.dir()) + " bash complete.sh > out.txt 2>&1";
    // The status is that of sort, the script's last command. A bash error shows up in the compared
    // text instead, because standard error goes to out.txt too.
    EXPECT_EQ(std::system(command.c_str()), 0);
    const std::string out = test_support::slurp(tmp.file("out.txt"));
    std::filesystem::remove(tmp.file("out.txt"));
    return out;
  }

  const std::string binary = VELKORA_BINARY_DIR "/src/velkora-cli";
  TempDir tmp;
};

// Options and their values do not count as files: in the 992 row ride.fit is the first file, so
// the next word is offered dump.csv.
TEST_F(CliCompletionTest, FieldNamesAreNotGlobbedAndFilesHaveTheCommandsExtension) {
  struct Case {
    std::vector<std::string> words;
    std::string completions;
  } cases[] = {
      {{"run", "801", "--set", "simVelocity[0"}, "simVelocity[0]=\n"},
      {{"run", "801", "--set", "simVelocity"},
       "simVelocity[0]=\nsimVelocity[1]=\nsimVelocity[2]=\nsimVelocity[3]=\nsimVelocity[4]=\nsimVelocity[5]=\n"},
      {{"run", "analyse-fit-file", ""}, "LOUD.FIT\nride.fit\nrides\n"},
      {{"run", "992", "--set", "x=1", "ride.fit", ""}, "dump.csv\nrides\n"},
      {{"run", "905", "ride.fit", "ride.fit", "ride.fit", ""}, "LOUD.FIT\nride.fit\nrides\n"},
      {{"run", "load-profile-data", ""}, "rides\n"},
      {{"run", "801", ""}, "\n"},
      {{"help", "902", ""}, "LOUD.FIT\nride.fit\nrides\n"},
      {{"help", "902", "ride.fit", ""}, "\n"},
      {{"run", "801", "--graph", ""}, "rides\n"},
      {{"ru"}, "run\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.back());
    EXPECT_EQ(complete(c.words), c.completions);
  }
}

}  // namespace
}  // namespace velkora
