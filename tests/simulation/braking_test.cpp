#include "simulation/braking.h"

#include <algorithm>
#include <cmath>

#include "physics/brake_heat.h"
#include "physics/resistances.h"
#include "physics/simulation_state.h"
#include "simulation/graph_store.h"
#include "simulation/motion_integration.h"
#include "simulation/report_format.h"
#include "simulation_fixture.h"

namespace velkora {
namespace {

using testing::format;

constexpr double kG = 9.80665;

class BrakingTest : public testing::SimulationTest {
 protected:
  void SetUp() override {
    SimulationTest::SetUp();
    settings().simulationKind = 3;
  }

  uint32_t run(int pattern) {
    settings().simulationVariant = pattern;
    sink.clearRecords();
    sink.clearPane(platform::kLowerPane);
    return runSimulation(3);
  }

  static std::string title(const char* pattern) { return format("\n pattern braking '%s'\n", pattern); }

  // The energy lines and brake table from the values the run left.
  static std::string energy() {
    const BrakeEnergy& e = brakeEnergy();
    const ProfileRecord& p = profileRecord();
    const bool joule = e.airDragQuantity < 10000 && e.rollingDragQuantity < 10000 && e.potentialEnergy < 10000 &&
                       e.startKineticEnergy < 10000 && e.endKineticEnergy < 10000;
    const double k = joule ? 1 : 1000;
    const char* u = joule ? " J" : " kJ";
    std::string t = "\n" + format("\t%s\t\t:%9.3lf%s\n", "air drag quantity", e.airDragQuantity / k, u) +
                    format("\t%s\t:%9.3lf%s\n", "rolling drag quantity", e.rollingDragQuantity / k, u) +
                    format("\t%s\t\t:%9.3lf%s\n", "potential energy", e.potentialEnergy / k, u) +
                    format("\t%s\t:%9.3lf%s\n", "starting kinetic energy", e.startKineticEnergy / k, u) +
                    format("\t%s\t:%9.3lf%s\n", "ending kinetic energy", e.endKineticEnergy / k, u) + "\n" +
                    format("\t\t\t\t\t %9s    ,%9s    ,%9s    ,%9s\n", "celsius", "heat", "radiate", "residual");
    const bool kilo = p.brakeHeat[0] >= 10000;
    const double h = kilo ? 1000 : 1;
    const char* row = kilo ? "\t%s%s\t\t:%9.1lf C  ,%9.3lf kJ ,%9.3lf kJ ,%9.3lf kJ\n"
                           : "\t%s%s\t\t:%9.1lf C  ,%9.3lf J  ,%9.3lf J  ,%9.3lf J\n";
    const char* names[] = {"front", "rear"};
    for (int b = 0; b < 2; ++b)
      t += format(row, names[b], " brake heat", p.brakeTemperature[b], p.brakeHeat[b] / h, p.brakeRadiate[b] / h,
                  (p.brakeHeat[b] + p.brakeRadiate[b]) / h);
    t += format("\t-- outside air temperature is %4.1lf C. radiate means both of convective and radiant\n",
                p.temperature);
    return t;
  }

  // The figures of patterns 0 and 1.
  static std::string figures() {
    const SimulationState& s = simulationState();
    std::string t = "\n" + format("\t\t\t\t\t %9s    ,%9s    ,%9s    ,%9s\n", "mean", "maximal", "torque", "force");
    if (std::fabs(s.maxThrustPower) < 10000)
      t += format("\t%s\t:%9.3lf W  ,%9.3lf W  ,%9.3lf Nm ,%9.3lf kgf\n", "braking thrust power", s.meanThrustPower,
                  s.maxThrustPower, s.meanWheelTorque, s.meanThrustForce);
    else
      t += format("\t%s\t:%9.3lf kW ,%9.3lf kW ,%9.3lf Nm ,%9.3lf kgf\n", "braking thrust power",
                  s.meanThrustPower / 1000, s.maxThrustPower / 1000, s.meanWheelTorque, s.meanThrustForce);
    const char* acc = "\t%s\t\t\t:%9.3lfmpss,%9.3lfkphs,%9.3lf G\n";
    t += "\n" + format("\t%s\t\t\t:%9.3lf sec\n", "sector time", s.sectorTime) +
         format(acc, "mean accele", s.accel, s.accel * 3.6, s.accel / kG) +
         format(acc, "-- maximal", s.maxAccel, s.maxAccel * 3.6, s.maxAccel / kG) +
         format("\t%s\t\t\t:%9.3lf m\n", "distance", s.distance);
    return t;
  }

