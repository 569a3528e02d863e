#pragma once
// What the charts written without a window system know of their text: the
// metrics of Liberation Sans (metric-compatible with Arial), the font the
// SVG documents name, so a text's box is measured rather than guessed and a
// baseline is placed from the font's ascent (no renderer's baseline rule).

#include <string>

namespace velkora::views {

// Ascent and descent, in em.
inline constexpr double kChartAscent = 0.905;
inline constexpr double kChartDescent = 0.212;

// Width in px of a text at a font size: the advance widths for ASCII, 0.6 em
// for any other character (a UTF-8 sequence counts once).
double liberationSansWidth(const std::string& text, double size);

}  // namespace velkora::views
