/*
 * Checks the critical cornering simulation against the closed-form balance v² = (1 - margin) · mu
 * · g · r, solved in turn for velocity, radius and margin. A test first writes its inputs to the
 * settings or the profile, then runs the simulation and reads the outcome from the state, the
 * report pane and the graph store. Settings persist between runs within a test, so later steps
 * build on earlier ones. The dialog tests run no simulation: they operate the controls through a
 * headless driver and check what reaches the working settings.
 */
#include "simulation/cornering.h"

#include <algorithm>

#include "platform/headless/dialog_driver.h"
#include "simulation/graph_store.h"
#include "simulation_fixture.h"

namespace velkora {
namespace {

using testing::format;

// The expected values are compared to 1e-9, so a rounder constant such as 9.81 would already fail
// the velocity checks.
constexpr double kG = 9.80665;
// Combined friction of the first-run tyres on a flat dry road of BPN 75:
// 0.85 x 0.45 (front share) + 0.75 x 0.55 (rear share).
constexpr double kFirstRunMu = 0.85 * 0.45 + 0.75 * 0.55;

class CorneringTest : public testing::SimulationTest {
 protected:
  void SetUp() override {
    SimulationTest::SetUp();
    settings().simulationKind = 5;
  }

  // Sets only the target; radius, margin, velocity and profile stay as the test left them.
  uint32_t run(int target) {
    settings().simulationVariant = target;
    return runSimulation(5);
  }

  // The section from the formats and the values the run left.
  std::string section() const {
    // The figures come from the state after the run, so a match proves the layout and that the
    // report prints what the state holds. Whether the figures are right has to be checked
    // separately.
    const SimulationState& s = state();
    const ProfileRecord& p = profile();
    const char* chain = "\t%s\t\t:%9.3lf W  ,%9.3lf Nm ,%9.3lf kgf\n";
    const char* inner = "\t%s\t\t\t:%9.3lf W  ,%9.3lf Nm ,%9.3lf kgf\n";
    std::string t = "\n" + format("\t%s\t:%9.3lf kph\n", "cornering velocity", s.velocity * 3.6) +
                    format("\t%s\t:%9.3lf m\n", "cornering line radius", s.cornerRadius) +
                    format("\t%s\t:%9.3lf (ratio)\n", "friction safty margin", s.frictionSafetyMargin);
    // Tests the unrounded margin, so a value such as -0.0001 brings the extra line although it
    // prints as -0.000. A margin of exactly 0 does not.
    if (s.frictionSafetyMargin < 0)
      t += "\tminor friction safty margin means over velocity and the bike would slip and fall\n";
    t += "\n" + format("\t\t\t\t\t %9s    ,%9s    ,%9s\n", "power", "torque", "force") +
         format(chain, "power of pedaling", s.pedalingPower, s.pedalingTorque, s.pedalForce) +
         format(inner, "-- crank", s.crankPower, s.crankTorque, s.chainringTension) +
         format(inner, "-- hub", s.hubPower, s.hubTorque, s.sprocketTension) +
         format(chain, "-- thrust(wheel)", s.thrustPower, s.wheelTorque, s.thrustForce);
    if (p.motorLocation != 0) t += format(inner, "e-Assist", s.assistPower, s.assistTorque, s.assistForce);
    t +=
        "\n" +
        format("\t%s\t\t\t:%9.3lf rpm geared %2d/%2d\n", "cadence", s.cadence, p.currentGearTeeth[0],
               p.currentGearTeeth[1]) +
        format("\t%s\t\t:%9.3lf W case of %5.1lf rpm cadence\n", "required power", s.requiredPowerAtMaxCadence, 120.0) +
        "\n";
    return t;
  }

