#pragma once
// Pieces shared by the braking runs, intermittent braking and the braking
// stages of deceleration; not for other units.

#include "physics/gear_table.h"
#include "simulation/graph_record.h"
#include "simulation/motion_integration.h"
#include "simulation/process_table.h"
#include "simulation/result_code.h"

namespace velkora::braking_detail {

inline constexpr double kBrakingTimeLimit = 900.0;     // s
inline constexpr double kStillAcceleration = 0.00025;  // m/s2
inline constexpr int kGripSearchIterations = 5000;

// The smallest whole stride that keeps `steps` within `budget` rows.
int strideFor(int steps, int budget);

// A braking graph (mode 3) of a run with about `steps` integration steps:
// every stride-th appended row is kept, never more than the capacity.
struct ThinnedGraph : MotionGraph {
  void open(GraphRecord& record, int steps);
  // Row [t, v x 3.6, x, front temperature, rear temperature].
  void append(double t, double v, double x);
};

// Starting gear: decelStartGear when selected, else the gear nearest to the
// usual cadence at the velocity.
int brakingGear(double velocity);
MotionStep motionRow(double t, double v, double a, double x, int gear);
// decelInterval when chosen, else 0.01 s.
double stepLength();

struct BrakingOptions {
  double h = 0.01;             // s
  bool constantPower = false;  // thrust power = power, else thrust force = force
  bool plain = true;           // resets the maxima, sets means and accel, counts steps
  bool heat = false;
  ProcessTable* plainTable = nullptr;  // count of steps (plain runs)
  ProcessTable* table = nullptr;       // rows before each step and the final row
  int tableStride = 1;
  ThinnedGraph* graph = nullptr;
  double limitDistance = 1e300;  // m: the run also ends when it has braked so far
  double timeOffset = 0;         // s, added to the rows' times
  double distanceOffset = 0;     // m
  bool progress = false;
};

ResultCode integrateBraking(const BrakingOptions& options);

}  // namespace velkora::braking_detail
