/*
 * Runs the power and velocity simulation end to end and checks its return code, status line,
 * report text, state and graph. A test changes settings(), calls run(), then reads what the run
 * left in state(), profile(), the pane and the graph store. Target 0 computes the power for a
 * given velocity, and target 1 searches the velocity for a given power. The expected report is put
 * together by title(), section() and trainingHour(). As section() takes its numbers from the same
 * state the run printed, it proves layout and wiring, so the physics is checked apart by figures
 * worked out in the tests.
 */
#include "simulation/power_velocity.h"

#include "simulation_fixture.h"

namespace velkora {
namespace {

using testing::format;

// Newtons per kgf: a drag in kgf times a velocity in m/s times this factor gives W.
constexpr double kG = 9.80665;

class PowerVelocityTest : public testing::SimulationTest {
 protected:
  // 801 as the worker runs it: the set-up, then the executor for kind 0.
  uint32_t run(int target) {
    // Both values select what runSimulation(0) does, so they are written before the call. Settings
    // changed earlier in a test stay in force, which lets one test run several cases in a row.
    settings().simulationKind = 0;
    settings().simulationVariant = target;
    return runSimulation(0);
  }

  // The report section of the run, from the formats of the report and the
  // values the run left.
  std::string section() const {
    // Call this only after run(), as it formats whatever state is current.
    const SimulationState& s = state();
    const ProfileRecord& p = profile();
    const char* chain = "\t%s\t\t:%9.3lf W  ,%9.3lf Nm ,%9.3lf kgf\n";
    const char* inner = "\t%s\t\t\t:%9.3lf W  ,%9.3lf Nm ,%9.3lf kgf\n";
    const char* drag = "\t%s\t\t:%9.3lf kgf,%9.3lf W\n";
    std::string t = "\n" + format("\t\t\t\t\t %9s    ,%9s    ,%9s\n", "power", "torque", "force") +
                    format(chain, "power of pedaling", s.pedalingPower, s.pedalingTorque, s.pedalForce) +
                    format(inner, "-- crank", s.crankPower, s.crankTorque, s.chainringTension) +
                    format(inner, "-- hub", s.hubPower, s.hubTorque, s.sprocketTension) +
                    format(chain, "-- thrust(wheel)", s.thrustPower, s.wheelTorque, s.thrustForce);
    // The motor line depends on the profile, so a report without a motor has no such row at all,
    // not a row of zeros.
    if (p.motorLocation > 0) t += format(inner, "e-Assist", s.assistPower, s.assistTorque, s.assistForce);
    t += "\n" + format("\t%s\t\t\t:%9.3lf kph\n", "velocity", s.velocity * 3.6) +
         format("\t%s\t\t\t:%9.3lf rpm geared %2d/%2d\n", "cadence", s.cadence, p.currentGearTeeth[0],
                p.currentGearTeeth[1]) +
         format("\t%s\t\t:%9.3lf W case of %5.1lf rpm cadence\n", "required power",
                s.requiredPowerAtMaxCadence > 0 ? s.requiredPowerAtMaxCadence : 0.0, 120.0) +
         "\n\tdiverse drag as force and power as follows:\n" +
         format(drag, "shell air drag", s.shellAirDrag, s.shellAirDragPower) +
         format(drag, "human air drag", s.humanAirDrag, s.humanAirDragPower) +
         format(drag, "wheel air drag", s.wheelAirDrag, s.wheelAirDragPower) +
         format(drag, "total air drag", s.totalAirDrag, s.airDragPower) +
         format(drag, "rolling drag", s.rollingDrag, s.rollingDragPower) +
         format(drag, "gradient drag", s.gradientDrag, s.gradientDragPower);
    return t;
  }

