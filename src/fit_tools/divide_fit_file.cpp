/*
 * Splits one activity file into numbered files, one for each session, lap or record definition.
 * The check on accept and the later run both use divideModeOf to choose the kind of split and the
 * number of parts. DivideFitFile then calls BuildDividedPart twice for each part, once to count
 * bytes and once to write them, and saves that part before starting the next. Each call walks the
 * whole source with fresh local state, so parts do not depend on one another.
 */
#include "fit_tools/divide_fit_file.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "fit/fit_result.h"
#include "fit_tools/exclude_messages.h"
#include "platform/platform.h"
#include "ride/fit_destination.h"
#include "ride/fit_source.h"
#include "ride/fit_status.h"
#include "ride/walk_progress.h"

namespace velkora::fit_tools {

DivideDialog::DivideDialog() : ToolDialog("divide a fit file") {
  beginGroup("divide conditions of a source file");
  addHeading("multiple sessions");
  addHeading("multiple laps without session");
  addHeading("multiple record definitions");
  endGroup();
  addPathRow(kSource, kBrowseSource, "fullpath of a source file", 0, Browse::OpenFit, false);
  addPathRow(kDestination, kBrowseDestination, "a base-filename of destination files", 1, Browse::SaveFit, true);
  addHeading("destination filenames will be added");
  addHeading("numbers to a base-filename automatically");
  addOutputFormat({kConvertFormat, kLegacy, kModern, kLayoutGroup});
  addCheckBox(kSpecifySport, "specify sport type");
  addCombo(kSport, "", sportLabels());
  addCheckBox(kSaveAsDefault, "save as default");
  addAcceptButton(kDivide, "Divide");
}

// Positions in divideOptions and index 6 of saveAsDefaultGps have to agree with storeInputs.
void DivideDialog::onCreate() {
  const int32_t* o = initialSettings().divideOptions;
  loadOutputFormat(o[0], o[1]);
  setChecked(kSpecifySport, o[2] != 0);
  setSelection(kSport, o[3]);
  emptyPaths();
  setChecked(kSaveAsDefault, workingSettings().saveAsDefaultGps[6] != 0);
}

void DivideDialog::onRefresh() {
  refreshOutputFormat();
  setEnabled(kSport, checked(kSpecifySport));
}

// The order of the tests is the priority. Two sessions with six laps give Sessions and 2 parts;
// one session with three laps gives Laps and 3. A count of 1 would only reproduce the source, so
// it falls through to the next test, and None leaves parts at 0.
DivideMode divideModeOf(const SourceInfo& info, uint32_t& parts) {
  parts = 0;
  if (info.sessionCount > 1) {
    parts = info.sessionCount;
    return DivideMode::Sessions;
  }
  if (info.lapCount > 1) {
    parts = info.lapCount;
    return DivideMode::Laps;
  }
  if (info.recordDefinitionCount > 1) {
    parts = info.recordDefinitionCount;
    return DivideMode::RecordDefinitions;
  }
  return DivideMode::None;
}

uint32_t CheckDivideSource() {
  clearToolSlotInfo();
  if (checkActivitySource(0, "failed to read a source file which might be invalid structure")) {
    return 1;
  }
  uint32_t parts = 0;
  if (divideModeOf(toolSlot(0).info, parts) == DivideMode::None) {
    refuseWithError("found no condition for divide a source file");
    return 1;
  }
  // The parts are numbered names beside the destination: a pipe or a device
  // has no such neighbours.
  if (isSpecialFile(toolSlotPath(1))) {
    refuseWithError("a base-filename of destination files must not be a pipe or a device");
    return 1;
  }
  return CheckDestinationPath(toolSlot(1).path);
}

bool DivideDialog::accept(int) { return CheckDivideSource() == 0 && storeInputs(); }

bool DivideDialog::storeInputs() {
  int32_t* o = workingSettings().divideOptions;
  o[0] = outputConvert();
  o[1] = outputLayout();
  o[2] = checked(kSpecifySport) ? 1 : 0;
  o[3] = selection(kSport);
  workingSettings().saveAsDefaultGps[6] = checked(kSaveAsDefault) ? 1u : 0u;
  return true;
}

int runDivideDialog(int) {
  DivideDialog dialog;
  return platform::runModalDialog(dialog);
}

// Selects messages for part k by counting boundaries during the walk, and rewrites running values
// so that the part starts from zero. The counting and the writing call must get the same
// arguments, because the caller compares their sizes.
uint32_t BuildDividedPart(FitOutput& out, const FitFileBuffer& source, DivideMode mode, int sport, uint32_t k) {
  uint32_t sessionIndex = 0, lapIndex = 0;
  // Starts at -1 so that messages ahead of the first record definition match no k; the first
  // definition raises it to 0. The signed 64-bit type keeps the comparison with the unsigned k
  // from wrapping.
  int64_t recordDefinitionIndex = -1;
  uint32_t records = 0;
  uint32_t firstTimestamp = 0, firstDistance = 0, firstPower = 0;
  uint32_t capturedTimestamp = 0, capturedTimer = 0;
  // Where the source's current definition of each local type starts, and
  // which source definition the part's output holds for it (+1; 0 none).
  uint32_t sourceDefinition[kLocalTypeCount] = {};
  uint32_t sourceLength[kLocalTypeCount] = {};
  uint32_t written[kLocalTypeCount] = {};
  const uint8_t* const data = source.data.get();
  auto writeDefinitionOf = [&](uint8_t type) {
    out.put(data + sourceDefinition[type], sourceLength[type]);
    written[type] = sourceDefinition[type] + 1;
  };

  return walkFitMessages(walkProgressBar(), source, [&](const FitMessage& m) {
    const uint16_t global = m.globalMessage();
    if (m.isDefinition()) {
      sourceDefinition[m.localType] = m.position;
      sourceLength[m.localType] = m.size;
      // Every other definition (record definitions included) goes into the
      // part just before the first of its data messages that the part holds,
      // so a part carries no definition of records it does not have (the
      // load would take those for a change of record fields).
      if (global == kFitRecordMessage) ++recordDefinitionIndex;
      // These two are written at once because their data messages belong to every part; recording
      // them in written stops the data step from writing them again.
      if (global == kFitFileIdMessage || global == kFitActivityMessage) {
        writeDefinitionOf(m.localType);
      }
      return;
    }
    // Every part holds the file_id, the activity and the developer data
    // (developer_data_id, field_description) at their places in the source,
    // so the developer fields of its messages are described before them.
    bool inPart = global == kFitFileIdMessage || global == kFitActivityMessage ||
                  global == kFitDeveloperDataIdMessage || global == kFitFieldDescriptionMessage;
    switch (mode) {
      case DivideMode::Sessions:
        // The index rises only after the session message has been handled, so that message closes
        // its own part: the first session message is still in part 0, and what follows it is in
        // part 1. Laps work the same way.
        inPart = inPart || sessionIndex == k;
        break;
      case DivideMode::Laps:
        inPart = inPart || lapIndex == k;
        break;
      case DivideMode::RecordDefinitions:
        // Here the index rises at the definition itself, so a record definition opens a part
        // instead of closing one.
        inPart = inPart || recordDefinitionIndex == k;
        break;
      case DivideMode::None:
        break;
    }
    if (inPart) {
      // Compares positions, not just whether a definition was written. A type defined at 20 is
      // held as 21; if the source redefines it at 300, 301 differs and the new definition goes out
      // before the data that needs it.
      if (written[m.localType] != sourceDefinition[m.localType] + 1) writeDefinitionOf(m.localType);
      uint8_t* copy = copyMessage(out, m);
      switch (global) {
        case kFitFileIdMessage:
          markManufacturer(copy, m);
          break;
        case kFitSessionMessage:
        case kFitLapMessage:
          overrideSport(copy, m, sport);
          // The latest message before the activity decides the timer: field 8 of a session or lap
          // replaces the span worked out from records, and a later record replaces it again.
          if (m.has(8)) capturedTimer = fieldValue(m, 8);
          if (m.has(253)) capturedTimestamp = fieldValue(m, 253);
          break;
        case kFitRecordMessage: {
          // True only for the first record of this part, whose values become the baselines for the
          // rest. Field 5 values of 5000 and 5300 come out as 0 and 300.
          const bool first = records == 0;
          if (m.has(5)) {
            const uint32_t v = fieldValue(m, 5);
            if (first) firstDistance = v;
            putField32(copy, m, 5, v - firstDistance);
          }
          if (m.has(19)) {
            const uint32_t v = fieldValue(m, 19);
            if (first) firstPower = v;
            putField32(copy, m, 19, v - firstPower);
          }
          if (m.has(253)) {
            const uint32_t v = fieldValue(m, 253);
            if (first) firstTimestamp = v;
            capturedTimestamp = v;
            // Seconds since the part's first record, in thousandths: times 1000 and 1060 give
            // 60000.
            capturedTimer = (v - firstTimestamp) * 1000;
          }
          ++records;
          break;
        }
        case kFitActivityMessage:
          // The part's own timer and a session count of 1 replace the source's totals. They hold
          // what was captured up to this point, so the activity has to come after the part's
          // records.
          putField32(copy, m, 0, capturedTimer);
          putField32(copy, m, 1, 1);
          putField32(copy, m, 5, capturedTimestamp);
          putField32(copy, m, 253, capturedTimestamp);
          break;
        default:
          break;
      }
    }
    // Counted whether or not the message was in the part, since every call has to find the same
    // boundaries in the source.
    if (global == kFitSessionMessage) ++sessionIndex;
    if (global == kFitLapMessage) ++lapIndex;
  });
}

uint32_t DivideFitFile() {
  const char* sourcePath = toolSlotPath(0);
  FitFileBuffer source;
  if (const uint32_t code = readFitSource(source, sourcePath); code != 0) return code;
  // Scans again so that the mode and part count describe the bytes just read, not those seen when
  // the dialog was accepted.
  if (const uint32_t code = ScanSourceInfo(source, toolSlot(0).info); code != 0) {
    return ReportFitStatus(sourcePath, code);
  }
  uint32_t parts = 0;
  const DivideMode mode = divideModeOf(toolSlot(0).info, parts);
  if (mode == DivideMode::None) return ReportFitStatus(sourcePath, ResultFitDivideFailed);
  const int32_t* o = workingSettings().divideOptions;
  const int sport = sportOverride(o[2], o[3]);
  const FitLayout layout = layoutOf(o[0], o[1]);
  const std::string base = toolSlotPath(1);
  platform::setStatusText("");
  platform::ProgressScope progress;
  std::vector<std::string> names;
  for (uint32_t k = 0; k < parts; ++k) {
    FitOutput counting;
    uint32_t code = BuildDividedPart(counting, source, mode, sport, k);
    FitFileBuffer part;
    // The size is bounded before the cast to int32_t. After a failure here the part has no usable
    // buffer, so the writing walk below runs only while code is still 0.
    if (code == 0 &&
        (counting.size() > 0x7FFFFFF0u || allocateFitData(part, static_cast<int32_t>(counting.size())) != 0)) {
      code = ResultFitReadFailed;
    }
    FitOutput out(part.data.get(), part.capacity);
    if (code == 0) code = BuildDividedPart(out, source, mode, sport, k);
    if (code == 0 && (out.overflowed() || out.size() != counting.size())) code = ResultFitReadFailed;
    if (code != 0) {
      progress.end();
      return ReportFitStatus(sourcePath, code);
    }
    const std::string path = NumberedFileName(base, k);
    // Tested for each part because a numbered name can be the source even when the base name is
    // not. A failure ends the run, and this loop does not remove parts saved earlier.
    if (sameFile(path.c_str(), sourcePath) ||
        writeToolOutput(part, static_cast<uint32_t>(out.size()), source, layout, path.c_str()) != 0) {
      progress.end();
      return ReportFitStatus(sourcePath, ResultFitDivideFailed);
    }
    // Names are gathered only after a successful write, so the final report lists files that were
    // saved.
    names.emplace_back(fitFileName(path));
  }
  progress.end();
  ReportDivideResult(names);
  return 0;
}

}  // namespace velkora::fit_tools
