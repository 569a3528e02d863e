/*
 * Holds the one graph that the window can draw, as an immutable snapshot behind a shared pointer.
 * Loading first limits the record's counts to what its buffers hold, then copies the values, finds
 * the range of each series and merges ranges within scale groups. Only the finished snapshot is
 * exchanged under the mutex, so readers never wait for the copying and never see a half-built
 * store.
 */
#include "simulation/graph_store.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/process_state.h"

namespace velkora {
namespace {

// Guards the pointer g_store, not the store behind it, which is const once published.
std::mutex g_storeMutex;
std::shared_ptr<const GraphStore> g_store;
const ProcessStateSlot kGraphStoreSlot(resetGraphStore);

}  // namespace

int fillGraphStore(GraphStore& store, const GraphRecord& record) {
  store = GraphStore{};
  store.width = record.width;
  store.height = record.height;
  store.type = record.type;

  // Take no more than the record really holds, and no more series than the
  // store has room for.
  int nseries = std::clamp(record.nseries, 0, kGraphMaxSeries);
  // The name copy below runs to begin() + nseries, so the count may not exceed the names present.
  nseries = std::min(nseries, static_cast<int>(record.seriesNames.size()));
  int npoints = std::max(record.npoints, 0);
  // Counts whole rows by the record's own series count: 20 values in 7 series hold 2 rows, so a
  // claimed 5 points become 2. The test also keeps the division away from zero.
  if (record.nseries > 0) {
    const size_t rows = record.data.size() / static_cast<size_t>(record.nseries);
    npoints = static_cast<int>(std::min(static_cast<size_t>(npoints), rows));
  } else {
    npoints = 0;
  }
  store.nseries = nseries;
  store.npoints = npoints;
  store.seriesNames.assign(record.seriesNames.begin(), record.seriesNames.begin() + nseries);
  // Forces a terminator, since a text filled to all 64 characters would otherwise run on when read
  // as a string.
  for (GraphText& name : store.seriesNames) name.text[sizeof name.text - 1] = '\0';
  const size_t labels = std::min(record.pointLabels.size(), static_cast<size_t>(npoints));
  store.pointLabels.assign(record.pointLabels.begin(), record.pointLabels.begin() + labels);
  // Pads missing labels with empty ones, giving each point exactly one.
  store.pointLabels.resize(static_cast<size_t>(npoints), GraphText{});
  store.data.resize(static_cast<size_t>(npoints) * static_cast<size_t>(nseries));
  for (int i = 0; i < npoints; ++i) {
    for (int j = 0; j < nseries; ++j) {
      // Source and copy may have different row lengths. With 70 named series, row 1 starts at
      // value 70 in the record and at 64 in the store.
      const double v = record.at(i, j);
      // A value that is not a number cannot be drawn; it counts as 0.
      store.data[static_cast<size_t>(i) * nseries + j] = std::isfinite(v) ? v : 0.0;
    }
  }
  for (int j = 0; j < nseries; ++j)
    store.scaleGroupMasks[j] = j < static_cast<int>(record.scaleGroupMasks.size()) ? record.scaleGroupMasks[j] : 0;

  // The verdict uses the record's count, not the limited one, so 70 series give code 1 although 64
  // were copied.
  int code = 0;
  if (store.type == 1) {
    if (record.nseries != 2) code = 1;
  } else if (store.type == 3) {
    if (record.nseries < 3 || record.nseries > kGraphMaxSeries) code = 1;
  } else {
    code = 4;
  }

  // Ranges: every range contains 0.
  for (int j = 0; j < nseries; ++j) {
    // Starting from 0 puts the zero line in the range: values from 20 to 45 give 0 to 45.
    double hi = 0, lo = 0;
    for (int i = 0; i < npoints; ++i) {
      const double v = store.at(i, j);
      hi = std::max(hi, v);
      lo = std::min(lo, v);
    }
    store.seriesMax[j] = hi;
    store.seriesMin[j] = lo;
  }
  // Scale groups: series sharing a mask bit share one range.
  for (int j = 1; j < nseries; ++j) {
    for (int k = 0; k < j; ++k) {
      if ((store.scaleGroupMasks[j] & store.scaleGroupMasks[k]) == 0) continue;
      const double lo = std::min(store.seriesMin[j], store.seriesMin[k]);
      const double hi = std::max(store.seriesMax[j], store.seriesMax[k]);
      store.seriesMin[j] = store.seriesMin[k] = lo;
      store.seriesMax[j] = store.seriesMax[k] = hi;
    }
  }
  return code;
}

int loadGraphStore(const GraphRecord& record) {
  auto store = std::make_shared<GraphStore>();
  const int code = fillGraphStore(*store, record);
  std::shared_ptr<const GraphStore> previous;
  {
    std::lock_guard lock(g_storeMutex);
    previous = std::move(g_store);
    g_store = std::move(store);
  }
  return code;  // previous is released here, outside the lock
}

// The lock covers the copying of the pointer, which would race with a load replacing it.
std::shared_ptr<const GraphStore> loadedGraphStore() {
  std::lock_guard lock(g_storeMutex);
  return g_store;
}

void releaseGraphStore() {
  // Declared outside the block so that it outlives the lock; if this was the last reference, the
  // buffers are freed with the mutex already open.
  std::shared_ptr<const GraphStore> previous;
  {
    std::lock_guard lock(g_storeMutex);
    previous = std::move(g_store);
  }
}

void resetGraphStore() { releaseGraphStore(); }

}  // namespace velkora
