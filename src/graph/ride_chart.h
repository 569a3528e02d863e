#pragma once
// Geometry of the ride graph (activity/ride_graph.h): panels stacked over
// one distance axis, each with its own value axis and title: altitude (m),
// speed (kph), power (W, its likely band shaded when predicted) and the
// front and rear brake temperatures (Celsius) when braking detection is on.
// Texts are measured as in every chart (views/chart.h) and kept inside.

#include "activity/ride_graph.h"
#include "graph/chart.h"

namespace velkora::views {

inline constexpr uint32_t kRideAltitudeColor = 0x7F7F7F;
inline constexpr uint32_t kRideSpeedColor = 0x1F5FAF;
inline constexpr uint32_t kRidePowerColor = 0xD62728;
inline constexpr uint32_t kRideFrontBrakeColor = 0x9467BD;
inline constexpr uint32_t kRideRearBrakeColor = 0x2CA02C;

inline constexpr int kRideChartWidth = 960;
inline constexpr int kRidePanelHeight = 150;

// The height the graph takes at kRidePanelHeight per panel.
int rideChartHeight(const RideGraph& graph);

Chart layoutRideChart(const RideGraph& graph, int width, int height, const ChartTextWidth& measure = {});

}  // namespace velkora::views