  static std::string movingLine() {
    const SimulationState& s = simulationState();
    const int seconds = static_cast<int>(std::trunc(s.sectorTime + 0.5));
    return "\n" + format("\tin case of distance(moving) is %1.0lf m, time is %d sec(%s) as follows:\n",
                         patternBrakingGroup().brakingTotalDistance, seconds, formatDuration(seconds).c_str());
  }

  // The pane from the report's start up to the end of the report (before
  // the tables).
  std::string report() const {
    const std::string text = pane();
    size_t tables = text.find("\n\n\tprocess of");
    if (tables == std::string::npos) tables = text.find("\n\n\tcumulative data");
    return tables == std::string::npos ? text : text.substr(0, tables);
  }

  // Energy that went anywhere (J): into the brakes and the drags, against
  // what the bike lost in height and speed.
  static double energyImbalance() {
    const BrakeEnergy& e = brakeEnergy();
    const ProfileRecord& p = profileRecord();
    const double sink = p.brakeHeat[0] + p.brakeHeat[1] + e.airDragQuantity + e.rollingDragQuantity;
    const double source = e.potentialEnergy + e.startKineticEnergy - e.endKineticEnergy;
    return std::fabs(sink - source) / source;
  }
};

TEST_F(BrakingTest, ConstantForceFromSeventyToThirtyOnRims) {
  // First run: -30 kgf from 70 to 30 kph on the flat, carbon rims 350 g.
  EXPECT_EQ(run(0), 0u);
  const SimulationState& s = state();
  EXPECT_EQ(status(), "status : pattern braking 'constant force braking'");
  EXPECT_EQ(report(), title("constant force braking") +
                          " -- inclination 0.000 per, constant force -30.0 kgf from 70.0 kph to 30.0 kph\n" +
                          figures() + energy() + "\n\n");
  // Independent figures: the mean deceleration lies between the braking
  // force alone and the force plus all the drag at 70 kph; the distance is
  // that of a nearly constant deceleration; the energy is conserved.
  const double mi = profile().equivalentTotalMass;
  EXPECT_LT(s.accel, -30 * kG / mi);
  EXPECT_GT(s.accel, -30 * kG / mi - 1.0);
  EXPECT_NEAR(s.accel, (30 - 70) / 3.6 / s.sectorTime, 1e-12);
  EXPECT_NEAR(s.distance, (70 + 30) / 3.6 / 2 * s.sectorTime, 0.5);
  EXPECT_NEAR(s.maxThrustPower, -30 * kG * 70 / 3.6, 1e-9);
  EXPECT_NEAR(s.meanThrustForce, -30, 1e-9);
  EXPECT_LT(energyImbalance(), 0.01);
  EXPECT_NEAR(brakeEnergy().startKineticEnergy, mi * std::pow(70 / 3.6, 2) / 2, 1e-9);
  // The front brake takes the larger share, the rear the rest.
  const ProfileRecord& p = profile();
  EXPECT_NEAR(p.brakeHeat[0] / (p.brakeHeat[0] + p.brakeHeat[1]), p.frictionShare[0], 0.02);
  EXPECT_NEAR(p.brakeTemperature[0], (p.brakeHeat[0] + p.brakeRadiate[0]) / (0.91 * 350) + 20,
              0.5);  // stored at the last heat step

  // The process table: braking title, W, the first row at 70 kph, the final
  // row at 30 kph at the sector time.
  const std::string text = pane();
  const std::string header =
      "\n\n\tprocess of braking powered (wheel)thrust based as follows\n\n" +
      format("%8s,%8s,%9s,%8s,%8s,%8s,%8s,%6s,%6s,%8s\n", "time", "velocity", "power", "torque", "force", "accele",
             "distance", "gear", "ratio", "cadence") +
      format("%8s,%8s,%9s,%8s,%8s,%8s,%8s,%6s,%6s,%8s\n", "sec", "kph", "W", "Nm", "kgf", "mpss", "m", "t", "", "rpm");
  ASSERT_NE(text.find(header), std::string::npos);
  EXPECT_NE(text.find(header + "   0.000,  70.000,"), std::string::npos);
  const std::string last = format("%8.3lf,  30.000,", s.sectorTime);
  EXPECT_NE(text.find("\n" + last), std::string::npos) << last;
  EXPECT_EQ(text.substr(text.size() - 1), "\n");
  const int rows = static_cast<int>(
      std::count(text.begin() + static_cast<long>(text.find(header) + header.size()), text.end(), '\n'));
  EXPECT_EQ(rows, static_cast<int>(std::ceil(s.sectorTime / 0.01)) + 1);
}

TEST_F(BrakingTest, DiscBrakesHeatTheirLighterRotorsMore) {
  run(0);
  const double rimFront = profile().brakeTemperature[0];
  settings().brakeSystem[0] = settings().brakeSystem[1] = 1;  // stainless rotors of 100 g
  applyProfile();
  EXPECT_EQ(run(0), 0u);
  const ProfileRecord& p = profile();
  EXPECT_GT(p.brakeTemperature[0], rimFront);
  for (int b = 0; b < 2; ++b)
    EXPECT_NEAR(p.brakeTemperature[b], (p.brakeHeat[b] + p.brakeRadiate[b]) / (0.499 * 100) + 20, 0.5) << b;
  EXPECT_EQ(report(), title("constant force braking") +
                          " -- inclination 0.000 per, constant force -30.0 kgf from 70.0 kph to 30.0 kph\n" +
                          figures() + energy() + "\n\n");
}

TEST_F(BrakingTest, CriticalFullBrakingUsesTheGripAndReportsInJoule) {
  settings().simStartVelocity[3] = 50 / 3.6;
  settings().simEndVelocity[3] = 0;
  EXPECT_EQ(run(1) & 0xFFFF, 0u);
  const SimulationState& s = state();
  const ProfileRecord& p = profile();
  // The force found uses the grip of the shifted load, not more.
  EXPECT_LE(std::fabs(s.force), p.frictionCoefficientCombined * p.riderBikeMass + 0.1);
  EXPECT_GT(std::fabs(s.force), 0.5 * p.riderBikeMass);
  EXPECT_NEAR(s.velocity, 0, 1e-12);
  EXPECT_LT(energyImbalance(), 0.01);
  // 6.6 kJ of kinetic energy: the summary stays in J.
  EXPECT_LT(brakeEnergy().startKineticEnergy, 10000);
  EXPECT_NE(pane().find("\tstarting kinetic energy\t: "), std::string::npos);
  EXPECT_EQ(report(), title("critical full braking") +
                          " -- inclination 0.000 per, critical full braking from 50.0 kph to 0.0 kph\n" + figures() +
                          energy() + "\n\n");
  EXPECT_NE(energy().find(" J\n"), std::string::npos);
}

TEST_F(BrakingTest, CriticalFullBrakingFromSeventyPrintsKilowatt) {
  EXPECT_EQ(run(1) & 0xFFFF, 0u);
  EXPECT_LE(state().maxThrustPower, -10000);
  EXPECT_EQ(state().tableInKilowatt, 1);
  EXPECT_EQ(report(), title("critical full braking") +
                          " -- inclination 0.000 per, critical full braking from 70.0 kph to 30.0 kph\n" + figures() +
                          energy() + "\n\n");
  EXPECT_NE(pane().find("     sec,     kph,       kW,"), std::string::npos);
}

TEST_F(BrakingTest, ConstantVelocityDownTheDescentBrakes) {
  // First run: 30 kph on -7 % over 5 km. The slope pulls harder than the
  // drag, so the brakes hold: no "no need braking" with 5.0 kph.
  EXPECT_EQ(run(2), 0u);
  const SimulationState& s = state();
  EXPECT_LT(s.force, 0);
  EXPECT_EQ(s.sectorTime, 600);
  EXPECT_EQ(
      report(),
      title("constant velocity braking") +
          format(" -- inclination -7.000 per, velocity is constant 30.0 kph due to braking %3.1lf kgf\n", s.force) +
          movingLine() + energy() + "\n\n");
  // All of the height goes into the brakes and the drags.
  EXPECT_LT(energyImbalance(), 0.001);
  // The force balances gravity against rolling and air drag at 30 kph.
  const double wheel = s.rollingDragPower + s.airDragPower + s.gradientDragPower;
  EXPECT_NEAR(s.force * kG * 30 / 3.6, wheel, std::fabs(wheel) * 0.01);
}

TEST_F(BrakingTest, ConstantVelocityOnTooFlatARoadOrWithoutBrakingNeed) {
  settings().brakingPatternValue[2] = -0.2;  // rolling resistance alone holds the bike
  EXPECT_EQ(run(2), ResultGradientTooSmall);
  EXPECT_EQ(pane(), title("constant velocity braking") + " -- inclination -0.200 per, velocity is constant 30.0 kph\n" +
                        "alert :\ntoo small gradient for rolling\n");
  EXPECT_EQ(status(), "status : pattern braking 'constant velocity braking', with fatal error");
  // 70 kph on -7 %: faster than the bike coasts, nothing to brake. The
  // message names the coasting velocity.
  settings().brakingPatternValue[2] = -7;
  settings().simEndVelocity[3] = 70 / 3.6;
  EXPECT_EQ(run(2), ResultNoBrakingNeeded);
  const double poise = state().velocity;
  EXPECT_GT(poise * 3.6, 50);
  EXPECT_LT(poise * 3.6, 65);
  EXPECT_NE(pane().find(format("no need braking cause maximal velocity is %3.1lf kph as ending poised\n", poise * 3.6)),
            std::string::npos);
  // At the poise the slope and all drag cancel.
  EXPECT_NEAR(wheelResistancePower(poise), 0, 0.001);
}

TEST_F(BrakingTest, IntermittentBrakingSectorsWithAndWithoutRemainder) {
  EXPECT_EQ(run(3) & 0xFFFF, 0u);
  const std::string text = pane();
  // 5000 m in 300 m intervals: 16 sectors of two rows and a remainder of
  // 200 m, coasted in one row.
  const std::string head =
      "\n\n\tcumulative data of motion and front brake heat at the end of each sector\n"
      "\t-- odd sector is acceleration powered zero, even sector is spot braking\n\n" +
      format("%9s,%9s,%9s,%9s,%9s,%9s,%9s,%9s,%9s\n", "sector", "time", "distance", "velocity", "f.brake", "r.brake",
             "f.heat", "f.radiate", "f.residual") +
      format("%9s %9s,%9s,%9s,%9s,%9s,%9s.%9s,%9s\n", "", "sec", "m", "kph", "Cel", "Cel", "kJ", "kJ", "kJ");
  const size_t at = text.find(head);
  ASSERT_NE(at, std::string::npos);
  const std::string rows = text.substr(at + head.size());
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 33);
  EXPECT_NE(rows.find(format("%9d,", 32)), std::string::npos);
  EXPECT_NE(rows.find(",   4800.0,   30.000,"), std::string::npos);
  EXPECT_NE(rows.find(format("%9d,", 33)), std::string::npos);
  EXPECT_NE(rows.find(",   5000.0,"), std::string::npos);
  EXPECT_EQ(report(), title("intermittent braking") +
                          " -- inclination -7.000 per, intermittent braking -30.0 kgf to 30.0 kph for every 300.0 m\n" +
                          movingLine() + energy() + "\n\n");
  EXPECT_LT(energyImbalance(), 0.03);  // coasting steps of 0.1 s

