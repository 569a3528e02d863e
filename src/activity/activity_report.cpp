/*
 * Writes the text summary of a loaded or analysed activity to the lower pane, and turns FIT codes
 * and timestamps into the names, dates and times it shows. WriteActivitySummaryReport clears the
 * pane and then calls one helper per field, so the order of the calls is the order of the lines.
 * The figures come from the counts and summary passed in, but the flag bytes that choose the
 * wording come from the current activity model, so both must describe the same activity. In a flag
 * byte the lowest bit of a group says the field exists and the higher bits say which figures are
 * available.
 */
#include "activity/activity_report.h"

#include <cstdio>
#include <string>

#include "base/printable_text.h"
#include "base/settings_record.h"
#include "fit/fit_file.h"
#include "platform/platform.h"

namespace velkora {
namespace {

using platform::appendLine;
using platform::kLowerPane;

// FIT stores positions as signed 32-bit semicircles, where 2^31 stands for 180 degrees; 1073741824
// (2^30) becomes 90 degrees.
constexpr double kSemicircleToDegrees = 180.0 / 2147483648.0;

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Starts with Sunday because (julian + 1) % 7 is 0 on a Sunday.
const char* const kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Works in place and replaces each space, not just leading ones, so it suits only text whose
// spaces are all padding from %2d: " 9: 5: 3" becomes "09:05:03".
void spacesToZeros(char* text) {
  for (char* c = text; *c; ++c) {
    if (*c == ' ') *c = '0';
  }
}

// FIT altitude has a scale of 5 and an offset of 500 m, which lets an unsigned value reach below
// sea level: 2500 is 0 m and 3000 is 100 m.
double altitudeMetres(uint16_t raw) { return raw / 5.0 - 500.0; }
// Converts mm/s to km/h: 10000 gives 36.0.
double kph(uint16_t millimetresPerSecond) { return millimetresPerSecond * 3.6 / 1000.0; }

// Gregorian day, month and year of a Julian day number (the classic
// conversion published as caldat).
struct CalendarDay {
  long day;
  long month;
  long year;
};

// The arithmetic counts years from March, so the leap day falls at the end of a year. For 2447892:
// alpha 15, a 2447905, b 2449429, c 6705, d 2449001 and e 13, which gives day 31, month 12 and
// year 1989.
CalendarDay calendarDay(long julian) {
  long a = julian;
  if (julian >= 588829) {
    // alpha counts whole centuries and alpha / 4 those that keep their leap day. Day 2447892 moves
    // by 1 + 15 - 3 = 13, the gap between the Julian and Gregorian calendars at that time.
    const long alpha = static_cast<long>((static_cast<double>(julian - 1867216) - 0.25) / 36524.25);
    a = julian + 1 + alpha - alpha / 4;
  }
  const long b = a + 1524;
  const long c = static_cast<long>(6680.0 + (static_cast<double>(b - 2439870) - 122.1) / 365.25);
  const long d = 365 * c + c / 4;
  // The factor 30.6001 instead of 30.6 keeps floating-point rounding from dropping a product such
  // as 5 * 30.6 just below 153, which would shift the day by one.
  const long e = static_cast<long>(static_cast<double>(b - d) / 30.6001);
  CalendarDay out;
  out.day = b - d - static_cast<long>(30.6001 * e);
  out.month = e - 1;
  // Months 13 and 14 are January and February, counted at the end of the preceding March-based
  // year.
  if (out.month > 12) out.month -= 12;
  out.year = c - 4715;
  // From March on the year is one less than c - 4715; January and February keep it.
  if (out.month > 2) --out.year;
  // There is no year 0, so 0 and below move down by one.
  if (out.year <= 0) --out.year;
  return out;
}

// Sessions take precedence over laps; laps are used only when no session was counted. The list is
// appended first and the count and unit complete the same line, so nothing may be written between
// the two calls.
void writeSportLine(const ActivityCounts& counts, const ActivitySummary& summary) {
  const uint8_t* sports = nullptr;
  unsigned count = 0;
  const char* unit = nullptr;
  if (summary.sessionCountShort > 0) {
    sports = counts.sessionSports;
    count = summary.sessionCountShort;
    unit = "sessions";
  } else if (summary.lapCountShort > 0) {
    sports = counts.lapSports;
    count = summary.lapCountShort;
    unit = "laps";
  } else {
    platform::appendToPane(kLowerPane, "\tsport type(workout code): not defined cause no session message\n");
    return;
  }
  // The list can be longer than one report line: built whole, never cut.
  std::string list = "\tsport type (workout)\t: ";
  // The array holds bytes, so its sizeof is also its number of entries. Only the names are limited
  // by it: the end of the line still prints the full count.
  const unsigned listed = count < sizeof counts.sessionSports ? count : sizeof counts.sessionSports;
  for (unsigned i = 0; i < listed; ++i) {
    if (i > 0) list += ", ";
    list += SportName(sports[i]);
  }
  platform::appendToPane(kLowerPane, list);
  appendLine(kLowerPane, " as %d %s\n", static_cast<int>(count), unit);
}

// Flag value 1 prints start, end and interval; 17, which is 1 plus bit 4, adds the timer time. Any
// other value is reported as no timestamp.
void writeTimestampLine(const ActivitySummary& s, uint8_t flags) {
  if (flags != 1 && flags != 17) {
    platform::appendToPane(kLowerPane, "\ttimestamp\t\t\t: none\n");
    return;
  }
  char start[kFitDateTimeSize], end[kFitDateTimeSize];
  FormatFitDateTime(s.firstTimestamp, start);
  FormatFitDateTime(s.lastTimestamp, end);
  const int interval = static_cast<int>(s.minInterval);
  if (flags == 1) {
    appendLine(kLowerPane,
               "\ttimestamp\t\t\t: existing, start %sUTC\n\t\t\t\t\t\t    , end   %sUTC\n"
               "\t\t\t\t\t\t    , inter  %3d second\n",
               start, end, interval);
    return;
  }
  // The timer time is in milliseconds: 5025000 gives 5025 s, shown as "01:23:45h". Hours are not
  // wrapped at 24, so a longer ride shows its full hours.
  const uint32_t seconds = s.totalTimerTime / 1000;
  char timer[32];
  std::snprintf(timer, sizeof timer, "%2d:%2d:%2dh", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  spacesToZeros(timer);
  appendLine(kLowerPane,
             "\ttimestamp\t\t\t: existing, start %sUTC\n\t\t\t\t\t\t    , end   %sUTC\n"
             "\t\t\t\t\t\t    , inter  %3d second, timer %s\n",
             start, end, interval, timer);
}

// One coordinate line; flags are the four bits of that coordinate.
void writeCoordinateLine(const char* name, unsigned flags, double start, double end) {
  // Bit 0 means the coordinate is recorded, bit 1 that a start is known and bit 2 that an end is
  // known. Without bit 0, start and end are not printed even if their bits are set.
  switch (flags) {
    case 1:
      appendLine(kLowerPane, "\t%s\t\t\t: existing\n", name);
      break;
    case 3:
      appendLine(kLowerPane, "\t%s\t\t\t: existing, start %11.6lf\n", name, start);
      break;
    case 5:
      appendLine(kLowerPane, "\t%s\t\t\t: existing, end   %11.6lf\n", name, end);
      break;
    case 7:
      appendLine(kLowerPane, "\t%s\t\t\t: existing, start %11.6lf, end %11.6lf\n", name, start, end);
      break;
    default:
      appendLine(kLowerPane, "\t%s\t\t\t: none\n", name);
      break;
  }
}

void writePositionLines(const ActivitySummary& s, uint8_t flags) {
  // 0x11 combines the "recorded" bits of latitude (bit 0) and longitude (bit 4). One line covers
  // both when neither is there; if just one is missing, writeCoordinateLine reports that one as
  // none.
  if ((flags & 0x11) == 0) {
    platform::appendToPane(kLowerPane, "\tlatitude and longitude\t: none, prediction is impossible except flat calm\n");
    return;
  }
  writeCoordinateLine("latitude", flags & 15u, s.firstLat * kSemicircleToDegrees, s.lastLat * kSemicircleToDegrees);
  // Longitude uses the same bit layout four places higher, so it is shifted down first. Flags 0x71
  // give latitude 1 (existing only) and longitude 7 (start and end).
  writeCoordinateLine("longitude", (flags & 240u) >> 4, s.firstLong * kSemicircleToDegrees,
                      s.lastLong * kSemicircleToDegrees);
}

void writeAltitudeLine(const ActivitySummary& s, uint8_t flags) {
  const double avg = altitudeMetres(s.avgAltitude);
  const double max = altitudeMetres(s.maxAltitude);
  // Bit 0 is recorded, bit 1 average and bit 2 maximum, so 7 prints both figures. The values are
  // converted beforehand whatever the flags are, but printed only in the cases that announce them.
  switch (flags) {
    case 1:
      platform::appendToPane(kLowerPane, "\taltitude\t\t\t: existing\n");
      break;
    case 3:
      appendLine(kLowerPane, "\taltitude\t\t\t: existing, average %4.1lf m\n", avg);
      break;
    case 5:
      appendLine(kLowerPane, "\taltitude\t\t\t: existing, maxi %7.1lf m\n", max);
      break;
    case 7:
      appendLine(kLowerPane, "\taltitude\t\t\t: existing, average %4.1lf m,    maxi %5.1lf m\n", avg, max);
      break;
    default:
      platform::appendToPane(kLowerPane, "\taltitude\t\t\t: none, prediction is impossible except flat course\n");
      break;
  }
}

// The low four bits describe distance and the high four speed. An analysed activity prints both
// lines with their figures as soon as either field was recorded, while a loaded one follows the
// bits of each field.
void writeDistanceSpeedLines(const ActivitySummary& s, const FieldFlags& f, ActivityReportMode mode) {
  const uint8_t flags = f.distanceSpeedFlags;
  if ((flags & 0x11) == 0) {
    platform::appendToPane(kLowerPane, "\tspeed and distance\t: none, prediction is impossible\n");
    return;
  }
  // The total is in centimetres: 4025000 * 0.001 / 100 gives 40.250 km.
  const double km = s.totalDistance * 0.001 / 100.0;
  const double avg = kph(s.avgSpeed);
  const double max = kph(s.maxSpeed);
  if (mode == ActivityReportMode::Analysed) {
    appendLine(kLowerPane, "\tdistance\t\t\t: analysed, total %8.3lf km\n", km);
  } else {
    switch (flags & 15u) {
      case 1:
        platform::appendToPane(kLowerPane, "\tdistance\t\t\t: existing\n");
        break;
      case 3:
        appendLine(kLowerPane, "\tdistance\t\t\t: existing, total %8.3lf km\n", km);
        break;
      default:
        platform::appendToPane(kLowerPane, "\tdistance\t\t\t: none\n");
        break;
    }
  }
  if (mode == ActivityReportMode::Analysed) {
    appendLine(kLowerPane, "\tspeed\t\t\t\t: analysed, average %5.2lf kph, maxi %6.2lf kph\n", avg, max);
    return;
  }
  // Here 16 is recorded, 32 average and 64 maximum, so 48 is the average alone, 80 the maximum
  // alone and 112 both.
  switch (flags & 240u) {
    case 16:
      platform::appendToPane(kLowerPane, "\tspeed\t\t\t\t: existing\n");
      break;
    case 48:
      appendLine(kLowerPane, "\tspeed\t\t\t\t: existing, average %5.2lf kph\n", avg);
      break;
    case 80:
      appendLine(kLowerPane, "\tspeed\t\t\t\t: existing, maxi %8.2lf kph\n", max);
      break;
    case 112:
      appendLine(kLowerPane, "\tspeed\t\t\t\t: existing, average %5.2lf kph, maxi %6.2lf kph\n", avg, max);
      break;
    default:
      platform::appendToPane(kLowerPane, "\tspeed\t\t\t\t: none\n");
      // One missing field out of timestamp, latitude and longitude is enough for the extra line.
      if (!(f.timestampFlags & 1) || !(f.positionFlags & 0x01) || !(f.positionFlags & 0x10)) {
        platform::appendToPane(
            kLowerPane, "\t-- besides no timestamp, latitude nor longitude that makes prediction to be impossible\n");
      }
      break;
  }
}

// The mode matters only when no temperature case matches: a loaded file then gets the hint that an
// average must be entered for a prediction, an analysed one does not.
void writeTemperatureLine(const ActivitySummary& s, uint8_t flags, ActivityReportMode mode) {
  if (flags == 1) {
    platform::appendToPane(kLowerPane, "\ttemperature\t\t\t: existing\n");
  } else if (flags == 3) {
    appendLine(kLowerPane, "\ttemperature\t\t\t: existing, average %2d Cel\n", s.avgTemperature);
  } else if (mode == ActivityReportMode::Analysed) {
    platform::appendToPane(kLowerPane, "\ttemperature\t\t\t: none\n");
  } else {
    platform::appendToPane(kLowerPane, "\ttemperature\t\t\t: none, need to input average temperature for prediction\n");
  }
}

void writeHeartRateLine(const ActivitySummary& s, uint8_t flags) {
  switch (flags) {
    case 1:
      platform::appendToPane(kLowerPane, "\theart rate\t\t\t: existing\n");
      break;
    case 3:
      appendLine(kLowerPane, "\theart rate\t\t\t: existing, average %3d bpm\n", s.avgHeartRate);
      break;
    case 7:
      appendLine(kLowerPane, "\theart rate\t\t\t: existing, average %3d bpm,   maxi %3d bpm\n", s.avgHeartRate,
                 s.maxHeartRate);
      break;
    default:
      platform::appendToPane(kLowerPane, "\theart rate\t\t\t: none\n");
      break;
  }
}

// With analysed set, the flags are not looked at and the summary figures are printed as analysis
// results.
void writeCadenceLine(const ActivitySummary& s, uint8_t flags, bool analysed) {
  if (analysed) {
    appendLine(kLowerPane, "\tcadence\t\t\t: analysed, average %3d rpm,   maxi %3d rpm\n", s.avgCadence, s.maxCadence);
    return;
  }
  // Bit 4 does not change the wording when it accompanies bit 0, so the cases come in pairs 16
  // apart: 7 and 23 both print average and maximum. Bit 4 alone also counts as existing.
  switch (flags) {
    case 1:
    case 16:
    case 17:
      platform::appendToPane(kLowerPane, "\tcadence\t\t\t: existing\n");
      break;
    case 3:
    case 19:
      appendLine(kLowerPane, "\tcadence\t\t\t: existing, average %3d rpm\n", s.avgCadence);
      break;
    case 5:
    case 21:
      appendLine(kLowerPane, "\tcadence\t\t\t: existing, maxi %6d rpm\n", s.maxCadence);
      break;
    case 7:
    case 23:
      appendLine(kLowerPane, "\tcadence\t\t\t: existing, average %3d rpm,   maxi %3d rpm\n", s.avgCadence,
                 s.maxCadence);
      break;
    default:
      platform::appendToPane(kLowerPane, "\tcadence\t\t\t: none\n");
      break;
  }
}

// As for cadence, analysed bypasses the flags; powerBase then chooses the label and has no effect
// otherwise. Bit 3 adds normalized power, printed only when all four bits are set (15).
void writePowerLine(const ActivitySummary& s, uint8_t flags, bool analysed, int32_t powerBase) {
  if (analysed) {
    appendLine(kLowerPane, "\t%s\t\t: analysed, average %3d watts, maxi %3d watts\n", PowerBaseLabel(powerBase),
               s.avgPower, s.maxPower);
    return;
  }
  switch (flags) {
    case 1:
      platform::appendToPane(kLowerPane, "\tpower\t\t\t\t: existing\n");
      break;
    case 3:
      appendLine(kLowerPane, "\tpower\t\t\t\t: existing, average %3d watts\n", s.avgPower);
      break;
    case 5:
      appendLine(kLowerPane, "\tpower\t\t\t\t: existing, maxi %5d watts\n", s.maxPower);
      break;
    case 7:
      appendLine(kLowerPane, "\tpower\t\t\t\t: existing, average %3d watts, maxi %3d watts\n", s.avgPower, s.maxPower);
      break;
    case 15:
      appendLine(kLowerPane, "\tpower\t\t\t\t: existing, average %3d watts, maxi %3d watts, normalized %3d watts\n",
                 s.avgPower, s.maxPower, s.normalizedPower);
      break;
    default:
      platform::appendToPane(kLowerPane, "\tpower\t\t\t\t: none\n");
      break;
  }
}

}  // namespace

// Returns string literals, so the caller owns nothing and can pass the result straight to a %s.
// Codes without a case share one fallback text.
const char* FitFileTypeName(uint32_t fileType) {
  switch (fileType) {
    case 1:
      return "device file";
    case 2:
      return "settings file";
    case 3:
      return "sport file";
    case 4:
      return "activity file";
    case 5:
      return "workout file";
    case 6:
      return "course file";
    case 7:
      return "schedule file";
    case 9:
      return "weight file";
    case 10:
      return "totals file";
    case 11:
      return "goals file";
    case 14:
      return "blood pressure file";
    case 15:
    case 28:
    case 32:
      return "monitoring file";
    case 20:
      return "activity summary file";
    case 34:
    case 35:
      return "segment file";
    case 40:
      return "configuration file";
    default:
      return "unknown file type";
  }
}

// An unlisted code gives an empty string and not null, because writeSportLine appends the result
// to a std::string. Such a sport leaves a blank entry in the list.
const char* SportName(uint32_t sport) {
  switch (sport) {
    case 0:
      return "generic";
    case 1:
      return "running";
    case 2:
      return "cycling";
    case 3:
      return "transition";
    case 4:
      return "fitness";
    case 5:
      return "swiming";
    case 6:
      return "walking";
    case 8:
      return "sedentary";
    case 254:
      return "all";
    default:
      return "";
  }
}

// An index outside 0 to 3 falls back to the first label, so a bad setting cannot read past the
// table. The two shorter labels carry a tab to keep the report's columns in line.
const char* PowerBaseLabel(int32_t powerBase) {
  static const char* const kLabels[4] = {"pedaling power", "crank power\t", "hub power\t", "thrust power"};
  return powerBase >= 0 && powerBase < 4 ? kLabels[powerBase] : kLabels[0];
}

// Splits the timestamp into whole days and seconds of the day. Timestamp 0 gives
// "31,Dec,1989,Sun,00:00:00".
void FormatFitDateTime(uint32_t timestamp, char (&text)[kFitDateTimeSize]) {
  // 2447892 is the Julian day number of the FIT epoch, 31 December 1989, from which FIT timestamps
  // count seconds.
  const long julian = static_cast<long>(timestamp / 86400) + 2447892;
  const uint32_t seconds = timestamp % 86400;
  const CalendarDay day = calendarDay(julian);
  std::snprintf(text, sizeof text, "%2d,%s,%4d,%s,%2d:%2d:%2d", static_cast<int>(day.day),
                kMonths[(day.month - 1 + 12) % 12], static_cast<int>(day.year), kWeekdays[(julian + 1) % 7],
                static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  spacesToZeros(text);
}

// Shows a time of day, not a duration: whole days are dropped, so 90000 s gives "01:00:00".
void FormatClockTime(uint32_t seconds, char (&text)[kClockTimeSize]) {
  const uint32_t s = seconds % 86400;
  std::snprintf(text, sizeof text, "%2d:%2d:%2d", static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                static_cast<int>(s % 60));
  spacesToZeros(text);
}

// The mode selects the headings and whether figures may be shown as analysed; statisticsFlag
// affects just one heading, and only in the analysed mode. The path may be null.
void WriteActivitySummaryReport(const ActivityCounts& counts, const ActivitySummary& summary, uint32_t statisticsFlag,
                                const char* activityPath, ActivityReportMode mode) {
  const FieldFlags& f = activityModel().flags;
  const SettingsRecord& settings = workingSettings();
  const std::string name = printableText(fitFileName(activityPath ? activityPath : ""));
  const bool analysed = mode == ActivityReportMode::Analysed;

  platform::clearPane(kLowerPane);
  appendLine(kLowerPane,
             analysed ? "\n\t\tanalysed the fit file named '%s'\n" : "\n\t\tloaded the fit file named '%s'\n",
             name.c_str());
  if (mode == ActivityReportMode::Loaded) {
    platform::appendToPane(kLowerPane, "\n summary of the fit file\n\n");
  } else {
    appendLine(kLowerPane, "\n summary of the fit file after excluding records under threshold speed %3.1lf kph\n\n",
               settings.gpsThresholdSpeed);
  }
  appendLine(kLowerPane, "\tfile id type\t\t: #%d, %s\n", counts.fileType, FitFileTypeName(counts.fileType));
  writeSportLine(counts, summary);
  if (f.hasRecords == 1) {
    appendLine(kLowerPane, "\trecord messages\t\t: existing, record data counted %d\n",
               static_cast<int>(counts.recordCount));
  } else {
    platform::appendToPane(kLowerPane, "\trecord message\t\t: none\n");
  }
  appendLine(kLowerPane, "\tdefinition messages\t: counted   %d\n", static_cast<int>(counts.definitionCount));
  appendLine(kLowerPane, "\tnormal data messages\t: counted   %d\n", static_cast<int>(counts.normalDataCount));
  appendLine(kLowerPane, "\tcompressed timestamp\t: counted   %d\n", static_cast<int>(counts.compressedCount));
  // Without record messages the field lines would have nothing to describe, so the report ends
  // after the message counts.
  if (f.hasRecords == 0) {
    platform::appendToPane(kLowerPane, "\n\t\timpossible to analyse and predict cause no record data message\n");
    return;
  }
  if (mode == ActivityReportMode::Loaded) {
    platform::appendToPane(kLowerPane,
                           "\n remarkable fields in the record, stats in the session or lap data messages\n\n");
  } else if (statisticsFlag & kStatisticsSmoothed) {
    platform::appendToPane(kLowerPane,
                           "\n remarkable fields in the record, stats due to outlier rejection and smoothing\n\n");
  } else {
    platform::appendToPane(kLowerPane, "\n remarkable fields in the record and stats of fields data\n\n");
  }
  writeTimestampLine(summary, f.timestampFlags);
  writePositionLines(summary, f.positionFlags);
  writeAltitudeLine(summary, f.altitudeFlags);
  switch (f.gpsAccuracyFlags) {
    case 1:
      platform::appendToPane(kLowerPane, "\tGPS accuracy\t\t: existing\n");
      break;
    case 3:
      appendLine(kLowerPane, "\tGPS accuracy\t\t: existing, average %2d m\n", summary.avgGpsAccuracy);
      break;
    default:
      platform::appendToPane(kLowerPane, "\tGPS accuracy\t\t: none\n");
      break;
  }
  writeDistanceSpeedLines(summary, f, mode);
  writeTemperatureLine(summary, f.temperatureFlags, mode);
  writeHeartRateLine(summary, f.heartRateFlags);
  const bool predictCadence = settings.analyseIntOptions[1] != 0;
  const bool predictPower = settings.analyseIntOptions[2] != 0;
  // An analysed report calls cadence or power analysed only if its prediction option is on; with
  // the option off, the line describes what the file recorded.
  writeCadenceLine(summary, f.cadenceFlags, analysed && predictCadence);
  writePowerLine(summary, f.powerFlags, analysed && predictPower, settings.analyseIntOptions[3]);
  // Braking figures need an analysed activity with predicted power and braking detection switched
  // on, and are left out when the file has recorded power.
  if (analysed && !(f.powerFlags & 1) && predictPower && settings.gpsDetectBraking != 0) {
    appendLine(kLowerPane, "\tbraking force\t\t: analysed, average %5.1lf kgf, maxi %5.1lf kgf\n",
               summary.avgBrakingForce, summary.maxBrakingForce);
    appendLine(kLowerPane, "\tfront brake temperature\t: analysed, average %5.1lf Cel, maxi %5.1lf Cel\n",
               summary.avgFrontBrakeTemperature, summary.maxFrontBrakeTemperature);
    appendLine(kLowerPane, "\trear brake temperature\t: analysed, average %5.1lf Cel, maxi %5.1lf Cel\n",
               summary.avgRearBrakeTemperature, summary.maxRearBrakeTemperature);
  }
  // Tests the recorded bits alone, so the remark can close a loaded as well as an analysed report.
  if ((f.cadenceFlags & 1) && (f.powerFlags & 1)) {
    platform::appendToPane(kLowerPane, "\t-- cadence and power are existing and no need to predict\n");
  }
}

}  // namespace velkora
