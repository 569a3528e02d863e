#include "simulation/acceleration.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "physics/drivetrain.h"
#include "physics/resistances.h"
#include "physics/solvers.h"
#include "report_checks.h"
#include "simulation/motion_integration.h"
#include "simulation/training.h"
#include "simulation_fixture.h"

namespace velkora {
namespace {

using testing::containsNonFinite;
using testing::expectGolden;
using testing::expectPowerFromTorqueAndCadence;
using testing::expectRowPerStepAndFinal;
using testing::format;
using testing::shortened;
using testing::TableRow;
using testing::tableRows;

constexpr double kG = 9.80665;

const char* const kFactorNames[] = {"maxi_power", "mean_power", "pev_as_maxi", "pev_as_mean",   "sector_time",
                                    "distance",   "accele",     "gravity",     "constant_power"};

class AccelerationTest : public testing::SimulationTest {
 protected:
  uint32_t run(int factor) {
    settings().simulationKind = 1;
    settings().simulationVariant = factor;
    return runSimulation(1);
  }
  void withAssist() {
    settings().motorLocation = 1;  // crank motor, constant ratios 2, 1.5, 1 up to 25, 32, 45 kph
    for (int i = 0; i < 3; ++i) settings().assistRangeType[i] = 1;
    applyProfile();
  }
  void checkMaxiPowerRun();
  // Resistance power at the wheel (W) at v on the run's inclination, straight
  // from the physics core.
  static double resistance(double v) {
    prepareSlopeForces();
    double p = 0;
    resistancePowerAtWheel(v, p);
    return p;
  }
};

// The first-run sprint, 800 W maximal power from rest to 40 kph on the flat:
// the printed table must agree with the reported figures and with the
// energy the rider put in.
TEST_F(AccelerationTest, MaxiPowerRunAgreesWithItsTableAndTheEnergyBalance) {
  for (bool assisted : {false, true}) {
    SCOPED_TRACE(assisted);
    if (assisted) withAssist();
    sink.clearRecords();
    checkMaxiPowerRun();
  }
}

void AccelerationTest::checkMaxiPowerRun() {
  ASSERT_EQ(run(0), 0u);
  const SimulationState& s = state();
  const auto rows = tableRows(pane());
  ASSERT_GT(rows.size(), 100u);
  // The last step is cut at the crossing: the run ends at 40 kph exactly.
  EXPECT_EQ(s.velocity, 40 / 3.6);
  EXPECT_NEAR(rows.back().kph, 40.0, 1e-9);
  EXPECT_NEAR(rows.back().time, s.sectorTime, 5e-4);
  EXPECT_DOUBLE_EQ(s.accel, (40 / 3.6) / s.sectorTime);
  // Distance: the trapezoid over the printed rows.
  double x = 0, resistanceEnergy = 0;
  for (size_t i = 1; i < rows.size(); ++i) {
    const double dt = rows[i].time - rows[i - 1].time;
    // The crossing step may end within the printed digits of its start.
    ASSERT_TRUE(dt > 0 || i + 1 == rows.size()) << i;
    const double v0 = rows[i - 1].kph / 3.6, v1 = rows[i].kph / 3.6;
    x += (v0 + v1) / 2 * dt;
    resistanceEnergy += (resistance(v0) + resistance(v1)) / 2 * dt;
  }
  EXPECT_NEAR(x, s.distance, 0.05);
  EXPECT_NEAR(rows.back().distance, s.distance, 5e-4);
  // Energy: the thrust work is the kinetic energy of the equivalent mass
  // plus the work against the drags (shift pauses included in the mean).
  const double thrustWork = s.meanThrustPower * s.sectorTime;
  const double kinetic = 0.5 * profile().equivalentTotalMass * s.velocity * s.velocity;
  EXPECT_NEAR(thrustWork, kinetic + resistanceEnergy, 0.01 * thrustWork);
  // The pedaling maximum stays at or below the 800 W of the curve.
  EXPECT_LE(s.requiredPowerAtMaxCadence, 800.0 + 1e-9);
  EXPECT_GT(s.requiredPowerAtMaxCadence, 750.0);
  // Gears only go up, and the table starts in the lowest gear from rest.
  EXPECT_EQ(rows.front().front, gearStateAt(0, 0).chainringTeeth);
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i].ratio, rows[i - 1].ratio - 1e-9) << i;
}

