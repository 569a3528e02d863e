/*
 * Measures chart texts and picks round axis ranges without a window system. chartAxis widens a
 * value range to multiples of the step from graphTick, and ChartAxis::ticks lists them;
 * ChartBuilder measures a text to store its width and place it inside the chart.
 */
#include "graph/chart.h"

#include <algorithm>
#include <cmath>

#include "graph/graph_geometry.h"

namespace velkora::views {
namespace {

// Advance widths of Liberation Sans, 1/1000 em, characters 32..126.
constexpr int kAdvance[95] = {
    278,  278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,  // ' '../
    556,  556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,  // 0..?
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,  // @..O
    667,  778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,  // P.._
    333,  556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,  // `..o
    556,  556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584,       // p..~
};

}  // namespace

// "Hi" at size 10 gives (722 + 222) / 1000 * 10 = 9.44. Control characters count 600 units too.
double liberationSansWidth(const std::string& text, double size) {
  double units = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 32 && c < 127) {
      units += kAdvance[c - 32];
    } else if (c >= 0xC0 || c < 0x80) {
      units += 600;  // one character outside ASCII (its continuation bytes add nothing)
    }
  }
  return units / 1000.0 * size;
}

std::vector<double> ChartAxis::ticks() const {
  std::vector<double> out;
  // Rounding absorbs floating-point error in the quotient; the loop stops at 101 ticks.
  const int n = static_cast<int>(std::lround((hi - lo) / tick));
  for (int i = 0; i <= n && i <= 100; ++i) out.push_back(lo + i * tick);
  return out;
}

ChartAxis chartAxis(double lo, double hi) {
  ChartAxis a;
  lo = std::min(lo, 0.0);
  hi = std::max(hi, 0.0);
  // Written as a negation so that NaN also falls back to 0..1.
  if (!(hi > lo) || !std::isfinite(hi - lo)) {
    lo = 0;
    hi = 1;
  }
  a.tick = graphTick(hi - lo);
  // A range of 3..47 becomes 0..50 in steps of 5. The 1e-9 keeps rounding noise from adding a step
  // when a limit is already a multiple.
  a.lo = std::floor(lo / a.tick + 1e-9) * a.tick;
  a.hi = std::ceil(hi / a.tick - 1e-9) * a.tick;
  if (!(a.hi > a.lo)) a.hi = a.lo + a.tick;
  return a;
}

double ChartBuilder::width(const std::string& text, double size) const {
  return measure_ ? measure_(text, size) : liberationSansWidth(text, size);
}

void ChartBuilder::text(double x, double baseline, const std::string& s, double size, uint32_t color) {
  const double w = width(s, size);
  // The inner max keeps the upper bound from dropping below the lower, as std::clamp requires; a
  // text wider than the chart starts at 1 and runs past the right edge.
  x = std::clamp(x, 1.0, std::max(1.0, chart_.width - 1.0 - w));
  chart_.texts.push_back({x, baseline, w, size, s, color});
}

}  // namespace velkora::views
