#pragma once
// The rides and profiles opened last, newest first, kept in the extension
// settings file ("recent.rides", "recent.profiles"; a list joined by '|') so
// that the next run offers them too. A file that is gone is dropped when the
// list is read.

#include <string>
#include <vector>

namespace velkora {

enum class RecentKind { Ride, Profile };

// How many files each list keeps.
inline constexpr size_t kRecentFileCount = 6;

// Puts an opened file (an absolute path) first in its list; an earlier entry
// of the same path goes, and the list keeps the newest kRecentFileCount.
void rememberRecentFile(RecentKind kind, const std::string& path);
// The list, newest first, of the files that still exist (those that are gone
// are dropped from the stored list as well).
std::vector<std::string> recentFiles(RecentKind kind);

// Whether a list or a dialog folder changed since the extension settings
// were last written by saveRecentState (the close of the main window).
bool recentStateChanged();
// Writes the extension settings file when something changed; true when there
// was nothing to write or the file is in place.
bool saveRecentState();

}  // namespace velkora
