#include "simulation/coasting.h"

#include <cmath>

#include "physics/gear_table.h"
#include "physics/resistances.h"
#include "physics/solvers.h"
#include "report_checks.h"
#include "simulation/motion_integration.h"
#include "simulation_fixture.h"

namespace velkora {
namespace {

using testing::containsNonFinite;
using testing::expectGolden;
using testing::format;
using testing::shortened;
using testing::tableRows;

constexpr double kG = 9.80665;

class CoastingTest : public testing::SimulationTest {
 protected:
  uint32_t run(int target, int limitation) {
    settings().simulationKind = 4;
    settings().simulationVariant = target;
    settings().inclinationOption = limitation;
    return runSimulation(4);
  }
  // Resistance power at the wheel straight from the physics core, at the
  // state's inclination.
  static double resistance(double v) {
    prepareSlopeForces();
    double p = 0;
    resistancePowerAtWheel(v, p);
    return p;
  }
  // The velocity where the resistance power changes sign, by bisection.
  static double poisedByBisection() {
    double lo = 0.5, hi = 60;
    for (int i = 0; i < 200; ++i) {
      const double mid = (lo + hi) / 2;
      (resistance(mid) < 0 ? lo : hi) = mid;
    }
    return lo;
  }
  // Coasting from v0 over a distance with a small explicit step, from the
  // physics core only: the power balance Mi v dv/dt = -R(v).
  static double coastedVelocity(double v0, double distance) {
    const double mi = profileRecord().equivalentTotalMass;
    const double m = profileRecord().riderBikeMass;
    const double h = 0.001;
    double v = v0, x = 0;
    while (x < distance) {
      const double a =
          v == 0 ? -std::sin(std::atan(simulationState().inclination / 100)) * m * kG / mi : -resistance(v) / (mi * v);
      x += v * h + a * h * h / 2;
      v += a * h;
    }
    return v;
  }
};

TEST_F(CoastingTest, PoisedVelocityIsWhereTheWheelPowerChangesSign) {
  // First run: -7 %, from rest, no limitation.
  ASSERT_EQ(run(0, 0), 0u);
  const double found = state().velocity;
  settings().simulationKind = 4;
  setupSimulationState();
  EXPECT_NEAR(found, poisedByBisection(), 0.001 / 3.6);
  EXPECT_NEAR(found * 3.6, 57.97, 0.05);
  EXPECT_NE(pane().find(format("\tfinal poised velocity\t:%9.3lf kph\n", found * 3.6)), std::string::npos);
}

// The poised velocity is reported also when the coasting run starts from
// elsewhere (here just above the poised velocity: the run ends at once).
TEST_F(CoastingTest, UnlimitedRunReportsThePoisedVelocityNotTheCoastingEnd) {
  settings().simStartVelocity[4] = 40 / 3.6;
  ASSERT_EQ(run(0, 0), 0u);
  EXPECT_NEAR(state().velocity * 3.6, 57.97, 0.05);
  settings().simStartVelocity[4] = 70 / 3.6;
  ASSERT_EQ(run(0, 0), 0u);
  EXPECT_NEAR(state().velocity * 3.6, 57.97, 0.05);
  // Above the poised velocity the bicycle slows at once: the run stops in
  // its first step, which neither the run nor the table counts.
  EXPECT_TRUE(tableRows(pane()).empty()) << pane();
  EXPECT_NE(pane().find("\tprocess of inclination and velocity powered zero as follows\n"), std::string::npos);
  EXPECT_EQ(state().sectorTime, 0.0);
  EXPECT_EQ(state().accel, 0.0);
  EXPECT_FALSE(containsNonFinite(pane()));
}

// The gradient that poises 40 kph: the signed wheel power makes the search
// turn back where the slope wins (about -3.51 %, not the -4 % where the
// clamped chain power first reads 0).
TEST_F(CoastingTest, PoisedInclinationForFortyKph) {
  ASSERT_EQ(run(1, 0), 0u);
  const double found = state().inclination;
  EXPECT_NEAR(found, -3.51, 0.01);
  // Independently: the gradient where the power at 40 kph changes sign.
  settings().simulationKind = 4;
  setupSimulationState();
  double lo = -10, hi = 0;
  for (int i = 0; i < 100; ++i) {
    const double mid = (lo + hi) / 2;
    simulationState().inclination = mid;
    (resistance(40 / 3.6) < 0 ? lo : hi) = mid;
  }
  EXPECT_NEAR(found, lo, 1e-4);
  EXPECT_NE(pane().find(format("\tinclination\t\t\t:%9.3lf per\n", found)), std::string::npos);
  EXPECT_NE(pane().find("\tfinal poised velocity\t:   40.000 kph\n"), std::string::npos);
}

TEST_F(CoastingTest, LimitedRunsEndOnTheirDistanceOrTime) {
  // 300 m from rest on -7 %.
  ASSERT_EQ(run(0, 1), 0u);
  EXPECT_NEAR(state().distance, 300.0, 1e-9);
  const double reached = state().velocity;
  settings().simulationKind = 4;
  setupSimulationState();
  EXPECT_NEAR(reached, coastedVelocity(0, 300), 0.05 / 3.6);
  EXPECT_NE(pane().find("-- starting velocity is  0.000 kph, limitted 300.000 m\n"), std::string::npos);

  // 30 s with the 0.1 s step: exactly 30 s.
  settings().simLegTime[4] = 30;
  ASSERT_EQ(run(0, 2), 0u);
  EXPECT_NEAR(state().sectorTime, 30.0, 1e-9);
  EXPECT_NE(pane().find("\tsector time\t\t\t:   30.000 sec\n"), std::string::npos);
  const auto rows = tableRows(pane());
  ASSERT_FALSE(rows.empty());
  EXPECT_NEAR(rows.back().time, 30.0, 1e-9);
  EXPECT_EQ(rows.size(), 301u);
}

// The gear of a row only labels it: the one a rider would be in at the
// row's velocity, with the cadence of that velocity; the final row too.
TEST_F(CoastingTest, EveryRowShowsTheCadenceOfItsOwnVelocity) {
  const double circumference = profile().wheelCircumference[1];
  for (int target : {0, 1}) {
    for (int limitation : {0, 1, 2}) {
      SCOPED_TRACE(format("target %d, limitation %d", target, limitation));
      test_support::setFirstRunSettings();
      settings().simStartVelocity[4] = 8;
      applyProfile();
      sink.clearRecords();
      ASSERT_EQ(run(target, limitation), 0u);
      const auto rows = tableRows(pane());
      ASSERT_GT(rows.size(), 10u);
      for (size_t i = 0; i < rows.size(); ++i) {
        const double ratio = double(rows[i].front) / rows[i].rear;
        EXPECT_NEAR(rows[i].cadence, rows[i].kph / 3.6 * 60000 / (circumference * ratio),
                    5e-4 + 5e-4 / 3.6 * 60000 / (circumference * ratio) + 1e-9)
            << "row " << i << " at " << rows[i].time << " s";
      }
      if (limitation == 0) continue;  // the report's velocity is the poised one
      const GearState last = gearStateAt(findNearestGear(ratioForUsualCadence(state().velocity)), state().velocity);
      EXPECT_EQ(rows.back().front, last.chainringTeeth);
      EXPECT_EQ(rows.back().rear, last.sprocketTeeth);
      EXPECT_NEAR(rows.back().cadence, last.cadence, 5e-4 + 1e-9);
    }
  }
}

// The limited runs once more by their own rules, from the physics core
// only: the 0.1 s step with the resistance averaged over the step, the load
// shares re-evaluated without thrust, and the last step taken back by its
// overshoot. The reported figures must be the same to far below their
// printed digits.
TEST_F(CoastingTest, LimitedRunsAgreeWithAnIndependentIntegration) {
  struct Row {
    int limitation;
    double limit;
  };
  for (const Row row : {Row{1, 300.0}, Row{2, 60.0}, Row{2, 30.0}}) {
    SCOPED_TRACE(row.limitation);
    SCOPED_TRACE(row.limit);
    resetProcessState();
    test_support::setFirstRunSettings();
    applyProfile();
    platform::install(&sink);
    settings().simulationKind = 4;
    (row.limitation == 1 ? settings().simDistance[4] : settings().simLegTime[4]) = row.limit;
    setupSimulationState();
    SimulationState& s = state();
    ASSERT_EQ(s.accelIntervalMode == 1 ? s.accelInterval : 0.1, 0.1);
    const double h = 0.1, v0 = s.startVelocity;
    const double mi = profile().equivalentTotalMass, m = profile().riderBikeMass;
    double v = 0, x = 0, t = 0;
    // The plain run sizes the table, the table run repeats it: twice.
    for (int pass = 0; pass < 2; ++pass) {
      double holding = 0;
      powerForVelocity(PowerBaseThrust, v0, holding);
      prepareSlopeForces();
      double r = 0;
      resistancePowerAtWheel(v0, r);
      v = v0, x = 0, t = 0;
      double a = 0;
      for (int steps = 0; steps < 100000; ++steps) {
        const double before = r;
        resistancePowerAtWheel(v + a * h, r);
        a = v == 0 ? -std::sin(std::atan(s.inclination / 100)) * m * kG / mi : -(before + r) / 2 / (mi * v);
        computeRollingCoefficient(0);
        x += (v + a * h / 2) * h;
        v += a * h;
        double tau = -1;
        if (row.limitation == 1 && x >= row.limit) tau = (x - row.limit) / v;
        if (row.limitation == 2 && t >= row.limit - h) tau = t - (row.limit - h);
        if (tau >= 0) {
          x -= tau * v;
          v -= tau * a;
          t += h - tau;
          break;
        }
        t += h;
      }
    }
    ASSERT_EQ(run(0, row.limitation), 0u);
    EXPECT_NEAR(state().velocity, v, 1e-9);
    EXPECT_NEAR(state().distance, x, 1e-9);
    EXPECT_NEAR(state().sectorTime, t, 1e-9);
    EXPECT_NE(pane().find(format("\t%s\t\t:%9.3lf kph\n", "ending velocity", v * 3.6)), std::string::npos) << pane();
  }
}

TEST_F(CoastingTest, GradientSearchesForADistanceOrATime) {
  // 40 kph after 300 m from rest.
  const uint32_t code = run(1, 1);
  EXPECT_EQ(code & kFatalMask, 0u);
  const double inclination = state().inclination;
  EXPECT_NEAR(state().velocity * 3.6, 40.0, 0.04);
  settings().simulationKind = 4;
  setupSimulationState();
  simulationState().inclination = inclination;
  EXPECT_NEAR(coastedVelocity(0, 300) * 3.6, 40.0, 0.1);
  // The graph is filled for these targets whatever the preference.
  settings().expressGraph = 0;
  EXPECT_EQ(run(1, 2) & kFatalMask, 0u);
  EXPECT_NEAR(state().velocity * 3.6, 40.0, 0.04);
  EXPECT_NE(loadedGraphStore(), nullptr);
}

TEST_F(CoastingTest, TooFlatAndTooSlow) {
  settings().simInclination[4] = -0.1;
  EXPECT_EQ(run(0, 0), ResultGradientTooSmall);
  EXPECT_EQ(state().velocity, 0.0);
  EXPECT_NE(pane().find("alert :\ntoo small gradient for rolling\n"), std::string::npos);
  EXPECT_EQ(pane().find("process of"), std::string::npos);
  settings().simVelocity[4] = 0;
  EXPECT_EQ(run(1, 0), ResultVelocityTooSmall);
  EXPECT_NE(pane().find("alert :\ntoo small velocity for rolling\n"), std::string::npos);
}

TEST_F(CoastingTest, GoldenReports) {
  for (int target : {0, 1}) {
    for (int limitation : {0, 1, 2}) {
      sink.clearRecords();
      run(target, limitation);
      expectGolden(format("coasting_%s_%s", target == 0 ? "final_velocity" : "inclination",
                          limitation == 0   ? "none"
                          : limitation == 1 ? "distance"
                                            : "time"),
                   "status: " + status() + "\n" + shortened(pane()));
    }
  }
  settings().simInclination[4] = 0;
  sink.clearRecords();
  run(0, 0);
  expectGolden("coasting_too_flat", "status: " + status() + "\n" + pane());
}

TEST_F(CoastingTest, BadValuesEndWithACodeAndAFiniteReport) {
  struct Row {
    const char* name;
    uint32_t code;
  };
  const Row rows[] = {
      {"interval 0", ResultIllegalInput},
      {"nan drag", 0},
      {"negative start", ResultIllegalInput},
      {"limitation 7", ResultIllegalInput},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (int target : {0, 1}) {
      for (int limitation : {0, 1, 2}) {
        test_support::setFirstRunSettings();
        SettingsRecord& w = settings();
        const std::string name = row.name;
        if (name == "interval 0") {
          w.processIntervalMode[0] = 1;
          w.recordingInterval[0] = 0;
        }
        if (name == "negative start") w.simStartVelocity[4] = -5;
        applyProfile();
        if (name == "nan drag") profile().wheelResist[1] = std::nan("");
        sink.clearRecords();
        const uint32_t code = run(target, name == "limitation 7" ? 7 : limitation);
        EXPECT_FALSE(containsNonFinite(pane())) << pane();
        if (row.code) {
          EXPECT_NE(code & row.code, 0u) << target << " " << limitation << " " << code;
        } else {
          EXPECT_NE(code, 0u) << target << " " << limitation;
        }
      }
    }
  }
}

// The sweep over the dialog's ranges: every report finite.
TEST_F(CoastingTest, SweepOverTheDialogRangesGivesFiniteReports) {
  for (int target : {0, 1}) {
    for (int limitation : {0, 1, 2}) {
      for (double kph : {0.0, 200.0}) {
        for (double inclination : {-100.0, -7.0, 0.0, 100.0}) {
          for (double start : {0.0, 200.0}) {
            // The longest runs (1000 s, 100 km) only without a search.
            for (double amount : {0.0, target == 0 ? 1000.0 : 60.0}) {
              test_support::setFirstRunSettings();
              SettingsRecord& w = settings();
              w.simVelocity[4] = kph / 3.6;
              w.simInclination[4] = inclination;
              w.simStartVelocity[4] = start / 3.6;
              w.simDistance[4] = amount * 100;
              w.simLegTime[4] = amount;
              applyProfile();
              sink.clearRecords();
              run(target, limitation);
              ASSERT_FALSE(containsNonFinite(pane()))
                  << target << " " << limitation << " " << kph << " " << inclination << "\n"
                  << pane();
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace velkora
