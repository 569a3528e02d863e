#pragma once
// Geometry of the season chart (the training load over the weeks), plain C++
// so that the desktop window paints it and velkora-cli writes it as SVG:
//
//   legend        distance, TSS, fitness, fatigue, form
//   upper panel   weekly distance (left axis, km) and weekly TSS (right
//                 axis) as bars side by side, one group per week
//   lower panel   fitness, fatigue and form by day (TSS per day), zero line
//   x axis        the Monday of the weeks, as many as fit side by side
//
// Every text is placed by its measured width and the font's ascent and
// descent (a baseline, never a renderer's baseline rule), so its box is
// known: layoutSeasonChart keeps every box inside the drawing.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "activity/training_load.h"
#include "views/chart_text.h"

namespace velkora::views {

inline constexpr uint32_t kSeasonDistanceColor = 0x4E79A7;
inline constexpr uint32_t kSeasonTssColor = 0xF28E2B;
inline constexpr uint32_t kSeasonFitnessColor = 0x1F5FAF;
inline constexpr uint32_t kSeasonFatigueColor = 0xD62728;
inline constexpr uint32_t kSeasonFormColor = 0x2CA02C;
inline constexpr uint32_t kSeasonAxisColor = 0x000000;
inline constexpr uint32_t kSeasonGridColor = 0xDDDDDD;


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

struct SeasonChart {
  int width = 0, height = 0;
  std::vector<ChartRect> rects;
  std::vector<ChartLine> lines;
  std::vector<ChartPolyline> curves;
  std::vector<ChartText> texts;
};

// Width in px of a text at a font size; without one, liberationSansWidth.
using ChartTextWidth = std::function<double(const std::string& text, double size)>;

SeasonChart layoutSeasonChart(const TrainingLoad& load, int width, int height,
                              const ChartTextWidth& measure = {});

// "2026-03-02" for a day since 1970-01-01.
std::string chartDate(int64_t day);

}  // namespace velkora::views
