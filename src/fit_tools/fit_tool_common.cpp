/*
 * Supplies the plumbing between a tool's dialog and its output file. Text typed into a path row
 * goes straight into a shared slot, and checks and drivers read the paths from there. runCopyTool
 * then loads slot 0, lets the tool's walk fill a buffer through FitOutput and the field rewrites,
 * and has writeToolOutput finish the file at slot 1.
 */
#include "fit_tools/fit_tool_common.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "app/file_dialogs.h"
#include "fit/fit_bytes.h"
#include "fit/fit_result.h"
#include "platform/platform.h"
#include "ride/fit_source.h"
#include "ride/fit_status.h"

namespace velkora::fit_tools {

ToolFileSlot& toolSlot(int index) { return activityModel().toolFileSlots[index]; }

void clearToolSlotPaths() {
  for (ToolFileSlot& slot : activityModel().toolFileSlots) std::memset(slot.path, 0, sizeof slot.path);
}

void clearToolSlotInfo() {
  for (ToolFileSlot& slot : activityModel().toolFileSlots) {
    std::memset(&slot.info, 0, sizeof slot.info);
    slot.used = 0;
  }
}

void setToolSlotPath(int index, const std::string& text) {
  ToolFileSlot& slot = toolSlot(index);
  // Zeroing the whole array first removes the tail of a longer earlier path and keeps the last
  // byte as terminator, since the copy stops one byte short.
  std::memset(slot.path, 0, sizeof slot.path);
  std::memcpy(slot.path, text.data(), std::min(text.size(), sizeof slot.path - 1));
}

const char* toolSlotPath(int index) {
  ToolFileSlot& slot = toolSlot(index);
  slot.path[sizeof slot.path - 1] = '\0';
  return slot.path;
}

bool pathExists(const char* path) {
  struct stat st;
  return path != nullptr && path[0] != '\0' && ::stat(path, &st) == 0;
}

// Compares device and inode, so a link or another spelling of the path still matches. A
// destination that does not exist yet fails stat and counts as different.
bool sameFile(const char* a, const char* b) {
  struct stat sa, sb;
  if (a == nullptr || b == nullptr || ::stat(a, &sa) != 0 || ::stat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void refuseWithError(const char* text) { platform::current().messageBox(text, "error", platform::MessageButtons::Ok); }

void refuseWithWarning(const char* text) {
  platform::current().messageBox(text, "warning", platform::MessageButtons::Ok);
}

FitLayout layoutOf(int32_t convert, int32_t modern) {
  if (!convert) return FitLayout::Keep;
  return modern == 1 ? FitLayout::Modern : FitLayout::Legacy;
}

// Example: with capacity 10 and size 8, reserve(4) returns nullptr, sets the size to 12 and marks
// the overflow. Since the size never shrinks, every later non-empty request fails as well, so no
// message lands after a gap.
uint8_t* FitOutput::reserve(uint32_t n) {
  const uint64_t at = size_;
  size_ += n;
  if (data_ == nullptr) return nullptr;
  if (at + n > capacity_) {
    overflowed_ = true;
    return nullptr;
  }
  return data_ + at;
}

uint8_t* FitOutput::put(const uint8_t* bytes, uint32_t n) {
  uint8_t* to = reserve(n);
  if (to != nullptr && n > 0) std::memcpy(to, bytes, n);
  return to;
}

void putField32(uint8_t* copy, const FitMessage& m, uint8_t field, uint32_t value) {
  if (copy == nullptr || m.isDefinition()) return;
  const uint8_t arch = m.definition->architecture;
  forEachField(*m.definition, [&](const FitFieldDefinition& f, uint32_t offset) {
    // Field offsets count from the first content byte, which follows the one-byte record header;
    // hence the 1.
    if (f.number == field) PutFieldValue32(copy + 1 + offset, value, arch, f.size);
  });
}

void markManufacturer(uint8_t* copy, const FitMessage& m) {
  // In the definition's byte order, so a big-endian file_id says 255 too.
  putField32(copy, m, 1, 255);
}

void overrideSport(uint8_t* copy, const FitMessage& m, int sport) {
  if (copy == nullptr || sport < 0) return;
  const int field = sportFieldOf(m.globalMessage());
  if (field < 0) return;
  forEachField(*m.definition, [&](const FitFieldDefinition& f, uint32_t offset) {
    // A field of size 0 has no byte of its own, so writing the sport there would overwrite the
    // next field or run past the message.
    if (f.number != field || f.size == 0) return;
    copy[1 + offset] = static_cast<uint8_t>(sport);
  });
}

uint32_t fieldValue(const FitMessage& m, uint8_t field) {
  if (!m.has(field)) return 0;
  const FieldLocation& at = m.index->fields[field];
  if (at.size == 0) return 0;
  // Rounds the size down to a readable width: a field of 3 bytes is read as 2, one of 8 bytes as
  // 4.
  const unsigned width = at.size >= 4 ? 4 : at.size >= 2 ? 2 : 1;
  return m.readAt(at.offsetPlusOne - 1u, width);
}

uint32_t writeToolOutput(FitFileBuffer& destination, uint32_t size, const FitFileBuffer& source, FitLayout layout,
                         const char* path) {
  // The order is fixed: the header carries the data size, and the file CRC covers the header as
  // well as the data.
  destination.dataSize = static_cast<int32_t>(size);
  BuildFitHeader(destination, source, layout);
  computeFitFileCrc(destination);
  return WriteFitFile(destination, path);
}

uint32_t runCopyTool(FitLayout layout, const CopyWalk& walk, uint32_t successCode, uint32_t failureCode) {
  const char* sourcePath = toolSlotPath(0);
  FitFileBuffer source;
  if (const uint32_t code = readFitSource(source, sourcePath); code != 0) return code;
  if (const uint32_t code = ScanSourceInfo(source, toolSlot(0).info); code != 0) {
    return ReportFitStatus(sourcePath, code);
  }
  FitFileBuffer destination;
  // The destination gets only the source's data size, so a walk used here must not produce more
  // bytes than it reads.
  if (const uint32_t code = allocateFitData(destination, source.dataSize); code != 0) {
    return ReportFitStatus(sourcePath, code);
  }
  platform::setStatusText("");
  platform::ProgressScope progress;
  uint32_t written = 0;
  const uint32_t code = walk(destination, source, written);
  progress.end();
  // A failed walk returns before the write, so a partly filled buffer never reaches the
  // destination path.
  if (code != 0) return ReportFitStatus(sourcePath, code);
  const char* destinationPath = toolSlotPath(1);
  // Checked ahead of the write, so that a destination naming the source, even through a link, is
  // reported as a failure and the source stays as it was.
  if (sameFile(destinationPath, sourcePath) ||
      writeToolOutput(destination, written, source, layout, destinationPath) != 0) {
    return ReportFitStatus(sourcePath, failureCode);
  }
  ReportFitResult(destinationPath, successCode);
  return 0;
}

// --- dialogs -------------------------------------------------------------------------

std::vector<std::string> sportLabels() {
  std::vector<std::string> labels;
  for (const SportChoice& c : kSportChoices) labels.emplace_back(c.label);
  return labels;
}

namespace {

// The dialog works on a local copy, so path keeps its old text when the dialog is cancelled.
bool browseWith(bool (*dialog)(char*), std::string& path) {
  char buffer[kPathSize] = {};
  copyPath(buffer, sizeof buffer, path.c_str());
  if (!dialog(buffer)) return false;
  path = buffer;
  return true;
}

}  // namespace

void ToolDialog::addPathRow(int editId, int browseId, const std::string& caption, int slot, Browse browse,
                            bool destination) {
  addText(editId, caption, kFitPathCapacity - 1);
  bool (*dialog)(char*) = browse == Browse::OpenFit   ? openFitFileDialog
                          : browse == Browse::SaveFit ? saveFitFileDialog
                                                      : saveCsvFileDialog;
  // The lambda runs after this call has returned, so it captures the function pointer by value.
  addBrowseButton(browseId, platform::kBrowseLabel, editId,
                  [dialog](std::string& path) { return browseWith(dialog, path); });
  rows_.push_back({editId, browseId, slot});
  if (destination) {
    destinationEdit_ = editId;
  } else {
    sourceEdits_.push_back(editId);
  }
}

void ToolDialog::addAcceptButton(int id, const std::string& text) {
  acceptButton_ = id;
  addButton(id, text, platform::ButtonRole::Check, 1).isDefault = true;
  addButton(2, "Cancel", platform::ButtonRole::Close, 2);
}

// Keeps the slot in step with its edit on each change; an id that belongs to no path row is
// ignored.
void ToolDialog::onTextChanged(int id) {
  for (const PathRow& row : rows_) {
    if (row.edit == id) setToolSlotPath(row.slot, text(id));
  }
}

void ToolDialog::emptyPaths() {
  // Empties every slot, including those this dialog has no row for, so no path from an earlier
  // tool lingers.
  clearToolSlotPaths();
  for (const PathRow& row : rows_) setEditText(row.edit, "");
}

void ToolDialog::enablePaths(bool enabled) {
  for (const PathRow& row : rows_) {
    setEnabled(row.edit, enabled);
    setEnabled(row.browse, enabled);
  }
}

}  // namespace velkora::fit_tools
