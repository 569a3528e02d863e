#include "fit_tools/exclude_messages.h"

#include "fit/fit_result.h"
#include "platform/platform.h"

namespace velkora::fit_tools {

uint32_t CheckActivitySource(int slot, const char* readFailure) {
  const char* path = toolSlotPath(slot);
  if (!pathExists(path)) {
    refuseWithError("not existing a source file");
    return 1;
  }
  FitFileBuffer buffer;
  if (CheckFitFile(buffer, path) != ResultFitOk) {
    refuseWithError("detect an invalid source file structure");
    return 1;
  }
  if (ReadSourceInfo(buffer, toolSlot(slot)) != ResultFitOk) {
    refuseWithError(readFailure);
    return 1;
  }
  if (toolSlot(slot).info.fileType != 4) {
    refuseWithError("found an invalid file id type of a source file");
    return 1;
  }
  return 0;
}

ExcludeMessagesDialog::ExcludeMessagesDialog() : ToolDialog("exclude messages") {
  beginGroup("exclude messages as follows");
  addCheckBox(kLap, "lap message");
  addCheckBox(kSession, "session message");
  addCheckBox(kActivity, "activity message");
  endGroup();
  addPathRow(kSource, kBrowseSource, "fullpath of a source file", 0, Browse::OpenFit, false);
  addPathRow(kDestination, kBrowseDestination, "fullpath of a destination file", 1, Browse::SaveFit,
             true);
  addCheckBox(kConvertFormat, "convert fit file format");
  addRadio(kLegacy, "legacy", kLayoutGroup, 0);
  addRadio(kModern, "modern", kLayoutGroup, 1);
  addCheckBox(kSpecifySport, "specify sport type");
  addCombo(kSport, "", sportLabels());
  addCheckBox(kSaveAsDefault, "save as default");
  addAcceptButton(kExclude, "Exclude");
}

void ExcludeMessagesDialog::onCreate() {
  const int32_t* o = initialSettings().excludeOptions;
  setChecked(kLap, o[0] != 0);
  setChecked(kSession, o[1] != 0);
  setChecked(kActivity, o[2] != 0);
  setChecked(kConvertFormat, o[3] != 0);
  setRadioValue(kLayoutGroup, o[4] == 1 ? 1 : 0);
  sportWanted_ = o[5] != 0;
  setChecked(kSpecifySport, sportWanted_);
  setSelection(kSport, o[6]);
  emptyPaths();
  setChecked(kSaveAsDefault, workingSettings().saveAsDefaultGps[7] != 0);
}

void ExcludeMessagesDialog::onCommand(int id) {
  if (id == kSpecifySport) sportWanted_ = checked(kSpecifySport);
}

void ExcludeMessagesDialog::onRefresh() {
  const bool any = checked(kLap) || checked(kSession) || checked(kActivity);
  // With laps and sessions both gone no message is left to carry a sport.
  const bool noSport = checked(kLap) && checked(kSession);
  setChecked(kSpecifySport, noSport ? false : sportWanted_);
  enablePaths(any);
  setEnabled(kConvertFormat, any);
  setEnabled(kLegacy, any && checked(kConvertFormat));
  setEnabled(kModern, any && checked(kConvertFormat));
  setEnabled(kSpecifySport, any && !noSport);
  setEnabled(kSport, any && !noSport && checked(kSpecifySport));
  setEnabled(kSaveAsDefault, any);
  setEnabled(kExclude, any);
}

uint32_t CheckExcludeSource(MessageKinds& kinds) {
  clearToolSlotInfo();
  if (CheckActivitySource(0, "failed to read a source file which might be an invalid structure")) {
    return 1;
  }
  int laps = 0, sessions = 0, activities = 0;
  for (const LocalDefinition& d : localDefinitionTable().definitions) {
    if (d.globalMessage == kFitLapMessage) ++laps;
    if (d.globalMessage == kFitSessionMessage) ++sessions;
    if (d.globalMessage == kFitActivityMessage) ++activities;
  }
  if (kinds.lap && laps == 0) {
    refuseWithWarning("lap message is not existing in a source file");
    kinds.lap = false;
    return 1;
  }
  if (kinds.session && sessions == 0) {
    refuseWithWarning("session message is not existing in a source file");
    kinds.session = false;
    return 1;
  }
  if (kinds.activity && activities == 0) {
    refuseWithWarning("activity message is not existing in a source file");
    kinds.activity = false;
    return 1;
  }
  return CheckDestinationPath(toolSlot(1).path);
}

bool ExcludeMessagesDialog::accept(int) {
  MessageKinds kinds{checked(kLap), checked(kSession), checked(kActivity)};
  const uint32_t code = CheckExcludeSource(kinds);
  setChecked(kLap, kinds.lap);
  setChecked(kSession, kinds.session);
  setChecked(kActivity, kinds.activity);
  onRefresh();
  if (code != 0 || !kinds.any()) return false;
  int32_t* o = workingSettings().excludeOptions;
  o[0] = kinds.lap;
  o[1] = kinds.session;
  o[2] = kinds.activity;
  o[3] = checked(kConvertFormat) ? 1 : 0;
  o[4] = radioValue(kLayoutGroup);
  o[5] = checked(kSpecifySport) ? 1 : 0;
  o[6] = selection(kSport);
  workingSettings().saveAsDefaultGps[7] = checked(kSaveAsDefault) ? 1u : 0u;
  return true;
}

int runExcludeMessagesDialog(int) {
  ExcludeMessagesDialog dialog;
  return platform::runModalDialog(dialog);
}

uint32_t CopyWithoutKinds(FitFileBuffer& destination, const FitFileBuffer& source,
                          const MessageKinds& kinds, int sport, uint32_t& written) {
  FitOutput out(destination.data.get(), destination.capacity);
  const uint32_t code = WalkFitMessages(source, [&](const FitMessage& m) {
    const uint16_t global = m.globalMessage();
    if ((kinds.lap && global == kFitLapMessage) || (kinds.session && global == kFitSessionMessage) ||
        (kinds.activity && global == kFitActivityMessage)) {
      return;
    }
    uint8_t* copy = copyMessage(out, m);
    if (m.isDefinition() || copy == nullptr) return;
    overrideSport(copy, m, sport);
    if (kinds.session && global == kFitActivityMessage) putField32(copy, m, 1, 0);
  });
  written = static_cast<uint32_t>(out.size());
  if (code != ResultFitOk) return code;
  return out.overflowed() ? ResultFitReadFailed : ResultFitOk;
}

uint32_t ExcludeMessages() {
  const int32_t* o = workingSettings().excludeOptions;
  const MessageKinds kinds{o[0] != 0, o[1] != 0, o[2] != 0};
  const int sport = sportOverride(o[5], o[6]);
  return runCopyTool(
      layoutOf(o[3], o[4]),
      [&](FitFileBuffer& d, const FitFileBuffer& s, uint32_t& written) {
        return CopyWithoutKinds(d, s, kinds, sport, written);
      },
      ResultFitAdded, ResultFitAddFailed);
}

}  // namespace velkora::fit_tools