  // 3000 m: exactly ten intervals, 20 rows and no remainder row.
  settings().brakingTotalDistance = 3000;
  EXPECT_EQ(run(3) & 0xFFFF, 0u);
  const std::string exact = pane().substr(pane().find(head) + head.size());
  EXPECT_EQ(std::count(exact.begin(), exact.end(), '\n'), 20);
  EXPECT_NE(exact.find(format("%9d,", 20)), std::string::npos);
  EXPECT_NE(exact.find(",   3000.0,   30.000,"), std::string::npos);
}

TEST_F(BrakingTest, IntermittentBrakingCodes) {
  // The poised velocity of the default descent: about 58 kph, not the 40
  // kph of a clamped wheel power.
  settings().simEndVelocity[3] = 60 / 3.6;
  EXPECT_EQ(run(3), ResultNoBrakingNeeded);
  EXPECT_NEAR(state().velocity * 3.6, 58, 3);
  EXPECT_NE(pane().find("no need braking cause maximal velocity is 5"), std::string::npos);
  // A braking part longer than the interval.
  settings().simEndVelocity[3] = 30 / 3.6;
  settings().brakingIntervalDistance = 10;
  EXPECT_EQ(run(3), ResultBrakingIntervalTooShort);
  EXPECT_NE(pane().find("too large inclination or too small braking force or too short interval\n"), std::string::npos);
  // A force that the slope holds before the braking velocity.
  settings().brakingIntervalDistance = 300;
  settings().simForce[3] = -2;
  EXPECT_EQ(run(3), ResultBrakingIntervalTooShort);
  // No interval at all.
  settings().simForce[3] = -30;
  settings().brakingIntervalDistance = 0;
  EXPECT_EQ(run(3), ResultBrakingIntervalTooShort);
}

TEST_F(BrakingTest, StartingFromRestOrStandingStillEndsWithADefinedResult) {
  // Braking velocity 0: the coasting parts start from rest on the slope.
  settings().simEndVelocity[3] = 0;
  const uint32_t code = run(3);
  EXPECT_EQ(code & 0xFFFF, 0u);
  EXPECT_FALSE(testing::containsNonFinite(pane()));
  // Holding 0 kph with a tail wind is no braking run.
  settings().windSpeed = -5;
  applyProfile();
  EXPECT_EQ(run(2), ResultVelocityTooSmall);
  EXPECT_NE(pane().find("too small velocity for rolling\n"), std::string::npos);
  EXPECT_FALSE(testing::containsNonFinite(pane()));
  // Wrong velocity order.
  settings().simStartVelocity[3] = 20 / 3.6;
  settings().simEndVelocity[3] = 30 / 3.6;
  for (int pattern : {0, 1}) {
    EXPECT_EQ(run(pattern), ResultIllegalInput) << pattern;
    EXPECT_NE(pane().find("alert :\nillegal initial variate value\n"), std::string::npos);
  }
}

TEST_F(BrakingTest, GraphsStayInsideTheirBudget) {
  settings().expressGraph = 1;
  // 100 km at 1 kph: 3.6 million heat steps, the graph thinned evenly.
  settings().simEndVelocity[3] = 1 / 3.6;
  settings().brakingPatternValue[2] = -20;
  settings().brakingTotalDistance = 100000;
  EXPECT_EQ(run(2), 0u);
  EXPECT_EQ(state().sectorTime, 360000);
  auto g = loadedGraphStore();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->nseries, 5);
  EXPECT_LE(g->npoints, kBrakingGraphBudget + 1);
  EXPECT_GT(g->npoints, kBrakingGraphBudget / 2);
  EXPECT_EQ(g->at(0, 0), 0);  // the first point is the start
  EXPECT_GT(g->at(g->npoints - 1, 0), 359000);
  EXPECT_FALSE(testing::containsNonFinite(pane()));

