/*
 * Reads FIT files and collects one text line per failed read that has a diagnostic, until a caller
 * takes them. ReadFitSource feeds keepFitDiagnostic, and takeFitDiagnostics empties the store; one
 * mutex guards text and count together.
 */
#include "ride/fit_source.h"

#include <mutex>

#include "base/process_state.h"
#include "ride/fit_status.h"

namespace velkora {
namespace {

// At most this many lines are kept: a season of broken rides names the first.
constexpr size_t kKeptDiagnostics = 64;

std::mutex g_diagnosticsMutex;
std::string g_diagnostics;
size_t g_diagnosticCount = 0;

void resetDiagnostics() {
  std::lock_guard<std::mutex> lock(g_diagnosticsMutex);
  g_diagnostics.clear();
  g_diagnosticCount = 0;
}

const ProcessStateSlot kDiagnosticsSlot(resetDiagnostics);

}  // namespace

void keepFitDiagnostic(const char* path, const FitFileBuffer& buffer) {
  const std::string text = FormatFitDiagnostic(buffer.diagnostic);
  if (text.empty()) return;
  std::string line;
  for (const char c : FitFileName(path ? path : "")) {
    // A newline in a file name would split the entry; the cast keeps bytes from 0x80 up from
    // comparing as negative where char is signed.
    line += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  }
  line += ": " + text + "\n";
  std::lock_guard<std::mutex> lock(g_diagnosticsMutex);
  if (g_diagnosticCount >= kKeptDiagnostics) return;
  ++g_diagnosticCount;
  g_diagnostics += line;
}

std::string takeFitDiagnostics() {
  std::lock_guard<std::mutex> lock(g_diagnosticsMutex);
  std::string text;
  // The count restarts with the emptied text, otherwise a full store would refuse lines for good.
  text.swap(g_diagnostics);
  g_diagnosticCount = 0;
  return text;
}

uint32_t ReadFitSource(FitFileBuffer& buffer, const char* path, FitSourceFailure failure) {
  const uint32_t code = ReadWholeFitFile(buffer, path);
  if (code == ResultFitOk) return code;
  keepFitDiagnostic(path, buffer);
  return failure == FitSourceFailure::Report ? ReportFitStatus(path, code) : code;
}

}  // namespace velkora
