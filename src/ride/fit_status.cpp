/*
 * Turns the result codes of the FIT commands into texts, from one table and a separate branch for
 * the coherence codes, and writes them to the lower pane and the status line. The functions share
 * one piece of state, the clear count noted when a failure line is written. ReportFitStatus sets
 * it, and ReportFitResult asks through LowerPaneHoldsFitFailure whether that line is still there
 * before putting a success in its place. The reporting functions hand back the code, so a command
 * can end by returning the call.
 */
#include "ride/fit_status.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "base/printable_text.h"
#include "fit/fit_file.h"
#include "fit/fit_result.h"
#include "platform/platform.h"

namespace velkora {
namespace {

// One row for each code. A text takes at most one '%s', the name; a text without it goes through
// the same call, where printf ignores the spare argument.
struct StatusText {
  uint32_t code;
  const char* pane;    // nullptr: the pane is left unchanged
  const char* status;  // nullptr: the status line is left unchanged
};

// Searched from the top by code. The empty status of ResultFitOk differs from nullptr: it blanks
// the status line, so the text of an earlier command does not linger.
constexpr StatusText kTexts[] = {
    {ResultFitOk, nullptr, ""},
    {ResultFitNotFitFile, "\n\tfound an invalid file extension '%s' not supported",
     "status : found an invalid file extension '%s' not supported"},
    {ResultFitOpenFailed, "\n\tfailed to open the file '%s'", "status : failed to open the file '%s'"},
    {ResultFitReadFailed, "\n\tfailed to read the file '%s' might be an invalid structure",
     "status : failed to read the file '%s' might be an invalid structure"},
    {ResultFitCrcMismatch, "\n\tfound invalid CRC. the file '%s' might be broken",
     "status : found invalid CRC. the file '%s' might be broken"},
    {ResultFitNotLoaded, "\n\tcould not express messages cause a fit file had not be loaded",
     "status : could not express messages cause a fit file had not be loaded"},
    {ResultFitNoEffectiveSector, "\n\tno effective sector. please try to set the threshold speed to be more shorter",
     "status : no effective sector. please try to set the threshold speed to be more shorter"},
    {ResultFitCreateFailed, "\n\tfailed to create a fit file", "status : failed to create a fit file"},
    {ResultFitSaveFailed, "\n\tfailed to save the data to a fit file '%s'",
     "status : failed to save the data to a fit file '%s'"},
    {ResultFitCombineFailed, "\n\tfailed to combine fit files to '%s'", "status : failed to combine fit files to '%s'"},
    {ResultFitConvertFailed, "\n\tfailed to convert a fit file '%s'", "status : failed to convert a fit file '%s'"},
    {ResultFitAddFailed, "\n\tfailed to add messages to a fit file '%s'",
     "status : failed to add messages to a fit file '%s'"},
    {ResultFitDivideFailed, "\n\tfailed to divide a fit file '%s'", "status : failed to divide a fit file '%s'"},
    {ResultFitLoaded, nullptr, "status : success to load GPS data from '%s'"},
    {ResultFitExpressed, nullptr, "status : express remarkable fields data of '%s'"},
    {ResultFitSavedPrediction, nullptr, "status : saved a fit file with prediction data as '%s'"},
    {ResultFitCombined, nullptr, "status : success to combine source fit files to '%s'"},
    {ResultFitConverted, nullptr, "status : success to convert a fit file to '%s'"},
    {ResultFitAdded, nullptr, "status : success to add messages to '%s'"},
    {ResultFitDivided, nullptr, "status : success to divide a fit file to '%s'"},
};

// The lower pane's clear count right after a failure line was written there
// (0: none yet). While the count is unchanged the pane holds that line alone.
std::atomic<unsigned> g_failureClear{0};

// printf of one text with the name, whole however long the name is.
std::string format(const char* text, const std::string& name) { return platform::formatText(text, name.c_str()); }

// Appends without clearing, so a report already in the lower pane stays above the advice. The name
// must arrive ready for display.
void reportIncoherence(uint32_t code, const std::string& name) {
  // The low three bits tell what disagrees. A value equal to none of the three constants below,
  // such as a mix of them, gets the combined text of the last branch.
  const uint32_t bits = code & 7u;
  std::string line;
  if (bits == ResultFitIncoherentSessions || bits == ResultFitIncoherentLaps) {
    line = platform::formatText("\n\tdetected lack coherence about sport types of multiple %s in '%s'\n",
                                bits == ResultFitIncoherentSessions ? "sessions" : "laps", name.c_str());
  } else if (bits == ResultFitIncoherentRecords) {
    line = platform::formatText("\n\tdetected lack coherence about record fields in '%s'\n", name.c_str());
  } else {
    line =
        platform::formatText("\n\tdetected lack coherence about sport types and record fields in '%s'\n", name.c_str());
  }
  platform::appendToPane(platform::kLowerPane, line);
  platform::appendToPane(platform::kLowerPane,
                         "\tit's recommended to divide the fit file for analysis and prediction.\n");
  platform::setStatusText("status : detected lack coherence, please divide the fit file for analysis");
}

}  // namespace

// Builds the coherence texts here because kTexts has no rows for them; other codes use the status
// column. A null path counts as an empty name.
std::string FitStatusMessage(const char* path, uint32_t code) {
  const std::string name(fitFileName(path ? path : ""));
  // A coherence code carries the marker, at least one of the low three bits and nothing else;
  // other codes go on to the table.
  if ((code & ResultFitIncoherent) != 0 && (code & 7u) != 0 && (code & ~(ResultFitIncoherent | 7u)) == 0) {
    const uint32_t bits = code & 7u;
    if (bits == ResultFitIncoherentSessions || bits == ResultFitIncoherentLaps) {
      return platform::formatText("detected lack coherence about sport types of multiple %s in '%s'",
                                  bits == ResultFitIncoherentSessions ? "sessions" : "laps", name.c_str());
    }
    if (bits == ResultFitIncoherentRecords) {
      return platform::formatText("detected lack coherence about record fields in '%s'", name.c_str());
    }
    return platform::formatText("detected lack coherence about sport types and record fields in '%s'", name.c_str());
  }
  for (const StatusText& t : kTexts) {
    if (t.code != code || t.status == nullptr) continue;
    std::string text = format(t.status, name);
    const std::string_view prefix = "status : ";
    // For example, ResultFitOpenFailed with "rides/a.fit" gives "failed to open the file 'a.fit'".
    // The empty text of ResultFitOk has no prefix and stays empty.
    if (text.starts_with(prefix)) text.erase(0, prefix.size());
    return text;
  }
  return "";
}

// Coherence codes are handled first and return early; the others take the first matching row. A
// code without a row changes neither pane nor status line and is still returned.
uint32_t ReportFitStatus(const char* path, uint32_t code) {
  const std::string given = path ? path : "";
  switch (code) {
    case ResultFitIncoherent | 1:
    case ResultFitIncoherent | 2:
    case ResultFitIncoherent | 4:
    case ResultFitIncoherent | 5:
    case ResultFitIncoherent | 6:
      reportIncoherence(code, printableText(fitFileName(given)));
      return code;
    default:
      break;
  }
  for (const StatusText& t : kTexts) {
    if (t.code != code) continue;
    // The divide success text names the written files as given, not a path.
    const std::string name = printableText(code == ResultFitDivided ? given : std::string(fitFileName(given)));
    if (t.pane != nullptr) {
      platform::clearPane(platform::kLowerPane);
      platform::appendToPane(platform::kLowerPane, format(t.pane, name));
      // Read after the clear, since the clear itself changes the count; a value taken earlier
      // would not match in LowerPaneHoldsFitFailure.
      g_failureClear = platform::paneClears(platform::kLowerPane);
    }
    if (t.status != nullptr) platform::setStatusText(format(t.status, name));
    return code;
  }
  return code;
}

// Compares counts, not text, so a later clear of the lower pane ends the match whatever is written
// next. The test for 0 keeps "no failure yet" from matching a pane whose own count is 0.
bool LowerPaneHoldsFitFailure() {
  const unsigned failure = g_failureClear.load();
  return failure != 0 && failure == platform::paneClears(platform::kLowerPane);
}

uint32_t ReportFitResult(const char* path, uint32_t code) {
  ReportFitStatus(path, code);
  // Failures leave here with the line just written by ReportFitStatus. The range test needs the
  // success codes of the writing commands to stay numbered together, from ResultFitSavedPrediction
  // to ResultFitDivided.
  if (code < ResultFitSavedPrediction || code > ResultFitDivided) return code;
  // A pane with a report of its own (an analysis before 904) keeps it; only
  // the failure line of an earlier run gives way.
  if (!LowerPaneHoldsFitFailure()) return code;
  for (const StatusText& t : kTexts) {
    if (t.code != code) continue;
    const std::string given = path ? path : "";
    const std::string name = code == ResultFitDivided ? given : std::string(fitFileName(given));
    // The status text without its "status : ".
    const std::string text = format(t.status, name);
    const std::string prefix = "status : ";
    const std::string line = text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : text;
    // This clear moves the count on, so the success line is not taken for a failure by the next
    // call.
    platform::clearPane(platform::kLowerPane);
    platform::appendToPane(platform::kLowerPane, "\n\t" + line + "\n");
  }
  return code;
}

// Joins the names for the status line: "a.fit" and "b.fit" become "a.fit, b.fit". The pane is
// rewritten whether it held a failure or a report, and an empty list leaves just the heading
// there.
uint32_t ReportDivideResult(const std::vector<std::string>& partNames) {
  std::string list;
  for (const std::string& name : partNames) {
    if (!list.empty()) list += ", ";
    list += name;
  }
  ReportFitStatus(list.c_str(), ResultFitDivided);
  // The list as the divide's report: one name a line.
  platform::clearPane(platform::kLowerPane);
  platform::appendToPane(platform::kLowerPane, "\n\tsuccess to divide a fit file to\n");
  for (const std::string& name : partNames) {
    platform::appendToPane(platform::kLowerPane, "\t\t" + name + "\n");
  }
  return ResultFitDivided;
}

}  // namespace velkora
