/*
 * Makes a copy of an activity file without the message kinds ticked in a dialog, and holds the
 * dialog frame that a second tool builds on. On accept, checkSource reads the source named by slot
 * 0 and compares the ticked kinds with its definitions; only then are the boxes stored in the
 * working settings. The driver later takes its choices from those settings and its paths from the
 * slots, so it relies on the dialog having run first. The copying is a single walk over the
 * messages, handed to runCopyTool.
 */
#include "fit_tools/exclude_messages.h"

#include "fit/fit_result.h"
#include "platform/platform.h"
#include "ride/fit_destination.h"
#include "ride/walk_progress.h"

namespace velkora::fit_tools {

// Stops at the first failed step, so one message box is shown at most. The buffer is local and
// goes with the return; what stays for the caller is the info in the slot.
uint32_t checkActivitySource(int slot, const char* readFailure) {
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
  // A FIT file_id type of 4 means activity. A course or workout file can pass the structure checks
  // above and is turned away here.
  if (toolSlot(slot).info.fileType != 4) {
    refuseWithError("found an invalid file id type of a source file");
    return 1;
  }
  return 0;
}

// options is a pointer to a member array, not to data, so the same dialog can read the array from
// the initial settings and write it in the working settings.
MessageKindsDialog::MessageKindsDialog(std::string title, const std::string& groupTitle, const std::string& button,
                                       const KindsDialogIds& ids, int32_t (SettingsRecord::*options)[7], int saveIndex)
    : ToolDialog(std::move(title)), ids_(ids), options_(options), saveIndex_(saveIndex) {
  beginGroup(groupTitle);
  addCheckBox(ids.lap, "lap message");
  addCheckBox(ids.session, "session message");
  addCheckBox(ids.activity, "activity message");
  endGroup();
  addPathRow(ids.source, ids.browseSource, "fullpath of a source file", 0, Browse::OpenFit, false);
  addPathRow(ids.destination, ids.browseDestination, "fullpath of a destination file", 1, Browse::SaveFit, true);
  addOutputFormat({ids.convertFormat, ids.legacy, ids.modern, kLayoutGroup});
  addCheckBox(ids.specifySport, "specify sport type");
  addCombo(ids.sport, "", sportLabels());
  addCheckBox(ids.saveAsDefault, "save as default");
  addAcceptButton(kAccept, button);
}

// sportWanted_ is set along with the box because onRefresh draws the box from it whenever the
// kinds leave the choice to the user.
void MessageKindsDialog::onCreate() {
  const int32_t* o = initialSettings().*options_;
  setChecked(ids_.lap, o[0] != 0);
  setChecked(ids_.session, o[1] != 0);
  setChecked(ids_.activity, o[2] != 0);
  loadOutputFormat(o[3], o[4]);
  sportWanted_ = o[5] != 0;
  setChecked(ids_.specifySport, sportWanted_);
  setSelection(ids_.sport, o[6]);
  emptyPaths();
  setChecked(ids_.saveAsDefault, workingSettings().saveAsDefaultGps[saveIndex_] != 0);
}

void MessageKindsDialog::onCommand(int id) {
  if (id == ids_.specifySport) sportWanted_ = checked(ids_.specifySport);
}

void MessageKindsDialog::onRefresh() {
  const MessageKinds kinds{checked(ids_.lap), checked(ids_.session), checked(ids_.activity)};
  const bool any = kinds.any();
  const int rule = sportRule(kinds);
  // The forced state never touches sportWanted_. In the exclude dialog, ticking lap and session
  // gives rule -1 and clears the box; unticking lap gives rule 0 and the user's earlier choice
  // comes back.
  setChecked(ids_.specifySport, rule > 0 ? true : rule < 0 ? false : sportWanted_);
  enablePaths(any);
  setEnabled(ids_.convertFormat, any);
  refreshOutputFormat(any);
  setEnabled(ids_.specifySport, any && rule == 0);
  // Reads the box after the rule has been applied above, so the order matters. With rule +1 the
  // box itself is locked but the sport can still be chosen.
  setEnabled(ids_.sport, any && rule >= 0 && checked(ids_.specifySport));
  setEnabled(ids_.saveAsDefault, any);
  setEnabled(kAccept, any);
}

// checkSource may clear kinds, so they go back into the boxes and onRefresh reapplies the sport
// rule before anything is stored.
bool MessageKindsDialog::accept(int) {
  MessageKinds kinds{checked(ids_.lap), checked(ids_.session), checked(ids_.activity)};
  const uint32_t code = checkSource(kinds);
  setChecked(ids_.lap, kinds.lap);
  setChecked(ids_.session, kinds.session);
  setChecked(ids_.activity, kinds.activity);
  onRefresh();
  if (code != 0 || !kinds.any()) return false;
  return storeInputs();
}

bool MessageKindsDialog::storeInputs() {
  int32_t* o = workingSettings().*options_;
  o[0] = checked(ids_.lap) ? 1 : 0;
  o[1] = checked(ids_.session) ? 1 : 0;
  o[2] = checked(ids_.activity) ? 1 : 0;
  o[3] = outputConvert();
  o[4] = outputLayout();
  // Stores the box as shown, including a state forced by the rule. A box forced off stores 0,
  // which the driver turns into sport -1, meaning no override.
  o[5] = checked(ids_.specifySport) ? 1 : 0;
  o[6] = selection(ids_.sport);
  workingSettings().saveAsDefaultGps[saveIndex_] = checked(ids_.saveAsDefault) ? 1u : 0u;
  return true;
}

ExcludeMessagesDialog::ExcludeMessagesDialog()
    : MessageKindsDialog("exclude messages", "exclude messages as follows", "Exclude",
                         {kLap, kSession, kActivity, kSource, kDestination, kBrowseSource, kBrowseDestination,
                          kConvertFormat, kLegacy, kModern, kSpecifySport, kSport, kSaveAsDefault},
                         &SettingsRecord::excludeOptions, 7) {}

uint32_t ExcludeMessagesDialog::checkSource(MessageKinds& kinds) { return CheckExcludeSource(kinds); }

uint32_t CheckExcludeSource(MessageKinds& kinds) {
  clearToolSlotInfo();
  if (checkActivitySource(0, "failed to read a source file which might be an invalid structure")) {
    return 1;
  }
  int laps = 0, sessions = 0, activities = 0;
  // Counts definitions, not data messages, so a kind that is defined but has no data still counts
  // as present.
  for (const LocalDefinition& d : localDefinitionTable().definitions) {
    if (d.globalMessage == kFitLapMessage) ++laps;
    if (d.globalMessage == kFitSessionMessage) ++sessions;
    if (d.globalMessage == kFitActivityMessage) ++activities;
  }
  // One missing kind is reported per attempt. With only lap and session ticked and neither in the
  // file, the first press unticks lap and the second unticks session, after which the accept
  // button is disabled.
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

int runExcludeMessagesDialog(int) {
  ExcludeMessagesDialog dialog;
  return platform::runModalDialog(dialog);
}

// Dropping a definition leaves no kept data without one: data decoded by it has the same global
// number and is dropped too, and a later message of another kind on that local type needs its own
// definition in the source anyway.
uint32_t CopyWithoutKinds(FitFileBuffer& destination, const FitFileBuffer& source, const MessageKinds& kinds, int sport,
                          uint32_t& written) {
  FitOutput out(destination.data.get(), destination.capacity);
  const uint32_t code = walkFitMessages(walkProgressBar(), source, [&](const FitMessage& m) {
    const uint16_t global = m.globalMessage();
    if ((kinds.lap && global == kFitLapMessage) || (kinds.session && global == kFitSessionMessage) ||
        (kinds.activity && global == kFitActivityMessage)) {
      return;
    }
    uint8_t* copy = copyMessage(out, m);
    if (m.isDefinition() || copy == nullptr) return;
    overrideSport(copy, m, sport);
    // Field 1 of the activity message is num_sessions, which must become 0 once the sessions are
    // gone.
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
