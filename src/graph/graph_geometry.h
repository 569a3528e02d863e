#pragma once
// Geometry of the graph window, computed from the store and the client size
// at every paint: axis ranges and ticks, the zero-line alignment of the left
// and right scales, every line, label and curve in client pixels. Plain C++
// so that the same layout draws into the window and into an image.

#include <functional>
#include <string>
#include <vector>

#include "simulation/graph_store.h"

namespace velkora::views {

// Pen width of the curves and label offsets, and the text height, by the
// smaller side of the client area.
struct GraphSizeClass {
  int penWidth;
  int fontHeight;
};
GraphSizeClass graphSizeClass(int width, int height);

// One axis: tick distance, top and bottom (multiples of the tick enclosing
// the range) and pixels per unit.
struct GraphAxisScale {
  double tick = 1;
  double top = 1;
  double bottom = 0;
  double scale = 0;
};

// Tick distance for a positive span: a power of ten, then tenths, halves or
// doubles until it lies between a tenth and a fifth of the span. A span that
// is 0 or not finite gets 1.
double graphTick(double span);
// Tick, top and bottom for the range lo..hi (lo <= 0 <= hi) over the given
// pixels. An empty range (all values 0) is drawn as 0..1.
GraphAxisScale graphAxis(double lo, double hi, int pixels);
// "%lf" without trailing zeros and without a trailing point ("10", "2.5").
std::string graphTickLabel(double value);

enum class GraphColor { Black, Grey };

struct GraphLine {
  int x1, y1, x2, y2;
  int width;
  GraphColor color;
};

// Text whose top-left corner is at (x, y).
struct GraphLabel {
  int x, y;
  std::string text;
  GraphColor color;
};

struct GraphPoint {
  int x, y;
};

struct GraphCurve {
  std::vector<GraphPoint> points;
  int width;
  GraphColor color;
};

struct GraphLayout {
  int width = 0, height = 0;  // client size
  int mx = 0, my = 0;         // margins
  int d = 0;                  // axis overhang
  int r = 0;                  // top reserve for the series selectors
  int penWidth = 1;
  int fontHeight = 12;
  GraphAxisScale axes[3];  // 0 horizontal, 1 left, 2 right (type 3)
  int axisCount = 0;
  double zeroOffset = 0;  // pixels from the plot bottom to the zero line
  int ox = 0, oy = 0;     // pixel of the origin
  std::vector<GraphLine> lines;
  std::vector<GraphLabel> labels;
  std::vector<GraphCurve> curves;
};

// The height of a line of label text at a font height (pixel size), from
// the top of its ascenders to the bottom of its descenders, as drawn.
int graphTextLineHeight(int fontHeight);

// The whole drawing for a client area of width x height with series y1 on
// the left and y2 on the right axis (type 3; type 1 draws y1 only). A store
// of another type, or without points, gives an empty drawing; series
// outside the store are not drawn.
//
// `measure` gives the width in pixels of a text at a font height, as it will
// be drawn; without it a text is taken as p + 3 pixels a character. Titles
// are placed by these widths so that they stay inside the window and clear
// of the tick labels.
using GraphTextWidth = std::function<int(const std::string& text, int fontHeight)>;
GraphLayout layoutGraph(const GraphStore& store, int width, int height, int y1, int y2,
                        const GraphTextWidth& measure = {});

}  // namespace velkora::views