// The first-run sprint integrated once more, straight from the physics core
// (gear table, drivetrain, resistances) and the rules of the run written out
// here: power curve, kick from rest, the step that follows the resistance,
// shift pauses, the cut at the crossing. The report's figures must be the
// same to far below their printed digits.
TEST_F(AccelerationTest, SprintAgreesWithAnIndependentIntegration) {
  settings().simulationKind = 1;
  setupSimulationState();
  SimulationState& s = state();
  const ProfileRecord& p = profile();
  const double maxPower = s.power, vEnd = s.endVelocity;
  ASSERT_EQ(s.startVelocity, 0.0);
  ASSERT_GT(s.initialKickTime, 0.0);
  const double cm = p.cadencePoweredMax, circumference = p.wheelCircumference[1];
  const double m = p.riderBikeMass, mi = p.equivalentTotalMass;

  double sustained = 0;
  velocityForPower(PowerBasePedaling, sustained, maxPower);
  const double r = sustained * 60000 / (p.cadenceUsual * circumference);
  const double dt = s.accelIntervalMode == 1 ? s.accelInterval : chooseTimeStep(0.5 / (r * r));
  int g = 0;  // the lowest gear from rest
  auto cadenceAt = [&](int gear, double v) {
    const GearEntry& e = gearTable().gears[gear];
    return v * 60000 / (circumference * chainringTeethOf(e) / sprocketTeethOf(e));
  };
  double v = 0, x = 0, t = 0, a = 0, pause = 0, maxAccel = 0;
  double pedalingSum = 0, thrustSum = 0, pedalingMax = 0, pedalingWhole = 0;
  int steps = 0;
  // The run reported is the table run, which starts from the load shares
  // the plain run left: integrate twice.
  for (int pass = 0; pass < 2; ++pass) {
    double holding = 0;
    powerForVelocity(PowerBaseThrust, 0, holding);
    prepareSlopeForces();
    double resistanceNow = 0;
    resistancePowerAtWheel(0, resistanceNow);
    g = 0;
    v = x = t = a = pause = maxAccel = 0;
    pedalingSum = thrustSum = pedalingMax = pedalingWhole = 0;
    for (steps = 0; steps < 100000; ++steps) {
      const bool coasting = pause > 0;
      const bool kick = !coasting && t < s.initialKickTime;
      if (coasting) {
        clearPowerChain(s);
        pause -= dt;
      } else {
        const GearEntry& e = gearTable().gears[g];
        const double c = cadenceAt(g, kick ? v + 0.025 : v);
        s.pedalingPower = maxPower / (cm * cm) * (2 * cm - c) * c;
        powerChainFromPedals(
            {c, double(chainringTeethOf(e)) / sprocketTeethOf(e), chainringTeethOf(e), sprocketTeethOf(e)});
      }
      const double resistanceBefore = resistanceNow;
      resistancePowerAtWheel(v + a * dt, resistanceNow);
      const double meanResistance = (resistanceBefore + resistanceNow) / 2;
      a = kick ? (s.thrustForce - std::sin(std::atan(s.inclination / 100)) * m) * kG / mi
               : (s.thrustPower - meanResistance) / (mi * v);
      ASSERT_TRUE(kick || coasting || a >= 0.00025) << t;
      computeRollingCoefficient(s.thrustForce);
      maxAccel = std::max(maxAccel, a);
      pedalingSum += s.pedalingPower * dt;
      thrustSum += s.thrustPower * dt;
      pedalingMax = std::max(pedalingMax, s.pedalingPower);
      pedalingWhole += std::max(s.pedalingPower, 0.0) * dt;
      const double dv = a * dt;
      x += (v + dv / 2) * dt;
      v += dv;
      if (v >= vEnd) {
        const double f = (v - vEnd) / dv;
        pedalingSum -= s.pedalingPower * dt * f;
        thrustSum -= s.thrustPower * dt * f;
        x -= (vEnd + v) / 2 * dt * f;
        t += (1 - f) * dt;
        v = vEnd;
        break;
      }
      const int top = p.gearCount - 1;
      if (g < top && v > gearTable().gears[g].speedAtShiftUpCadence) {
        int n = 0;
        while (g < top) {
          const GearEntry& from = gearTable().gears[g];
          const GearEntry& to = gearTable().gears[++g];
          n += std::abs(to.chainringIndex - from.chainringIndex) + std::abs(to.sprocketIndex - from.sprocketIndex);
          if (v - meanResistance / mi * n * p.shiftingTimeLoss < to.speedAtShiftUpCadence ||
              !(v > to.speedAtShiftUpCadence))
            break;
        }
        if (n > 0) pause = n * p.shiftingTimeLoss;
      }
      t += dt;
    }
    ASSERT_EQ(v, vEnd);
  }

  resetProcessState();
  test_support::setFirstRunSettings();
  applyProfile();
  platform::install(&sink);
  ASSERT_EQ(run(0), 0u);
  EXPECT_NEAR(state().sectorTime, t, 1e-9);
  EXPECT_NEAR(state().distance, x, 1e-9);
  EXPECT_NEAR(state().accel, vEnd / t, 1e-9);
  EXPECT_NEAR(state().maxAccel, maxAccel, 1e-9);
  EXPECT_NEAR(state().meanPedalingPower, pedalingSum / t, 1e-9);
  EXPECT_NEAR(state().meanThrustPower, thrustSum / t, 1e-9);
  EXPECT_NEAR(state().requiredPowerAtMaxCadence, pedalingMax, 1e-9);
  // And as printed.
  const std::string text = pane();
  EXPECT_NE(text.find(format("\t%s\t\t\t:%9.3lf sec\n", "sector time", t)), std::string::npos) << text;
  EXPECT_NE(text.find(format("\t%s\t\t\t:%9.3lf m\n", "distance", x)), std::string::npos);
  EXPECT_NE(text.find(format("\t%s\t\t:%9.3lf W  ,%9.3lf W  ,", "power of pedaling", pedalingSum / t, pedalingMax)),
            std::string::npos);
  // One power bin (under 30 s): the normalized power is the bin's mean
  // pedaling power over whole steps, the crossing step uncut.
  ASSERT_LT(t, 30.0);
  const double normalized = pedalingWhole / ((steps + 1) * dt);
  EXPECT_NEAR(trainingFactors().normalizedPower, normalized, 1e-9);
  EXPECT_NE(text.find(format("\t%s\t\t:%9.3lf W\n", "normalized power", normalized)), std::string::npos);
}

