#pragma once
// Runs the velkora-cli program in a directory through the shell and returns
// its exit code and what it wrote to stdout and stderr.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_dir.h"

namespace velkora::test_support {

struct CliOutcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The argument as one shell word.
inline std::string shellQuoted(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs binary with args in dir; the output goes through out.txt and err.txt
// there, which are removed again. With `standardOutput` the output goes
// there instead (a full device: "/dev/full"), and `out` stays empty.
inline CliOutcome runCli(const std::string& binary, const TempDir& dir, const std::vector<std::string>& args,
                         const std::string& standardOutput = "") {
  std::string command = "cd " + shellQuoted(dir.dir()) + " && " + shellQuoted(binary);
  for (const std::string& a : args) command += " " + shellQuoted(a);
  const std::string out = standardOutput.empty() ? dir.file("out.txt") : standardOutput;
  command += " >" + shellQuoted(out) + " 2>" + shellQuoted(dir.file("err.txt"));
  const int status = std::system(command.c_str());
  CliOutcome o;
  o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  o.out = slurp(dir.file("out.txt"));
  o.err = slurp(dir.file("err.txt"));
  std::filesystem::remove(dir.file("out.txt"));
  std::filesystem::remove(dir.file("err.txt"));
  return o;
}

}  // namespace velkora::test_support
