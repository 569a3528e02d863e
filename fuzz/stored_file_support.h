#pragma once
// What the fuzz targets of the parameter file and the profile files share:
// a headless platform with a scratch directory, the start-up sequence, the
// reports of the upper pane and the checks every report must pass.

#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/command_executor.h"
#include "base/file_io.h"
#include "base/parameter_file.h"
#include "base/printable_text.h"
#include "base/profile_record.h"
#include "base/settings.h"
#include "base/settings_record.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"
#include "profile/profile_commands.h"
#include "profile/reports.h"

namespace velkora::fuzz {

[[noreturn]] inline void fail(const char* target, const char* what, const std::string& context) {
  std::fprintf(stderr, "%s invariant broken: %s\n%s\n", target, what, context.c_str());
  __builtin_trap();
}

inline platform::HeadlessPlatform& headless() {
  static platform::HeadlessPlatform instance;
  return instance;
}

// A scratch directory for the lifetime of the process, removed at exit.
inline const std::string& scratchDirectory() {
  static const std::string path = [] {
    // In memory where the system offers it: every run writes and syncs files.
    char shm[] = "/dev/shm/velkora-fuzz-stored-XXXXXX";
    char tmp[] = "/tmp/velkora-fuzz-stored-XXXXXX";
    char* dir = ::mkdtemp(shm);
    if (dir == nullptr) dir = ::mkdtemp(tmp);
    if (dir == nullptr) return std::string();
    static std::string directory = dir;
    std::atexit([] {
      const std::string command = "rm -rf '" + directory + "'";
      if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", directory.c_str());
    });
    return directory + "/";
  }();
  return path;
}

inline void writeWhole(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::perror(path.c_str());
  std::fclose(f);
}

// The line a profile report opens with: the stored profile name as shown.
inline std::string profileNameLine() {
  const SettingsRecord& s = workingSettings();
  const std::string stored(s.profileFileName, strnlen(s.profileFileName, sizeof s.profileFileName));
  return "\n\t\tcurrent profile   : " + printableText(stored) + "\n";
}

// The checks of one report: whole lines, no control character but tab and
// line break, a profile report's first line names the stored profile as
// printableText shows it (so a name cannot add lines), no "nan" or "inf",
// and no figure of more than 15 digits before its point (page limits keep
// every value far below that). The name is the file's text, not a figure.
inline void checkReport(const char* target, const std::string& text) {
  if (text.empty()) fail(target, "a report wrote nothing", text);
  if (text.back() != '\n') fail(target, "a report does not end with a line break", text);
  std::string layoutFree = text;
  for (char& c : layoutFree) {
    if (c == '\n' || c == '\t') c = ' ';
  }
  if (!isPrintableText(layoutFree)) fail(target, "a report prints a control character", text);
  std::string figures = text;
  if (text.starts_with("\n\t\tcurrent profile")) {
    const std::string nameLine = profileNameLine();
    if (!text.starts_with(nameLine)) fail(target, "a report's profile line is not the stored name", text);
    figures = text.substr(nameLine.size());
  }
  for (const char* word : {"nan", "inf", "NAN", "INF"}) {
    if (figures.find(word) != std::string::npos) fail(target, "a report prints nan or inf", text);
  }
  size_t start = 0;
  while (start < figures.size()) {
    const size_t end = figures.find('\n', start);
    const std::string line = figures.substr(start, end - start);
    start = end == std::string::npos ? figures.size() : end + 1;
    int digits = 0;
    for (const char c : line) {
      digits = std::isdigit(static_cast<unsigned char>(c)) ? digits + 1 : 0;
      if (digits > 15) fail(target, "a report prints a figure of more than 15 digits", text);
    }
  }
}

// Every report of the upper pane: the start-up report (already there), the
// sections 501..508, all sections (509) and the condition (512).
inline void checkUpperPaneReports(const char* target) {
  platform::HeadlessPlatform& h = headless();
  checkReport(target, h.paneText(platform::kUpperPane));
  for (CommandId id : {501, 502, 503, 504, 505, 506, 507, 508, 509, 512}) {
    runReportCommand(id);
    checkReport(target, h.paneText(platform::kUpperPane));
  }
}

// The process-wide state as at a start of the program.
inline void resetRun() {
  resetSettingsRecords();
  resetProfileRecord();
  resetParameterFileState();
  platform::HeadlessPlatform& h = headless();
  h.clearPane(platform::kUpperPane);
  h.clearPane(platform::kLowerPane);
  h.setStatusText("");
  h.clearRecords();
  h.fileAnswers.clear();
}

inline void installPlatform() {
  platform::HeadlessPlatform& h = headless();
  h.setProgramDirectory(scratchDirectory());
  h.setScreenSize(1920, 1080);
  platform::install(&h);
}

}  // namespace velkora::fuzz