  static std::string title(const char* target) {
    return format("\n critical cornering which calculation target is '%s'\n", target);
  }
};

TEST_F(CorneringTest, EachTargetFromTheFirstRunProfile) {
  // First run: 40 kph, radius 15 m, margin 0.1.
  const double v = 40 / 3.6;
  struct Case {
    int target;
    const char* name;
    double velocity, radius, margin;  // expected after the run
  };
  // With mu = 0.795 the usable acceleration at margin 0.1 is 0.9 · 0.795 · 9.80665 = 7.017 m/s².
  // That gives about 10.26 m/s (36.9 kph) for 15 m, and about 17.6 m for 40 kph. Target 2 ignores
  // the margin setting and yields about 1 - 123.46 / 116.94 = -0.056. This case must stay last,
  // because the checks after the loop read the state it leaves.
  const Case cases[] = {
      {0, "cornering velocity", std::sqrt(0.9 * kFirstRunMu * kG * 15), 15, 0.1},
      {1, "cornering line radius", v, v * v / (0.9 * kFirstRunMu * kG), 0.1},
      {2, "friction safty margin", v, 15, 1 - v * v / (15 * kFirstRunMu * kG)},
  };
  for (const Case& c : cases) {
    // Clearing first limits the exact pane comparison and the call count below to this one run.
    sink.clearRecords();
    EXPECT_EQ(run(c.target), 0u) << c.name;
    const SimulationState& s = state();
    EXPECT_NEAR(profile().frictionCoefficientCombined, kFirstRunMu, 1e-12);
    EXPECT_NEAR(s.velocity, c.velocity, 1e-9) << c.name;
    EXPECT_NEAR(s.cornerRadius, c.radius, 1e-9) << c.name;
    EXPECT_NEAR(s.frictionSafetyMargin, c.margin, 1e-9) << c.name;
    EXPECT_EQ(status(), std::string("status : critical cornering which calculation target is '") + c.name + "'");
    EXPECT_EQ(pane(), title(c.name) + section() + "\n") << c.name;
    // The pedaling power holds the velocity on the flat: it is positive and
    // the wheel power balances the drags.
    EXPECT_GT(s.pedalingPower, s.thrustPower) << c.name;
    EXPECT_NEAR(s.thrustPower, s.airDragPower + s.rollingDragPower + s.gradientDragPower, 1e-6);
    EXPECT_FALSE(testing::containsNonFinite(pane()));
    const auto calls = sink.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "showProgress"), 0);  // no progress bar
  }
  // 40 kph in a 15 m corner needs more grip than the tyres have: the margin
  // is negative and the report says so.
  EXPECT_LT(state().frictionSafetyMargin, 0);
  EXPECT_NE(pane().find("the bike would slip and fall\n"), std::string::npos);
}

TEST_F(CorneringTest, TwentyMetreCornerAtHalfMargin) {
  settings().cornerRadius = 20;
  settings().frictionSafetyMargin = 0.5;
  profile().frictionCoefficient[0] = 0.8;  // both tyres 0.8: mu = 0.8 whatever the shares
  profile().frictionCoefficient[1] = 0.8;
  // Expected is sqrt(0.5 · 0.8 · 9.80665 · 20), about 8.86 m/s or 31.9 kph. It holds only if the
  // run takes the two tyre coefficients just written to the profile as they are.
  EXPECT_EQ(run(0), 0u);
  EXPECT_NEAR(state().velocity, std::sqrt(0.5 * 0.8 * kG * 20), 1e-9);
}

// The margin formula divides by the radius, so radius 0 gives a fixed marker value while the run
// still returns 0. The marker is negative, hence the slip line follows it in the report.
TEST_F(CorneringTest, MarginWithoutRadiusIsTheUndefinedValue) {
  settings().cornerRadius = 0;
  EXPECT_EQ(run(2), 0u);
  EXPECT_EQ(state().frictionSafetyMargin, -9999.999);
  EXPECT_NE(pane().find("\tfriction safty margin\t:-9999.999 (ratio)\n"
                        "\tminor friction safty margin means over velocity and the bike would slip and fall\n"),
            std::string::npos);
}

