/*
 * Salvages the readable front part of a damaged FIT file. The dialog accepts once
 * checkRepairSource passes the paths in slots 0 and 1; repairFitFile takes the same slots, reads
 * the source whole into memory, hands it to repairFitImage and writes the result. repairFitImage
 * walks the data section through one StrictReading and copies the bytes before the first refused
 * message under a new header and CRC. StrictReading remembers what earlier messages declared, so
 * one instance serves one file, fed in file order.
 */
#include "fit_tools/repair_fit_file.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "base/file_io.h"
#include "base/printable_text.h"
#include "fit/fit_bytes.h"
#include "fit/fit_result.h"
#include "platform/platform.h"
#include "ride/fit_destination.h"
#include "ride/fit_status.h"
#include "ride/walk_progress.h"

namespace velkora::fit_tools {

RepairDialog::RepairDialog() : ToolDialog("repair a fit file") {
  addHeading("keep every complete message of a damaged fit file");
  addPathRow(kSource, kBrowseSource, "fullpath of a source file", 0, Browse::OpenFit, false);
  addPathRow(kDestination, kBrowseDestination, "fullpath of a destination file", 1, Browse::SaveFit, true);
  addAcceptButton(kRepair, "Repair");
}

void RepairDialog::onCreate() { emptyPaths(); }

namespace {

// The length test comes first because bytes 0 and 8 to 11 are read after it; a 14-byte header cut
// to 13 bytes fails the third test.
bool hasFitHeader(const uint8_t* bytes, size_t size) {
  return size >= 12 && (bytes[0] == 12 || bytes[0] == 14) && size >= bytes[0] && std::memcmp(bytes + 8, ".FIT", 4) == 0;
}

}  // namespace

uint32_t checkRepairSource() {
  clearToolSlotInfo();
  const char* source = toolSlotPath(0);
  if (!pathExists(source)) {
    refuseWithError("not existing a source file");
    return 1;
  }
  uint8_t header[14] = {};
  size_t got = 0;
  const std::string_view extension = fitFileExtension(source);
  if ((extension != "fit" && extension != "FIT") || !readFilePrefix(source, header, sizeof header, got) ||
      !hasFitHeader(header, got)) {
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

bool RepairDialog::accept(int) { return checkRepairSource() == 0; }

bool RepairDialog::storeInputs() { return true; }  // paths only

int runRepairDialog(int) {
  RepairDialog dialog;
  return platform::runModalDialog(dialog);
}

bool StrictReading::fieldFits(const FitFieldDefinition& f) {
  // Element sizes by base type number (bits 0-4 of the base type byte).
  static constexpr uint8_t kWidths[17] = {1, 1, 1, 2, 2, 4, 4, 1, 4, 8, 1, 2, 4, 1, 8, 8, 8};
  const unsigned number = f.baseType & 0x1F;
  // The range test guards the table lookup. Base type 0x84 gives number 4, width 2: a size of 6 is
  // three elements and fits, a size of 5 does not.
  return number < 17 && f.size > 0 && f.size % kWidths[number] == 0;
}

// A definition is checked in full before its local type is marked, so a refused one changes no
// state.
bool StrictReading::accepts(const FitMessage& m) {
  if (m.isDefinition()) {
    const LocalDefinition& d = *m.definition;
    for (unsigned i = 0; i < d.fieldCount; ++i)
      if (!fieldFits(d.fields[i])) return false;
    for (unsigned i = 0; i < d.devFieldCount; ++i) {
      // In a developer field baseType holds the developer index, not a type; index 1 with field 5
      // looks up bit 1 * 256 + 5 = 261.
      const FitFieldDefinition& f = d.devFields[i];
      if (!developerIndices_[f.baseType] || !describedFields_[f.baseType * 256u + f.number]) return false;
    }
    defined_[m.localType] = true;
    return true;
  }
  if (!defined_[m.localType]) return false;
  // The developer data the developer fields of later definitions refer to.
  if (m.globalMessage() == kFitDeveloperDataIdMessage && m.has(3)) developerIndices_[m.u8(3)] = true;
  // Recorded even if the developer index is not announced yet; the definition check above asks for
  // both.
  if (m.globalMessage() == kFitFieldDescriptionMessage && m.has(0) && m.has(1))
    describedFields_[m.u8(0) * 256u + m.u8(1)] = true;
  return true;
}

uint32_t repairFitImage(const uint8_t* bytes, size_t size, FitFileBuffer& repaired, RepairResult& result) {
  result = {};
  if (bytes == nullptr || !hasFitHeader(bytes, size)) return ResultFitReadFailed;
  const size_t headerSize = bytes[0];
  // The data section as far as the file really holds it.
  uint64_t available = size - headerSize;
  const uint64_t stated = readU32LE(bytes + 4);
  // With a 14-byte header and a 1000-byte file, 986 bytes are available: a stated size of 984
  // leaves room for the 2-byte CRC and is taken, while 5000 means a cut file and all 986 are
  // walked. The sum is 64-bit, so a stated size near 2^32 cannot wrap.
  if (stated + 2 <= available) available = stated;  // complete, with its CRC after it
  // Keeps the int32_t casts below in range.
  if (available > 0x7FFFFFF0u) available = 0x7FFFFFF0u;
  FitFileBuffer source;
  std::memset(source.header, 0, sizeof source.header);
  std::memcpy(source.header, bytes, headerSize);
  if (allocateFitData(source, static_cast<int32_t>(available)) != ResultFitOk) return ResultFitReadFailed;
  source.dataSize = static_cast<int32_t>(available);
  if (available > 0) std::memcpy(source.data.get(), bytes + headerSize, available);
  // Every message the walk reads whole is kept up to the first one that runs
  // past the end or that a strict reader refuses (StrictReading).
  LocalDefinitionTable table{};
  StrictReading strict;
  bool stopped = false;
  // The callback returns nothing that could end the walk, so the flag makes it ignore everything
  // after the first refusal; the kept bytes stay one unbroken prefix.
  walkFitMessages(walkProgressBar(), source, table, [&](const FitMessage& m) {
    if (stopped) return;
    if (!strict.accepts(m)) {
      stopped = true;
      return;
    }
    ++result.messages;
    result.keptBytes = m.position + m.size;
  });
  result.droppedBytes = static_cast<uint32_t>(available) - result.keptBytes;
  if (allocateFitData(repaired, static_cast<int32_t>(result.keptBytes)) != ResultFitOk) {
    return ResultFitReadFailed;
  }
  if (result.keptBytes > 0) std::memcpy(repaired.data.get(), source.data.get(), result.keptBytes);
  repaired.dataSize = static_cast<int32_t>(result.keptBytes);
  // dataSize has to be set before the header is built, and the CRC comes last because it covers
  // the header bytes as well.
  BuildFitHeader(repaired, source, FitLayout::Keep);
  computeFitFileCrc(repaired);
  return ResultFitOk;
}

uint32_t repairFitFile() {
  const char* sourcePath = toolSlotPath(0);
  const char* destinationPath = toolSlotPath(1);
  InputFile file(sourcePath);
  uint64_t size = 0;
  if (!file.isOpen() || file.isDirectory() || !file.size(size)) {
    return ReportFitStatus(sourcePath, ResultFitOpenFailed);
  }
  if (size > 0x7FFFFFF0u) return ReportFitStatus(sourcePath, ResultFitReadFailed);
  // An empty file still gets a one-byte buffer, and repairFitImage then refuses it for its missing
  // header. A failed allocation gives null and is reported, not thrown.
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size > 0 ? size : 1]);
  if (!bytes || !file.readExactly(bytes.get(), size)) {
    return ReportFitStatus(sourcePath, ResultFitReadFailed);
  }
  platform::setStatusText("");
  platform::ProgressScope progress;
  FitFileBuffer repaired;
  RepairResult result;
  const uint32_t code = repairFitImage(bytes.get(), size, repaired, result);
  progress.end();
  if (code != 0) return ReportFitStatus(sourcePath, code);
  // Returns before WriteFitFile, so a file already at the destination stays as it was.
  if (result.messages == 0) {
    const std::string source(fitFileName(sourcePath));
    platform::clearPane(platform::kLowerPane);
    platform::appendLine(platform::kLowerPane, "\n\tnothing to repair: the fit file '%s' holds no complete message\n",
                         source.c_str());
    char status[600];
    std::snprintf(status, sizeof status, "status : nothing to repair in the fit file '%s'", source.c_str());
    platform::setStatusText(status);
    return ResultFitReadFailed;
  }
  // Compared again right before the write, which would otherwise replace the damaged original; a
  // match skips WriteFitFile.
  if (sameFile(destinationPath, sourcePath) || WriteFitFile(repaired, destinationPath) != 0) {
    return ReportFitStatus(destinationPath, ResultFitCreateFailed);
  }
  const std::string source = printableText(fitFileName(sourcePath));
  const std::string destination = printableText(fitFileName(destinationPath));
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
