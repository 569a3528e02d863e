#include <gtest/gtest.h>

#include <vector>

#include "simulation/motion_integration.h"
#include "simulation_fixture.h"

namespace velkora {
namespace {

// A kind of run that speeds up at 1 m/s2 from rest in steps of 0.3 s until
// 1 m/s (the fourth step crosses it), and can refuse a step or stop early.
struct ToyRun : MotionKind {
  long refuseStep = -1;  // the step whose acceleration ends the run
  bool timedOut = false;
  MotionStep row(const MotionFrame& f) const {
    MotionStep step;
    step.time = f.t;
    step.velocity = f.v;
    step.distance = f.x;
    return step;
  }
  void graphRow(const MotionFrame& f, double* cells) const {
    cells[0] = f.t;
    cells[1] = f.v * 3.6;
    cells[2] = f.x;
    cells[3] = f.a;
  }
  void drive(MotionFrame&) {}
  bool accelerate(MotionFrame& f, double) {
    if (f.steps == refuseStep) return false;
    f.a = 1.0;
    return true;
  }
  bool ended(MotionFrame& f) {
    if (f.v < 1.0) return false;
    f.cutAtVelocity(1.0);
    f.nextRow();
    return true;
  }
  void timeUp(MotionFrame&) { timedOut = true; }
};

class MotionFrameTest : public testing::SimulationTest {
 protected:
  // The run with a table of `count` + 1 rows; the times of the rows written.
  std::vector<double> run(ToyRun& kind, MotionFrame& frame, int count) {
    table.count = count;
    allocateProcessTable(table);
    frame.h = 0.3;
    frame.table = &table;
    frame.run(kind);
    frame.finishRows(kind);
    std::vector<double> times(table.time.begin(), table.time.begin() + table.count + 1);
    return times;
  }
  ProcessTable table;
};

TEST_F(MotionFrameTest, EveryStepKeepsTheCrossingRowAndTheFinalStateFollows) {
  ToyRun kind;
  MotionFrame frame;
  const auto times = run(kind, frame, 4);
  ASSERT_EQ(times.size(), 5u);
  const double expected[] = {0.0, 0.3, 0.6, 0.9, 1.0};  // the crossing step ends 2/3 of the way
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(times[i], expected[i], 1e-12) << i;
  EXPECT_EQ(frame.v, 1.0);
  EXPECT_EQ(frame.count, 4);  // the crossing step is not counted again
}

TEST_F(MotionFrameTest, ARefusedStepLeavesItsRowToTheFinalState) {
  ToyRun kind;
  kind.refuseStep = 2;
  MotionFrame frame;
  const auto times = run(kind, frame, 4);
  ASSERT_EQ(table.count, 2);
  EXPECT_NEAR(times[2], 0.6, 1e-12);
  EXPECT_NEAR(table.velocity[2], 0.6, 1e-12);  // the state the refused step began with
}

TEST_F(MotionFrameTest, AFullTableStopsAnEveryStepRun) {
  ToyRun kind;
  MotionFrame frame;
  run(kind, frame, 2);
  EXPECT_EQ(table.count, 2);
  EXPECT_NEAR(frame.t, 0.9, 1e-12);  // three steps, the fourth not begun
  EXPECT_LT(frame.v, 1.0);
}

TEST_F(MotionFrameTest, ThinnedRowsAndGraphTakeEveryStrideThStep) {
  ToyRun kind;
  MotionFrame frame;
  frame.rows = MotionFrame::Rows::Thinned;
  frame.tableStride = 2;
  GraphRecord record;
  MotionGraph graph;
  graph.open(record, kGraphCoasting, 1, 3);
  frame.graph = &graph;
  const auto times = run(kind, frame, 4);
  // Rows at steps 0 and 2, then the final state.
  ASSERT_EQ(times.size(), 3u);
  EXPECT_NEAR(times[0], 0.0, 1e-12);
  EXPECT_NEAR(times[1], 0.6, 1e-12);
  EXPECT_NEAR(times[2], 1.0, 1e-12);
  // The graph keeps step 0 only: step 3 would be the next, past its capacity.
  EXPECT_EQ(graph.rows, 1);
  EXPECT_EQ(graph.calls, 4);
  graph.publish();
}

TEST_F(MotionFrameTest, TheTimeLimitEndsTheRunAfterItsStep) {
  ToyRun kind;
  MotionFrame frame;
  frame.timeLimit = 0.5;
  run(kind, frame, 4);
  EXPECT_TRUE(kind.timedOut);
  EXPECT_NEAR(frame.t, 0.6, 1e-12);
  EXPECT_EQ(table.count, 2);  // rows 0, 1 and the final state
}

}  // namespace
}  // namespace velkora
