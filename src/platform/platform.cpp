#include "platform/platform.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace velkora::platform {
namespace {

Platform* g_platform = nullptr;
// Last percentage sent to the bar; -1 after show/hide so the next one goes out.
std::atomic<int> g_shownPercent{-1};
// A thread that runs a pipeline of its own (base/process_state.h) shows no
// progress: the bar belongs to the command the front end runs.
thread_local bool t_progressMuted = false;
// How often each pane was cleared through clearPane().
std::atomic<unsigned> g_paneClears[2] = {0, 0};

}  // namespace

Platform& current() {
  assert(g_platform != nullptr && "no platform installed");
  return *g_platform;
}

void install(Platform* platform) {
  g_platform = platform;
  g_shownPercent = -1;
}

bool installed() { return g_platform != nullptr; }

void clearPane(int pane) {
  if (pane == kUpperPane || pane == kLowerPane) ++g_paneClears[pane];
  current().clearPane(pane);
}

unsigned paneClears(int pane) { return pane == kUpperPane || pane == kLowerPane ? g_paneClears[pane].load() : 0; }
void appendToPane(int pane, std::string_view text) { current().appendToPane(pane, text); }
void setStatusText(std::string_view text) { current().setStatusText(text); }
void appendStatusText(std::string_view text) { current().appendStatusText(text); }

void muteProgressOnThisThread(bool muted) { t_progressMuted = muted; }

void showProgress() {
  if (t_progressMuted) return;
  g_shownPercent = 0;
  current().showProgress();
}

void setProgress(int percent) {
  if (t_progressMuted) return;
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  if (g_shownPercent.exchange(percent) == percent) return;
  current().setProgressPosition(percent);
}

void hideProgress() {
  if (t_progressMuted) return;
  g_shownPercent = -1;
  current().hideProgress();
}

void stepProgressRange(const ProgressRange& range) {
  const double span = range.end - range.start;
  if (!(span != 0.0)) return;  // empty or NaN range: nothing to show
  const double fraction = (range.current - range.start) / span * 100.0;
  if (!std::isfinite(fraction)) return;
  // A position far outside the range (a tiny span) would not fit an int.
  setProgress(static_cast<int>(std::clamp(fraction, 0.0, 100.0)));
}

namespace {

std::string formatWhole(const char* format, va_list args) {
  // Lines are normally far shorter than the buffer; a longer one (a huge
  // value, a long name) is formatted whole, never cut before its line break.
  char line[260];
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  if (n < 0) {
    va_end(again);
    return std::string();
  }
  if (static_cast<size_t>(n) < sizeof line) {
    va_end(again);
    return std::string(line, static_cast<size_t>(n));
  }
  std::string whole(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(whole.data(), whole.size(), format, again);
  va_end(again);
  whole.resize(static_cast<size_t>(n));
  return whole;
}

}  // namespace

std::string formatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = formatWhole(format, args);
  va_end(args);
  return text;
}

void appendLine(int pane, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = formatWhole(format, args);
  va_end(args);
  appendToPane(pane, text);
}

}  // namespace velkora::platform