  // The constant-force graph has a point per step.
  releaseGraphStore();
  EXPECT_EQ(run(0), 0u);
  g = loadedGraphStore();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->npoints, static_cast<int>(std::ceil(state().sectorTime / 0.01)));
  EXPECT_STREQ(g->seriesNames[3].text, "front brake Cel");
  EXPECT_EQ(g->at(0, 1), 70);
  EXPECT_EQ(g->at(0, 3), 20);  // cold brakes at the start
  EXPECT_GT(g->at(g->npoints - 1, 3), 30);
}

TEST_F(BrakingTest, RimTemperaturesOfAPlausibleSize) {
  // 2 km of 10 % at 30 kph: about 130 kJ of height, a third into the air and
  // the tyres, the rest into rims of 318 J/K each, which give most of it off.
  settings().simEndVelocity[3] = 30 / 3.6;
  settings().brakingPatternValue[2] = -10;
  settings().brakingTotalDistance = 2000;
  EXPECT_EQ(run(2), 0u);
  const ProfileRecord& p = profile();
  EXPECT_NEAR(brakeEnergy().potentialEnergy, std::sin(std::atan(0.1)) * p.riderBikeMass * 2000 * kG, 1e-6);
  EXPECT_GT(p.brakeTemperature[0], 40);
  EXPECT_LT(p.brakeTemperature[0], 120);
  EXPECT_GT(p.brakeTemperature[0], p.brakeTemperature[1]);  // the front brake takes more
  // Without any cooling the front rim would be far hotter.
  EXPECT_LT(p.brakeTemperature[0], 20 + p.brakeHeat[0] / (0.91 * 350));
  // Full braking from 50 kph to rest: the 6.6 kJ of motion warm the front
  // rim by some 15 to 20 K.
  settings().simStartVelocity[3] = 50 / 3.6;
  settings().simEndVelocity[3] = 0;
  EXPECT_EQ(run(1) & 0xFFFF, 0u);
  EXPECT_GT(p.brakeTemperature[0], 30);
  EXPECT_LT(p.brakeTemperature[0], 45);
}

