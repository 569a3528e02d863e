/*
 * Lays out a RideGraph as drawing primitives in a Chart: panels stacked over a shared distance
 * axis. panelsOf alone decides which panels exist, for the height as well as the layout, so the
 * two agree. layoutRideChart goes over them twice: first to fix the value axes and find the widest
 * tick label, then to draw, because the left edge of the plots depends on that width. Panels only
 * point into the graph, which must outlive them.
 */
#include "graph/ride_chart.h"

#include <algorithm>
#include <cmath>

#include "graph/graph_geometry.h"

namespace velkora::views {
namespace {

constexpr double kFont = 12.0;
constexpr double kPad = 8.0;
constexpr double kTickGap = 5.0;

struct Series {
  const std::vector<double>* values;
  uint32_t color;
};

struct Panel {
  std::string title;
  std::vector<Series> series;
  const std::vector<double>* bandLow = nullptr;
  const std::vector<double>* bandHigh = nullptr;
};

// Listed top to bottom in drawing order. Speed has no condition, so the list is never empty.
std::vector<Panel> panelsOf(const RideGraph& g) {
  std::vector<Panel> panels;
  if (g.altitude) panels.push_back({"altitude (m)", {{&g.altitudeM, kRideAltitudeColor}}});
  panels.push_back({"speed (kph)", {{&g.speedKph, kRideSpeedColor}}});
  if (g.power) {
    Panel p{g.predicted ? "power (W, predicted, with its likely range)" : "power (W)", {{&g.powerW, kRidePowerColor}}};
    if (g.predicted) {
      p.bandLow = &g.powerLowW;
      p.bandHigh = &g.powerHighW;
    }
    panels.push_back(p);
  }
  if (g.brakes) {
    panels.push_back({"brake temperature (Cel, front and rear)",
                      {{&g.frontBrakeC, kRideFrontBrakeColor}, {&g.rearBrakeC, kRideRearBrakeColor}}});
  }
  return panels;
}

// Lowest and highest finite value over the panel's curves, and over the band's upper edge so that
// the shading fits below the axis top. Gives {0, 0} when there is no finite value.
std::pair<double, double> rangeOf(const Panel& p) {
  double lo = 0, hi = 0;
  // Marks the first value, which replaces the initial 0; otherwise altitudes of 300 to 500 would
  // report a low of 0.
  bool any = false;
  auto take = [&](const std::vector<double>& v) {
    for (double x : v) {
      if (!std::isfinite(x)) continue;
      lo = any ? std::min(lo, x) : x;
      hi = any ? std::max(hi, x) : x;
      any = true;
    }
  };
  for (const Series& s : p.series) take(*s.values);
  if (p.bandHigh) take(*p.bandHigh);
  return {lo, hi};
}

}  // namespace

// The 60 covers the distance axis, its title and the padding: three panels give 3 * 150 + 60 =
// 510.
int rideChartHeight(const RideGraph& graph) { return static_cast<int>(panelsOf(graph).size()) * kRidePanelHeight + 60; }

Chart layoutRideChart(const RideGraph& g, int width, int height, const ChartTextWidth& measure) {
  Chart chart;
  chart.width = width;
  chart.height = height;
  ChartBuilder b(chart, measure);
  const std::vector<Panel> panels = panelsOf(g);
  const double lh = chartLineHeight(kFont);

  // The vertical layout first: the panels share what the distance axis leaves.
  const double xTitleBaseline = height - kPad - kChartDescent * kFont;
  const double xLabelBaseline = xTitleBaseline - lh - 2;
  const double bottom = xLabelBaseline - kChartAscent * kFont - kTickGap;
  const double top = kPad;
  const double panelHeight = panels.empty() ? 0 : (bottom - top) / static_cast<double>(panels.size());

  std::vector<ChartAxis> axes;
  double labels = 0;
  for (std::size_t k = 0; k < panels.size(); ++k) {
    const Panel& p = panels[k];
    const auto [lo, hi] = rangeOf(p);
    ChartAxis a = chartAxis(lo, hi);
    a.top = top + panelHeight * static_cast<double>(k) + lh + 6;
    a.bottom = top + panelHeight * static_cast<double>(k + 1) - 6;
    // Altitudes and temperatures sit far from 0: their axis spans their own
    // range. Ticks at least one and a half text heights apart.
    const bool ownRange = lo > 0 && p.series.front().values != &g.speedKph && p.series.front().values != &g.powerW;
    double tick = ownRange ? graphTick(std::max(hi - lo, 1.0)) : a.tick;
    // Widens the tick until the labels fit. For 312 to 488 with a tick of 20 the axis is 300 to
    // 500, ten steps needing 180 of height; if that is too much, a tick of 40 gives 280 to 520,
    // six steps needing 108.
    for (;;) {
      const double from = ownRange ? std::floor(lo / tick) * tick : std::floor(std::min(lo, 0.0) / tick + 1e-9) * tick;
      // At least one step, so the axis has a length: a flat 300 with a tick of 50 gives 300 to
      // 350. The 1e-9 keeps rounding error from adding a step.
      const double to = std::max(from + tick, std::ceil((ownRange ? hi : std::max(hi, 0.0)) / tick - 1e-9) * tick);
      a.tick = tick;
      a.lo = from;
      a.hi = to;
      // The 1e12 limit ends the loop when the panel is too low for even one step.
      if ((to - from) / tick * kFont * 1.5 <= a.bottom - a.top || tick > 1e12) break;
      tick *= 2;
    }
    for (double v : a.ticks()) labels = std::max(labels, b.width(graphTickLabel(v), kFont));
    axes.push_back(a);
  }
  double maxKm = 0;
  for (double d : g.distanceKm) maxKm = std::max(maxKm, d);
  const ChartAxis km = chartAxis(0, maxKm);

  const double left = kPad + labels + kTickGap;
  const double lastLabel = b.width(graphTickLabel(km.hi), kFont);
  // Labels are centred on their ticks, so half of the last one reaches past the plot.
  const double right = width - kPad - lastLabel / 2;
  const double plotWidth = std::max(10.0, right - left);
  auto xAt = [&](double d) { return left + d / km.hi * plotWidth; };

  for (std::size_t k = 0; k < panels.size(); ++k) {
    const Panel& p = panels[k];
    const ChartAxis& a = axes[k];
    b.text(left, a.top - 4 - kChartDescent * kFont, p.title, kFont, p.series.front().color);
    for (double v : a.ticks()) {
      const double y = a.at(v);
      b.line(left, y, right, y, 1, kChartGridColor);
      const std::string label = graphTickLabel(v);
      b.text(left - kTickGap - b.width(label, kFont), y + (kChartAscent - kChartDescent) * kFont / 2, label, kFont,
             kChartAxisColor);
    }
    b.line(left, a.top, left, a.bottom, 1, kChartAxisColor);
    b.line(left, a.bottom, right, a.bottom, 1, kChartAxisColor);
    if (p.bandLow && p.bandHigh && !p.bandLow->empty()) {
      ChartPolygon band{{}, p.series.front().color, 0.2};
      // One closed outline: the upper edge from left to right, then the lower edge back.
      for (std::size_t i = 0; i < g.distanceKm.size() && i < p.bandHigh->size(); ++i)
        band.points.emplace_back(xAt(g.distanceKm[i]), a.at((*p.bandHigh)[i]));
      for (std::size_t i = std::min(g.distanceKm.size(), p.bandLow->size()); i-- > 0;)
        band.points.emplace_back(xAt(g.distanceKm[i]), a.at((*p.bandLow)[i]));
      chart.bands.push_back(std::move(band));
    }
    for (const Series& s : p.series) {
      ChartPolyline curve{{}, 1.5, s.color};
      for (std::size_t i = 0; i < g.distanceKm.size() && i < s.values->size(); ++i)
        curve.points.emplace_back(xAt(g.distanceKm[i]), a.at((*s.values)[i]));
      chart.curves.push_back(std::move(curve));
    }
  }
  for (double v : km.ticks()) {
    const double x = xAt(v);
    b.line(x, bottom, x, bottom + 3, 1, kChartAxisColor);
    const std::string label = graphTickLabel(v);
    b.text(x - b.width(label, kFont) / 2, xLabelBaseline, label, kFont, kChartAxisColor);
  }
  const std::string title = "distance (km)";
  b.text(left + (plotWidth - b.width(title, kFont)) / 2, xTitleBaseline, title, kFont, kChartAxisColor);
  return chart;
}

}  // namespace velkora::views