TEST_F(CorneringTest, InputsWithoutACornerAreRefusedInsteadOfPrintingNan) {
  // Values that only a stored file or --set can give.
  struct Case {
    int target;
    double radius, margin, roadBpn;
  };
  // The first two rows would take the root of a negative number, the last two would divide by
  // zero: (1 - 1.0) · mu · g is 0, and so is mu on BPN 0.
  const Case cases[] = {
      {0, 15, 1.5, 75},  // more than all the grip in reserve
      {0, -3, 0.1, 75},  // a negative radius
      {1, 15, 1.0, 75},  // no grip left: infinite radius
      {1, 15, 0.1, 0},   // a road without grip
  };
  for (const Case& c : cases) {
    sink.clearRecords();
    settings().cornerRadius = c.radius;
    settings().frictionSafetyMargin = c.margin;
    settings().roadBpn = static_cast<int>(c.roadBpn);
    applyProfile();
    // The curve is requested on purpose: the empty graph store then results from the refusal and
    // not from the graph being switched off.
    settings().frequencyBandCornering = 1;
    EXPECT_EQ(run(c.target), ResultIllegalInput) << c.target << " " << c.radius << " " << c.margin;
    EXPECT_FALSE(testing::containsNonFinite(pane())) << pane();
    EXPECT_NE(pane().find("alert :\nillegal initial variate value\n"), std::string::npos);
    EXPECT_EQ(loadedGraphStore(), nullptr);
  }
  // The margin of a road without grip is the undefined value, no division.
  sink.clearRecords();
  // Still uses the BPN 0 road and the curve request left by the last case. Unlike the other two
  // targets, the margin target accepts this input and returns 0.
  settings().cornerRadius = 15;
  EXPECT_EQ(run(2), 0u);
  EXPECT_EQ(state().frictionSafetyMargin, -9999.999);
  EXPECT_EQ(loadedGraphStore(), nullptr);  // no curve without grip
  EXPECT_FALSE(testing::containsNonFinite(pane()));
}

// Points are stored interleaved, data[point * 2 + series], so index 99 * 2 is the last of the 100
// points. Each curve has to end on the value expected for its target's inputs, except the margin
// curve, which spans margins 0 to 0.5.
TEST_F(CorneringTest, CurvesOfTheThreeTargets) {
  settings().frequencyBandCornering = 1;
  const double a = 0.9 * kFirstRunMu * kG;
  const double v = 40 / 3.6;

  run(0);
  auto g = loadedGraphStore();
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->npoints, 100);
  ASSERT_EQ(g->nseries, 2);
  EXPECT_EQ(g->type, 1);
  EXPECT_STREQ(g->seriesNames[0].text, "velocity(kph)");
  EXPECT_STREQ(g->seriesNames[1].text, "corner radius(m) under 0.100 safty margin");
  EXPECT_NEAR(g->data[99 * 2 + 0], std::sqrt(a * 15) * 3.6, 1e-9);
  EXPECT_NEAR(g->data[99 * 2 + 1], 15, 1e-12);
  // Radii are evenly spaced from 0 to 15 m over 99 intervals: point 33 lies at 33 · 15 / 99 = 5 m.
  EXPECT_NEAR(g->data[33 * 2 + 1], 33 * 15 / 99.0, 1e-12);

  run(1);
  g = loadedGraphStore();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->data[0], 0);  // the radius curve starts at [0, 0]
  EXPECT_EQ(g->data[1], 0);
  EXPECT_NEAR(g->data[99 * 2 + 0], 40, 1e-9);
  EXPECT_NEAR(g->data[99 * 2 + 1], v * v / a, 1e-9);

  run(2);
  g = loadedGraphStore();
  ASSERT_NE(g, nullptr);
  EXPECT_STREQ(g->seriesNames[0].text, "safty margin ratio");
  EXPECT_STREQ(g->seriesNames[1].text, "corner radius(m) for 40.000 kph");
  // Halving the usable grip doubles the radius: about 15.8 m at margin 0 (the first point) and
  // 31.7 m at margin 0.5.
  EXPECT_NEAR(g->data[99 * 2 + 0], 0.5, 1e-12);
  EXPECT_NEAR(g->data[99 * 2 + 1], v * v / (0.5 * kFirstRunMu * kG), 1e-9);
  EXPECT_NEAR(g->data[1], v * v / (kFirstRunMu * kG), 1e-9);

  settings().frequencyBandCornering = 0;
  // The run before left a graph loaded; releasing it makes the null check below speak for the new
  // run alone.
  releaseGraphStore();
  run(0);
  EXPECT_EQ(loadedGraphStore(), nullptr);
}

TEST_F(CorneringTest, AssistedProfileReportsTheMotor) {
  settings().motorLocation = 1;
  applyProfile();
  // Compares the low 16 bits only, so a result with higher bits set still passes.
  EXPECT_EQ(run(0) & 0xFFFF, 0u);
  EXPECT_NE(pane().find("\te-Assist\t\t\t:"), std::string::npos);
  EXPECT_EQ(pane(), title("cornering velocity") + section() + "\n");
}