TEST_F(BrakingTest, SweepOverTheDialogRangesPrintsNoNan) {
  const double forces[] = {-100, -30, -1, 0};
  const double starts[] = {0, 70, 200};
  const double ends[] = {0, 30, 200};
  const double slopes[] = {-100, -10, -0.5, 0, 30};
  const double distances[][2] = {{300, 5000}, {0, 0}, {100000, 100000}};
  int runs = 0;
  for (int pattern = 0; pattern < 4; ++pattern)
    for (double force : forces)
      for (double start : starts)
        for (double end : ends)
          for (double slope : slopes)
            for (const auto& d : distances) {
              // Long constant-velocity runs only at their slowest case above.
              if (pattern == 2 && d[1] > 5000 && end < 30) continue;
              settings().simForce[3] = force;
              settings().simStartVelocity[3] = start / 3.6;
              settings().simEndVelocity[3] = end / 3.6;
              settings().brakingPatternValue[pattern] = slope;
              settings().brakingIntervalDistance = d[0];
              settings().brakingTotalDistance = d[1];
              run(pattern);
              ++runs;
              ASSERT_FALSE(testing::containsNonFinite(pane()))
                  << pattern << " " << force << " " << start << " " << end << " " << slope << " " << d[0] << "\n"
                  << pane().substr(0, 2000);
            }
  EXPECT_GT(runs, 400);
}

