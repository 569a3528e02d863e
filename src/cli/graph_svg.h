#pragma once
// The graph window's drawing as an SVG document, from the same geometry the
// window paints (views/graph_geometry.h): lines, tick labels, curves, and the
// names of the two series the window's selectors show.

#include <string>

#include "simulation/graph_store.h"

namespace velkora::cli {

// The SVG text of the store drawn at width x height with series y1 on the
// left and y2 on the right axis. An empty store gives an empty drawing.
std::string graphSvg(const GraphStore& store, int width, int height, int y1, int y2);

}  // namespace velkora::cli