// Every row of the process table describes one step: the state at its
// start beside the chain of the step before it, in that step's gear and at
// the cadence it pedaled (v + 0.025 m/s in the kick from rest, v + 1.4 m/s
// with constant power). The crossing step keeps its row and the final
// state follows: count + 1 rows.
TEST_F(AccelerationTest, EveryTableRowDescribesOneStep) {
  struct Case {
    const char* name;
    int factor;
    bool assisted;
    bool climbWithInterval;  // from 20 kph on 5 %, recording every 0.05 s
  };
  const Case cases[] = {
      {"maxi power from rest", 0, false, false},
      {"constant power from rest", 8, false, false},
      {"e-Assist", 0, true, false},
      {"climb from 20 kph", 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::setFirstRunSettings();
    SettingsRecord& w = settings();
    if (c.climbWithInterval) {
      w.simInclination[1] = 5;
      w.simStartVelocity[1] = 20 / 3.6;
      w.processIntervalMode[0] = 1;
      w.recordingInterval[0] = 0.05;
    }
    applyProfile();
    if (c.assisted) withAssist();
    sink.clearRecords();
    ASSERT_FALSE(isFatal(run(c.factor)));  // constant power spins the wheel at the start
    const SimulationState& s = state();
    const auto rows = tableRows(pane());
    ASSERT_GT(rows.size(), 100u);
    expectPowerFromTorqueAndCadence(rows);
    const double dt = rows[1].time - rows[0].time;
    expectRowPerStepAndFinal(rows, s.sectorTime, dt);
    EXPECT_NEAR(rows.back().kph, 40.0, 1e-9);

    const double circumference = profile().wheelCircumference[1];
    const double kick = c.factor == 8 ? 1.4 : 0.025;
    int shifts = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
      const TableRow& made = rows[i];
      const double from = rows[i - 1].time;
      if (s.startVelocity == 0 && std::fabs(from - s.initialKickTime) < 1e-3) continue;  // either side
      const bool kicking = s.startVelocity == 0 && from < s.initialKickTime;
      const double ratio = double(made.front) / made.rear;
      const double pedaled = rows[i - 1].kph / 3.6 + (kicking ? kick : 0.0);
      EXPECT_NEAR(made.cadence, pedaled * 60000 / (circumference * ratio),
                  5e-4 + 5e-4 / 3.6 * 60000 / (circumference * ratio) + 1e-9)
          << "row " << i << " at " << made.time << " s";
      if (made.front != rows[i - 1].front || made.rear != rows[i - 1].rear) {
        // The first step in the new gear is the shift pause: no power.
        ++shifts;
        EXPECT_EQ(made.power, 0.0) << made.time;
      }
    }
    EXPECT_GT(shifts, 0);
  }
}

