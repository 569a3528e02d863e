/*
 * Joins several ride files into one data section in time order. The dialog's accept handler checks
 * the paths and fills the tool slots, and CombineFitFiles reads those same slots afterwards, so
 * the checks must run first: the slots carry the used flags, the first timestamps that decide the
 * order and the totals for the activity message. One routine walks the sources twice, first to
 * learn the output size and then to write into a buffer of that size. The destination is written
 * only when both walks agree.
 */
#include "fit_tools/combine_fit_files.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "fit/fit_result.h"
#include "platform/platform.h"
#include "ride/fit_destination.h"
#include "ride/fit_source.h"
#include "ride/fit_status.h"
#include "ride/walk_progress.h"

namespace velkora::fit_tools {

CombineDialog::CombineDialog() : ToolDialog("combine fit files") {
  addHeading("fullpath of source files");
  // Row k is bound to tool slot k, so the source rows cover slots 0 to 4 and the destination row
  // takes slot 5; CheckCombineSources relies on this mapping.
  for (int k = 0; k < kCombineSourceSlots; ++k) {
    addPathRow(kFirstSource + k, kFirstBrowse + k, "", k, Browse::OpenFit, false);
  }
  addPathRow(kDestination, kBrowseDestination, "fullpath of a destination file", kCombineDestinationSlot,
             Browse::SaveFit, true);
  addOutputFormat({kConvertFormat, kLegacy, kModern, kLayoutGroup});
  addCheckBox(kSpecifySport, "specify sport type");
  addCombo(kSport, "", sportLabels());
  addCheckBox(kSaveAsDefault, "save as default");
  addAcceptButton(kCombine, "Combine");
}

// The positions in combineOptions and index 3 of saveAsDefaultGps must match those in storeInputs,
// or one control's choice would come back in another.
void CombineDialog::onCreate() {
  emptyPaths();
  const int32_t* o = initialSettings().combineOptions;
  loadOutputFormat(o[0], o[1]);
  setChecked(kSpecifySport, o[2] != 0);
  setSelection(kSport, o[3]);
  setChecked(kSaveAsDefault, workingSettings().saveAsDefaultGps[3] != 0);
}

void CombineDialog::onRefresh() {
  refreshOutputFormat();
  setEnabled(kSport, checked(kSpecifySport));
}

// Path checks run before any source is parsed, and pairs are compared only once the SourceInfo of
// every used slot is filled. The first check that fails shows its message and ends the run.
uint32_t CheckCombineSources() {
  clearToolSlotInfo();
  int used = 0;
  for (int k = 0; k < kCombineSourceSlots; ++k) {
    const std::string path = toolSlotPath(k);
    if (path.empty()) continue;
    if (!pathExists(path.c_str())) {
      refuseWithError("found an invalid fullpath of a source file");
      return 1;
    }
    toolSlot(k).used = 1;
    ++used;
    // Blanks later slots with the same text, so a path counts once: A, A, B leaves used = 2, while
    // A, A gives 1 and is refused below. Two spellings of one file pass here and meet the time
    // overlap check instead.
    for (int later = k + 1; later < kCombineSourceSlots; ++later) {
      if (path == toolSlotPath(later)) setToolSlotPath(later, "");
    }
  }
  if (used < 2) {
    refuseWithError("too few source file for combine fit files");
    return 1;
  }
  if (CheckDestinationPath(toolSlot(kCombineDestinationSlot).path) != 0) return 1;
  for (int k = 0; k < kCombineSourceSlots; ++k) {
    if (!toolSlot(k).used) continue;
    FitFileBuffer buffer;
    if (ReadSourceInfo(buffer, toolSlot(k)) != ResultFitOk) {
      refuseWithError("failed to read a source file which might be invalid structure");
      return 1;
    }
  }
  for (int k = 0; k < kCombineSourceSlots; ++k) {
    if (toolSlot(k).used && toolSlot(k).info.fileType != 4) {
      refuseWithError("found an invalid file id type of a source file");
      return 1;
    }
  }
  for (int i = 0; i < kCombineSourceSlots; ++i) {
    if (!toolSlot(i).used) continue;
    for (int j = i + 1; j < kCombineSourceSlots; ++j) {
      if (!toolSlot(j).used) continue;
      const SourceInfo& a = toolSlot(i).info;
      const SourceInfo& b = toolSlot(j).info;
      // Any common stretch of time, one ride wholly inside the other
      // included, would make the combined time run backwards.
      const uint32_t aLast = std::max(a.firstTimestamp, a.lastTimestamp);
      const uint32_t bLast = std::max(b.firstTimestamp, b.lastTimestamp);
      // Both ends count as occupied: 100 to 200 against 200 to 300 is refused because 200 <= 200,
      // while 201 to 300 passes. The max above treats a source whose last time is below its first
      // as a single instant.
      if (a.firstTimestamp <= bLast && b.firstTimestamp <= aLast) {
        refuseWithError("found timestamp duplication between source files");
        return 1;
      }
      if (a.recordFieldMask != b.recordFieldMask) {
        refuseWithError("found different condition about existings of remarkable fields between source files");
        return 1;
      }
      if (a.minInterval != b.minInterval) {
        refuseWithError("found different recording time-intervals between source files");
        return 1;
      }
    }
  }
  return 0;
}

bool CombineDialog::accept(int) { return CheckCombineSources() == 0 && storeInputs(); }

bool CombineDialog::storeInputs() {
  int32_t* o = workingSettings().combineOptions;
  o[0] = outputConvert();
  o[1] = outputLayout();
  o[2] = checked(kSpecifySport) ? 1 : 0;
  o[3] = selection(kSport);
  workingSettings().saveAsDefaultGps[3] = checked(kSaveAsDefault) ? 1u : 0u;
  return true;
}

int runCombineDialog(int) {
  CombineDialog dialog;
  return platform::runModalDialog(dialog);
}

// First times 500, 300, 300 in slots 0, 1, 2 give the order 1, 2, 0. Unused slots are left out, so
// positions in the result are not slot numbers.
std::vector<int> combineOrder() {
  std::vector<int> order;
  for (int k = 0; k < kCombineSourceSlots; ++k) {
    if (toolSlot(k).used) order.push_back(k);
  }
  // By first record time, unless the first source has none to go by; equal
  // times keep their slot order.
  if (!order.empty() && toolSlot(order.front()).info.firstTimestamp != 0) {
    std::stable_sort(order.begin(), order.end(),
                     [](int a, int b) { return toolSlot(a).info.firstTimestamp < toolSlot(b).info.firstTimestamp; });
  }
  return order;
}

namespace {

// The combined data section; run once counting and once writing. On a walk
// failure `failed` is the index of the source whose walk failed.
uint32_t combineInto(FitOutput& out, const std::vector<FitFileBuffer>& sources, int sport, uint32_t timerSum,
                     uint32_t sessionSum, size_t& failed) {
  // Needs at least one source, since the subtraction would wrap on an empty vector;
  // CombineFitFiles turns away fewer than two before calling.
  const size_t last = sources.size() - 1;
  for (size_t i = 0; i < sources.size(); ++i) {
    const uint32_t code = walkFitMessages(walkProgressBar(), sources[i], [&](const FitMessage& m) {
      const uint16_t global = m.globalMessage();
      // Tested ahead of the definition check, so the definitions of the skipped messages are
      // dropped along with their data.
      if (global == kFitActivityMessage || (i > 0 && global == kFitFileIdMessage)) return;
      uint8_t* copy = copyMessage(out, m);
      // Definitions are copied unchanged, which lets each later source set up its local types
      // again before its own data. The edits below apply to data messages only.
      if (m.isDefinition()) return;
      if (global == kFitFileIdMessage) markManufacturer(copy, m);
      overrideSport(copy, m, sport);
    });
    if (code != ResultFitOk) {
      failed = i;
      return code;
    }
  }
  // The activity goes in after all other messages, together with its definition, so a local type
  // it reuses cannot change how earlier data is read.
  const uint32_t code = walkFitMessages(walkProgressBar(), sources[last], [&](const FitMessage& m) {
    if (m.globalMessage() != kFitActivityMessage) return;
    uint8_t* copy = copyMessage(out, m);
    if (m.isDefinition()) return;
    putField32(copy, m, 0, timerSum);
    putField32(copy, m, 1, sessionSum);
  });
  if (code != ResultFitOk) failed = last;
  return code;
}

}  // namespace

uint32_t CombineFitFiles() {
  const std::vector<int> order = combineOrder();
  const char* destinationPath = toolSlotPath(kCombineDestinationSlot);
  if (order.size() < 2) return ReportFitStatus(destinationPath, ResultFitCombineFailed);
  std::vector<FitFileBuffer> sources(order.size());
  uint32_t timerSum = 0, sessionSum = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    const char* path = toolSlotPath(order[i]);
    if (const uint32_t code = readFitSource(sources[i], path); code != 0) return code;
    if (sameFile(path, destinationPath)) return ReportFitStatus(destinationPath, ResultFitCombineFailed);
    // The totals come from the slots, not from the buffers just read: timers of 1200000 and 600000
    // with one session each give 1800000 and 2.
    timerSum += toolSlot(order[i]).info.activityTimer;
    sessionSum += toolSlot(order[i]).info.sessionCount;
  }
  const int32_t* o = workingSettings().combineOptions;
  const int sport = sportOverride(o[2], o[3]);
  size_t failed = 0;
  FitOutput counting;
  if (const uint32_t code = combineInto(counting, sources, sport, timerSum, sessionSum, failed); code != 0) {
    return ReportFitStatus(toolSlotPath(order[failed]), code);
  }
  // The size is bounded before the cast because allocateFitData takes an int32_t, which a larger
  // count would not fit.
  if (counting.size() > 0x7FFFFFF0u) return ReportFitStatus(destinationPath, ResultFitCreateFailed);
  FitFileBuffer destination;
  if (allocateFitData(destination, static_cast<int32_t>(counting.size())) != 0) {
    return ReportFitStatus(destinationPath, ResultFitCreateFailed);
  }
  platform::setStatusText("");
  platform::ProgressScope progress;
  FitOutput out(destination.data.get(), destination.capacity);
  const uint32_t code = combineInto(out, sources, sport, timerSum, sessionSum, failed);
  progress.end();
  if (code != 0) return ReportFitStatus(toolSlotPath(order[failed]), code);
  // Both walks use the same buffers and arguments, so a size that differs from the count means the
  // result must not be written.
  if (out.overflowed() || out.size() != counting.size()) {
    return ReportFitStatus(destinationPath, ResultFitCreateFailed);
  }
  if (writeToolOutput(destination, static_cast<uint32_t>(out.size()), sources[0], layoutOf(o[0], o[1]),
                      destinationPath) != 0) {
    return ReportFitStatus(destinationPath, ResultFitCombineFailed);
  }
  ReportFitResult(destinationPath, ResultFitCombined);
  return 0;
}

}  // namespace velkora::fit_tools
