#include "base/dialog_folders.h"

#include <array>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "base/process_state.h"

namespace velkora {
namespace {

constexpr std::size_t kKinds = static_cast<std::size_t>(FileKind::Image) + 1;

std::mutex g_mutex;
std::array<std::string, kKinds> g_folders;

std::size_t slotOf(FileKind kind) { return static_cast<std::size_t>(kind); }

std::string nameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool isFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec) && !ec;
}

std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

std::string dialogStartPath(FileKind kind, const std::string& offered, const std::string& home) {
  if (!offered.empty() && offered.front() == '/' && isFolder(folderOf(offered))) return offered;
  std::string folder = lastDialogFolder(kind);
  if (!isFolder(folder)) folder = home;
  const std::string name = nameOf(offered);
  if (folder.empty()) return name;
  return name.empty() ? joined(folder, "") : joined(folder, name);
}

void rememberDialogChoice(FileKind kind, const std::string& chosen) {
  if (kind == FileKind::Other || chosen.empty() || chosen.front() != '/') return;
  std::lock_guard lock(g_mutex);
  g_folders[slotOf(kind)] = folderOf(chosen);
}

std::string lastDialogFolder(FileKind kind) {
  if (kind == FileKind::Other) return std::string();
  std::lock_guard lock(g_mutex);
  return g_folders[slotOf(kind)];
}

void resetDialogFolders() {
  std::lock_guard lock(g_mutex);
  for (std::string& folder : g_folders) folder.clear();
}

namespace {
const ProcessStateSlot g_slot(&resetDialogFolders);
}  // namespace

}  // namespace velkora