// --- figures from a hand-written run ------------------------------------------
//
// The braking run and the brake heat model written out once more, step for
// step, on top of the physics layer only (slope forces, wheel resistance,
// load shares), with the report lines built from its own figures.

struct HandRun {
  double t = 0, x = 0, v = 0, a = 0, maxAccel = 0, maxPower = 0;
  double sumPower = 0, sumTorque = 0, sumForce = 0;
  double heat[2] = {0, 0}, radiate[2] = {0, 0}, temperature[2] = {20, 20};
  double air = 0, rolling = 0;
};

struct HandBrake {
  double capacity, area, emittance;  // J/K, m2, ratio
};

HandBrake handBrake(int b) {
  const ProfileRecord& p = profileRecord();
  const SettingsRecord& w = workingSettings();
  const int entry = p.brakeSystem[b] * 2 + b;
  const int material = p.brakeMaterial[entry];
  return {w.specificHeat[material] * p.brakePartWeight[entry], p.brakeSurfaceArea[b], w.emittance[material]};
}

// One heat step; returns what it added (heat, loss per brake, drags) for a cut.
struct HeatAdded {
  double heat[2], loss[2], air, rolling;
};
HeatAdded handHeatStep(HandRun& r, double power, double h, double v) {
  const ProfileRecord& p = profileRecord();
  const SimulationState& s = simulationState();
  const double air = p.temperature;
  HeatAdded added{};
  for (int b = 0; b < 2; ++b) {
    const HandBrake brake = handBrake(b);
    added.heat[b] = std::fabs(power) * h * p.frictionShare[b];
    r.heat[b] += added.heat[b];
    const double temp = (r.heat[b] + r.radiate[b]) / brake.capacity + air;
    r.temperature[b] = temp;
    const double loss =
        (temp - air) * brake.area * (0.5 * v * 3.6 + 7.0) +
        (std::pow(temp + 273.15, 4) - std::pow(air + 273.15, 4)) * brake.area * brake.emittance * 5.67051e-8;
    added.loss[b] = loss * h;
    r.radiate[b] -= added.loss[b];
  }
  added.air = s.airDragPower * h;
  added.rolling = s.rollingDragPower * h;
  r.air += added.air;
  r.rolling += added.rolling;
  return added;
}

void cutHeatStep(HandRun& r, const HeatAdded& added, double f) {
  for (int b = 0; b < 2; ++b) {
    r.heat[b] -= added.heat[b] * f;
    r.radiate[b] += added.loss[b] * f;
  }
  r.air -= added.air * f;
  r.rolling -= added.rolling * f;
}

