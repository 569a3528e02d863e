#pragma once
// The charts drawn without a window system (views/chart.h) as SVG
// documents: the season chart and the ride graph.

#include <string>

#include "activity/ride_graph.h"
#include "activity/training_load.h"
#include "graph/chart.h"

namespace velkora::cli {

inline constexpr int kSeasonChartWidth = 960;
inline constexpr int kSeasonChartHeight = 560;

std::string chartSvg(const views::Chart& chart);
std::string seasonSvg(const TrainingLoad& load, int width, int height);
std::string rideSvg(const RideGraph& graph);

}  // namespace velkora::cli
