/*
 * Lays out a TrainingLoad as a Chart: legend, weekly bars above, daily curves below, week labels
 * at the foot. The scales come first, because the measured tick labels set the left and right
 * edges, and an axis needs its top and bottom before at() can place anything. Bars are placed by
 * week index and curves by days since the first Monday, so the two line up only while the weeks
 * are sorted and consecutive. Without weeks the axes and titles are still drawn.
 */
#include "graph/season_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graph/graph_geometry.h"

namespace velkora::views {
namespace {

constexpr double kFont = 12.0;  // tick labels, titles
constexpr double kLegendFont = 13.0;
constexpr double kPad = 8.0;
constexpr double kTickGap = 5.0;  // between a tick label and its axis

}  // namespace

// Gregorian date by integer arithmetic on years that begin on 1 March, which puts the leap day
// last. Day 20514: z = 739982, era 5, doe 9497, yoe 26, doy 1, mp 0, which gives 2026-03-02.
std::string chartDate(int64_t day) {
  // Moves day 0 from 1970-01-01 to 0000-03-01; an era is 400 years or 146097 days.
  const int64_t z = day + 719468;
  // Division truncates towards zero, so a negative z is lowered first: -1 gives era -1 and doe
  // 146096, not era 0.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days passed so far, leaving years of 365 days.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months counted from March as 0; their lengths of 30 and 31 days repeat in groups of five
  // months with 153 days.
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the year that began the March before, so they belong to the next
  // calendar year.
  const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(y), static_cast<long long>(m),
                static_cast<long long>(d));
  return text;
}

