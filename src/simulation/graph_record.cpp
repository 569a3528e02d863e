/*
 * Prepares the table a simulation writes its curves into and passes the finished table on for
 * drawing. A graph mode selects one fixed series list, which settles column order, captions and
 * scale groups. The caller sets npoints as capacity, calls initGraphRecord, writes its rows
 * through at(), sets npoints to the rows written and then publishes. Publishing copies the record
 * into the graph store and empties it, so it must be initialized again before reuse.
 */
#include "simulation/graph_record.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "simulation/graph_store.h"

namespace velkora {
namespace {

// The position in a list is the column number used with GraphRecord::at. Reordering entries puts
// captions on the wrong data unless the writing simulation changes too.
struct SeriesSpec {
  const char* name;
  int mask;
};

// The powers share mask 1 and so one scale, which makes their heights comparable; velocity, the
// horizontal axis, keeps its own.
constexpr SeriesSpec kPowerVelocity[] = {
    {"velocity(kph)", 0},   {"pedaling power(W)", 1},   {"crank power(W)", 1},    {"hub power(W)", 1},
    {"thrust power(W)", 1}, {"total air resist(W)", 1}, {"rolling resist(W)", 1}, {"gradiant resist(W)", 1},
};
constexpr SeriesSpec kMotion[] = {
    {"time(sec)", 0},         {"velocity(kph)", 0},       {"distance(m)", 0},        {"accele(mpss)", 0},
    {"pedaling power(W)", 0}, {"pedaling torque(Nm)", 0}, {"crank cadence(rpm)", 0},
};
constexpr SeriesSpec kBraking[] = {
    {"time(sec)", 0}, {"velocity(kph)", 0}, {"distance(m)", 0}, {"front brake Cel", 1}, {"rear brake Cel", 1},
};
constexpr SeriesSpec kCoasting[] = {
    {"time(sec)", 0},
    {"velocity(kph)", 0},
    {"distance(m)", 0},
    {"accele(mpss)", 0},
};
constexpr SeriesSpec kCornering[] = {
    {"velocity(kph)", 0},
    {"corner radius(m)", 0},
};

struct ModeSpec {
  int type;
  const SeriesSpec* series;
  int count;
};

// Takes the count from the array length, so a series added to a list needs no second edit here.
template <size_t N>
constexpr ModeSpec mode(int type, const SeriesSpec (&series)[N]) {
  return {type, series, static_cast<int>(N)};
}

bool modeSpec(int m, ModeSpec& out) {
  switch (m) {
    case kGraphPowerVelocity:
      out = mode(3, kPowerVelocity);
      return true;
    case kGraphMotion:
      out = mode(3, kMotion);
      return true;
    case kGraphBraking:
      out = mode(3, kBraking);
      return true;
    case kGraphCoasting:
      out = mode(3, kCoasting);
      return true;
    case kGraphCornering:
      out = mode(1, kCornering);
      return true;
    default:
      return false;
  }
}

}  // namespace

bool initGraphRecord(GraphRecord& record, int m) {
  ModeSpec spec{};
  // Both checks come before the first write, so a refused record keeps its former contents.
  if (!modeSpec(m, spec) || record.npoints < 0) return false;
  const size_t points = static_cast<size_t>(record.npoints);
  const size_t series = static_cast<size_t>(spec.count);
  record.width = 640;
  record.height = 480;
  record.type = spec.type;
  record.nseries = spec.count;
  record.seriesNames.assign(series, GraphText{});
  record.pointLabels.assign(points, GraphText{});
  // Zero-filled at full capacity: 100 points in the motion mode, with 7 series, make 700 values.
  record.data.assign(points * series, 0.0);
  record.scaleGroupMasks.assign(series, 0);
  for (size_t j = 0; j < series; ++j) {
    std::snprintf(record.seriesNames[j].text, sizeof record.seriesNames[j].text, "%s", spec.series[j].name);
    record.scaleGroupMasks[j] = spec.series[j].mask;
  }
  return true;
}

void releaseGraphRecord(GraphRecord& record) {
  // Give the memory back, not only the contents.
  std::vector<GraphText>().swap(record.seriesNames);
  std::vector<GraphText>().swap(record.pointLabels);
  std::vector<double>().swap(record.data);
  std::vector<int>().swap(record.scaleGroupMasks);
  // The counts go down with the buffers; at() does no bounds check and would index into empty
  // vectors otherwise.
  record.nseries = 0;
  record.npoints = 0;
}

void publishGraphRecord(GraphRecord& record) {
  // A nonzero code does not mean that nothing was stored: the store has been replaced by then, and
  // the message only reports the mismatch.
  const int code = loadGraphStore(record);
  if (code != 0 && platform::installed()) {
    // Publishing happens on the worker thread, while the message box belongs to the main thread.
    platform::current().runOnMainThread([] {
      platform::current().messageBox("illegal initializing of graph structure", "alert", platform::MessageButtons::Ok);
    });
  }
  releaseGraphRecord(record);
}

}  // namespace velkora