// Braking with the constant force from startVelocity to endVelocity, 0.01 s.
HandRun handConstantForce(bool heat) {
  const SimulationState& s = simulationState();
  const ProfileRecord& p = profileRecord();
  const double h = 0.01, force = s.force, end = s.endVelocity;
  HandRun r;
  r.v = s.startVelocity;
  double R = 0, torque = 0;
  prepareSlopeForces();
  resistancePowerAtWheel(r.v, R);
  for (;;) {
    const double power = force * r.v * kG;
    r.maxPower = std::min(r.maxPower, power);
    const double rpm = r.v * 60000 / p.wheelCircumference[1];
    if (rpm > 30) torque = power / (rpm / 60 * 2 * 3.14159265358979323846);
    const double previous = R;
    resistancePowerAtWheel(r.v + r.a * h, R);
    r.a = (power - (previous + R) / 2) / (p.equivalentTotalMass * r.v);
    computeRollingCoefficient(force);
    if (std::fabs(r.a) > std::fabs(r.maxAccel)) r.maxAccel = r.a;
    if (std::fabs(r.a) < 0.00025) break;
    r.sumPower += power * h;
    r.sumTorque += torque * h;
    r.sumForce += force * h;
    const double dv = r.a * h;
    r.x += (r.v + dv / 2) * h;
    HeatAdded added{};
    if (heat) added = handHeatStep(r, power, h, r.v);
    r.v += dv;
    if (r.v <= end) {
      const double f = (r.v - end) / dv;
      r.sumPower -= power * h * f;
      r.sumTorque -= torque * h * f;
      r.sumForce -= force * h * f;
      r.x -= (end + r.v) / 2 * h * f;
      r.t += (1 - f) * h;
      r.v = end;
      if (heat) cutHeatStep(r, added, f);
      break;
    }
    r.t += h;
    if (r.t >= 900) break;
  }
  return r;
}

std::string handEnergyLines(const HandRun& r, double potential, double start, double end) {
  const ProfileRecord& p = profileRecord();
  const bool joule = r.air < 10000 && r.rolling < 10000 && potential < 10000 && start < 10000 && end < 10000;
  const double k = joule ? 1 : 1000;
  const char* u = joule ? " J" : " kJ";
  std::string t = format("\t%s\t\t:%9.3lf%s\n", "air drag quantity", r.air / k, u) +
                  format("\t%s\t:%9.3lf%s\n", "rolling drag quantity", r.rolling / k, u) +
                  format("\t%s\t\t:%9.3lf%s\n", "potential energy", potential / k, u) +
                  format("\t%s\t:%9.3lf%s\n", "starting kinetic energy", start / k, u) +
                  format("\t%s\t:%9.3lf%s\n", "ending kinetic energy", end / k, u) + "\n" +
                  format("\t\t\t\t\t %9s    ,%9s    ,%9s    ,%9s\n", "celsius", "heat", "radiate", "residual");
  const bool kilo = r.heat[0] >= 10000;
  const double hk = kilo ? 1000 : 1;
  const char* row = kilo ? "\t%s%s\t\t:%9.1lf C  ,%9.3lf kJ ,%9.3lf kJ ,%9.3lf kJ\n"
                         : "\t%s%s\t\t:%9.1lf C  ,%9.3lf J  ,%9.3lf J  ,%9.3lf J\n";
  const char* names[] = {"front", "rear"};
  for (int b = 0; b < 2; ++b)
    t += format(row, names[b], " brake heat", r.temperature[b], r.heat[b] / hk, r.radiate[b] / hk,
                (r.heat[b] + r.radiate[b]) / hk);
  return t + format("\t-- outside air temperature is %4.1lf C. radiate means both of convective and radiant\n",
                    p.temperature);
}

