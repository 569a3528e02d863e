// The calibration report: what was fitted, from what, and how far the
// prediction moved towards the measured power.

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "activity/likely_range.h"
#include "calibration/rider_calibration.h"

namespace velkora {
namespace {

// Formats into a fixed buffer. vsnprintf cuts text beyond 511 bytes and still terminates it, and
// the newline goes straight to the output, so a cut line keeps its line end. The attribute lets
// the compiler check the values from the third argument on against the format.
__attribute__((format(printf, 2, 3))) void line(std::string& out, const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  out += buffer;
  out += '\n';
}

// A file name as it may be shown: printable, at most 60 bytes.
std::string shown(const std::string& name) {
  std::string out;
  for (const char c : name.substr(0, 60)) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative; without the cast it would
    // compare below 0x20 and show as '?'.
    const unsigned char u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u == 0x7f) ? '?' : c;
  }
  return out;
}

// Positive figures mean the model predicts too much: a mean of 210 W against 200 W measured prints
// +5.0 % (+10.0 W). The 30 s figures are 0 when there were fewer than two blocks to compare.
void errorLine(std::string& out, const char* what, const ErrorFigures& f) {
  line(out, "\t%-8s: 1 s bias %+6.1f %% (%+6.1f W) rms %6.1f W, 30 s rms %6.1f W r %5.3f", what, f.biasPct,
       f.predictedMean - f.measuredMean, f.rms1, f.rms30, f.r30);
}

}  // namespace

