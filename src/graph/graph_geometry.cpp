#include "graph/graph_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace velkora::views {
namespace {

// Tolerance for "is a multiple of the tick at or beyond": steps of 0.1 add
// up to 0.30000000000000004, which must still count as 0.3.
constexpr double kTickSlack = 1e-9;

int toPixel(double v) {
  // Integer part, kept inside what a window can show.
  return static_cast<int>(std::clamp(v, -1.0e6, 1.0e6));
}

int textLength(const std::string& text) { return static_cast<int>(text.size()); }

std::string seriesName(const GraphStore& store, int j) {
  const GraphText& name = store.seriesNames[static_cast<size_t>(j)];
  return std::string(name.text, strnlen(name.text, sizeof name.text));
}

// The multiples of the tick on each side of 0, up to the first one at or
// beyond the extreme of that side.
template <typename Fn>
void forEachTick(const GraphAxisScale& axis, double lo, double hi, Fn&& fn) {
  const double tick = axis.tick;
  for (int k = 1; (k - 1) * tick < std::fabs(lo) - tick * kTickSlack && k < 10000; ++k) fn(-k * tick);
  for (int k = 1; (k - 1) * tick < std::fabs(hi) - tick * kTickSlack && k < 10000; ++k) fn(k * tick);
}

}  // namespace

GraphSizeClass graphSizeClass(int width, int height) {
  const int m = std::min(width, height);
  if (m < 480) return {1, 12};
  if (m < 960) return {2, 14};
  return {3, 16};
}

double graphTick(double span) {
  if (!(span > 0) || !std::isfinite(span)) return 1.0;
  double tick = std::pow(10.0, std::trunc(std::log10(span)));
  while (tick > 0.5 * span) tick *= 0.1;
  while (tick > 0.2 * span) tick *= 0.5;
  while (tick < 0.1 * span) tick *= 2;
  return tick;
}

GraphAxisScale graphAxis(double lo, double hi, int pixels) {
  GraphAxisScale axis;
  const double span = hi - lo;
  if (!(span > 0) || !std::isfinite(span)) {
    // Nothing but zeros: an axis from 0 to 1 with the curve on its zero line.
    axis.tick = 1;
    axis.top = 1;
    axis.bottom = 0;
  } else {
    axis.tick = graphTick(span);
    int k = 0;
    while (k * axis.tick < hi - axis.tick * kTickSlack) ++k;
    axis.top = k * axis.tick;
    k = 0;
    while (k * axis.tick > lo + axis.tick * kTickSlack) --k;
    axis.bottom = k * axis.tick;
  }
  axis.scale = pixels / (axis.top - axis.bottom);
  return axis;
}

std::string graphTickLabel(double value) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%lf", value);
  std::string text(buffer);
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = '0';  // a char: GCC 12 warns (-Wrestrict) wrongly on the literal
  return text;
}

int graphTextLineHeight(int fontHeight) { return fontHeight + fontHeight / 4 + 1; }

