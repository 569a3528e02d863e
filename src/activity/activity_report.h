#pragma once
// The activity summary report (shared by the load, the express, the analyse
// and the at-one-stroke commands) and the date and time texts of the
// activity reports.

#include <cstddef>
#include <cstdint>

#include "ride/activity_model.h"

namespace velkora {

enum class ActivityReportMode {
  Loaded = 0,    // the loaded counts and summary
  Express = 1,   // the analysed copies, after the track analysis (902)
  Analysed = 2,  // the analysed copies, after the analysis and prediction
};

// Bit 0 of the statistics flag: the statistics were made with outlier
// rejection and smoothing.
inline constexpr uint32_t kStatisticsSmoothed = 0x1;

// Writes the summary into the lower pane (cleared first). The counts and
// summary are the loaded ones for Loaded and the analysed copies otherwise;
// the field flags are those of the loaded activity. Reads gpsThresholdSpeed,
// gpsDetectBraking and analyseIntOptions[1..3] of workingSettings.
void WriteActivitySummaryReport(const ActivityCounts& counts, const ActivitySummary& summary, uint32_t statisticsFlag,
                                const char* activityPath, ActivityReportMode mode);

// Text sizes of the two formatters, terminating NUL included.
inline constexpr std::size_t kFitDateTimeSize = 32;
inline constexpr std::size_t kClockTimeSize = 16;

// "dd,Mon,yyyy,Day,hh:mm:ss" of a FIT timestamp (seconds since
// 1989-12-31 00:00:00 UTC); every space of the printf fields becomes '0'.
void FormatFitDateTime(uint32_t timestamp, char (&text)[kFitDateTimeSize]);
// "hh:mm:ss" of the time of day (seconds modulo 86400), spaces as '0'.
void FormatClockTime(uint32_t seconds, char (&text)[kClockTimeSize]);

// Label tables of the report.
const char* FitFileTypeName(uint32_t fileType);  // "unknown file type" for others
const char* SportName(uint32_t sport);           // "" for a value without a label
const char* PowerBaseLabel(int32_t powerBase);   // index 0..3; others read as 0

}  // namespace velkora
