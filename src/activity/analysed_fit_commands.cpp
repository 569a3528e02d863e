/*
 * Runs the two commands that write an analysed FIT file, together with their dialogs. The dialogs
 * put paths and choices into shared state, namely a static path buffer, the tool file slots and
 * the working settings, and the commands read them from there. Both commands read the source,
 * analyse it into a point array and pass that to one common writer; 904 uses the loaded activity's
 * file, while 910 first loads the source named in its slot. The at-one-stroke dialog checks its
 * source beforehand, which sets the model's field flags and analysis mode for that file.
 */
#include "activity/analysed_fit_commands.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "activity/activity_report.h"
#include "activity/analysed_fit_builder.h"
#include "activity/express_source_data.h"
#include "activity/prediction.h"
#include "app/command_executor.h"
#include "app/file_dialogs.h"
#include "base/settings.h"
#include "fit/fit_result.h"
#include "fit/fit_walk.h"
#include "fit/fit_writer.h"
#include "platform/platform.h"
#include "ride/fit_destination.h"
#include "ride/fit_source.h"
#include "ride/fit_status.h"
#include "ride/walk_progress.h"

namespace velkora {
namespace {

// Filled by the dialog as the user types and read later by CreateAnalysedFit, so it has to outlive
// the dialog.
char g_createDestination[kFitPathCapacity] = {};

// Keeps the order of kSportChoices, because the selected position is stored as the choice index in
// createOptions[4].
std::vector<std::string> sportLabels() {
  std::vector<std::string> labels;
  for (const SportChoice& c : kSportChoices) labels.emplace_back(c.label);
  return labels;
}

// Opens the dialog on the current path and changes it just when a file was picked, so a cancelled
// dialog leaves the text as it was.
bool browseOpen(std::string& path) {
  char buffer[kPathSize] = {};
  copyPath(buffer, sizeof buffer, path.c_str());
  if (!openFitFileDialog(buffer)) return false;
  path = buffer;
  return true;
}

bool browseSave(std::string& path) {
  char buffer[kPathSize] = {};
  copyPath(buffer, sizeof buffer, path.c_str());
  if (!saveFitFileDialog(buffer)) return false;
  path = buffer;
  return true;
}

void refuse(const char* text, const char* title = "error") {
  platform::current().messageBox(text, title, platform::MessageButtons::Ok);
}

// Compares the files themselves, so two spellings of one path count as the same. A destination
// that does not exist yet gives false, without an exception, and may be written.
bool sameFile(const char* a, const char* b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

// Option 1 decides whether to convert at all; option 2 matters just when it does.
FitLayout layoutOf(const SettingsRecord& s) {
  if (s.createOptions[1] == 0) return FitLayout::Keep;
  return s.createOptions[2] == 1 ? FitLayout::Modern : FitLayout::Legacy;
}

// Steps 5 to 9 of 904: size, build, header, CRC and the write of the
// analysed file. Builder failures are reported on reportPath, the write on
// the destination. `paneTellsResult`: the lower pane shows the success (904,
// whose pane holds no report of this run); 910 keeps its summary report
// there. Returns 0 or the code.
uint32_t writeAnalysedFile(const FitFileBuffer& source, std::span<const TrackPoint> points, AnalysisOptions options,
                           const char* destination, const char* reportPath, bool paneTellsResult) {
  const SettingsRecord& s = workingSettings();
  // Derived once and given to both the sizing and the build, which must work from the same set.
  const AnalysedFieldSet fields = analysedFieldSetOf(options);
  FitFileBuffer out;
  if (const uint32_t code = SizeAnalysedFit(out, source, points, fields); code != 0) {
    return ReportFitStatus(reportPath, code);
  }
  // Comes after the sizing, as the memory needed depends on dataSize.
  if (const uint32_t code = allocateFitData(out); code != 0) {
    return ReportFitStatus(reportPath, ResultFitCreateFailed);
  }
  const SportOverride sport{s.createOptions[3] != 0, s.createOptions[4]};
  // The timer is read from the activity model and not from the arguments, so the analysis of this
  // source must have run before this call.
  const uint32_t code =
      BuildAnalysedFit(out, source, points, fields, sport, activityModel().analysedSummary.totalTimerTime);
  if (code != 0) {
    releaseFitData(out);
    return ReportFitStatus(reportPath, code);
  }
  // The header comes before the checksum, because the CRC at the end of a FIT file covers the
  // header as well as the data.
  BuildFitHeader(out, source, layoutOf(s));
  computeFitFileCrc(out);
  // The source is never replaced by its own output.
  const bool written = !sameFile(destination, reportPath) && WriteFitFile(out, destination) == 0;
  // Released before the outcome is looked at, so a refused or failed write frees the buffer too.
  releaseFitData(out);
  if (!written) return ReportFitStatus(destination, ResultFitSaveFailed);
  if (paneTellsResult) {
    ReportFitResult(destination, ResultFitSavedPrediction);
  } else {
    ReportFitStatus(destination, ResultFitSavedPrediction);
  }
  return 0;
}

// Record fields holding at least one valid value, over every record message.
FieldNumberSet validRecordFields(const FitFileBuffer& source) {
  FieldNumberSet valid{};
  // The fields that DeriveSourceFlags asks about; a field tested there but absent here would count
  // as not recorded.
  const uint8_t wanted[] = {253, 0, 1, 2, 5, 6, 13, 4, 7};
  walkFitMessages(walkProgressBar(), source, [&](const FitMessage& m) {
    if (m.isDefinition() || m.globalMessage() != kFitRecordMessage) return;
    if (m.isCompressed()) valid.add(253);  // the header records the time
    for (uint8_t n : wanted)
      if (!valid.contains(n) && m.isValid(n)) valid.add(n);
  });
  return valid;
}

}  // namespace

// Hands out the buffer itself, so a caller can change the path that command 904 will write to.
char* createDestinationPath() { return g_createDestination; }

// --- dialog 2054 ---------------------------------------------------------------------

CreateAnalysedFitDialog::CreateAnalysedFitDialog(const SettingsRecord& initial, SettingsRecord& working)
    : OutputFormatDialog("create a FIT file analysed"), initial_(initial), working_(working) {
  // One less than the capacity leaves room for the terminating NUL.
  addText(kDestination, "fullpath of a destination file", kFitPathCapacity - 1);
  addBrowseButton(kBrowse, platform::kBrowseLabel, kDestination, browseSave);
  addOutputFormat({kConvert, kLegacy, kModern, 1});
  addCheckBox(kSpecifySport, "specify sport type");
  addCombo(kSport, "sport type", sportLabels());
  addHeading("in case no check, same as a source file");
  addCheckBox(kSaveAsDefault, "save as default");
  addButton(kCreate, "Create", platform::ButtonRole::Check, 1).isDefault = true;
  addButton(kCancel, "Cancel", platform::ButtonRole::Close, 2);
}

void CreateAnalysedFitDialog::onCreate() {
  // Drops the path of an earlier run, so the user has to name a destination again. The format and
  // sport start from the initial settings, while the save-as-default tick comes from the working
  // ones.
  g_createDestination[0] = '\0';
  setEditText(kDestination, "");
  loadOutputFormat(initial_.createOptions[1], initial_.createOptions[2]);
  setChecked(kSpecifySport, initial_.createOptions[3] != 0);
  setSelection(kSport, initial_.createOptions[4]);
  setChecked(kSaveAsDefault, working_.saveAsDefaultGps[2] != 0);
}

void CreateAnalysedFitDialog::onRefresh() {
  refreshOutputFormat();
  setEnabled(kSport, checked(kSpecifySport));
}

void CreateAnalysedFitDialog::onTextChanged(int id) {
  // The buffer follows the text with each change, so accept can check it without going back to the
  // control.
  if (id == kDestination) copyPath(g_createDestination, sizeof g_createDestination, text(id).c_str());
}

bool CreateAnalysedFitDialog::accept(int /*buttonId*/) {
  // The inputs are stored after the path has passed its check; a refused path leaves the working
  // settings untouched.
  return CheckDestinationPath(g_createDestination) == 0 && storeInputs();
}

bool CreateAnalysedFitDialog::storeInputs() {
  working_.createOptions[1] = outputConvert();
  working_.createOptions[2] = outputLayout();
  working_.createOptions[3] = checked(kSpecifySport) ? 1 : 0;
  // A negative selection is stored as 0, the first choice, so the setting does not go below the
  // table.
  working_.createOptions[4] = std::max(0, selection(kSport));
  working_.saveAsDefaultGps[2] = checked(kSaveAsDefault) ? 1u : 0u;
  return true;
}

int runCreateAnalysedFitDialog(int /*commandId*/) {
  CreateAnalysedFitDialog dialog(initialSettings(), workingSettings());
  return platform::runModalDialog(dialog);
}

// --- dialog 2060 ---------------------------------------------------------------------

AtOneStrokeDialog::AtOneStrokeDialog(const SettingsRecord& initial, SettingsRecord& working)
    : OutputFormatDialog("load and analyse and create"), initial_(initial), working_(working) {
  addHeading("load and analyse and create at one stroke");
  addText(kSource, "fullpath of a source file", kFitPathCapacity - 1);
  addBrowseButton(kBrowseSource, platform::kBrowseLabel, kSource, browseOpen);
  addText(kDestination, "fullpath of a destination file", kFitPathCapacity - 1);
  addBrowseButton(kBrowseDestination, platform::kBrowseLabel, kDestination, browseSave);
  addButton(kSettings, "settings for analysis", platform::ButtonRole::Action);
  addHeading("-- smoothing and outlier rejection,");
  addHeading("-- wind and temperature and so on.");
  addCheckBox(kExpress, "express fields data");
  addOutputFormat({kConvert, kLegacy, kModern, 1});
  addCheckBox(kSpecifySport, "specify sport type");
  addCombo(kSport, "sport type", sportLabels());
  addCheckBox(kSaveAsDefault, "save as default");
  addButton(kExecute, "Execute", platform::ButtonRole::Check, 1).isDefault = true;
  addButton(kCancel, "Cancel", platform::ButtonRole::Close, 2);
}

void AtOneStrokeDialog::onCreate() {
  // The slots are shared through the activity model, so paths left in them are cleared before this
  // dialog uses the first two.
  for (ToolFileSlot& slot : activityModel().toolFileSlots) slot.path[0] = '\0';
  setEditText(kSource, "");
  setEditText(kDestination, "");
  // The express choice starts from the working settings, whereas the format and sport below start
  // from the initial ones.
  setChecked(kExpress, working_.createOptions[0] != 0);
  loadOutputFormat(initial_.createOptions[1], initial_.createOptions[2]);
  setChecked(kSpecifySport, initial_.createOptions[3] != 0);
  setSelection(kSport, initial_.createOptions[4]);
  setChecked(kSaveAsDefault, working_.saveAsDefaultGps[8] != 0);
}

void AtOneStrokeDialog::onRefresh() {
  refreshOutputFormat();
  setEnabled(kSport, checked(kSpecifySport));
}

void AtOneStrokeDialog::onTextChanged(int id) {
  // Slot 0 holds the source and slot 1 the destination; the checks and command 910 rely on this
  // order.
  ToolFileSlot* slots = activityModel().toolFileSlots;
  if (id == kSource) copyPath(slots[0].path, sizeof slots[0].path, text(id).c_str());
  if (id == kDestination) copyPath(slots[1].path, sizeof slots[1].path, text(id).c_str());
}

void AtOneStrokeDialog::onCommand(int id) {
  if (id != kSettings) return;
  // The source is checked before the settings open, because the check also sets the field flags
  // and analysis mode for it. The destination is left out, as it may not have been entered yet.
  if (CheckAtOneStrokeSource(activityModel().toolFileSlots, false) != 0) return;
  if (runAnalyseAndPredictDialog(903) == 1) copyGpsDefaults(savedSettings(), workingSettings());
}

bool AtOneStrokeDialog::accept(int /*buttonId*/) {
  // Checks the source again, since its text may have changed after the settings were opened, and
  // this time the destination too.
  return CheckAtOneStrokeSource(activityModel().toolFileSlots, true) == 0 && storeInputs();
}

bool AtOneStrokeDialog::storeInputs() {
  working_.createOptions[0] = checked(kExpress) ? 1 : 0;
  working_.createOptions[1] = outputConvert();
  working_.createOptions[2] = outputLayout();
  working_.createOptions[3] = checked(kSpecifySport) ? 1 : 0;
  working_.createOptions[4] = std::max(0, selection(kSport));
  working_.saveAsDefaultGps[8] = checked(kSaveAsDefault) ? 1u : 0u;
  return true;
}

int runAtOneStrokeDialog(int /*commandId*/) {
  AtOneStrokeDialog dialog(initialSettings(), workingSettings());
  return platform::runModalDialog(dialog);
}

// --- source checks -------------------------------------------------------------------

uint32_t DeriveSourceFlags(ToolFileSlot& slot) {
  // The result packs several outcomes into one number: a read failure combined with its code, a
  // coherence code, or the analysis mode. Callers have to tell them apart in that order.
  FitFileBuffer source;
  if (const uint32_t code = readFitSource(source, slot.path, FitSourceFailure::Quiet); code != 0) {
    return kDeriveReadFailed | code;
  }
  ClearLocalDefinitions();
  uint32_t code = ScanSourceInfo(source, slot.info);
  const FieldNumberSet valid = code == 0 ? validRecordFields(source) : FieldNumberSet{};
  ActivityModel& model = activityModel();
  // A source the load would refuse for its coherence, found by the load's
  // own scan; the loaded activity stays as it is.
  uint32_t coherence = 0;
  if (code == 0) {
    // The scan fills the shared activity model, so the loaded activity is copied first and put
    // back afterwards, whether or not the scan succeeded.
    const ActivityModel loaded = model;
    ResetActivity();
    LocalDefinition definitions[kRecordDefinitionCopies];
    if (ScanFitFile(source, definitions) == 0) coherence = CheckFitCoherence(definitions);
    model = loaded;
    ClearLocalDefinitions();
  }
  releaseFitData(source);
  if (code != 0) return kDeriveReadFailed | code;
  if (coherence != 0) return coherence;

  FieldFlags& f = model.flags;
  // Reached after the checks above, so a source that fails them leaves the loaded flags alone.
  // From here on the flags and the mode describe this source and not the loaded activity.
  std::memset(&f, 0, sizeof f);
  const SourceInfo& info = slot.info;
  f.isActivityFile = info.fileType == 4 ? 1 : 0;
  f.hasRecords = info.recordDefinitionCount > 0 ? 1 : 0;
  // A field counts when it is declared and has at least one valid value. A power field that is
  // declared but holds no valid value leaves powerFlags at 0, so power still counts as missing.
  auto has = [&](uint32_t bit, uint8_t number) { return (info.recordFieldMask & bit) != 0 && valid.contains(number); };
  if (has(kSourceFieldTimestamp, 253)) f.timestampFlags = 17;
  // Latitude and longitude set separate bits of one value: 7 alone, 112 alone, or 119 with both.
  // Distance and speed share theirs in the same way, giving 3, 112 or 115.
  if (has(kSourceFieldLatitude, 0)) f.positionFlags |= 7;
  if (has(kSourceFieldLongitude, 1)) f.positionFlags |= 112;
  if (has(kSourceFieldAltitude, 2)) f.altitudeFlags = 7;
  if (has(kSourceFieldDistance, 5)) f.distanceSpeedFlags |= 3;
  if (has(kSourceFieldSpeed, 6)) f.distanceSpeedFlags |= 112;
  if (has(kSourceFieldTemperature, 13)) f.temperatureFlags = 3;
  if (has(kSourceFieldCadence, 4)) f.cadenceFlags = 7;
  if (has(kSourceFieldPower, 7)) f.powerFlags = 7;
  // Must follow the flags, as the mode is worked out from them.
  SetAnalysisMode();
  return model.analysisMode;
}

uint32_t CheckAtOneStrokeSource(ToolFileSlot* slots, bool withDestination) {
  // Clears the results of an earlier check, so a refusal below leaves no old details in the slots.
  for (int k = 0; k < kToolFileSlotCount; ++k) slots[k].info = SourceInfo{};
  ToolFileSlot& source = slots[0];
  std::error_code ec;
  // The error code overload keeps a path that cannot be examined from throwing; it is refused like
  // a missing file.
  if (source.path[0] == '\0' || !std::filesystem::exists(source.path, ec)) {
    refuse("not existing a source file");
    return 1;
  }
  FitFileBuffer buffer;
  if (CheckFitFile(buffer, source.path) != 0) {
    refuse("detect an invalid source file structure");
    return 1;
  }
  if (ReadSourceInfo(buffer, source) != 0) {
    refuse("failed to read a source file which might be an invalid structure");
    return 1;
  }
  if (source.info.fileType != 4) {
    refuse("found an invalid file id type of a source file");
    return 1;
  }
  const uint32_t mode = DeriveSourceFlags(source);
  // Tested as a bit and ahead of the comparisons, since a coherence result need not equal one
  // fixed value.
  if (mode & ResultFitIncoherent) {
    refuse("detected lack coherence, please divide the fit file for analysis");
    return 1;
  }
  if (mode == kAnalysisImpossible) {
    refuse("can not analyse and predict due to a source file");
    return 1;
  }
  if (mode == kNothingToPredict) {
    refuse("no need to analyse and predict cause power and cadence are already existing", "warning");
    return 1;
  }
  // Takes what the tests above did not, including a failed read. Mode 0 is the one that lets the
  // command go ahead.
  if (mode != 0) {
    refuse("failed to read the source file which might be an invalid structure");
    return 1;
  }
  // Left to the end, so problems with the source are reported before the destination is looked at.
  if (withDestination && CheckDestinationPath(slots[1].path) != 0) return 1;
  return 0;
}

// --- command 904 ---------------------------------------------------------------------

uint32_t CreateAnalysedFit() {
  // Reads the loaded activity's file again instead of relying on kept data, since the builder
  // needs the original bytes. The options come from the working settings and the flags of that
  // activity.
  const char* path = activityFilePath();
  FitFileBuffer source;
  if (const uint32_t code = readFitSource(source, path); code != 0) return code;
  const AnalysisOptions options = buildAnalysisOptions(workingSettings(), activityModel().flags);
  platform::setStatusText("");
  platform::ProgressScope progress;
  platform::setProgress(0);
  // storage owns the array and points is a view of it, so storage has to stay alive until the file
  // has been written.
  std::unique_ptr<TrackPoint[]> storage;
  std::span<TrackPoint> points;
  uint32_t code = analyseAndPredictSource(source, options, storage, points);
  if (code != 0) {
    progress.end();
    return ReportFitStatus(path, code);
  }
  code = writeAnalysedFile(source, points, options, g_createDestination, path, true);
  return code;
}

// --- command 910 ---------------------------------------------------------------------

uint32_t AnalyseAndCreateAtOneStroke() {
  ActivityModel& model = activityModel();
  char sourcePath[kFitPathCapacity];
  char destination[kFitPathCapacity];
  // Local copies keep both paths whatever the load does to the model. The whole arrays are copied,
  // and the line after the copies forces a NUL at their ends.
  std::memcpy(sourcePath, model.toolFileSlots[0].path, sizeof sourcePath);
  std::memcpy(destination, model.toolFileSlots[1].path, sizeof destination);
  sourcePath[kFitPathCapacity - 1] = destination[kFitPathCapacity - 1] = '\0';

  FitFileBuffer source;
  if (const uint32_t code = readFitSource(source, sourcePath); code != 0) return code;
  platform::setStatusText("");
  platform::ProgressScope progress;
  platform::setProgress(0);
  // The load (flags and mode as 901 sets them), without its report; the
  // image read once serves the load, the analysis and the builder.
  if (const uint32_t code = runActivityLoad(source, RecordedFieldRule::ValidValue); code != 0) {
    progress.end();
    return ReportFitStatus(sourcePath, code);
  }
  // Built after the load, because the options depend on the flags it sets.
  const AnalysisOptions options = buildAnalysisOptions(workingSettings(), model.flags);
  std::unique_ptr<TrackPoint[]> storage;
  std::span<TrackPoint> points;
  uint32_t code = analyseAndPredictSource(source, options, storage, points);
  if (code != 0) {
    progress.end();
    return ReportFitStatus(sourcePath, code);
  }
  // Written before the file is built, so the summary is there even if the build or the write
  // fails.
  WriteActivitySummaryReport(model.analysedCounts, model.analysedSummary, options, sourcePath,
                             ActivityReportMode::Analysed);
  if (workingSettings().createOptions[0] != 0) {
    reportRemarkableFields(points, options, predictedFieldsOf(options));
    ReportFitStatus(sourcePath, ResultFitExpressed);
  }
  code = writeAnalysedFile(source, points, options, destination, sourcePath, false);
  progress.end();
  // Comes before the result is tested, so the source is freed on failure as well.
  releaseFitData(source);
  if (code != 0) return code;
  // The model changes after the file has been written; a failed write leaves the flags as the load
  // set them. The value 7 is the one DeriveSourceFlags gives a recorded field, so predicted
  // cadence and power now count as present.
  if (options & kPredictCadenceOption) model.flags.cadenceFlags |= 7;
  if (options & kPredictPowerOption) model.flags.powerFlags |= 7;
  // With both present there is nothing left to predict. If just one was predicted and the other is
  // still missing, the mode stays as it was.
  if (model.flags.cadenceFlags != 0 && model.flags.powerFlags != 0) {
    model.analysisMode = kNothingToPredict;
  }
  // Set last, so the created path names a file that was written successfully.
  copyPath(createdFilePath(), kPathSize, destination);
  return 0;
}

}  // namespace velkora