TEST_F(BrakingTest, ConstantForceFiguresMatchAHandWrittenRun) {
  // The first-run pattern, -30 kgf from 70 to 30 kph on the flat, and the
  // same on a 10 % descent from 50 kph to rest. The table run starts from
  // the load shares its plain run left (the rolling drag of the braking
  // force), as the hand-written pair of runs does.
  // A rear tyre that rolls much harder than the front loses rolling drag
  // under braking: the table run then needs more steps than its plain run
  // counted, and its maximal deceleration is below the plain run's. It must
  // still brake down to the braking velocity and report its own maximum.
  struct Case {
    double inclination, from, to;  // %, kph
    bool hardRearTyre;
  };
  for (const Case& c : {Case{0, 70, 30, false}, Case{-10, 50, 0, false}, Case{0, 70, 30, true}}) {
    const double inclination = c.inclination;
    settings().brakingPatternValue[0] = inclination;
    settings().simStartVelocity[3] = c.from / 3.6;
    settings().simEndVelocity[3] = c.to / 3.6;
    if (c.hardRearTyre) {
      profile().rollingCoefficient[0] = 0.002;
      profile().rollingCoefficient[1] = 0.03;
    }
    settings().simulationVariant = 0;
    setupSimulationState();
    handConstantForce(false);
    const HandRun r = handConstantForce(true);
    const ProfileRecord& p = profile();
    const double potential = std::sin(std::atan(-inclination / 100)) * p.riderBikeMass * r.x * kG;
    const double va = state().startVelocity, vb = state().endVelocity;
    const std::string expected =
        format("\t%s\t:%9.3lf W  ,%9.3lf W  ,%9.3lf Nm ,%9.3lf kgf\n", "braking thrust power", r.sumPower / r.t,
               r.maxPower, r.sumTorque / r.t, r.sumForce / r.t) +
        "\n" + format("\t%s\t\t\t:%9.3lf sec\n", "sector time", r.t) +
        format("\t%s\t\t\t:%9.3lfmpss,%9.3lfkphs,%9.3lf G\n", "mean accele", (vb - va) / r.t, (vb - va) / r.t * 3.6,
               (vb - va) / r.t / kG) +
        format("\t%s\t\t\t:%9.3lfmpss,%9.3lfkphs,%9.3lf G\n", "-- maximal", r.maxAccel, r.maxAccel * 3.6,
               r.maxAccel / kG) +
        format("\t%s\t\t\t:%9.3lf m\n", "distance", r.x) + "\n" +
        handEnergyLines(r, potential, p.equivalentTotalMass * va * va / 2, p.equivalentTotalMass * vb * vb / 2);
    EXPECT_EQ(run(0) & 0xFFFF, 0u) << inclination;
    const std::string text = report();
    EXPECT_NE(text.find(expected), std::string::npos) << inclination << "\n" << text << "\nexpected:\n" << expected;
    // The process table ends on the braking velocity at the sector time.
    const std::string last = "\n" + format("%8.3lf,%8.3lf,", r.t, c.to);
    EXPECT_NE(pane().find(last), std::string::npos) << last;
  }
}

TEST_F(BrakingTest, ConstantVelocityFiguresMatchAHandWrittenRun) {
  // First run: 30 kph on -7 % over 5 km; and 30 kph on -10 % over 2 km.
  for (const auto& [inclination, total] : {std::pair{-7.0, 5000.0}, std::pair{-10.0, 2000.0}}) {
    settings().brakingPatternValue[2] = inclination;
    settings().brakingTotalDistance = total;
    settings().simulationVariant = 2;
    setupSimulationState();
    const ProfileRecord& p = profile();
    const double v = state().endVelocity;
    const double duration = total / v;
    // The plain pass, then the pass with the graph, which starts from the
    // load shares of the plain pass's braking force.
    HandRun r;
    double power = 0, force = 0;
    for (int pass = 0; pass < 2; ++pass) {
      r = HandRun{};
      prepareSlopeForces();
      resistancePowerAtWheel(v, power);
      force = p.wheelCircumference[1] * power /
              ((p.wheelDiameter[1] / 2 + p.tyreSize[1]) * v * 2 * 3.14159265358979323846 * kG);
      computeRollingCoefficient(force);
      double t = 0;
      HeatAdded added{};
      while (t <= duration) {
        added = handHeatStep(r, power, 0.1, v);
        t += 0.1;
      }
      if ((t - duration) / 0.1 > 0) cutHeatStep(r, added, (t - duration) / 0.1);
    }
    const double potential = std::sin(std::atan(-inclination / 100)) * p.riderBikeMass * total * kG;
    const double kinetic = p.equivalentTotalMass * v * v / 2;
    const int seconds = static_cast<int>(std::trunc(duration + 0.5));
    const std::string expected =
        format(" -- inclination %5.3lf per, velocity is constant %3.1lf kph due to braking %3.1lf kgf\n", inclination,
               v * 3.6, force) +
        "\n" +
        format("\tin case of distance(moving) is %1.0lf m, time is %d sec(%s) as follows:\n", total, seconds,
               formatDuration(seconds).c_str()) +
        "\n" + handEnergyLines(r, potential, kinetic, kinetic);
    EXPECT_EQ(run(2), 0u) << inclination;
    EXPECT_NE(report().find(expected), std::string::npos) << report() << "\nexpected:\n" << expected;
  }
}

}  // namespace
}  // namespace velkora