// An unknown target is not an error: the run returns 0 and prints the title with an empty name and
// the closing blank line, without any figures.
TEST_F(CorneringTest, VariantOutsideTheTableWritesOnlyTheFrame) {
  EXPECT_EQ(run(3), 0u);
  EXPECT_EQ(pane(), "\n critical cornering which calculation target is ''\n\n");
}

// --- dialog 2026 -------------------------------------------------------------------

TEST_F(CorneringTest, DialogDisablesTheTargetAndStoresOnCalculate) {
  // Both values must be in place before the dialog is constructed, since the checks right after it
  // expect them in the controls.
  workingSettings().simulationVariant = 1;
  savedSettings().cornerRadius = 25;
  CriticalCorneringDialog dialog;
  platform::DialogDriver d(dialog);
  EXPECT_EQ(d.selection(5611), 1);
  EXPECT_EQ(d.text(5621), " 40.0");
  EXPECT_EQ(d.text(5622), " 25.0");
  EXPECT_EQ(d.text(5623), "  0.1");
  EXPECT_TRUE(d.enabled(5621));
  // The edit of the chosen target is locked because that value is the one to be calculated; target
  // 1 locks the radius.
  EXPECT_FALSE(d.enabled(5622));
  d.up(5633, 3);  // 0.1 -> 0.4
  d.up(5633, 3);  // stops at the maximum 0.5
  EXPECT_NEAR(d.value(5623), 0.5, 1e-12);
  EXPECT_EQ(d.text(5623), "  0.5");
  // Two steps of 1 kph take 40 to 38; the dialog works in kph and stores m/s, hence 38 / 3.6
  // below.
  d.down(5631, 2);
  d.select(5611, 2);
  EXPECT_TRUE(d.enabled(5622));
  EXPECT_FALSE(d.enabled(5623));
  d.up(5633);  // disabled: nothing moves
  d.click(3026);
  EXPECT_EQ(d.press(1), 1);
  const SettingsRecord& w = workingSettings();
  EXPECT_EQ(w.simulationVariant, 2);
  EXPECT_NEAR(w.simVelocity[5], 38 / 3.6, 1e-12);
  EXPECT_EQ(w.cornerRadius, 25);
  EXPECT_NEAR(w.frictionSafetyMargin, 0.5, 1e-12);
  EXPECT_EQ(w.saveAsDefaultSimulation[5], 1u);
}

TEST_F(CorneringTest, DialogChecksInOrderAndStaysOpen) {
  struct Case {
    const char* velocity;
    const char* radius;
    const char* margin;
    const char* message;
  };
  // Rows with several bad values fix the order of the checks: velocity, then radius, then margin.
  // In the first row all three are too small, yet only the velocity is reported; in the third the
  // margin 0.9 is also out of range but the radius comes first.
  const Case cases[] = {
      {"-1", "-1", "-1", "found too small value of a velocity"},
      {"201", "10", "0.1", "found too large value of a velocity"},
      {"30", "-0.5", "0.9", "found too small value of a corner radius"},
      {"30", "1001", "0.1", "found too large value of a corner radius"},
      {"30", "10", "-0.1", "found too small value of a friction safty margin"},
      {"30", "10", "0.51", "found too large value of a friction safty margin"},
  };
  for (const Case& c : cases) {
    sink.clearRecords();
    // Target 2 leaves velocity and radius editable but locks the margin, so the switch to target 0
    // has to come before the margin is typed.
    workingSettings().simulationVariant = 2;
    CriticalCorneringDialog dialog;
    platform::DialogDriver d(dialog);
    d.type(5621, c.velocity).type(5622, c.radius);
    d.select(5611, 0);
    d.type(5623, c.margin);  // the velocity edit is disabled now but still checked
    // No value from press means that the dialog stayed open; an accepted press returns the
    // button's id, 1.
    EXPECT_EQ(d.press(1), std::nullopt) << c.message;
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(sink.messages()[0].title, "warning");
    EXPECT_EQ(sink.messages()[0].text, c.message);
    // The dialog shows target 0 by now, so a 2 here proves that a refused input does not store
    // even the valid selection.
    EXPECT_EQ(workingSettings().simulationVariant, 2);  // nothing stored
  }
}

}  // namespace
}  // namespace velkora
