/*
 * Remembers for each kind of file the folder of the last confirmed choice and works out the path a
 * dialog starts with. A choice made in this run sits in an array under a mutex; while that entry
 * is empty, the extension setting of the kind answers instead. A new choice goes to both places
 * and raises the changed flag when the setting took it.
 */
#include "base/dialog_folders.h"

#include <array>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "base/extension_settings.h"
#include "base/process_state.h"

namespace velkora {
namespace {

// The arrays are indexed by the enum value, so Image must stay the last kind and kKeys must follow
// the order of the enum.
constexpr std::size_t kKinds = static_cast<std::size_t>(FileKind::Image) + 1;

std::mutex g_mutex;
std::array<std::string, kKinds> g_folders;
bool g_changed = false;

std::size_t slotOf(FileKind kind) { return static_cast<std::size_t>(kind); }

// The extension setting of each kind ("" for Other).
constexpr const char* kKeys[kKinds] = {
    "", "folder.rides", "folder.profiles", "folder.panes", "folder.fit-outputs", "folder.images"};

ExtensionOption folderOption(const char* key, const char* what) {
  return {key, "", std::string("the folder the ") + what + " dialogs open in",
          extensionTextValidator(kExtensionValueLimit)};
}
// A folder can be stored only under a registered key, so each kind that has a key needs its
// registrar here.
const ExtensionOptionRegistrar kRides(folderOption(kKeys[1], "ride"));
const ExtensionOptionRegistrar kProfiles(folderOption(kKeys[2], "profile"));
const ExtensionOptionRegistrar kPanes(folderOption(kKeys[3], "pane file"));
const ExtensionOptionRegistrar kOutputs(folderOption(kKeys[4], "FIT output"));
const ExtensionOptionRegistrar kImages(folderOption(kKeys[5], "graph image"));

std::string nameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// /a/b.fit gives /a, /b.fit gives /, and a bare name gives an empty string.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool isFolder(const std::string& path) {
  std::error_code ec;
  // With the error_code overload an unreachable path counts as no folder instead of throwing.
  return !path.empty() && std::filesystem::is_directory(path, ec) && !ec;
}

std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

std::string dialogStartPath(FileKind kind, const std::string& offered, const std::string& home) {
  // The file itself need not exist, only its folder, so the name of a new output file is kept.
  if (!offered.empty() && offered.front() == '/' && isFolder(folderOf(offered))) return offered;
  std::string folder = lastDialogFolder(kind);
  // The remembered folder may have been removed since it was chosen, perhaps between two runs.
  if (!isFolder(folder)) folder = home;
  const std::string name = nameOf(offered);
  if (folder.empty()) return name;
  return name.empty() ? joined(folder, "") : joined(folder, name);
}

void rememberDialogChoice(FileKind kind, const std::string& chosen) {
  if (kind == FileKind::Other || chosen.empty() || chosen.front() != '/') return;
  const std::string folder = folderOf(chosen);
  // The lock is held while the settings calls below take their own mutex. Code that holds that
  // mutex must not call into this file, or the two locks could deadlock.
  std::lock_guard lock(g_mutex);
  if (g_folders[slotOf(kind)] == folder) return;
  g_folders[slotOf(kind)] = folder;
  // Kept for the next run when the settings file takes it (a folder with a
  // control character in its name is kept for this run only).
  if (extensionValue(kKeys[slotOf(kind)]) != folder && storeExtensionValue(kKeys[slotOf(kind)], folder))
    g_changed = true;
}

std::string lastDialogFolder(FileKind kind) {
  if (kind == FileKind::Other) return std::string();
  std::lock_guard lock(g_mutex);
  const std::string& folder = g_folders[slotOf(kind)];
  // Before a choice in this run: the one the settings file kept.
  return folder.empty() ? extensionValue(kKeys[slotOf(kind)]) : folder;
}

void resetDialogFolders() {
  std::lock_guard lock(g_mutex);
  // Clears this run's copies only; lastDialogFolder then answers from the extension settings until
  // those are reset too.
  for (std::string& folder : g_folders) folder.clear();
  g_changed = false;
}

bool dialogFoldersChanged() {
  std::lock_guard lock(g_mutex);
  return g_changed;
}

void clearDialogFoldersChanged() {
  std::lock_guard lock(g_mutex);
  g_changed = false;
}

namespace {
const ProcessStateSlot g_slot(&resetDialogFolders);
}  // namespace

}  // namespace velkora