TEST_F(AccelerationTest, SearchesMeetTheirTargets) {
  struct Row {
    int factor;
    double SimulationState::*measure;
    double target, tolerance;
  };
  const Row rows[] = {
      {1, &SimulationState::meanPedalingPower, 800.0, 0.01}, {4, &SimulationState::sectorTime, 15.0, 0.02},
      {5, &SimulationState::distance, 100.0, 0.2},           {6, &SimulationState::accel, 0.8, 0.003},
      {7, &SimulationState::accel, 0.1 * kG, 0.003},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.factor);
    sink.clearRecords();
    EXPECT_EQ(run(row.factor), 0u);
    EXPECT_NEAR(state().*row.measure, row.target, row.tolerance);
    EXPECT_EQ(state().velocity, 40 / 3.6);
    EXPECT_FALSE(containsNonFinite(pane()));
  }
}

// "PEV" factors run with the power that holds the ending velocity, found
// here with the steady-state solver on a fresh set-up.
TEST_F(AccelerationTest, PevFactorsUseThePowerForTheEndingVelocity) {
  settings().simulationKind = 1;
  setupSimulationState();
  double endPower = 0;
  powerForVelocity(PowerBasePedaling, 40 / 3.6, endPower);
  EXPECT_EQ(run(3), 0u);
  EXPECT_NEAR(state().meanPedalingPower, endPower, 0.01);
  EXPECT_NE(pane().find(format("'PEV as mean' %5.3lf W", endPower)), std::string::npos) << pane();
  // As the maximum of the curve it cannot quite reach 40 kph.
  EXPECT_EQ(run(2), ResultPowerFaded);
  EXPECT_NE(pane().find(format("'PEV as maxi' %5.3lf W", endPower)), std::string::npos);
  EXPECT_NE(pane().find("reached to "), std::string::npos);
  EXPECT_LT(state().velocity, 40 / 3.6);
}

// The bar moves through the search, the table run and the printed rows, but
// only when its percentage changes: at most 101 positions in each.
TEST_F(AccelerationTest, ProgressMovesOnlyWhenItsPercentageChanges) {
  const int before = sink.progressUpdates();
  EXPECT_EQ(run(1), 0u);
  const int updates = sink.progressUpdates() - before;
  EXPECT_GT(updates, 3);
  EXPECT_LE(updates, 3 * 101);
  EXPECT_GT(tableRows(pane()).size(), 303u);
  EXPECT_FALSE(sink.progressVisible());
}

// Every run starts from its set-up: the same run twice, with another kind in
// between, gives the same report.
TEST_F(AccelerationTest, RunsAreRepeatable) {
  run(4);
  const std::string first = pane();
  settings().simulationKind = 4;
  settings().simulationVariant = 1;
  runSimulation(4);
  run(4);
  EXPECT_EQ(pane(), first);
}