  // The training lines without FTP (first run), independently computed from
  // the pedaling power: a ride of 60 minutes.
  static std::string trainingHour(double pedalingPower, double velocity) {
    // A negative pedaling power counts as zero, which also brings the energies and the variability
    // index to 0.
    const double p = pedalingPower > 0 ? pedalingPower : 0;
    // Metres ridden in 3600 s, truncated and not rounded, so a fraction of a metre is dropped.
    // From 1000 m on the text is in km with three decimals, below that in whole metres: 36000
    // gives "36.000km", 850 gives "850m".
    const int d = static_cast<int>(std::trunc(velocity * 3600));
    const std::string base =
        d / 1000 != 0 ? format("%5.3lfkm", d / 1000 + (d % 1000) / 1000.0) : format("%dm", d % 1000);
    // One hour at a steady power: 100 W gives 360 kJ, which is 85.985 kcal, and dividing by 0.2
    // makes 429.923 kcal of food.
    const double kj = 3600 * p / 1000;
    return "\n" + format("\tphysiological factors in case of %s per 01:00:00h as follows:\n", base.c_str()) +
           format("\t%s\t\t:%9.3lf W\n", "normalized power", p) +
           format("\t%s\t\t:%9.3lf\n", "variability index", p > 0 ? 1.0 : 0.0) +
           format("\t%s\t\t:%9.3lf kJ\n", "energy kilo joule", kj) +
           format("\t%s\t:%9.3lf kcal\n", "energy kilo calorie", kj * 0.238846) +
           format("\t%s\t:%9.3lf kcal except daily basal metabolism\n", "required food calorie", kj * 0.238846 / 0.2);
  }

  static std::string title(const char* target) {
    return format("\n power and velocity which calculation target is '%s'\n", target);
  }

