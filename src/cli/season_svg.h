#pragma once
// The season chart (views/season_chart.h) as an SVG document.

#include <string>

#include "activity/training_load.h"

namespace velkora::cli {

inline constexpr int kSeasonChartWidth = 960;
inline constexpr int kSeasonChartHeight = 560;

std::string seasonSvg(const TrainingLoad& load, int width, int height);

}  // namespace velkora::cli