GraphLayout layoutGraph(const GraphStore& store, int w, int h, int y1, int y2, const GraphTextWidth& measure) {
  GraphLayout g;
  g.width = w;
  g.height = h;
  const bool type3 = store.type == 3;
  if ((store.type != 1 && !type3) || store.nseries < 2 || store.npoints <= 0) return g;
  const GraphSizeClass size = graphSizeClass(w, h);
  g.penWidth = size.penWidth;
  g.fontHeight = size.fontHeight;
  g.mx = w / 10;
  g.my = h / 10;
  g.d = std::min(w, h) / 50;
  g.r = type3 ? 20 : 0;
  const int p = g.penWidth;
  const int mx = g.mx, my = g.my, d = g.d, r = g.r;

  const bool hasY1 = y1 >= 1 && y1 < store.nseries;
  const bool hasY2 = type3 && y2 >= 1 && y2 < store.nseries;
  if (!hasY1) return g;
  const int series[3] = {0, y1, hasY2 ? y2 : y1};
  g.axisCount = hasY2 ? 3 : 2;

  // 1. Ranges and scales.
  g.axes[0] = graphAxis(store.seriesMin[0], store.seriesMax[0], w - 2 * mx);
  g.axes[1] = graphAxis(store.seriesMin[y1], store.seriesMax[y1], h - 2 * my - r);
  g.zeroOffset = std::fabs(g.axes[1].bottom) * g.axes[1].scale;
  if (hasY2) {
    g.axes[2] = graphAxis(store.seriesMin[y2], store.seriesMax[y2], h - 2 * my - r);
    GraphAxisScale& a1 = g.axes[1];
    GraphAxisScale& a2 = g.axes[2];
    const double z1 = a1.top / (a1.top - a1.bottom);
    const double z2 = a2.top / (a2.top - a2.bottom);
    if (z1 - z2 > 0.05) {
      const double f = 1 - z2 + z1;
      a1.scale /= f;
      a2.scale /= f;
      g.zeroOffset = std::fabs(a2.bottom) * a2.scale;
    } else if (z2 - z1 > 0.05) {
      const double f = 1 - z1 + z2;
      a1.scale /= f;
      a2.scale /= f;
      g.zeroOffset = std::fabs(a1.bottom) * a1.scale;
    }
  }
  g.ox = toPixel(std::fabs(g.axes[0].bottom) * g.axes[0].scale + mx);
  g.oy = toPixel((h - my) - g.zeroOffset);
  const int ox = g.ox, oy = g.oy;
  auto column = [&](double x) { return ox + toPixel(x * g.axes[0].scale); };
  auto row = [&](int a, double y) { return oy - toPixel(y * g.axes[a].scale); };
  const int labelRise = 2 * p + 12;
  // Text widths: measured when the caller can, else p + 3 pixels a character.
  const auto widthOf = [&](const std::string& text) {
    return measure ? measure(text, g.fontHeight) : (p + 3) * textLength(text);
  };
  const auto boxOf = [&](const GraphLabel& label) {
    return std::array<int, 4>{label.x, label.y, label.x + widthOf(label.text), label.y + g.fontHeight};
  };
  const auto overlaps = [](const std::array<int, 4>& a, const std::array<int, 4>& b) {
    return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
  };
  size_t rightLabelsEnd = 0;  // the right axis's tick labels are g.labels[0, end)

  // 2. Axes, ticks, labels and titles; the right axis first, in grey.
  if (hasY2) {
    const GraphColor c = GraphColor::Grey;
    const int x = w - mx;
    g.lines.push_back({x, h - my + d, x, my + r - d, 1, c});
    forEachTick(g.axes[2], store.seriesMin[y2], store.seriesMax[y2], [&](double t) {
      const int y = row(2, t);
      g.lines.push_back({x - 3, y, x + 3, y, 1, c});
      g.labels.push_back({x + p + 2, y - labelRise, graphTickLabel(t), c});
    });
    rightLabelsEnd = g.labels.size();
    const std::string title = seriesName(store, y2);
    GraphLabel placed{(w - mx + d) - 3 * p - widthOf(title), my - labelRise - d + r, title, c};
    if (measure) {
      // Measured text keeps clear of its axis: it ends left of the axis line
      // and its ticks, and its line (descenders included) ends above the
      // line's top end.
      placed.x = std::min(placed.x, x - 3 - (p + 2) - widthOf(title));
      placed.y = std::max(0, std::min(placed.y, (my + r - d) - graphTextLineHeight(g.fontHeight) - 1));
    }
    // Above the axis's top label when they would meet.
    for (size_t i = 0; i < rightLabelsEnd; ++i) {
      const std::array<int, 4> label = boxOf(g.labels[i]);
      if (overlaps(boxOf(placed), label)) placed.y = std::max(0, label[1] - g.fontHeight - 1);
    }
    placed.x = std::max(0, placed.x);
    g.labels.push_back(placed);
  }
  {
    const GraphColor c = GraphColor::Black;
    g.lines.push_back({mx - d, oy, w - mx + d, oy, 1, c});
    forEachTick(g.axes[0], store.seriesMin[0], store.seriesMax[0], [&](double t) {
      const int x = column(t);
      g.lines.push_back({x, oy - 3, x, oy + 3, 1, c});
      g.labels.push_back({x + p + 2, oy + p + 2, graphTickLabel(t), c});
    });
    // The title right of the axis's end, kept inside the window; where it
    // would meet a label of the right axis it goes under the axis's own
    // labels instead, ending at the right axis.
    const std::string title = seriesName(store, 0);
    const int titleWidth = widthOf(title);
    GraphLabel placed{std::min(w - mx + d, w - 2 - titleWidth), oy - labelRise, title, c};
    bool blocked = false;
    for (size_t i = 0; i < rightLabelsEnd; ++i) blocked = blocked || overlaps(boxOf(placed), boxOf(g.labels[i]));
    // Measured text pushed left of the axis's end (a narrow window) would
    // run into the right axis line and its ticks: it goes under the labels
    // as well.
    if (measure && hasY2 && placed.x < w - mx + d) blocked = true;
    if (blocked) {
      placed.x = (w - mx) - titleWidth;
      // Clear of the right axis line and its ticks.
      if (measure && hasY2) placed.x = (w - mx) - 3 - (p + 2) - titleWidth;
      placed.y = oy + p + 2 + g.fontHeight + 2;
    }
    placed.x = std::max(0, placed.x);
    g.labels.push_back(placed);
  }
  {
    const GraphColor c = GraphColor::Black;
    g.lines.push_back({ox, h - my + d, ox, my + r - d, 1, c});
    forEachTick(g.axes[1], store.seriesMin[y1], store.seriesMax[y1], [&](double t) {
      const int y = row(1, t);
      g.lines.push_back({ox - 3, y, ox + 3, y, 1, c});
      const std::string text = graphTickLabel(t);
      g.labels.push_back({ox - 3 * p - widthOf(text), y - labelRise, text, c});
    });
    g.labels.push_back({ox + p + 2, my - labelRise - d + r, seriesName(store, y1), c});
  }

  // 3. Curves against series 0.
  auto curve = [&](int a, int j, GraphColor c) {
    GraphCurve line{{}, p, c};
    line.points.reserve(static_cast<size_t>(store.npoints));
    for (int i = 0; i < store.npoints; ++i) line.points.push_back({column(store.at(i, 0)), row(a, store.at(i, j))});
    g.curves.push_back(std::move(line));
  };
  curve(1, series[1], GraphColor::Black);
  if (hasY2) curve(2, series[2], GraphColor::Grey);
  return g;
}

}  // namespace velkora::views
