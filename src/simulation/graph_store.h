#pragma once
// GraphStore: the graph window's copy of the last published GraphRecord,
// with the value range of every series (0 always included) merged over the
// scale groups.
//
// The store is loaded on the worker thread (publishGraphRecord) and read on
// the main thread after the command came back. The hand-over goes through a
// lock: a load builds a complete new store and swaps it in; a reader takes a
// shared reference that stays valid and unchanged while it draws, whatever
// is loaded or released meanwhile.

#include <memory>
#include <vector>

#include "simulation/graph_record.h"

namespace velkora {

inline constexpr int kGraphMaxSeries = 64;

struct GraphStore {
  int width = 0;  // window size, pixels
  int height = 0;
  int type = 0;
  std::vector<GraphText> seriesNames;
  std::vector<GraphText> pointLabels;
  std::vector<double> data;  // npoints x nseries, row-major
  int nseries = 0;
  int npoints = 0;
  int scaleGroupMasks[kGraphMaxSeries] = {};
  double seriesMax[kGraphMaxSeries] = {};
  double seriesMin[kGraphMaxSeries] = {};

  double at(int point, int series) const {
    return data[static_cast<std::size_t>(point) * static_cast<std::size_t>(nseries) + static_cast<std::size_t>(series)];
  }
};

// Fills store from record: copies, computes the ranges and merges the scale
// groups. Returns 0, 1 when the series count does not fit the type (type 1
// needs exactly 2 series, type 3 at least 3 and at most 64) or 4 for another
// type. The store is filled in every case, with at most 64 series.
int fillGraphStore(GraphStore& store, const GraphRecord& record);

// Replaces the process-wide store by a copy of record (fillGraphStore);
// returns its code.
int loadGraphStore(const GraphRecord& record);
// The loaded store, or null when none is loaded.
std::shared_ptr<const GraphStore> loadedGraphStore();
// Releases the process-wide store (readers keep their reference).
void releaseGraphStore();
// For tests: the same as releaseGraphStore.
void resetGraphStore();

}  // namespace velkora