std::string calibrationReport(const CalibrationOutcome& o) {
  std::string out;
  const bool power = o.method == CalibrationMethod::Power;
  out += '\n';
  line(out, " calibration of the rider from %zu ride%s, %s%s", o.rides.size(), o.rides.size() == 1 ? "" : "s",
       power ? "power meter" : "coasting", o.experimental ? " (experimental)" : "");
  out += '\n';
  for (const RideUse& use : o.rides) {
    line(out, "\t'%s'\t: %u records, %zu %s (%zu in the first half)%s%s", shown(use.name).c_str(), use.records,
         use.rows, power ? "blocks of 30 s" : "coasting segments", use.firstHalfRows, use.note.empty() ? "" : ", ",
         use.note.c_str());
    // Only coastingRows counts stops, so this line has nothing to say for the power method.
    if (!power && use.stops > 0) line(out, "\t\t\t  %zu more rolling out to a stop, left out as braking", use.stops);
  }
  if (o.robust) {
    line(out, "\tgradient\t: robust (least-squares slope of the altitude), altitude lag %.0f s%s", o.lag,
         o.lagFound ? " (found)" : "");
    for (const RideUse& use : o.rides) {
      // A ride that could not be read never had a gradient set, so its counts would only be zeros.
      if (use.code != 0) continue;
      const RobustGradientCounts& g = use.gradient;
      line(out,
           "\t\t\t  '%s': slope on %zu points; own gradient kept on %zu (window not filled), %zu "
           "(distance and speed disagree), %zu (unreal)",
           shown(use.name).c_str(), g.robust, g.sparse, g.disagreeing, g.unreal);
    }
  } else {
    line(out, "\tgradient\t: of the track analysis (robustGradient=0)");
  }
  // calibrateRider returns early with this status, before it sets the proposal, the power errors
  // and the spread, so the report has to end here too.
  if (o.status != 0) {
    out += '\n';
    line(out, "\tnot calibrated: %s", o.why.c_str());
    return out;
  }
  out += '\n';
  line(out, " fitted values (effective: they take in the wind and drafting of the rides; mass not fitted)");
  out += '\n';
  line(out, "\tdrag area CdA\t: %.4f m2 +- %.4f (before %.4f), air drag x %.3f", o.dragAreaAfter, o.dragAreaSe,
       o.dragAreaBefore, o.proposal.airScale);
  line(out, "\trolling coeff.\t: %.5f +- %.5f (before %.5f), rolling x %.3f", o.rollingAfter, o.rollingSe,
       o.rollingBefore, o.proposal.rollingScale);
  if (!power)
    line(out, "\tsegments used\t: %zu, %zu left out as braking", o.fit.used, o.fit.rejected);
  else
    line(out, "\tblocks used\t: %zu, residual rms %.1f W at the wheel", o.fit.used, o.fit.rms);
  line(out, "\tprofile inputs\t: riding position %d, torso angle %.2f deg (was %.2f), shell %s ratio %.3f",
       o.proposal.inputs.ridingPosition, o.proposal.inputs.torsoAngle, o.before.torsoAngle,
       o.proposal.inputs.shellType == 1 ? "aero" : "normal", o.proposal.inputs.shellAeroRatio);
  line(out, "\t\t\t  tyre rolling coefficients %.5f / %.5f (were %.5f / %.5f)", o.proposal.inputs.rollingCoefficient[0],
       o.proposal.inputs.rollingCoefficient[1], o.before.rollingCoefficient[0], o.before.rollingCoefficient[1]);
  if (!o.proposal.limitNote.empty()) line(out, "\tpage limit\t: %s", o.proposal.limitNote.c_str());
  // With at least one flag set, the last choice below can only mean that rolling alone is at its
  // bound.
  if (o.fit.rollingAtBound || o.fit.airAtBound)
    line(out, "\tbound\t\t: the fit stopped at the page limit of the %s",
         o.fit.rollingAtBound && o.fit.airAtBound ? "drag and the rolling resistance"
         : o.fit.airAtBound                       ? "drag"
                                                  : "rolling resistance");

  out += '\n';
  if (!o.hasPowerFigures) {
    line(out, " no ride recorded power: no error of the prediction to show");
  } else {
    line(out, " predicted - measured pedalling power, every record and 30 s means (before / after)");
    out += '\n';
    // The measured side is the same before and after, because both sums take the same records;
    // reading it from errorAfter is enough.
    line(out, "\tmeasured\t: %.1f W average, %zu records, %zu means of 30 s", o.errorAfter.measuredMean,
         o.errorAfter.points, o.errorAfter.blocks);
    errorLine(out, "before", o.errorBefore);
    errorLine(out, "after", o.errorAfter);
    out += '\n';
    line(out, "\tgradient band   moving  measured  before bias    rms  after bias    rms");
    // The record count and measured mean come from the after figures and hold for both sides. A
    // band that no moving record fell into prints as zeros.
    for (std::size_t b = 0; b < kGradientBands; ++b) {
      const ErrorFigures& x = o.bandBefore[b];
      const ErrorFigures& y = o.bandAfter[b];
      line(out, "\t%-12s  %8zu  %6.1f W  %+7.1f %% %6.1f W  %+7.1f %% %6.1f W", gradientBandName(b), y.points,
           y.measuredMean, x.biasPct, x.rms1, y.biasPct, y.rms1);
    }
  }
  out += '\n';
  // crossChecked needs both a fit from the first halves and a measured mean above 0 in the second
  // halves. The else branch uses crossFit.ok to tell which of the two failed.
  if (o.crossChecked) {
    line(out, " cross-check: fitted on the first half of each ride%s, error on the second half",
         o.robust ? " (its own lag)" : "");
    out += '\n';
    line(out, "\tfit\t\t: air drag x %.3f, rolling x %.3f, lag %.0f s", o.crossFit.air, o.crossFit.rolling, o.crossLag);
    errorLine(out, "2nd half", o.cross);
  } else {
    line(out, " cross-check: not possible (%s)",
         o.crossFit.ok ? "no power recorded in the second halves" : "too few rows in the first halves");
  }
  // The range is centred on the calibrated average. If kRangeZ * spread came to 0.1, 200 W would
  // give 180 to 220 W. The lower factor stops at 0, so a very large spread cannot give a negative
  // power.
  if (o.hasPowerFigures) {
    const double p = o.errorAfter.predictedMean;
    const double spread = o.spreadPct / 100.0;
    const PowerRange range{p * std::max(0.0, 1.0 - kRangeZ * spread), p * (1.0 + kRangeZ * spread)};
    line(out, "\tlikely range\t: predicted average %s with this calibration",
         formatPowerWithRange(o.errorAfter.predictedMean, range).c_str());
  }
  return out;
}

}  // namespace velkora
