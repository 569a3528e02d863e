/*
 * Keeps two lists of recently opened files as text in the extension settings and holds nothing
 * itself but a changed flag. Remembering a file reads the list, moves the path to the front and
 * stores it again; reading a list also removes vanished files from the stored one. The settings
 * file is written by saveRecentState, which acts when a list or a dialog folder has changed.
 */
#include "app/recent_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>

#include "base/dialog_folders.h"
#include "base/extension_settings.h"
#include "base/process_state.h"

namespace velkora {
namespace {

constexpr char kRidesKey[] = "recent.rides";
constexpr char kProfilesKey[] = "recent.profiles";

const ExtensionOptionRegistrar kRides({kRidesKey, "", "the rides opened last, newest first",
                                       extensionTextValidator(kExtensionValueLimit)});
const ExtensionOptionRegistrar kProfiles({kProfilesKey, "", "the profiles opened last, newest first",
                                          extensionTextValidator(kExtensionValueLimit)});

std::atomic<bool> g_changed{false};

void resetRecentState() { g_changed = false; }
const ProcessStateSlot kSlot(resetRecentState);

const char* keyOf(RecentKind kind) { return kind == RecentKind::Ride ? kRidesKey : kProfilesKey; }

// Accepts regular files only, so a path that has since become a folder counts as gone.
bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Stores the list, dropping the oldest entries until it fits the value limit.
void store(RecentKind kind, std::vector<std::string> list) {
  if (list.size() > kRecentFileCount) list.resize(kRecentFileCount);
  std::string joined = joinExtensionList(list);
  // A joined text beyond the value limit is refused, so the oldest path at the back goes and the
  // rest is tried again.
  while (!list.empty() && !storeExtensionValue(keyOf(kind), joined)) {
    list.pop_back();
    joined = joinExtensionList(list);
  }
  if (list.empty()) storeExtensionValue(keyOf(kind), "");
}

}  // namespace

void rememberRecentFile(RecentKind kind, const std::string& path) {
  // A '|' would split the entry, a control character is refused by the file.
  if (path.empty() || path.front() != '/' || path.find('|') != std::string::npos) return;
  for (const char c : path)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return;
  std::vector<std::string> list = extensionList(keyOf(kind));
  // Removing the path before inserting it keeps one entry: opening B in A, B, C gives B, A, C.
  list.erase(std::remove(list.begin(), list.end(), path), list.end());
  list.insert(list.begin(), path);
  const std::string before = extensionValue(keyOf(kind));
  store(kind, std::move(list));
  // Opening the newest file again leaves the text the same and so causes no write at close.
  if (extensionValue(keyOf(kind)) != before) g_changed = true;
}

std::vector<std::string> recentFiles(RecentKind kind) {
  const std::vector<std::string> stored = extensionList(keyOf(kind));
  std::vector<std::string> present;
  for (const std::string& path : stored)
    if (!path.empty() && path.front() == '/' && exists(path)) present.push_back(path);
  if (present.size() > kRecentFileCount) present.resize(kRecentFileCount);
  if (present != stored) {
    store(kind, present);
    g_changed = true;
  }
  return present;
}

bool recentStateChanged() { return g_changed || dialogFoldersChanged(); }

bool saveRecentState() {
  if (!recentStateChanged()) return true;
  // Both changed flags stay set after a failure, so a later call tries again.
  if (!saveExtensionSettings(extensionSettingsPath())) return false;
  g_changed = false;
  clearDialogFoldersChanged();
  return true;
}

}  // namespace velkora
