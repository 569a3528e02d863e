/*
 * Sets up, runs and prints the express view of the loaded ride. The dialog leaves its choices in
 * the working settings; expressSourceData picks them up there, reads the file, has
 * expressSourcePoints analyse it into a point array, and prints the summary and the table. The
 * loaded activity model is the shared state: its record count sizes the array, its flags decide
 * which columns exist, and its analysed counts and summary must be filled before the summary
 * report reads them.
 */
#include "activity/express_source_data.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "activity/activity_report.h"
#include "app/command_executor.h"
#include "base/settings.h"
#include "fit/fit_file.h"
#include "fit/fit_result.h"
#include "platform/platform.h"
#include "ride/fit_source.h"
#include "ride/fit_status.h"

namespace velkora {
namespace {

constexpr double kInclinationMin = 1.0;  // %
constexpr double kInclinationMax = 100.0;
constexpr double kAccelerationMin = 0.5;  // m/s2
constexpr double kAccelerationMax = 5.0;

// Columns of the remarkable-fields table after the sector column.
enum Column {
  // The order here is the printed order and also the index into kColumnTexts, the values in
  // appendRow and the present flags, so a new column must be placed alike in all of them. The code
  // also relies on kHeading starting the numeric columns and on everything from kBrake on
  // belonging to braking.
  kTimestamp,
  kHeading,
  kAltitude,
  kInclination,
  kSpeed,
  kDistance,
  kTemperature,
  kCadence,
  kPower,
  kBrake,
  kFrontBrake,
  kFrontFriction,
  kFrontRadiate,
  kRearBrake,
  kRearFriction,
  kRearRadiate,
  kColumnCount
};

struct ColumnText {
  const char* header;
  const char* unit;
};

constexpr ColumnText kColumnTexts[kColumnCount] = {
    {"timestamp", "UTC"},  {"heading", "degree"},  {"altitude", "m"},      {"inclinat", "%"},
    {"speed", "kph"},      {"distance", "km"},     {"temperat", "Cel"},    {"cadence", "rpm"},
    {"power", "W"},        {"brake", "kgf"},       {"f.brake", "celsius"}, {" -friction", "Jule"},
    {" -radiate", "Jule"}, {"r.brake", "celsius"}, {" -friction", "Jule"}, {" -radiate", "Jule"},
};

// Appends printf output of one cell to a line (each cell in its own
// 260-character buffer).
void appendCell(std::string& line, const char* format, double value) {
  char cell[260];
  // snprintf returns the length the full text would have had, so a cell cut at 259 characters is
  // appended with its real length; a negative result, an output error, adds nothing.
  const int n = std::snprintf(cell, sizeof cell, format, value);
  if (n > 0) line.append(cell, static_cast<std::size_t>(n) < sizeof cell ? n : sizeof cell - 1);
}

// One line of the table for a point.
void appendRow(std::string& line, const TrackPoint& p, const bool (&present)[kColumnCount]) {
  char cell[260];
  int n = std::snprintf(cell, sizeof cell, "\t%6d", static_cast<int>(p.effective));
  line.append(cell, static_cast<std::size_t>(n));
  if (present[kTimestamp]) {
    char clock[kClockTimeSize];
    FormatClockTime(p.timestamp, clock);
    n = std::snprintf(cell, sizeof cell, ",%10s", clock);
    line.append(cell, static_cast<std::size_t>(n));
  }
  // Indexed by Column and converted to the header's units: 10 m/s prints as 36.0 kph and 12345.6 m
  // as 12.346 km. Slot 0 is only a filler, since the timestamp is text and was written above.
  const double values[kColumnCount] = {
      0,
      p.heading,
      p.altitude,
      p.inclination,
      p.speed * 3.6,
      p.distance / 1000.0,
      p.temperature,
      p.cadence,
      p.power,
      p.brakingForce,
      p.frontBrakeTemperature,
      p.frontBrakeHeat,
      p.frontBrakeRadiate,
      p.rearBrakeTemperature,
      p.rearBrakeHeat,
      p.rearBrakeRadiate,
  };
  for (int c = kHeading; c < kColumnCount; ++c) {
    if (!present[c]) continue;
    // With one decimal a distance in km would move in steps of 100 m; three decimals show single
    // metres.
    const bool threeDecimals = c == kDistance || c >= kBrake;
    appendCell(line, threeDecimals ? ",%9.3lf" : ",%9.1lf", values[c]);
  }
  line += '\n';
}

}  // namespace

// --- dialog 2052 ------------------------------------------------------------------

ExpressSourceDataDialog::ExpressSourceDataDialog(const SettingsRecord& initial, SettingsRecord& working,
                                                 uint8_t altitudeFlags)
    : DialogModel("express source data"), initial_(initial), working_(working), altitudeFlags_(altitudeFlags) {
  addHeading("express remarkable fields data of a source file");
  addCheckBox(kSmoothing, "smoothing GPS data, outlier rejection");
  addReal(kInclination, kInclinationSpin, "-- unreal inclination", "%", "%5.1lf", 0.1, kInclinationMin, kInclinationMax,
          "unreal inclination");
  addReal(kAcceleration, kAccelerationSpin, "-- unreal accele", "mpss", "%5.1lf", 0.1, kAccelerationMin,
          kAccelerationMax, "unreal acceleration");
  addHeading("case of flat course");
  addCheckBox(kSaveAsDefault, "save as default");
  addButton(kExpress, "Express", platform::ButtonRole::Check, 1).isDefault = true;
  addButton(kCancel, "Cancel", platform::ButtonRole::Close, 2);
}

void ExpressSourceDataDialog::onCreate() {
  setChecked(kSmoothing, initial_.expressOption != 0);
  setValue(kInclination, initial_.expressUnrealInclination);
  setValue(kAcceleration, initial_.expressUnrealAcceleration);
  setChecked(kSaveAsDefault, working_.saveAsDefaultGps[0] != 0);
}

void ExpressSourceDataDialog::onRefresh() {
  const bool smoothing = checked(kSmoothing);
  setEnabled(kInclination, smoothing && (altitudeFlags_ & 1) != 0);
  setEnabled(kAcceleration, smoothing);
}

bool ExpressSourceDataDialog::accept(int /*buttonId*/) {
  // Both limits are stored even when smoothing is unchecked and their edits are disabled, so they
  // are not lost.
  working_.expressOption = checked(kSmoothing) ? 1 : 0;
  working_.expressUnrealInclination = value(kInclination);
  working_.expressUnrealAcceleration = value(kAcceleration);
  working_.saveAsDefaultGps[0] = checked(kSaveAsDefault) ? 1u : 0u;
  return true;
}

int runExpressSourceDataDialog(int /*commandId*/) {
  ExpressSourceDataDialog dialog(initialSettings(), workingSettings(), activityModel().flags.altitudeFlags);
  return platform::runModalDialog(dialog);
}

// --- command 902 ------------------------------------------------------------------

AnalysisOptions expressAnalysisOptions(const SettingsRecord& settings, const FieldFlags& flags) {
  // The rebuilds follow the record fields as for command 903: without them a
  // ride that records distance but no speed would have speed 0 at every point
  // and never reach the threshold speed, and one with speed but no distance
  // would have no distance to average or take gradients over.
  return (settings.expressOption != 0 ? kAnalyseSmoothing : 0) | recordedFieldOptions(flags);
}

uint32_t expressSourceData() {
  const char* path = activityFilePath();
  FitFileBuffer buffer;
  if (const uint32_t code = readFitSource(buffer, path); code != 0) return code;
  ActivityModel& model = activityModel();
  const AnalysisOptions options = expressAnalysisOptions(workingSettings(), model.flags);

  platform::setStatusText("");
  platform::ProgressScope progress;
  std::unique_ptr<TrackPoint[]> storage;
  std::span<TrackPoint> points;
  if (const uint32_t code = expressSourcePoints(buffer, options, storage, points); code != 0) {
    // Ends the progress display before the failure is reported, not only when the function
    // returns.
    progress.end();
    return ReportFitStatus(path, code);
  }
  WriteActivitySummaryReport(model.analysedCounts, model.analysedSummary, options, path, ActivityReportMode::Express);
  // Nothing was predicted, so 0 is passed: cadence and power appear only if the ride recorded
  // them, and the braking columns, which need a predicted power, stay out.
  reportRemarkableFields(points, options, 0);
  ReportFitStatus(path, ResultFitExpressed);
  return 0;
}

uint32_t expressSourcePoints(FitFileBuffer& source, AnalysisOptions options, std::unique_ptr<TrackPoint[]>& storage,
                             std::span<TrackPoint>& points) {
  ActivityModel& model = activityModel();
  const std::size_t count = model.counts.recordCount;
  // Emptied first and set only at the end, so after a failure the caller holds an empty view, not
  // one of a half analysed array.
  points = {};
  // nothrow turns a lack of memory into a null pointer that becomes a result code. A ride without
  // records still gets one element, while the span below keeps the true count of 0.
  storage.reset(new (std::nothrow) TrackPoint[count == 0 ? 1 : count]());
  if (!storage) {
    // This exit comes before analyseTrack, so the file data is released here to keep the rule that
    // a failing code leaves none held.
    releaseFitData(source);
    return ResultFitReadFailed;
  }
  const std::span<TrackPoint> span(storage.get(), count);
  clearTrackPoints(span);
  if (const uint32_t code = analyseTrack(source, span, options, AnalysisLimits::Express); code != 0) {
    return code;
  }
  // The loaded values are copied before summariseAnalysedTrack runs; copied afterwards, they would
  // overwrite anything it had put into the analysed ones.
  model.analysedCounts = model.counts;
  model.analysedSummary = model.summary;
  summariseAnalysedTrack(span);
  points = span;
  return 0;
}

// Chooses the columns once from the loaded flags and predictedFields, then prints two header lines
// and one line for each point with a non-zero sector number. Header and rows walk the same present
// array, which keeps them in step.
int reportRemarkableFields(std::span<const TrackPoint> points, uint32_t statisticsFlag, uint32_t predictedFields) {
  const FieldFlags& f = activityModel().flags;
  const std::size_t count = points.size();
  platform::ProgressRange range;
  range.start = 0;
  range.end = static_cast<double>(count);

  if (statisticsFlag & kAnalyseSmoothing) {
    platform::appendStatusText("remarkable fields data due to outlier rejection and smoothing");
    platform::appendToPane(platform::kLowerPane, "\n remarkable fields data due to outlier rejection and smoothing\n");
  } else {
    platform::appendStatusText("remarkable fields data");
    platform::appendToPane(platform::kLowerPane, "\n remarkable fields data\n");
  }
  platform::appendToPane(platform::kLowerPane, "\n");

  bool present[kColumnCount] = {};
  present[kTimestamp] = f.timestampFlags & 1;
  // Either of the two position bits is enough for a heading.
  present[kHeading] = (f.positionFlags & 0x11) != 0;
  present[kAltitude] = f.altitudeFlags & 1;
  present[kInclination] = f.altitudeFlags & 1;
  present[kSpeed] = (f.distanceSpeedFlags & 0x10) != 0;
  present[kDistance] = f.distanceSpeedFlags & 1;
  present[kTemperature] = f.temperatureFlags & 1;
  present[kCadence] = (f.cadenceFlags & 1) || (predictedFields & kPredictedCadence);
  present[kPower] = (f.powerFlags & 1) || (predictedFields & kPredictedPower);
  // Braking columns: the power column holds a prediction and braking is detected.
  const bool braking = present[kPower] && !(f.powerFlags & 1) && workingSettings().gpsDetectBraking != 0;
  // With powerFlags bit 0 clear, kPredictedPower passed and gpsDetectBraking set, all seven
  // braking columns appear; a recorded power hides all seven, even if a prediction is passed too.
  for (int c = kBrake; c < kColumnCount; ++c) present[c] = braking;

  std::string header, units;
  char cell[260];
  std::snprintf(cell, sizeof cell, "\t%6s", "sector");
  header = cell;
  std::snprintf(cell, sizeof cell, "\t%6s", "");
  units = cell;
  for (int c = 0; c < kColumnCount; ++c) {
    if (!present[c]) continue;
    // The clock time is one character wider than the other cells; its
    // header and unit take the same width as its values.
    const char* format = c == kTimestamp ? ",%10s" : ",%9s";
    std::snprintf(cell, sizeof cell, format, kColumnTexts[c].header);
    header += cell;
    std::snprintf(cell, sizeof cell, format, kColumnTexts[c].unit);
    units += cell;
  }
  header += '\n';
  units += '\n';
  platform::appendToPane(platform::kLowerPane, header);
  platform::appendToPane(platform::kLowerPane, units);

  // The lines go to the pane in pieces of up to one percent of the table,
  // each just before the progress bar moves, so a long ride is not one call
  // to the window per record.
  std::string pending;
  pending.reserve(64 * 1024);
  int shown = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const TrackPoint& p = points[i];
    if (p.effective == 0) continue;
    appendRow(pending, p, present);
    range.current = static_cast<double>(i);
    // With 200 points, index 1 gives 0.5, cut to 0, and index 2 gives 1, which triggers the first
    // flush if that point is effective. The divisor is not zero, as the loop body runs only when
    // count is above 0.
    const int percent = static_cast<int>((range.current - range.start) / (range.end - range.start) * 100.0);
    if (percent != shown || pending.size() >= 60 * 1024) {
      platform::appendToPane(platform::kLowerPane, pending);
      pending.clear();
      shown = percent;
      platform::stepProgressRange(range);
    }
  }
  // The last index stays below 100 percent, and a table of one point stays at 0, so rows gathered
  // since the last flush are still waiting here.
  if (!pending.empty()) platform::appendToPane(platform::kLowerPane, pending);
  return 0;
}

}  // namespace velkora