TEST_F(AccelerationTest, GoldenReports) {
  for (bool assisted : {false, true}) {
    if (assisted) withAssist();
    for (int factor = 0; factor < 9; ++factor) {
      sink.clearRecords();
      run(factor);
      expectGolden(std::string("acceleration_") + kFactorNames[factor] + (assisted ? "_assist" : ""),
                   "status: " + status() + "\n" + shortened(pane()));
    }
  }
  // A fatal case: "PEV as maxi" between equal velocities.
  settings().simStartVelocity[1] = settings().simEndVelocity[1];
  sink.clearRecords();
  run(2);
  expectGolden("acceleration_fatal_equal_velocities", "status: " + status() + "\n" + pane());
}

// The Part's fatal and limit cases print their message after the header
// and stop.
TEST_F(AccelerationTest, FatalCasesStopAfterTheirMessage) {
  struct Row {
    const char* name;
    int factor;
    double value;
    uint32_t code;
    const char* message;
  };
  const Row rows[] = {
      {"equal velocities", 2, 0, ResultIllegalInput, "illegal initial variate value\n"},
      {"power below the start", 0, 0, ResultTooShortPower, "too short power or too short accele\n"},
      {"accele below reach", 6, 0.01, ResultAcceleTooHigh, "too hi accele limitted maximum 0.000000\n"},
      {"time beyond reach", 4, 1000, ResultSectorTimeTooLong, "too long sector time limitted maximum "},
      {"distance beyond reach", 5, 5000, ResultDistanceTooLong, "too long distance limitted maximum "},
      {"zero mean power", 1, 0, ResultIllegalInput, "illegal initial variate value\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test_support::setFirstRunSettings();
    applyProfile();
    SettingsRecord& w = settings();
    const std::string name = row.name;
    if (name == "equal velocities") w.simStartVelocity[1] = w.simEndVelocity[1];
    if (name == "power below the start") {
      w.simPower[1] = 100;
      w.simStartVelocity[1] = 35 / 3.6;
    }
    if (name == "accele below reach") w.simAccele[1] = row.value;
    if (name == "time beyond reach") w.simLegTime[1] = row.value;
    if (name == "distance beyond reach") w.simDistance[1] = row.value;
    if (name == "zero mean power") w.simPower[1] = 0;
    sink.clearRecords();
    EXPECT_EQ(run(row.factor), row.code);
    const std::string text = pane();
    const size_t alert = text.find("alert :\n");
    ASSERT_NE(alert, std::string::npos) << text;
    EXPECT_EQ(text.find(row.message, alert), alert + 8) << text;
    EXPECT_EQ(text.find("process of acceleration"), std::string::npos);
    EXPECT_NE(status().find(", with fatal error"), std::string::npos);
  }
  // The limits of the unreachable targets are those of the run at the power
  // for the ending velocity.
  test_support::setFirstRunSettings();
  applyProfile();
  settings().simLegTime[1] = 1000;
  run(4);
  EXPECT_NE(pane().find(format("too long sector time limitted maximum %lf sec\n", state().upperLimit)),
            std::string::npos);
  EXPECT_GT(state().upperLimit, 50.0);
}

TEST_F(AccelerationTest, GravityKeepsTheSmallestReachableAccelerationInG) {
  settings().simGravity[1] = 0.001;  // below what the power for 40 kph gives
  EXPECT_EQ(run(7), ResultAcceleTooHigh);
  const double lowest = state().lowerLimit;
  settings().simAccele[1] = 0.001 * kG;
  EXPECT_EQ(run(6), ResultAcceleTooHigh);
  EXPECT_NEAR(lowest, state().lowerLimit / kG, 1e-12);
  EXPECT_EQ(state().upperLimit, 0.0);
}

// Values the dialog does not accept, from --set or a stored file: a Part
// code and a finite report, never a hang.
TEST_F(AccelerationTest, BadValuesEndWithACodeAndAFiniteReport) {
  struct Row {
    const char* name;
    uint32_t fatalBits;  // expected among the fatal bits (0: any)
  };
  const Row rows[] = {
      {"interval 0", ResultIllegalInput},
      {"negative interval", ResultIllegalInput},
      {"nan drag", 0},
      {"kick on a climb", ResultCannotAccelerate},
      {"no kick from rest", ResultCannotAccelerate},
      {"negative start", ResultIllegalInput},
      {"nan power", ResultIllegalInput},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test_support::setFirstRunSettings();
    SettingsRecord& w = settings();
    const std::string name = row.name;
    if (name == "interval 0" || name == "negative interval") {
      w.processIntervalMode[0] = 1;
      w.recordingInterval[0] = name == "interval 0" ? 0.0 : -0.5;
    }
    if (name == "kick on a climb") {
      w.simInclination[1] = 60;
      w.simPower[1] = 60;
    }
    if (name == "no kick from rest") w.initialKickTime = 0;
    if (name == "negative start") w.simStartVelocity[1] = -3;
    if (name == "nan power") w.simPower[1] = std::nan("");
    applyProfile();
    if (name == "nan drag") profile().wheelResist[0] = std::nan("");
    // The runs of the entered power end with the row's code; the searches
    // with some code of theirs, and a finite report in every case.
    for (int factor : {0, 8, 1, 4}) {
      sink.clearRecords();
      const uint32_t code = run(factor);
      if (factor == 0 || factor == 8) {
        EXPECT_TRUE(isFatal(code)) << factor << " " << code;
        if (row.fatalBits) {
          EXPECT_NE(code & row.fatalBits, 0u) << factor << " " << code;
        }
      }
      EXPECT_FALSE(containsNonFinite(pane())) << pane();
    }
  }
}

// A run that ends in its very first step has no time: means and mean
// acceleration are 0, not 0/0.
TEST_F(AccelerationTest, ARunEndingInItsFirstStepHasFiniteFigures) {
  bool seen = false;
  for (double offset : {0.0005, 0.002, 0.005, 0.01}) {
    test_support::setFirstRunSettings();
    settings().simStartVelocity[1] = 30 / 3.6;
    settings().simulationKind = 1;
    applyProfile();
    setupSimulationState();
    double power = 0;
    powerForVelocity(PowerBasePedaling, 30 / 3.6 + offset, power);
    settings().simPower[1] = power;
    sink.clearRecords();
    const uint32_t code = run(8);
    EXPECT_FALSE(containsNonFinite(pane())) << pane();
    if ((code & ResultPowerFaded) && state().sectorTime == 0) {
      seen = true;
      EXPECT_EQ(state().accel, 0.0);
      EXPECT_EQ(state().meanPedalingPower, 0.0);
      EXPECT_NE(pane().find("reached to 30.000 kph"), std::string::npos);
    }
  }
  EXPECT_TRUE(seen);
}

TEST_F(AccelerationTest, TheTimeLimitEndsARunWithCodeTwo) {
  settings().processIntervalMode[0] = 1;
  settings().recordingInterval[0] = 0.05;
  settings().simEndVelocity[1] = 200 / 3.6;
  applyProfile();
  profile().equivalentTotalMass *= 50;  // a very slow acceleration
  EXPECT_EQ(run(0), ResultNotConverged);
  EXPECT_NE(pane().find("not converged cause illegal initial values\n"), std::string::npos);
}

// The table run stops at the capacity that the plain run gave it, also with
// e-Assist and through the kick phase; the graph never has more rows.
TEST_F(AccelerationTest, TableRunsNeverWritePastTheirCapacity) {
  for (bool assisted : {false, true}) {
    SCOPED_TRACE(assisted);
    if (assisted) withAssist();
    for (int capacity : {0, 3, 10}) {
      settings().simulationKind = 1;
      setupSimulationState();
      simulationState().power = 800;
      simulationState().sectorTime = 10;
      ProcessTable table;
      table.count = capacity;
      ASSERT_TRUE(allocateProcessTable(table));
      GraphRecord graph;
      tableAccelerationMaxiPower(graph, table, true);
      EXPECT_LE(table.count, capacity);
      EXPECT_EQ(table.capacity(), capacity + 1);
      const auto store = loadedGraphStore();
      ASSERT_NE(store, nullptr);
      EXPECT_LE(store->npoints, capacity);
      releaseProcessTable(table);
      releaseGraphRecord(graph);
    }
  }
}

TEST_F(AccelerationTest, AssistedRunsReportTheMotor) {
  withAssist();
  ASSERT_EQ(run(0) & kFatalMask, 0u);
  const SimulationState& s = state();
  EXPECT_GT(s.assistPowerMax, 0.0);
  EXPECT_LE(s.assistPowerMax, profile().maxAssistPower + 1e-9);
  EXPECT_GT(s.assistPowerMean, 0.0);
  EXPECT_NE(pane().find("\te-Assist\t\t\t:"), std::string::npos);
  // The motor helps: the same sprint takes less time than without it.
  const double assistedTime = s.sectorTime;
  settings().motorLocation = 0;
  applyProfile();
  run(0);
  EXPECT_LT(assistedTime, state().sectorTime);
}

TEST_F(AccelerationTest, PedalingPowerCurve) {
  struct Row {
    double cadence, expected;  // W for 800 W at Cm = 120 rpm
  };
  const Row rows[] = {{120, 800}, {60, 600}, {0, 0}, {240, 0}, {300, 0}, {-10, 0}};
  for (const Row& row : rows) EXPECT_DOUBLE_EQ(pedalingPowerOnCurve(800, row.cadence), row.expected) << row.cadence;
  profile().cadencePoweredMax = 0;
  EXPECT_EQ(pedalingPowerOnCurve(800, 60), 0.0);
}

TEST_F(AccelerationTest, StepLengthAndStartingGear) {
  // Auto: 0.5 / r^2 for the ratio at the usual cadence, nearest allowed step.
  const double r = ratioForUsualCadence(40 / 3.6);
  EXPECT_EQ(runTimeStep(0, 0, 40 / 3.6), chooseTimeStep(0.5 / (r * r)));
  EXPECT_EQ(runTimeStep(1, 0.05, 40 / 3.6), 0.05);
  EXPECT_EQ(runTimeStep(1, 0, 40 / 3.6), 0.0);
  EXPECT_EQ(runTimeStep(1, std::nan(""), 40 / 3.6), 0.0);
  EXPECT_EQ(startingGear(0, 7, 0), 0);
  EXPECT_EQ(startingGear(0, 7, 30 / 3.6), findNearestGear(ratioForUsualCadence(30 / 3.6)));
  EXPECT_EQ(startingGear(1, 7, 0), 7);
  EXPECT_EQ(startingGear(1, 99, 0), profile().gearCount - 1);
  EXPECT_EQ(startingGear(1, -4, 0), 0);
}

// The sweep over the dialog's ranges: every report finite.
TEST_F(AccelerationTest, SweepOverTheDialogRangesGivesFiniteReports) {
  const double velocities[][2] = {{0, 40}, {0, 200}, {30, 31}, {199, 200}, {20, 10}};
  const double inclinations[] = {-100, -10, 0, 10, 100};
  const double values[][9] = {
      {0, 0, 0, 0, 0, 0, 0, 0, 0},
      {3000, 3000, 0, 0, 1000, 100000, 10, 1.2, 3000},
      {300, 300, 0, 0, 20, 200, 0.5, 0.05, 300},
  };
  for (const auto& vel : velocities) {
    for (double inc : inclinations) {
      for (const auto& value : values) {
        for (int factor = 0; factor < 9; ++factor) {
          test_support::setFirstRunSettings();
          SettingsRecord& w = settings();
          w.simStartVelocity[1] = vel[0] / 3.6;
          w.simEndVelocity[1] = vel[1] / 3.6;
          w.simInclination[1] = inc;
          w.simPower[1] = value[factor == 1 ? 1 : factor == 8 ? 8 : 0];
          w.simLegTime[1] = value[4];
          w.simDistance[1] = value[5];
          w.simAccele[1] = value[6];
          w.simGravity[1] = value[7];
          w.initialKickTime = vel[0] == 0 ? 1.0 : 0.0;
          applyProfile();
          sink.clearRecords();
          run(factor);
          ASSERT_FALSE(containsNonFinite(pane())) << factor << " " << vel[0] << ">" << vel[1] << " at " << inc << "\n"
                                                  << pane();
        }
      }
    }
  }
}

}  // namespace
}  // namespace velkora
