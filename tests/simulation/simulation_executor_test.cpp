/*
 * Checks what runSimulation puts around a solver: title, result messages, section, process table,
 * status text, progress display and training factors. Several tests replace the solver with
 * fakeAccelerationRun, which fills three fixed rows, publishes a graph and returns g_code, so the
 * whole pane can be compared. The frame comes from the SimulationKindRegistration of the kind,
 * which these tests change and register before the run. SetUp clears g_code, so a test sets it
 * afterwards.
 */
#include "simulation/simulation_executor.h"

#include "simulation_fixture.h"

namespace velkora {
namespace {

using testing::format;

// A stand-in for the acceleration solvers: a three-step table, a graph, and
// the code the test asks for.
ResultCode g_code = 0;
int g_runs = 0;

ResultCode fakeAccelerationRun(GraphRecord& graph, ProcessTable& table) {
  ++g_runs;
  SimulationState& s = simulationState();
  // This is the index of the last row, not the number of rows: 2 stands for rows 0, 1 and 2. It is
  // set first because allocateProcessTable gets nothing but the table.
  table.count = 2;
  allocateProcessTable(table);
  for (int i = 0; i < 3; ++i) {
    MotionStep step;
    step.time = i * 0.5;
    // Velocities of 0, 2 and 4 m/s, printed as 0.000, 7.200 and 14.400 kph.
    step.velocity = 2.0 * i;
    step.frontTeeth = 42;
    step.rearTeeth = 21;
    step.ratio = 2;
    step.cadence = 60;
    // The step carries no power, torque or force, so these go through the simulation state and
    // must be set before each row is recorded.
    s.pedalingPower = 300 + i;
    s.pedalingTorque = 40;
    s.pedalForce = 23;
    recordProcessRow(step, table, i);
  }
  graph.npoints = 3;
  initGraphRecord(graph, kGraphMotion);
  publishGraphRecord(graph);
  s.requiredPowerAtMaxCadence = 500;
  // Mean and normalized power feed the training figures: the energy follows from 301 W, and the
  // variability index is 310 / 301.
  s.meanPedalingPower = 301;
  trainingFactors().normalizedPower = 310;
  return g_code;
}

std::string fakeReference() { return "800.000 W"; }
void fakeSection() { platform::appendToPane(platform::kLowerPane, "\tsection\n"); }

class ExecutorTest : public testing::SimulationTest {
 protected:
  void SetUp() override {
    SimulationTest::SetUp();
    g_code = 0;
    g_runs = 0;
  }
  void registerFake() {
    // Starting from a copy keeps the title, variant names and table heading of the acceleration
    // kind, so only the parts replaced below differ from a real run. Kind 1 has to be registered
    // already, since the pointer is dereferenced.
    SimulationKindRegistration kind = *simulationKindRegistration(1);
    kind.run = fakeAccelerationRun;
    kind.referenceValue = fakeReference;
    kind.section = fakeSection;
    kind.linesBeforeResult = nullptr;
    registerSimulationKind(1, kind);
  }
  uint32_t run(int kind, int variant) {
    settings().simulationKind = kind;
    settings().simulationVariant = variant;
    return runSimulation(kind);
  }
  // The expected table for the rows of the fake solver, with the heading of the acceleration kind
  // in front.
  static std::string table() {
    return "\n\n\tprocess of acceleration powered pedaling based as follows\n\n"
           "    time,velocity,    power,  torque,   force,  accele,distance,  gear, ratio, cadence\n"
           "     sec,     kph,        W,      Nm,     kgf,    mpss,       m,     t,      ,     rpm\n"
           "   0.000,   0.000,  300.000,  40.000,  23.000,   0.000,   0.000, 42/21, 2.000,  60.000\n"
           "   0.500,   7.200,  301.000,  40.000,  23.000,   0.000,   0.000, 42/21, 2.000,  60.000\n"
           "   1.000,  14.400,  302.000,  40.000,  23.000,   0.000,   0.000, 42/21, 2.000,  60.000\n";
  }
};

TEST_F(ExecutorTest, VariantsOutsideTheirTableWriteOnlyTheFrame) {
  struct Row {
    int kind, variant;
    const char* title;
  };
  const Row rows[] = {
      {2, 8, "deceleration which calculation referer is '' "},
      {3, 4, "pattern braking ''"},
      {5, 3, "critical cornering which calculation target is ''"},
  };
  for (const Row& row : rows) {
    sink.clearRecords();
    EXPECT_EQ(run(row.kind, row.variant), 0u);
    EXPECT_EQ(pane(), std::string("\n ") + row.title + "\n\n") << row.kind;
    EXPECT_EQ(status(), std::string("status : ") + row.title);
    // Of the kinds in the rows, 2 and 3 show the progress display once even though no variant
    // matches, and the cornering kind 5 does not show it.
    const bool transient = row.kind <= 4;
    EXPECT_EQ(sink.progressVisible(), false);
    const auto calls = sink.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "showProgress"), transient ? 1 : 0) << row.kind;
  }
  EXPECT_EQ(run(6, 0), 0u);  // outside 0..5: nothing at all
  EXPECT_TRUE(sink.calls().empty() || sink.calls().back() != "clearPane 1");
}

