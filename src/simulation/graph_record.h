#pragma once
// GraphRecord: the curves a simulation hands to the graph window. The
// matrix is row-major, points x series: the value of series j at point i is
// data[i * nseries + j]. Series whose scale-group masks share a bit are drawn
// on one common value range; mask 0 keeps its own range.

#include <cstddef>
#include <vector>

namespace velkora {

// A fixed 64-character text (series name or point label).
struct GraphText {
  char text[64];
};

struct GraphRecord {
  int width = 640;  // window size in pixels
  int height = 480;
  int type = 0;                        // 3: curves against series 0; 1: series 1 against series 0
  std::vector<GraphText> seriesNames;  // nseries
  std::vector<GraphText> pointLabels;  // npoints, left empty by the simulations
  std::vector<double> data;            // npoints x nseries
  int nseries = 0;
  int npoints = 0;                   // capacity before the run, rows written after
  std::vector<int> scaleGroupMasks;  // nseries

  double& at(int point, int series) {
    return data[static_cast<std::size_t>(point) * static_cast<std::size_t>(nseries) + static_cast<std::size_t>(series)];
  }
  double at(int point, int series) const {
    return data[static_cast<std::size_t>(point) * static_cast<std::size_t>(nseries) + static_cast<std::size_t>(series)];
  }
};

// Graph modes and their users: 1 power and velocity, 2 acceleration and
// deceleration without braking, 3 braking, 4 inclination and velocity,
// 5 critical cornering.
enum GraphMode : int {
  kGraphPowerVelocity = 1,
  kGraphMotion = 2,
  kGraphBraking = 3,
  kGraphCoasting = 4,
  kGraphCornering = 5,
};

// Allocates names, labels and data zero-filled for record.npoints points
// (set by the caller first), sets size, type, nseries, names and masks of the
// mode. Returns false for an unknown mode or a negative capacity (nothing
// allocated then).
bool initGraphRecord(GraphRecord& record, int mode);

// Hands the record to the graph store; a record the store refuses is
// reported in a message box "illegal initializing of graph structure"
// (title "alert"). The record's buffers are released in every case.
void publishGraphRecord(GraphRecord& record);

// Releases names, labels and data and sets the counts to 0.
void releaseGraphRecord(GraphRecord& record);

}  // namespace velkora