  // Rolling drag of the first-run rider and bicycle on a flat dry road, kgf:
  // 60 kg + 7.39 kg (5.8 kg + wheels 1.2 kg + tyres 0.39 kg), coefficients
  // weighted by the load shares 0.45 / 0.55, tyre-width factor 1.
  static double flatRollingDrag() { return (60 + 7.39) * (0.004 * 0.45 + 0.003 * 0.55); }
};

TEST_F(PowerVelocityTest, PowerForFortyKph) {
  EXPECT_EQ(run(0), 0u);
  const SimulationState& s = state();
  const double v = 40 / 3.6;
  EXPECT_EQ(status(), "status : power and velocity which calculation target is 'power'");
  EXPECT_EQ(pane(), title("power") + section() + trainingHour(s.pedalingPower, v) + "\n");
  // Independent figures: rolling drag and its power, the gear for 90 rpm
  // (51 x 14 is nearest), the cadence in it, the required power.
  EXPECT_NEAR(s.rollingDrag, flatRollingDrag(), 1e-9);
  // About 0.2325 kgf at 11.11 m/s, so roughly 25.3 W.
  EXPECT_NEAR(s.rollingDragPower, flatRollingDrag() * v * kG, 1e-9);
  EXPECT_EQ(profile().currentGearTeeth[0], 51);
  EXPECT_EQ(profile().currentGearTeeth[1], 14);
  // The factor 60000 turns m/s into mm per minute. Dividing by the circumference in mm gives wheel
  // turns per minute, and dividing by the gear ratio gives crank turns.
  const double cadence = v * 60000 / rearCircumference() / (51.0 / 14);
  EXPECT_NEAR(s.cadence, cadence, 1e-9);
  // Power over cadence is taken as a parabola that is zero at 0 and 240 rpm and peaks at 120 rpm,
  // where 120 x 120 = 14400. At 90 rpm the factor is 14400 / (150 x 90) = 1.067, so the rider
  // needs a peak about 7 percent above the pedaling power.
  EXPECT_NEAR(s.requiredPowerAtMaxCadence, 14400 * s.pedalingPower / ((240 - cadence) * cadence), 1e-9);
  // A tolerance of 0 asks for exact equality.
  EXPECT_NEAR(s.power, s.pedalingPower, 0);
  EXPECT_GT(s.pedalingPower, s.thrustPower);  // losses on the way to the wheel
  // The distance of the hour, stored back into the options of the run.
  const int metres = static_cast<int>(std::trunc(v * 3600));
  // Option 2 takes the whole kilometres and option 4 the metres left over.
  EXPECT_EQ(physiologyGroup().powerVelocityOptions[2], metres / 1000);
  EXPECT_EQ(physiologyGroup().powerVelocityOptions[4], metres % 1000);
}

TEST_F(PowerVelocityTest, VelocityForPowerAtEachBase) {
  // 400 W (first run) given at each place of the chain.
  double previous = 0;
  for (int base = 0; base < 4; ++base) {
    // Selects where in the chain the given power applies: 0 pedals, 1 crank, 2 hub, 3 wheel. The
    // array atBase below keeps the same order.
    settings().simOption[0] = base;
    sink.clearRecords();
    const uint32_t code = run(1);
    // In these tests the codes that end a run as fatal (0x8, 0x4000) lie in the low 16 bits and
    // the warnings (0x20000, 0x100000) above them. The mask therefore lets a warning through but
    // no fatal code.
    EXPECT_EQ(code & 0xFFFF, 0u) << base;
    const SimulationState& s = state();
    const double atBase[4] = {s.pedalingPower, s.crankPower, s.hubPower, s.thrustPower};
    // The velocity comes from a search, so the power is met within 4 W, one percent of 400 W, and
    // not exactly.
    EXPECT_NEAR(atBase[base], 400, 4) << base;
    EXPECT_GT(s.velocity, previous) << base;  // the same power later in the chain goes further
    previous = s.velocity;
    std::string expected = title("velocity");
    if (code != 0) {
      // Poor convergence is the one warning accepted here, and it must then show up in the text as
      // well.
      EXPECT_EQ(code, 0x20000u);
      expected += "warning :\nsorry, converged not so good and seak result has a few percentage error\n";
    }
    EXPECT_EQ(pane(), expected + section() + trainingHour(s.pedalingPower, s.velocity) + "\n") << base;
    // The wheel power balances the resistances at the found velocity.
    EXPECT_NEAR(s.thrustPower, s.airDragPower + s.rollingDragPower + s.gradientDragPower, 1e-6);
  }
}

TEST_F(PowerVelocityTest, AboveTheTopGearIsAWarningOnly) {
  settings().simVelocity[0] = 80 / 3.6;
  EXPECT_EQ(run(0), 0x100000u);
  // The speed at 120 rpm on 51 x 11, the reverse of the cadence formula: crank turns times ratio
  // times circumference in mm, over 60000.
  const double top = 120 * (51.0 / 11) * rearCircumference() / 60000;  // m/s
  EXPECT_EQ(status(), "status : power and velocity which calculation target is 'power', with any warning");
  EXPECT_EQ(pane(), title("power") + "warning :\n" +
                        format("over %5.3lf kph as max powered cadence on top gear\n", top * 3.6) + section() +
                        trainingHour(state().pedalingPower, 80 / 3.6) + "\n");
}

// Without power and without a slope there is nothing to balance the drags. The velocity stays 0,
// and the pane ends after the alert, with neither the chain section nor the training lines.
TEST_F(PowerVelocityTest, NoPowerOnTheFlatIsFatal) {
  settings().simPower[0] = 0;
  EXPECT_EQ(run(1), 0x8u);
  EXPECT_EQ(state().velocity, 0.0);
  EXPECT_EQ(status(), "status : power and velocity which calculation target is 'velocity', with fatal error");
  EXPECT_EQ(pane(), title("velocity") + "alert :\ntoo short power or too short accele\n");
}

TEST_F(PowerVelocityTest, StandingStillWithTheDistanceCase) {
  // The distance case at 0 kph: no time, no energy, and no "nan".
  settings().simVelocity[0] = 0;
  // Switches from a ride of fixed time to one of fixed distance. The riding time would be distance
  // over velocity, a division by zero here, and the report has to show 00:00:00h instead.
  settings().powerVelocityOptions[0] = 1;  // 50 km
  EXPECT_EQ(run(0), 0u);
  const std::string text = pane();
  EXPECT_FALSE(testing::containsNonFinite(text)) << text;
  EXPECT_NE(text.find("\tphysiological factors in case of 50.000km per 00:00:00h as follows:\n"), std::string::npos);
  EXPECT_NE(text.find(format("\t%s\t\t:%9.3lf kJ\n", "energy kilo joule", 0.0)), std::string::npos);
  EXPECT_NE(text.find(format("\t%s\t\t\t:%9.3lf rpm geared %2d/%2d\n", "cadence", 0.0, 42, 27)), std::string::npos);
  EXPECT_EQ(state().pedalingPower, 0.0);
}

TEST_F(PowerVelocityTest, ThirtySixKphForAnHourAndTheEmptyDistance) {
  // At 10 m/s the hour is exactly 36000 m, so truncation cannot take a metre off the expected
  // text.
  settings().simVelocity[0] = 10;  // 36 kph
  run(0);
  EXPECT_NE(pane().find("36.000km per 01:00:00h"), std::string::npos);
  // The distance case again, now with a distance of 0 km and 0 m at a normal speed: the time is
  // zero because the distance is, not because the bicycle stands.
  settings().powerVelocityOptions[0] = 1;
  settings().powerVelocityOptions[2] = 0;
  settings().powerVelocityOptions[4] = 0;
  run(0);
  EXPECT_NE(pane().find("0m per 00:00:00h"), std::string::npos);
}

TEST_F(PowerVelocityTest, WithFtpTheTrainingLevelIsReported) {
  settings().useFtpForTraining = 1;
  settings().simVelocity[0] = 10;
  run(0);
  const double p = state().pedalingPower;  // about 170 W: 0.56 .. 0.76 x 270
  // The block below has level 2 and "endurance" written in, which hold only from 151.2 W up to
  // 205.2 W. Stopping here shows a power outside that band as the cause, rather than a text
  // mismatch.
  ASSERT_GE(p, 0.56 * 270);
  ASSERT_LT(p, 0.76 * 270);
  const double intensity = p / 270;
  // The stress score reduces to 100 times the square of the intensity factor for a one-hour ride:
  // 170 W against 270 W gives an intensity of 0.630 and a score of about 39.6.
  const std::string block =
      "\n" + format("\tupper limit of traning time is %s\n", "05:00:00h") +
      format("\t%s\t:  Lv%d, %s for ftp %5.1lfW\n", "power traning level", 2, "endurance", 270.0) +
      format("\t%s\t\t:%9.3lf\n", "intensity factor", intensity) + "\n" +
      "\tphysiological factors in case of 36.000km per 01:00:00h as follows:\n" +
      format("\t%s\t\t:%9.3lf W\n", "normalized power", p) + format("\t%s\t\t:%9.3lf\n", "variability index", 1.0) +
      format("\t%s\t:%9.3lf\n", "traning stress score", p * 3600 * intensity / (270 * 3600.0) * 100);
  EXPECT_NE(pane().find(block), std::string::npos) << pane();
}

class AssistedTest : public PowerVelocityTest {
 protected:
  // The motor settings go on top of what the base SetUp() prepares, so that call comes first, and
  // applyProfile() follows once both are written.
  void SetUp() override {
    PowerVelocityTest::SetUp();
    // A crank motor that doubles the human power up to 25 kph.
    settings().motorLocation = 1;
    settings().assistRangeType[0] = 1;
    applyProfile();
  }
};

TEST_F(AssistedTest, PowerForTwentyKphWithTheMotor) {
  settings().simVelocity[0] = 20 / 3.6;
  EXPECT_EQ(run(0), 0u);
  const SimulationState& s = state();
  EXPECT_EQ(pane(), title("power") + section() + trainingHour(s.pedalingPower, 20 / 3.6) + "\n");
  // The motor gives two thirds of the crank power (share a / (a + 1), a = 2).
  EXPECT_NEAR(s.assistPower, s.crankPower * 2 / 3, 1e-9);
  // Rules out the case where motor and crank power are both zero, which would satisfy the
  // two-thirds check as well.
  EXPECT_GT(s.assistPower, 0);
  // section() leaves the motor row out when the profile has no motor, so comparing the pane with
  // it could pass without the row. This literal makes sure that it is there.
  EXPECT_NE(pane().find("\te-Assist\t\t\t:"), std::string::npos);
}

TEST_F(AssistedTest, VelocityForPowerWithTheMotor) {
  // 20 W of the rider and 40 W of the motor: well inside the assisted range.
  settings().simPower[0] = 20;
  const uint32_t code = run(1);
  EXPECT_EQ(code & 0xFFFF, 0u);
  const SimulationState& s = state();
  EXPECT_NEAR(s.pedalingPower, 20, 1);
  // The found velocity must lie on the assisted side of the cut-off; the small margin only absorbs
  // rounding from the conversion to kph.
  EXPECT_LE(s.velocity * 3.6, 25.0 + 1e-9);
  EXPECT_NEAR(s.assistPower, s.crankPower * 2 / 3, 1e-9);
  std::string head = title("velocity");
  if (code == 0x20000) head += "warning :\nsorry, converged not so good and seak result has a few percentage error\n";
  EXPECT_EQ(pane(), head + section() + trainingHour(s.pedalingPower, s.velocity) + "\n");
}

TEST_F(AssistedTest, HumanPowerInTheCutOffStepIsFatalWithTheSamples) {
  // 50 W: below 25 kph the motor would take the bicycle past 25 kph, above
  // it 50 W alone do not reach 25 kph.
  settings().simPower[0] = 50;
  EXPECT_EQ(run(1) & 0xFFFF, 0x4000u);
  const SimulationState& s = state();
  EXPECT_EQ(s.assistCutoffSpeed, 25.0);
  EXPECT_NEAR(s.assistCutoffSpeedAbove, 25.001, 1e-12);
  // The samples at 25.0 and 25.001 kph bracket the given 50 W: the pedaling power jumps between
  // them as the motor drops out, so no velocity on either side matches it.
  EXPECT_LT(s.assistCutoffPower, 50);
  EXPECT_GT(s.assistCutoffPowerAbove, 50);
  const std::string samples =
      "\n refer to in and out of assist range due to the current profile,\nas following samples:\n" +
      format("%s\t:%9.3lf W  ,%9.3lf kph\n", "pedaling power and velocity", s.assistCutoffPower, 25.0) +
      format("%s\t:%9.3lf W  ,%9.3lf kph\n", "pedaling power and velocity", s.assistCutoffPowerAbove, 25.001);
  // Guards the subtraction below: with a shorter pane the unsigned difference would wrap and
  // substr() would throw.
  ASSERT_GE(pane().size(), samples.size());
  EXPECT_EQ(pane().substr(pane().size() - samples.size()), samples);
  EXPECT_NE(status().find(", with fatal error"), std::string::npos);
}

// The graph must not change what the report says.
TEST_F(PowerVelocityTest, GraphLeavesTheReportAsItIs) {
  // Covers all four pairs of motor off or on and target power or velocity, each run first without
  // and then with the graph.
  for (int assisted = 0; assisted < 2; ++assisted) {
    settings().motorLocation = assisted;
    settings().assistRangeType[0] = 1;
    applyProfile();
    for (int target = 0; target < 2; ++target) {
      settings().frequencyBandPowerVelocity = 0;
      run(target);
      const std::string without = pane();
      EXPECT_EQ(loadedGraphStore(), nullptr);
      settings().frequencyBandPowerVelocity = 1;
      run(target);
      EXPECT_EQ(pane(), without) << "assisted " << assisted << " target " << target;
      ASSERT_NE(loadedGraphStore(), nullptr);
      // Drops the graph so that the next pass, which expects no store after a run without one,
      // does not meet this one.
      resetGraphStore();
    }
  }
}

TEST_F(PowerVelocityTest, GraphOverVelocityHoldsTheChainAndDrags) {
  settings().frequencyBandPowerVelocity = 1;
  run(0);
  const auto store = loadedGraphStore();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->type, 3);
  EXPECT_EQ(store->nseries, 8);
  EXPECT_EQ(store->npoints, 100);
  EXPECT_EQ(std::string(store->seriesNames[7].text), "gradiant resist(W)");
  for (int j = 0; j < 8; ++j) EXPECT_EQ(store->at(0, j), 0.0) << j;
  EXPECT_NEAR(store->at(99, 0), 40.0, 1e-9);
  EXPECT_NEAR(store->at(99, 1), state().pedalingPower, 1e-9);  // the run's own point
  // The 100 rows split 0 to 40 kph into 99 equal steps, so row 50 stands at 20.2 kph, or 5.61 m/s.
  const double v = 50.0 / 99 * 40 / 3.6;
  EXPECT_NEAR(store->at(50, 6), flatRollingDrag() * v * kG, 1e-9);
  for (int i = 1; i < 100; ++i) EXPECT_GE(store->at(i, 1), store->at(i - 1, 1));
}

TEST_F(PowerVelocityTest, GraphBeyondTheTopGearRepeatsTheLastRow) {
  settings().frequencyBandPowerVelocity = 1;
  settings().simVelocity[0] = 100 / 3.6;
  run(0);
  const auto store = loadedGraphStore();
  ASSERT_NE(store, nullptr);
  const double top = 120 * (51.0 / 11) * rearCircumference() / 60000 * 3.6;
  // Finds the last row that was really computed. The rows after it repeat its velocity, so the
  // comparison with the top speed alone would not stop there; the zero in column 5 does. The test
  // looks at the next row, so the zeros of row 0 do not end the search at once.
  int last = 0;
  while (last + 1 < 100 && store->at(last + 1, 0) <= top && store->at(last + 1, 5) != 0) ++last;
  // Makes sure at least one repeated row remains, or the loop below would check nothing.
  ASSERT_LT(last, 99);
  for (int i = last + 1; i < 100; ++i) {
    for (int j = 0; j < 5; ++j) EXPECT_EQ(store->at(i, j), store->at(last, j)) << i << "," << j;
    for (int j = 5; j < 8; ++j) EXPECT_EQ(store->at(i, j), 0.0) << i << "," << j;
  }
}

// A velocity range of zero still yields a complete graph, not a missing one.
TEST_F(PowerVelocityTest, GraphOfStandingStillIsOneHundredZeroRows) {
  settings().frequencyBandPowerVelocity = 1;
  settings().simVelocity[0] = 0;
  run(0);
  const auto store = loadedGraphStore();
  ASSERT_NE(store, nullptr);
  for (int i = 0; i < 100; ++i)
    for (int j = 0; j < 8; ++j) EXPECT_EQ(store->at(i, j), 0.0);
}

TEST_F(PowerVelocityTest, GraphOverPowerEndsAtTheVelocityOfThePower) {
  settings().frequencyBandPowerVelocity = 1;
  // Column 4 is the wheel power, so the last row can be compared directly with the given 400 W.
  settings().simOption[0] = 3;  // 400 W at the wheel
  run(1);
  const auto store = loadedGraphStore();
  ASSERT_NE(store, nullptr);
  EXPECT_NEAR(store->at(99, 0), state().velocity * 3.6, 1e-6);
  EXPECT_NEAR(store->at(99, 4), 400, 4);
}

// A target that is neither 0 nor 1 is not an error: the code is 0, nothing is computed, and no
// graph appears although it is switched on.
TEST_F(PowerVelocityTest, OtherTargetGivesOnlyTheFrame) {
  settings().frequencyBandPowerVelocity = 1;
  EXPECT_EQ(run(2), 0u);
  EXPECT_EQ(pane(), format("\n power and velocity which calculation target is '%s'\n", "") + "\n");
  EXPECT_EQ(loadedGraphStore(), nullptr);
}

}  // namespace
}  // namespace velkora
