#include "fit_tools/repair_fit_file.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "base/file_io.h"
#include "base/printable_text.h"
#include "fit/fit_bytes.h"
#include "fit/fit_result.h"
#include "ride/fit_status.h"
#include "platform/platform.h"
#include "ride/fit_destination.h"
#include "ride/walk_progress.h"

namespace velkora::fit_tools {

RepairDialog::RepairDialog() : ToolDialog("repair a fit file") {
  addHeading("keep every complete message of a damaged fit file");
  addPathRow(kSource, kBrowseSource, "fullpath of a source file", 0, Browse::OpenFit, false);
  addPathRow(kDestination, kBrowseDestination, "fullpath of a destination file", 1, Browse::SaveFit,
             true);
  addAcceptButton(kRepair, "Repair");
}

void RepairDialog::onCreate() { emptyPaths(); }

namespace {

bool hasFitHeader(const uint8_t* bytes, size_t size) {
  return size >= 12 && (bytes[0] == 12 || bytes[0] == 14) && size >= bytes[0] &&
         std::memcmp(bytes + 8, ".FIT", 4) == 0;
}

}  // namespace

uint32_t CheckRepairSource() {
  clearToolSlotInfo();
  const char* source = toolSlotPath(0);
  if (!pathExists(source)) {
    refuseWithError("not existing a source file");
    return 1;
  }
  uint8_t header[14] = {};
  size_t got = 0;
  const std::string_view extension = FitFileExtension(source);
  if ((extension != "fit" && extension != "FIT") ||
      !readFilePrefix(source, header, sizeof header, got) || !hasFitHeader(header, got)) {
    refuseWithError("detect an invalid source file structure");
    return 1;
  }
  if (CheckDestinationPath(toolSlot(1).path) != 0) return 1;
  if (sameFile(source, toolSlotPath(1))) {
    refuseWithError("not existing filename for a destination file");
    return 1;
  }
  return 0;
}

bool RepairDialog::accept(int) { return CheckRepairSource() == 0; }

int runRepairDialog(int) {
  RepairDialog dialog;
  return platform::runModalDialog(dialog);
}

uint32_t RepairFitImage(const uint8_t* bytes, size_t size, FitFileBuffer& repaired,
                        RepairResult& result) {
  result = {};
  if (bytes == nullptr || !hasFitHeader(bytes, size)) return ResultFitReadFailed;
  const size_t headerSize = bytes[0];
  // The data section as far as the file really holds it.
  uint64_t available = size - headerSize;
  const uint64_t stated = readU32LE(bytes + 4);
  if (stated + 2 <= available) available = stated;  // complete, with its CRC after it
  if (available > 0x7FFFFFF0u) available = 0x7FFFFFF0u;
  FitFileBuffer source;
  std::memset(source.header, 0, sizeof source.header);
  std::memcpy(source.header, bytes, headerSize);
  if (AllocateFitData(source, static_cast<int32_t>(available)) != ResultFitOk) return ResultFitReadFailed;
  source.dataSize = static_cast<int32_t>(available);
  if (available > 0) std::memcpy(source.data.get(), bytes + headerSize, available);
  // Every message the walk reads whole is kept; it stops at the first one
  // that runs past the end.
  LocalDefinitionTable table{};
  WalkFitMessages(walkProgressBar(), source, table, [&](const FitMessage& m) {
    ++result.messages;
    result.keptBytes = m.position + m.size;
  });
  result.droppedBytes = static_cast<uint32_t>(available) - result.keptBytes;
  if (AllocateFitData(repaired, static_cast<int32_t>(result.keptBytes)) != ResultFitOk) {
    return ResultFitReadFailed;
  }
  if (result.keptBytes > 0) std::memcpy(repaired.data.get(), source.data.get(), result.keptBytes);
  repaired.dataSize = static_cast<int32_t>(result.keptBytes);
  BuildFitHeader(repaired, source, FitLayout::Keep);
  ComputeFitFileCrc(repaired);
  return ResultFitOk;
}

uint32_t RepairFitFile() {
  const char* sourcePath = toolSlotPath(0);
  const char* destinationPath = toolSlotPath(1);
  InputFile file(sourcePath);
  uint64_t size = 0;
  if (!file.isOpen() || file.isDirectory() || !file.size(size)) {
    return ReportFitStatus(sourcePath, ResultFitOpenFailed);
  }
  if (size > 0x7FFFFFF0u) return ReportFitStatus(sourcePath, ResultFitReadFailed);
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size > 0 ? size : 1]);
  if (!bytes || !file.readExactly(bytes.get(), size)) {
    return ReportFitStatus(sourcePath, ResultFitReadFailed);
  }
  platform::setStatusText("");
  platform::showProgress();
  FitFileBuffer repaired;
  RepairResult result;
  const uint32_t code = RepairFitImage(bytes.get(), size, repaired, result);
  platform::hideProgress();
  if (code != 0) return ReportFitStatus(sourcePath, code);
  if (sameFile(destinationPath, sourcePath) || WriteFitFile(repaired, destinationPath) != 0) {
    return ReportFitStatus(destinationPath, ResultFitCreateFailed);
  }
  const std::string source = printableText(FitFileName(sourcePath));
  const std::string destination = printableText(FitFileName(destinationPath));
  platform::clearPane(platform::kLowerPane);
  platform::appendLine(platform::kLowerPane, "\n\trepaired the fit file '%s' to '%s'\n", source.c_str(),
                       destination.c_str());
  platform::appendLine(platform::kLowerPane, "\tkept %u complete messages (%u bytes), dropped %u bytes\n",
                       result.messages, result.keptBytes, result.droppedBytes);
  char status[600];
  std::snprintf(status, sizeof status, "status : repaired a fit file to '%s'", destination.c_str());
  platform::setStatusText(status);
  return 0;
}

}  // namespace velkora::fit_tools
