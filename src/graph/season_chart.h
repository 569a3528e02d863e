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
#include "graph/chart.h"

namespace velkora::views {

inline constexpr uint32_t kSeasonDistanceColor = 0x4E79A7;
inline constexpr uint32_t kSeasonTssColor = 0xF28E2B;
inline constexpr uint32_t kSeasonFitnessColor = 0x1F5FAF;
inline constexpr uint32_t kSeasonFatigueColor = 0xD62728;
inline constexpr uint32_t kSeasonFormColor = 0x2CA02C;
inline constexpr uint32_t kSeasonAxisColor = kChartAxisColor;

using SeasonChart = Chart;

SeasonChart layoutSeasonChart(const TrainingLoad& load, int width, int height, const ChartTextWidth& measure = {});

// "2026-03-02" for a day since 1970-01-01.
std::string chartDate(int64_t day);

}  // namespace velkora::views
