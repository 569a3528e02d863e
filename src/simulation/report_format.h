#pragma once
// Text pieces shared by the simulation reports.

#include <string>

namespace velkora {

// "hh:mm:ssh" of a duration in whole seconds, blanks shown as '0'
// (3725 -> "01:02:05h"). Negative durations count as 0.
std::string formatDuration(int seconds);

// The training base of power and velocity: "36.000km per 01:00:00h" or
// "500m per 00:50:00h". options are the five powerVelocityOptions (case,
// minutes, kilometres, seconds, metres).
std::string formatDistancePerTime(const int options[5]);
// The same for the options of the current run.
std::string formatDistancePerTime();

}  // namespace velkora
