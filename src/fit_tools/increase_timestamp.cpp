/*
 * Moves the time fields of a FIT file by a fixed number of seconds. The dialog shows the stored
 * shift as days, hours and minutes and puts the new shift in the working settings once the source
 * check accepts. The driver reads it there, truncates it if asked, and adds it to the time fields
 * in a copy of equal length.
 */
#include "fit_tools/increase_timestamp.h"

#include "fit/fit_result.h"
#include "fit_tools/convert_fit_file.h"
#include "platform/platform.h"
#include "ride/walk_progress.h"

namespace velkora::fit_tools {

IncreaseTimestampDialog::IncreaseTimestampDialog() : ToolDialog("increase timestamp") {
  addPathRow(kSource, kBrowseSource, "fullpath of a source file", 0, Browse::OpenFit, false);
  addPathRow(kDestination, kBrowseDestination, "fullpath of a destination file", 1, Browse::SaveFit, true);
  addInteger(kDays, kDaysSpin, "days", "", "%4d", 1, 0, 365, "days");
  addInteger(kHours, kHoursSpin, "hours", "", "%4d", 1, 0, 23, "hours");
  addInteger(kMinutes, kMinutesSpin, "minutes", "", "%4d", 1, 0, 59, "minutes");
  addCheckBox(kTruncate, "truncate, AND 0xFFFFFF00");
  addOutputFormat({kConvertFormat, kLegacy, kModern, kLayoutGroup});
  addCheckBox(kSpecifySport, "specify sport type");
  addCombo(kSport, "", sportLabels());
  addCheckBox(kSaveAsDefault, "save as default");
  addAcceptButton(kConvert, "Convert");
}

// Splits the stored seconds into parts: 93784 gives 1563 whole minutes, shown as 1 day, 2 hours
// and 3 minutes. The remaining 4 seconds and any minus sign are not shown; they survive only in
// openedShift_.
void IncreaseTimestampDialog::onCreate() {
  const int32_t* o = initialSettings().timestampOptions;
  openedShift_ = o[5];
  // Widened before the negation because the lowest 32-bit value has no positive counterpart in 32
  // bits.
  const int64_t size = openedShift_ < 0 ? -static_cast<int64_t>(openedShift_) : openedShift_;
  const int64_t minutesTotal = size / 60;
  openedParts_[0] = static_cast<int>(minutesTotal / (24 * 60));
  openedParts_[1] = static_cast<int>((minutesTotal / 60) % 24);
  openedParts_[2] = static_cast<int>(minutesTotal % 60);
  setValue(kDays, openedParts_[0]);
  setValue(kHours, openedParts_[1]);
  setValue(kMinutes, openedParts_[2]);
  // Shown with "%4d" on opening; an arrow step rewrites the value with "%d".
  for (int id : {kDays, kHours, kMinutes}) control(id).format = "%d";
  setChecked(kTruncate, o[4] != 0);
  loadOutputFormat(o[0], o[1]);
  setChecked(kSpecifySport, o[2] != 0);
  setSelection(kSport, o[3]);
  emptyPaths();
  setChecked(kSaveAsDefault, workingSettings().saveAsDefaultGps[9] != 0);
}

void IncreaseTimestampDialog::onRefresh() {
  refreshOutputFormat();
  setEnabled(kSport, checked(kSpecifySport));
  // A stored shift of 30 seconds shows as three zeros, yet it can still be applied as long as the
  // parts stay untouched.
  setEnabled(kConvert, intValue(kDays) != 0 || intValue(kHours) != 0 || intValue(kMinutes) != 0 ||
                           (asOpened() && openedShift_ != 0));
}

// Compares values, not edits, so changing a part and setting it back counts as unchanged.
bool IncreaseTimestampDialog::asOpened() const {
  return intValue(kDays) == openedParts_[0] && intValue(kHours) == openedParts_[1] &&
         intValue(kMinutes) == openedParts_[2];
}

bool IncreaseTimestampDialog::accept(int) {
  return CheckConvertSource(outputConvert(), outputLayout()) == 0 && storeInputs();
}

bool IncreaseTimestampDialog::storeInputs() {
  int32_t* o = workingSettings().timestampOptions;
  o[0] = outputConvert();
  o[1] = outputLayout();
  o[2] = checked(kSpecifySport) ? 1 : 0;
  o[3] = selection(kSport);
  o[4] = checked(kTruncate) ? 1 : 0;
  // Untouched parts keep the exact stored shift: -7200 is shown as 2 hours and stored again as
  // -7200. Rebuilding it from the parts would lose the sign and the odd seconds.
  o[5] = asOpened() ? openedShift_
                    : static_cast<int32_t>(shiftSeconds(intValue(kDays), intValue(kHours), intValue(kMinutes)));
  workingSettings().saveAsDefaultGps[9] = checked(kSaveAsDefault) ? 1u : 0u;
  return true;
}

int runIncreaseTimestampDialog(int) {
  IncreaseTimestampDialog dialog;
  return platform::runModalDialog(dialog);
}

namespace {

// The time fields of a message besides 253.
bool isShiftedField(uint16_t global, uint8_t field) {
  // Field 253 is the timestamp in every FIT message that has one, so it needs no check of the
  // message kind.
  if (field == 253) return true;
  switch (global) {
    case kFitFileIdMessage:
      // Field 4 is time_created.
      return field == 4;
    case kFitSessionMessage:
    case kFitLapMessage:
    case 101:  // length
      // Field 2 is start_time in all three messages.
      return field == 2;
    case kFitActivityMessage:
      // Field 5 is local_timestamp; shifting it together with field 253 keeps the local time
      // offset unchanged.
      return field == 5;
    default:
      return false;
  }
}

}  // namespace

uint32_t CopyShifted(FitFileBuffer& destination, const FitFileBuffer& source, int sport, uint32_t shift) {
  FitOutput out(destination.data.get(), destination.capacity);
  const uint32_t code = walkFitMessages(walkProgressBar(), source, [&](const FitMessage& m) {
    uint8_t* copy = copyMessage(out, m);
    if (m.isDefinition() || copy == nullptr) return;
    const uint16_t global = m.globalMessage();
    const uint8_t arch = m.definition->architecture;
    forEachField(*m.definition, [&](const FitFieldDefinition& f, uint32_t offset) {
      if (!isShiftedField(global, f.number) || f.size == 0) return;
      const unsigned width = f.size >= 4 ? 4 : f.size >= 2 ? 2 : 1;
      // Unsigned addition wraps, so a negative shift subtracts: -60 becomes 0xFFFFFFC4, and 1000
      // plus that is 940.
      const uint32_t value = m.readAt(offset, width) + shift;
      PutFieldValue32(copy + 1 + offset, value, arch, f.size);
    });
    if (global == kFitFileIdMessage) markManufacturer(copy, m);
    overrideSport(copy, m, sport);
  });
  if (code != ResultFitOk) return code;
  // Messages are copied whole and rewritten in place, so the result must be exactly as long as the
  // source; another size means some bytes were not walked.
  return out.overflowed() || out.size() != static_cast<uint64_t>(source.dataSize) ? ResultFitReadFailed : ResultFitOk;
}

// Truncation rounds the shift down to a multiple of 256 seconds: 93784 becomes 93696, and -60
// becomes -256.
uint32_t IncreaseTimestamp() {
  int32_t* o = workingSettings().timestampOptions;
  const int sport = sportOverride(o[2], o[3]);
  return runCopyTool(
      layoutOf(o[0], o[1]),
      [&](FitFileBuffer& d, const FitFileBuffer& s, uint32_t& written) {
        // Truncated once the source has been read, in the settings as well.
        if (o[4]) o[5] = static_cast<int32_t>(static_cast<uint32_t>(o[5]) & 0xFFFFFF00u);
        // Can be set before the walk because CopyShifted fails unless it produced exactly this
        // many bytes.
        written = static_cast<uint32_t>(s.dataSize);
        return CopyShifted(d, s, sport, static_cast<uint32_t>(o[5]));
      },
      ResultFitConverted, ResultFitConvertFailed);
}

}  // namespace velkora::fit_tools
