/*
 * Builds the duration and distance texts of the reports, both ending in the same zero-padded
 * clock.
 */
#include "simulation/report_format.h"

#include <cstdio>

namespace velkora {
namespace {

std::string zeroPadded(const char* text) {
  std::string out(text);
  for (char& c : out)
    if (c == ' ') c = '0';
  return out;
}

std::string clock(int hours, int minutes, int seconds) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%2d:%2d:%2dh", hours, minutes, seconds);
  return zeroPadded(buffer);
}

}  // namespace

std::string formatDuration(int seconds) {
  if (seconds < 0) seconds = 0;
  // Hours do not wrap at a day: 90000 seconds give "25:00:00h".
  return clock(seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

std::string formatDistancePerTime(const int options[5]) {
  const int minutes = options[1];
  const int kilometres = options[2];
  const int seconds = options[3];
  const int metres = options[4];
  char buffer[64];
  // Metres add to the kilometres as a fraction: 36 and 500 give "36.500km".
  if (kilometres != 0)
    std::snprintf(buffer, sizeof buffer, "%5.3lfkm", kilometres + metres / 1000.0);
  else
    std::snprintf(buffer, sizeof buffer, "%dm", metres);
  // Only the minutes are split into hours: 90 becomes "01:30".
  return std::string(buffer) + " per " + clock(minutes / 60, minutes % 60, seconds);
}

}  // namespace velkora