Chart layoutSeasonChart(const TrainingLoad& load, int width, int height, const ChartTextWidth& measure) {
  Chart chart;
  chart.width = width;
  chart.height = height;
  ChartBuilder b(chart, measure);

  // Legend across the top.
  struct Key {
    const char* label;
    uint32_t color;
  };
  const Key keys[] = {{"distance (km / week)", kSeasonDistanceColor},
                      {"TSS / week", kSeasonTssColor},
                      {"fitness (42 d)", kSeasonFitnessColor},
                      {"fatigue (7 d)", kSeasonFatigueColor},
                      {"form", kSeasonFormColor}};
  const double legendBaseline = kPad + kChartAscent * kLegendFont;
  double x = kPad;
  for (const Key& k : keys) {
    const double box = kLegendFont * 0.8;
    b.rect(x, legendBaseline - box, box, box, k.color);
    x += box + 4;
    b.text(x, legendBaseline, k.label, kLegendFont, kSeasonAxisColor);
    x += b.width(k.label, kLegendFont) + 14;
  }

  // Scales.
  double maxDistance = 0, maxTss = 0, curveLo = 0, curveHi = 0;
  for (const TrainingWeek& w : load.weeks) {
    maxDistance = std::max(maxDistance, w.distanceKm);
    maxTss = std::max(maxTss, w.tss);
  }
  for (const TrainingDay& d : load.days) {
    curveHi = std::max({curveHi, d.fitness, d.fatigue, d.form});
    curveLo = std::min({curveLo, d.form});
  }
  ChartAxis distance = chartAxis(0, maxDistance);
  ChartAxis tss = chartAxis(0, maxTss);
  ChartAxis curves = chartAxis(curveLo, curveHi);
  // Both left axes share one label column, so the wider of the two sets the plots' left edge.
  double leftLabels = 0, rightLabels = 0;
  for (double v : distance.ticks()) leftLabels = std::max(leftLabels, b.width(graphTickLabel(v), kFont));
  for (double v : curves.ticks()) leftLabels = std::max(leftLabels, b.width(graphTickLabel(v), kFont));
  for (double v : tss.ticks()) rightLabels = std::max(rightLabels, b.width(graphTickLabel(v), kFont));

  const double lh = chartLineHeight(kFont);
  const double left = kPad + leftLabels + kTickGap;
  const double right = width - (kPad + rightLabels + kTickGap);
  const double top = legendBaseline + kChartDescent * kLegendFont + kPad + lh + 4;  // room for the axis titles
  const double xTitleBaseline = height - kPad - kChartDescent * kFont;
  const double xLabelBaseline = xTitleBaseline - lh - 2;
  const double bottom = xLabelBaseline - kChartAscent * kFont - kTickGap;
  const double gap = lh + 10;  // the lower panel's title
  const double span = std::max(10.0, bottom - top - gap);
  distance.top = tss.top = top;
  // With a span of 300 the bars get 165 and the curves the remaining 135.
  distance.bottom = tss.bottom = top + span * 0.55;
  curves.top = distance.bottom + gap;
  curves.bottom = bottom;
  const double plotWidth = std::max(10.0, right - left);

  // Axis titles.
  const double titleBaseline = top - 4 - kChartDescent * kFont;
  b.text(kPad, titleBaseline, "km / week", kFont, kSeasonDistanceColor);
  const std::string tssTitle = "TSS / week";
  b.text(width - kPad - b.width(tssTitle, kFont), titleBaseline, tssTitle, kFont, kSeasonTssColor);
  b.text(kPad, curves.top - 4 - kChartDescent * kFont, "TSS / day (fitness, fatigue, form)", kFont, kSeasonAxisColor);

  // Grid, ticks and tick labels.
  auto leftTicks = [&](const ChartAxis& a) {
    for (double v : a.ticks()) {
      const double y = a.at(v);
      b.line(left, y, right, y, 1, v == 0 ? kSeasonAxisColor : kChartGridColor);
      const std::string label = graphTickLabel(v);
      b.text(left - kTickGap - b.width(label, kFont), y + (kChartAscent - kChartDescent) * kFont / 2, label, kFont,
             kSeasonAxisColor);
    }
  };
  leftTicks(distance);
  leftTicks(curves);
  // Labels only: the grid lines in the upper panel belong to the distance ticks.
  for (double v : tss.ticks()) {
    b.text(right + kTickGap, tss.at(v) + (kChartAscent - kChartDescent) * kFont / 2, graphTickLabel(v), kFont,
           kSeasonTssColor);
  }
  for (const ChartAxis* a : {&distance, &curves}) {
    b.line(left, a->top, left, a->bottom, 1, kSeasonAxisColor);
    b.line(right, a->top, right, a->bottom, 1, kSeasonAxisColor);
  }

  const std::size_t weeks = load.weeks.size();
  // An empty list has no first Monday, and the slot width would divide by zero.
  if (weeks == 0) {
    b.text(left + 10, (distance.top + distance.bottom) / 2, "no rides", kFont, kSeasonAxisColor);
  } else {
    const double slot = plotWidth / static_cast<double>(weeks);
    const int64_t monday0 = load.weeks.front().monday;
    for (std::size_t i = 0; i < weeks; ++i) {
      const TrainingWeek& w = load.weeks[i];
      // In a slot 50 wide: 5 free, two bars of 20, 5 free.
      const double x0 = left + slot * static_cast<double>(i) + slot * 0.1;
      const double bar = slot * 0.4;
      const double yd = distance.at(w.distanceKm);
      const double yt = tss.at(w.tss);
      // y grows downwards, so a bar starts at its value and reaches down to the zero line.
      if (w.distanceKm > 0) b.rect(x0, yd, bar, distance.at(0) - yd, kSeasonDistanceColor);
      if (w.tss > 0) b.rect(x0 + bar, yt, bar, tss.at(0) - yt, kSeasonTssColor);
    }
    const std::pair<double TrainingDay::*, uint32_t> lines[] = {{&TrainingDay::fitness, kSeasonFitnessColor},
                                                                {&TrainingDay::fatigue, kSeasonFatigueColor},
                                                                {&TrainingDay::form, kSeasonFormColor}};
    for (const auto& [member, color] : lines) {
      ChartPolyline curve{{}, 2, color};
      for (const TrainingDay& d : load.days) {
        // Half a day centres the point in its day: nine days after the first Monday is 9.5 / 7 =
        // 1.36 slots from the left.
        const double dx = left + (static_cast<double>(d.day - monday0) + 0.5) / 7.0 * slot;
        curve.points.emplace_back(dx, curves.at(d.*member));
      }
      chart.curves.push_back(std::move(curve));
    }
    // Week labels: every k-th Monday, as many as fit.
    const double labelWidth = b.width("0000-00-00", kFont) + 10;
    // Labels 80 wide on slots of 30 give ceil(2.67) = 3, a label every third week. A step of 0
    // would never end the loop below.
    const std::size_t every = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(labelWidth / slot)));
    for (std::size_t i = 0; i < weeks; i += every) {
      const double cx = left + slot * (static_cast<double>(i) + 0.5);
      b.line(cx, bottom, cx, bottom + 3, 1, kSeasonAxisColor);
      const std::string label = chartDate(load.weeks[i].monday);
      b.text(cx - b.width(label, kFont) / 2, xLabelBaseline, label, kFont, kSeasonAxisColor);
    }
  }
  const std::string xTitle = "week (Monday, UTC)";
  b.text(left + (plotWidth - b.width(xTitle, kFont)) / 2, xTitleBaseline, xTitle, kFont, kSeasonAxisColor);
  return chart;
}

}  // namespace velkora::views
