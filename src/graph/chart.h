#pragma once
// What the charts drawn without a window system share (the season chart,
// the ride graph): their primitives in px, the metrics of Liberation Sans
// (metric-compatible with Arial, the font the SVG documents name) so that a
// text's box is measured rather than guessed and its baseline placed from
// the font's ascent (no renderer's baseline rule), and the axis scales.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace velkora::views {

// Ascent and descent, in em.
inline constexpr double kChartAscent = 0.905;
inline constexpr double kChartDescent = 0.212;

inline constexpr uint32_t kChartAxisColor = 0x000000;
inline constexpr uint32_t kChartGridColor = 0xDDDDDD;

// Width in px of a text at a font size: the advance widths for ASCII, 0.6 em
// for any other character (a UTF-8 sequence counts once).
double liberationSansWidth(const std::string& text, double size);

// Width in px of a text at a font size; without one, liberationSansWidth.
using ChartTextWidth = std::function<double(const std::string& text, double size)>;

struct ChartRect {
  double x, y, w, h;
  uint32_t color;
};
struct ChartLine {
  double x1, y1, x2, y2;
  double width;
  uint32_t color;
};
struct ChartPolyline {
  std::vector<std::pair<double, double>> points;
  double width;
  uint32_t color;
};
// A closed area, filled with its colour at `opacity`.
struct ChartPolygon {
  std::vector<std::pair<double, double>> points;
  uint32_t color;
  double opacity;
};
// Text drawn from (x, baseline) to the right; its box is x .. x + width,
// baseline - ascent .. baseline + descent.
struct ChartText {
  double x, baseline;
  double width;
  double size;  // font size, px
  std::string text;
  uint32_t color;
  double top() const { return baseline - kChartAscent * size; }
  double bottom() const { return baseline + kChartDescent * size; }
};

// A drawing of rectangles, lines, curves, filled bands and texts, in px.
struct Chart {
  int width = 0, height = 0;
  std::vector<ChartRect> rects;
  std::vector<ChartLine> lines;
  std::vector<ChartPolygon> bands;  // drawn first
  std::vector<ChartPolyline> curves;
  std::vector<ChartText> texts;
};

// One value axis: lo..hi in multiples of its tick (0 always inside), drawn
// from the pixel `bottom` (lo) up to `top` (hi).
struct ChartAxis {
  double lo = 0, hi = 1, tick = 1;
  double top = 0, bottom = 0;
  double at(double v) const { return bottom - (v - lo) / (hi - lo) * (bottom - top); }
  std::vector<double> ticks() const;
};
ChartAxis chartAxis(double lo, double hi);

// Adds primitives to a chart; texts are measured and kept inside it.
class ChartBuilder {
 public:
  ChartBuilder(Chart& chart, const ChartTextWidth& measure) : chart_(chart), measure_(measure) {}
  double width(const std::string& text, double size) const;
  // Text from (x, baseline), moved left or right to stay inside the drawing.
  void text(double x, double baseline, const std::string& s, double size, uint32_t color);
  void line(double x1, double y1, double x2, double y2, double w, uint32_t color) {
    chart_.lines.push_back({x1, y1, x2, y2, w, color});
  }
  void rect(double x, double y, double w, double h, uint32_t color) { chart_.rects.push_back({x, y, w, h, color}); }
  Chart& chart() { return chart_; }

 private:
  Chart& chart_;
  const ChartTextWidth& measure_;
};

inline double chartLineHeight(double size) { return (kChartAscent + kChartDescent) * size; }

}  // namespace velkora::views
