/*
 * Copies one FIT file message by message while changing values in place, so the data section keeps
 * its size. CheckConvertSource vets the slots when the dialog is accepted, storeInputs saves the
 * options, and ConvertFitFile turns those options into a layout, a sport and a speed flag.
 * CopyConverted handles only the messages; the header layout is passed separately to runCopyTool.
 */
#include "fit_tools/convert_fit_file.h"

#include "fit/fit_result.h"
#include "platform/platform.h"
#include "ride/fit_destination.h"
#include "ride/fit_status.h"
#include "ride/walk_progress.h"

namespace velkora::fit_tools {

uint32_t CheckConvertSource(int32_t convertLayout, int32_t modern) {
  clearToolSlotInfo();
  const char* source = toolSlotPath(0);
  if (!pathExists(source)) {
    refuseWithError("not existing a source file");
    return 1;
  }
  FitFileBuffer buffer;
  if (CheckFitFile(buffer, source) != ResultFitOk) {
    refuseWithError("detect an invalid source file structure");
    return 1;
  }
  // The first header byte is its own length, 12 for legacy and 14 for modern. A 14 with modern = 1
  // is refused as already done, while 14 with modern = 0 goes on to the destination check. When no
  // layout change is asked for, modern is ignored and the length is not tested here.
  if (convertLayout) {
    const uint8_t headerSize = buffer.header[0];
    if (headerSize == 12 && modern == 0) {
      refuseWithWarning("no need to convert cause the source file is formated as legacy format");
      return 1;
    }
    if (headerSize == 14 && modern == 1) {
      refuseWithWarning("no need to convert cause the source file is formated as modern format");
      return 1;
    }
    if (headerSize != 12 && headerSize != 14) {
      refuseWithError("detected an invalid source file structure");
      return 1;
    }
  }
  return CheckDestinationPath(toolSlot(1).path);
}

ConvertDialog::ConvertDialog() : ToolDialog("convert FIT file format") {
  addOutputFormat({kConvertFormat, kToLegacy, kToModern, kLayoutGroup}, "to legacy", "to modern");
  addCheckBox(kSpecifySport, "specify sport type");
  addCombo(kSport, "", sportLabels());
  addCheckBox(kConvertSpeed, "convert speed unit to 'mps' from 'kph'");
  addHeading("-- mps is correct due to the FIT SDK though,");
  addHeading("there are rarely few hardwares adopting kph");
  addPathRow(kSource, kBrowseSource, "fullpath of a source file", 0, Browse::OpenFit, false);
  addPathRow(kDestination, kBrowseDestination, "fullpath of a destination file", 1, Browse::SaveFit, true);
  addCheckBox(kSaveAsDefault, "save as default");
  addAcceptButton(kConvert, "Convert");
}

void ConvertDialog::onCreate() {
  const int32_t* o = initialSettings().convertOptions;
  loadOutputFormat(o[0], o[1]);
  setChecked(kSpecifySport, o[2] != 0);
  setSelection(kSport, o[3]);
  setChecked(kConvertSpeed, o[4] != 0);
  emptyPaths();
  setChecked(kSaveAsDefault, workingSettings().saveAsDefaultGps[4] != 0);
}

// The paths and the Convert button stay disabled until at least one of the three changes is
// chosen, so a plain copy cannot be started from the dialog.
void ConvertDialog::onRefresh() {
  const bool layout = outputConvert() != 0;
  refreshOutputFormat();
  setEnabled(kSport, checked(kSpecifySport));
  const bool any = layout || checked(kSpecifySport) || checked(kConvertSpeed);
  enablePaths(any);
  setEnabled(kConvert, any);
}

bool ConvertDialog::accept(int) { return CheckConvertSource(outputConvert(), outputLayout()) == 0 && storeInputs(); }

bool ConvertDialog::storeInputs() {
  int32_t* o = workingSettings().convertOptions;
  o[0] = outputConvert();
  o[1] = outputLayout();
  o[2] = checked(kSpecifySport) ? 1 : 0;
  o[3] = selection(kSport);
  o[4] = checked(kConvertSpeed) ? 1 : 0;
  workingSettings().saveAsDefaultGps[4] = checked(kSaveAsDefault) ? 1u : 0u;
  return true;
}

int runConvertDialog(int) {
  ConvertDialog dialog;
  return platform::runModalDialog(dialog);
}

uint32_t CopyConverted(FitFileBuffer& destination, const FitFileBuffer& source, int sport, bool convertSpeed) {
  FitOutput out(destination.data.get(), destination.capacity);
  const uint32_t code = walkFitMessages(walkProgressBar(), source, [&](const FitMessage& m) {
    uint8_t* copy = copyMessage(out, m);
    // Definitions need no edits, and a null copy means there are no output bytes to change.
    if (m.isDefinition() || copy == nullptr) return;
    const uint16_t global = m.globalMessage();
    if (global == kFitFileIdMessage) markManufacturer(copy, m);
    overrideSport(copy, m, sport);
    if (convertSpeed && (global == kFitSessionMessage || global == kFitLapMessage || global == kFitRecordMessage)) {
      // Offset is the start of field i behind the one-byte record header, so it must grow for
      // every field, converted or not. With sizes 4, 4 and 2 the third field starts at copy + 1 +
      // 8.
      uint32_t offset = 0;
      for (unsigned i = 0; i < m.definition->fieldCount; ++i) {
        convertSpeedUnit(m, i, copy + 1 + offset);
        offset += m.definition->fields[i].size;
      }
    }
  });
  if (code != ResultFitOk) return code;
  // Every message is copied at its original size, so a total other than the source's dataSize
  // means the walk and the copy disagree, and it counts as a failure.
  return out.overflowed() || out.size() != static_cast<uint64_t>(source.dataSize) ? ResultFitReadFailed : ResultFitOk;
}

uint32_t ConvertFitFile() {
  const int32_t* o = workingSettings().convertOptions;
  struct Context {
    int sport;
    bool speed;
  } context{sportOverride(o[2], o[3]), o[4] != 0};
  return runCopyTool(
      layoutOf(o[0], o[1]),
      [&](FitFileBuffer& d, const FitFileBuffer& s, uint32_t& written) {
        // The length can be set before the copy because CopyConverted succeeds only when it has
        // produced exactly this many bytes.
        written = static_cast<uint32_t>(s.dataSize);
        return CopyConverted(d, s, context.sport, context.speed);
      },
      ResultFitConverted, ResultFitConvertFailed);
}

}  // namespace velkora::fit_tools