TEST_F(ExecutorTest, AccelerationKindPrintsReportTrainingAndTable) {
  registerFake();
  EXPECT_EQ(run(1, 2), 0u);
  EXPECT_EQ(g_runs, 1);
  const std::string title = "acceleration which calculation referer is 'PEV as maxi' 800.000 W";
  EXPECT_EQ(status(), "status : " + title);
  // The kind's section (which prints the training lines of a real
  // acceleration) comes before the process table.
  EXPECT_EQ(pane(), "\n " + title + "\n\tsection\n\n" + table());
  EXPECT_DOUBLE_EQ(trainingFactors().energyKilojoule, 15 * 301 / 1000.0);
  EXPECT_NE(loadedGraphStore(), nullptr);
  EXPECT_FALSE(sink.progressVisible());
}

TEST_F(ExecutorTest, WarningOnlyRunPrintsEverything) {
  registerFake();
  // A warning bit only adds its heading and message after the title. The section and the table
  // still follow, and the code is returned unchanged.
  g_code = ResultWheelSpin;
  EXPECT_EQ(run(1, 0), ResultWheelSpin);
  const std::string title = "acceleration which calculation referer is 'maxi power' 800.000 W";
  EXPECT_EQ(status(), "status : " + title + ", with any warning");
  EXPECT_EQ(pane(),
            "\n " + title + "\nwarning :\nover friction of tyre that makes wheel-spin\n\tsection\n\n" + table());
}

TEST_F(ExecutorTest, FatalRunStopsAfterTheHeaderWithoutTable) {
  registerFake();
  // The fake has filled its rows and published a graph by the time it returns this code, yet
  // neither section nor table is printed.
  g_code = ResultIllegalInput;
  EXPECT_EQ(run(1, 2), ResultIllegalInput);
  EXPECT_EQ(pane(),
            "\n acceleration which calculation referer is 'PEV as maxi' 800.000 W\n"
            "alert :\nillegal initial variate value\n");
  EXPECT_FALSE(sink.progressVisible());
}

TEST_F(ExecutorTest, AnEarlierGraphIsNotShownForARunWithoutOne) {
  // Puts a graph in the store by hand. The run below publishes none, so an empty store afterwards
  // means that the run itself dropped the old one.
  GraphRecord earlier;
  earlier.npoints = 2;
  initGraphRecord(earlier, kGraphPowerVelocity);
  publishGraphRecord(earlier);
  ASSERT_NE(loadedGraphStore(), nullptr);
  workingSettings().expressGraph = 0;
  run(3, 0);  // graph switch off: no graph of its own
  EXPECT_EQ(loadedGraphStore(), nullptr);
}

TEST_F(ExecutorTest, TheRegistrationAloneShapesTheFrame) {
  // Any slot carries any frame: a cornering slot given the acceleration
  // pieces with a title, progress, training and table of its own.
  SimulationKindRegistration kind;
  kind.titleFormat = "trial '%s' at %s";
  kind.variantNames[0] = "first";
  kind.variantNames[1] = "second";
  kind.transient = true;
  kind.trainingFactors = true;
  kind.processTableTitle = "\tprocess of a trial\n";
  kind.run = fakeAccelerationRun;
  kind.referenceValue = fakeReference;
  registerSimulationKind(5, kind);
  EXPECT_EQ(run(5, 1), 0u);
  EXPECT_EQ(status(), "status : trial 'second' at 800.000 W");
  // Cuts the acceleration heading off the expected table and keeps it from the blank line before
  // the column names, because this kind prints a heading of its own.
  const std::string body = table().substr(table().find("\n    time"));
  EXPECT_EQ(pane(), "\n trial 'second' at 800.000 W\n\n\n\n\tprocess of a trial\n" + body);
  EXPECT_DOUBLE_EQ(trainingFactors().variabilityIndex, 310.0 / 301.0);
  const auto calls = sink.calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "showProgress"), 1);
  // Only slots 0 and 1 were named; an unnamed slot reads as an empty string, not as null.
  EXPECT_STREQ(simulationVariantName(5, 2), "");

  // Without training or table the same run prints neither.
  kind.trainingFactors = false;
  kind.processTableTitle = nullptr;
  registerSimulationKind(5, kind);
  // The run before left 310 / 301 in the factors, so without this reset the zero expected below
  // would not show that training was skipped.
  resetTrainingFactors();
  sink.clearRecords();
  EXPECT_EQ(run(5, 0), 0u);
  EXPECT_EQ(pane(), "\n trial 'first' at 800.000 W\n\n");
  EXPECT_EQ(trainingFactors().variabilityIndex, 0.0);

  // A kind nobody registered is not run.
  clearSimulationKinds();
  sink.clearRecords();
  g_runs = 0;
  // The return value is 0 as after a successful run, so the run counter and the empty call list
  // are what prove that nothing happened.
  EXPECT_EQ(run(0, 0), 0u);
  EXPECT_EQ(g_runs, 0);
  EXPECT_TRUE(sink.calls().empty());
  EXPECT_STREQ(simulationVariantName(0, 0), "");
}

TEST_F(ExecutorTest, VariantNames) {
  EXPECT_STREQ(simulationVariantName(0, 1), "velocity");
  EXPECT_STREQ(simulationVariantName(1, 8), "constant power");
  // A variant past the names of its kind and a kind below zero both give an empty string, so
  // callers can print the name without a null check.
  EXPECT_STREQ(simulationVariantName(2, 8), "");
  EXPECT_STREQ(simulationVariantName(3, 2), "constant velocity braking");
  EXPECT_STREQ(simulationVariantName(5, 3), "");
  EXPECT_STREQ(simulationVariantName(-1, 0), "");
}

}  // namespace
}  // namespace velkora
