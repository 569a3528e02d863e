/*
 * Checks the theory calculations and their report by entering values in the settings, running the
 * driver and comparing its return code, the status line and the pane. Expected numbers are worked
 * out here again from the formulas, and expected text is built with the formats of the report. A
 * successful run prints a theory section first and a real-performance section after it, and the
 * second calculation overwrites the state. So theory figures are checked in the pane, while the
 * state holds the real performance once the driver returns. Array settings are indexed by kind.
 */
#include "simulation/theory.h"

#include "simulation_fixture.h"

namespace velkora {
namespace {

using testing::format;

constexpr double kPi = 3.14159265358979323846;
constexpr double kG = 9.80665;
constexpr double kArm = 0.1725;  // first-run crank, m

// The codes tested below are 0 for success, 1 for a fatal input and 0x40000 for a run that ends
// with a warning. The driver starts the pane afresh, since some loops compare the whole pane after
// a second run without clearing it.
class TheoryTest : public testing::SimulationTest {
 protected:
  uint32_t run(int kind, int target) {
    settings().theoryKind = kind;
    settings().theoryVariant = target;
    return theoryDriver();
  }
  static std::string title(const char* kind, const char* target) {
    return format("\n %s which calculation target is '%s'\n", kind, target);
  }
  // The theory section of kinds 0 and 1, from the formats of the report.
  static std::string pedalSection(double cadence, double power, double torque, double force, double cmax, double pmax) {
    return "\n" + format("\t%s\t\t\t:%7.1lf rpm\n", "cadence", cadence) +
           format("\t%s\t\t:%7.1lf W\n", "pedaling power", power) +
           format("\t%s\t\t\t:%7.1lf Nm\n", "-- torque", torque) +
           format("\t%s\t\t\t:%7.1lf kgf\n", "-- force", force) +
           format("\t%s\t:%7.1lf rpm\n", "cadence powered max", cmax) +
           format("\t%s\t\t:%7.1lf W\n", "maximal power", pmax) + "\n";
  }
  // The real-performance section of kinds 0 and 1 from the state it leaves.
  std::string realSection() const {
    // Fits the last run and no earlier one, because the state is overwritten. Velocity is kept in
    // m/s, hence the 3.6 for kph.
    const SimulationState& s = state();
    return format("\treal performance with inclination %5.3lf per and current profile as follows:\n", s.inclination) +
           format("\t%s\t\t\t:%7.1lf kph for the power\n", "velocity", s.velocity * 3.6) +
           format("\t%s\t\t:%7.1lf rpm, geared %2d/%2d ratio %5.3lf\n", "expected cadence", s.cadence, s.frontTeeth,
                  s.rearTeeth, s.gearRatio) +
           format("\t%s\t\t\t:%7.1lf Nm\n", "-- torque", s.torque) +
           format("\t%s\t\t\t:%7.1lf kgf\n", "-- force", s.force) +
           format("\t%s\t:%7.1lf rpm\n", "cadence powered max", s.cadencePoweredMax) +
           format("\t%s\t\t:%7.1lf W\n", "-- required power", s.maxPower) + "\n";
  }
  // What every real performance must satisfy: the power is met, the cadence
  // belongs to the velocity in the chosen gear, the torque to power and
  // cadence.
  void expectRealPerformanceConsistent(double power) const {
    const SimulationState& s = state();
    // One percent is allowed because the velocity is found by a search for the wanted power. The
    // checks below start from the stored power and so can be far tighter.
    EXPECT_NEAR(s.power, power, power * 0.01);
    const double ratio = static_cast<double>(s.frontTeeth) / s.rearTeeth;
    EXPECT_NEAR(s.gearRatio, ratio, 1e-12);
    // The circumference is in mm and the velocity in m/s, so 60000 gives mm per minute; dividing
    // by the travel per crank turn leaves rpm.
    EXPECT_NEAR(s.cadence, s.velocity * 60000 / (rearCircumference() * ratio), 1e-6);
    EXPECT_NEAR(s.torque, s.power / (s.cadence / 60 * 2 * kPi), 1e-6);
    // Power is a parabola over cadence, zero at 0 and 240 rpm with its peak at 120: P = Pmax x
    // (240 - c) x c / 14400. Solved for the peak, 675 W at 60 rpm gives 14400 x 675 / 10800 = 900
    // W.
    EXPECT_NEAR(s.maxPower, 120.0 * 120.0 * s.power / ((240 - s.cadence) * s.cadence), 1e-6);
  }
};

TEST_F(TheoryTest, CadenceTheoryCadenceIsTheLowerRoot) {
  // First run: power 850 W, maximal power 900 W, powered max at 120 rpm.
  EXPECT_EQ(run(0, 0), 0u);
  // Two cadences give 850 W: 14400 x (1 - 850 / 900) = 800, times 4 is 3200, its root is 56.6, so
  // they are 91.7 and 148.3 rpm. The one below the peak is wanted.
  const double c = (240 - std::sqrt((14400 - 14400 * 850.0 / 900) * 4)) / 2;  // 91.7 rpm
  const double torque = 850 / (c / 60 * 2 * kPi);
  EXPECT_EQ(status(), "status : cadence theory which calculation target is 'cadence'");
  const std::string head =
      title("cadence theory", "cadence") + pedalSection(c, 850, torque, torque / kG / kArm, 120, 900);
  EXPECT_EQ(pane(), head + realSection());
  expectRealPerformanceConsistent(850);
  // The expected real section is printed from the state, so a nan there would match itself; the
  // pane is therefore searched for such values separately.
  EXPECT_FALSE(testing::containsNonFinite(pane()));
}

TEST_F(TheoryTest, CadenceTheoryTargets) {
  struct Row {
    int target;
    const char* name;
    double c, p, cmax, pmax;  // inputs
    double expected;          // the computed value
  };
  // A value entered for the row's own target must be ignored: row 0 enters 90 rpm and expects (240
  // - 120) / 2 = 60. Row 2 solves P x m^2 - 2 x Pmax x c x m + Pmax x c^2 = 0 for the powered-max
  // cadence m.
  const Row rows[] = {
      {0, "cadence", 90, 675, 120, 900, 60},                           // P = 0.75 Pmax
      {1, "power", 60, 0, 120, 900, (240 - 60) * 900.0 * 60 / 14400},  // 675 W
      {2, "cadence powered max", 90, 400, 120, 900,
       (2 * 900.0 * 90 + std::sqrt((900.0 * 90 - 400.0 * 90) * (4 * 900.0 * 90))) / 800},
      {3, "maximal power", 60, 675, 120, 0, 120.0 * 675 * 120 / (240 - 60) / 60},  // 900 W
  };
  for (const Row& row : rows) {
    sink.clearRecords();
    settings().theoryCadence[0] = row.c;
    settings().theoryPower[0] = row.p;
    settings().theoryCadencePoweredMax[0] = row.cmax;
    settings().theoryMaxPower[0] = row.pmax;
    EXPECT_EQ(run(0, row.target), 0u) << row.name;
    const SimulationState& s = state();
    const double got[4] = {s.cadence, s.power, s.cadencePoweredMax, s.maxPower};
    // The theory section is printed before the real performance changes them:
    // read it back from the pane.
    const double c = row.target == 0 ? row.expected : row.c;
    const double p = row.target == 1 ? row.expected : row.p;
    const double cmax = row.target == 2 ? row.expected : row.cmax;
    const double pmax = row.target == 3 ? row.expected : row.pmax;
    const double torque = p / (c / 60 * 2 * kPi);
    EXPECT_EQ(
        pane().substr(
            0, (title("cadence theory", row.name) + pedalSection(c, p, torque, torque / kG / kArm, cmax, pmax)).size()),
        title("cadence theory", row.name) + pedalSection(c, p, torque, torque / kG / kArm, cmax, pmax))
        << row.name;
    (void)got;
    // 353.4 rpm for 400 W at 90 rpm under 900 W: the larger root.
    if (row.target == 2) {
      // The smaller root is 51.6 rpm, which would put 90 rpm beyond the peak.
      EXPECT_NE(pane().find(":  353.4 rpm"), std::string::npos);
    }
  }
}

// Here the two roots meet at the peak of 120 rpm, and torque and force stay as entered. 900 W at
// 120 rpm would be 71.6 Nm, so a recalculation would show.
TEST_F(TheoryTest, PowerEqualToMaximalPowerKeepsTorqueAndForce) {
  settings().theoryPower[0] = 900;
  settings().theoryTorque[0] = 12.5;
  settings().theoryForce[0] = 7.25;
  settings().theoryKind = 0;
  settings().theoryVariant = 0;
  // Calls the two steps directly, so that no real performance overwrites the state before it is
  // read.
  setupTheoryState();
  EXPECT_EQ(computeTheory(), 0u);
  EXPECT_EQ(state().cadence, 120.0);
  EXPECT_EQ(state().torque, 12.5);
  EXPECT_EQ(state().force, 7.25);
}

TEST_F(TheoryTest, PowerAboveMaximalPowerIsIllegal) {
  // 950 W makes the term under the root negative: 14400 x (1 - 950 / 900) = -800. No section may
  // follow the alert.
  settings().theoryPower[0] = 950;
  EXPECT_EQ(run(0, 0), 1u);
  EXPECT_EQ(status(), "status : cadence theory which calculation target is 'cadence', with fatal error");
  EXPECT_EQ(pane(), title("cadence theory", "cadence") + "alert :\nillegal variate value\n");
}

// The divisor (240 - c) x c is zero at 240 rpm and negative at 260, so both must end as illegal
// values and not as an infinite or negative maximal power.
TEST_F(TheoryTest, MaximalPowerAtTwiceThePoweredMaxCadenceIsIllegalNotInfinite) {
  // No parabola through 120 rpm powered max gives power at 240 rpm or above.
  for (double c : {240.0, 260.0}) {
    settings().theoryCadence[0] = c;
    settings().theoryPower[0] = 300;
    EXPECT_EQ(run(0, 3), 1u) << c;
    EXPECT_EQ(pane(), title("cadence theory", "maximal power") + "alert :\nillegal variate value\n");
  }
  EXPECT_DOUBLE_EQ(maximalPowerThrough(675, 60, 120), 900);
  EXPECT_EQ(maximalPowerThrough(300, 240, 120), 0.0);
  EXPECT_EQ(maximalPowerThrough(300, 0, 120), 0.0);
}

TEST_F(TheoryTest, MissingInputWarnsAndSkipsTheRealPerformance) {
  settings().theoryMaxPower[0] = 0;
  // A zero input is a warning and not a fatal error: the theory section is still printed, with
  // zeros throughout.
  EXPECT_EQ(run(0, 1), 0x40000u);
  EXPECT_EQ(status(), "status : cadence theory which calculation target is 'power', with any warning");
  EXPECT_EQ(pane(),
            title("cadence theory", "power") + "warning :\nnon-sence variate value\n" + pedalSection(0, 0, 0, 0, 0, 0));
}

TEST_F(TheoryTest, PedalingDynamicsTargets) {
  // First run: 400 W, torque 40 Nm, force 25 kgf, usual cadence 90 rpm.
  struct Row {
    int target;
    int input;  // 0 torque entered, 1 force entered
    const char* name;
  };
  // Target 0 divides power by torque: 400 x 60 / (40 x 2 pi) = 95.5 rpm, or 90.3 rpm with the 42.3
  // Nm that 25 kgf give. Target 1 gives 377 W, target 2 gives 42.4 Nm. The last name is spelled as
  // the report prints it.
  const Row rows[] = {{0, 0, "cadence"}, {0, 1, "cadence"}, {1, 0, "power"}, {2, 0, "torque, forca"}};
  for (const Row& row : rows) {
    settings().pedalingInput = row.input;
    EXPECT_EQ(run(1, row.target), 0u) << row.name;
    double c = 90, p = 400;
    const double torqueIn = row.input == 1 ? kArm * 25 * kG : 40;  // 25 kgf on 172.5 mm
    if (row.target == 0) c = p * 60 / (torqueIn * 2 * kPi);
    if (row.target == 1) p = 90.0 / 60 * 2 * kPi * torqueIn;
    const double torque = p / (c / 60 * 2 * kPi);
    const double pmax = 120.0 * p * 120 / (240 - c) / c;
    const std::string head =
        title("pedaling dynamics", row.name) + pedalSection(c, p, torque, torque / kG / kArm, 120, pmax);
    EXPECT_EQ(pane(), head + realSection()) << row.name << row.input;
    expectRealPerformanceConsistent(p);
  }
}

TEST_F(TheoryTest, PedalingDynamicsBeyondTwiceThePoweredMaxCadenceHasNoMaximalPower) {
  settings().theoryTorque[1] = 5;  // 400 W with 5 Nm needs 764 rpm
  settings().pedalingInput = 0;
  run(1, 0);
  // 764 rpm lies beyond 240, where the parabola has no positive power, so 0.0 is printed instead
  // of a negative maximal power.
  EXPECT_NE(pane().find(format("\t%s\t\t:%7.1lf W\n", "maximal power", 0.0)), std::string::npos);
  EXPECT_FALSE(testing::containsNonFinite(pane()));
}

TEST_F(TheoryTest, GearCombinationCadenceAndVelocity) {
  // 40 kph in 52 x 14 (first run): cadence from wheel speed and ratio.
  EXPECT_EQ(run(2, 0), 0u);
  const double v = 40 / 3.6;
  const double ratio = 52.0 / 14;
  const double c = v * 60000 / (rearCircumference() * ratio);
  const SimulationState& s = state();
  // Power, torque and force are taken from the state, so this comparison proves the layout; the
  // bounds after it check the size of the power itself.
  const std::string expected =
      title("gear combination", "cadence") + "\n" + format("\t%s\t\t\t:%7.1lf rpm\n", "cadence", c) +
      format("\t%s\t\t\t:%7.1lf kph\n", "velocity", 40.0) + format("\t%s\t:%5d\n", "front chainring tooth", 52) +
      format("\t%s\t:%5d\n", "rear cluster tooth", 14) + format("\t%s\t\t\t:%9.3lf\n", "gear ratio", ratio) + "\n" +
      format("\treal performance with inclination %5.3lf per and current profile as follows:\n", 0.0) +
      format("\t%s\t\t:%7.1lf W\n", "pedaling power", s.power) +
      format("\t%s\t\t\t:%7.1lf Nm\n", "-- torque", s.torque) + format("\t%s\t\t\t:%7.1lf kgf\n", "-- force", s.force) +
      format("\t%s\t:%7.1lf rpm\n", "cadence powered max", 120.0) +
      format("\t%s\t\t:%7.1lf W\n", "-- required power", s.maxPower) + "\n";
  EXPECT_EQ(pane(), expected);
  EXPECT_GT(s.power, 150);  // 40 kph on the flat
  EXPECT_LT(s.power, 400);

  settings().theoryCadence[2] = 100;
  EXPECT_EQ(run(2, 1), 0u);
  EXPECT_NE(pane().find(format("\t%s\t\t\t:%7.1lf kph\n", "velocity", rearCircumference() * ratio * 100 / 60000 * 3.6)),
            std::string::npos);
}

TEST_F(TheoryTest, GearCombinationWithoutVelocityWarnsWithTheLowestGear) {
  settings().theoryVelocity[2] = 0;
  // Without a velocity the gear falls back to the smallest chainring with the largest sprocket, 42
  // / 27 = 1.556.
  EXPECT_EQ(run(2, 0), 0x40000u);
  const std::string expected =
      title("gear combination", "cadence") + "warning :\nnon-sence variate value\n\n" +
      format("\t%s\t\t\t:%7.1lf rpm\n", "cadence", 0.0) + format("\t%s\t\t\t:%7.1lf kph\n", "velocity", 0.0) +
      format("\t%s\t:%5d\n", "front chainring tooth", 42) + format("\t%s\t:%5d\n", "rear cluster tooth", 27) +
      format("\t%s\t\t\t:%9.3lf\n", "gear ratio", 42.0 / 27) + "\n";
  EXPECT_EQ(pane(), expected);  // no real-performance section
}

TEST_F(TheoryTest, GearTeethFromTheProfileOrAnyPair) {
  // 40 kph at 90 rpm needs ratio q; the profile's nearest gear is 51/14.
  const double q = 40 / 3.6 * 60000 / (rearCircumference() * 90);
  settings().gearCombinationInput = 1;
  EXPECT_EQ(run(2, 2), 0u);
  EXPECT_EQ(state().frontTeeth, 51);
  EXPECT_EQ(state().rearTeeth, 14);
  EXPECT_NE(pane().find(format("\t%s\t:%9.3lf case of %4.1lf rpm\n", "expected gear ratio", q, 90.0)),
            std::string::npos);
  EXPECT_EQ(pane().find("unuse current mission profile"), std::string::npos);

  // Any pair with chainrings 42..51 and sprockets 11..27: the first best pair.
  settings().gearCombinationInput = 0;
  EXPECT_EQ(run(2, 2), 0u);
  int bestF = 0, bestR = 0;
  // Larger than any difference possible here, so the first pair is taken. The strict comparison
  // then keeps the earlier of equal ratios: 42/12 and 49/14 are both 3.5, and 42/12 stays.
  double best = 1000;
  for (int f = 42; f <= 51; ++f)
    for (int r = 11; r <= 27; ++r)
      if (std::fabs(q - static_cast<double>(f) / r) < best) {
        best = std::fabs(q - static_cast<double>(f) / r);
        bestF = f;
        bestR = r;
      }
  const double ratio = static_cast<double>(bestF) / bestR;
  // The velocity is held at 40 kph and the cadence gives way, because whole teeth seldom meet q
  // exactly.
  const std::string section =
      format("\t%s\t\t\t:%7.1lf rpm\n", "cadence", 90 * q / ratio) +
      format("\t%s\t\t\t:%7.1lf kph\n", "velocity", 40.0) + format("\t%s\t:%5d\n", "front chainring tooth", bestF) +
      format("\t%s\t:%5d\n", "rear cluster tooth", bestR) + format("\t%s\t\t\t:%9.3lf\n", "gear ratio", ratio) +
      format("\t%s\t:%9.3lf case of %4.1lf rpm\n", "expected gear ratio", q, 90.0) +
      "\t-- case of unuse current mission profile,\n"
      "\t-- teeth coverage both of chainring and cluster are same as current profile\n\n";
  EXPECT_EQ(pane().substr(0, title("gear combination", "gear teeth").size() + 1 + section.size()),
            title("gear combination", "gear teeth") + "\n" + section);
}

TEST_F(TheoryTest, ShiftedFatalRealPerformanceCode) {
  settings().theoryKind = 0;
  settings().theoryVariant = 0;
  platform::setStatusText("status : x");
  // 0x2 of a search that did not converge, shifted left by 4.
  EXPECT_TRUE(reportTheoryCode(0x2u << 4));
  EXPECT_EQ(pane(), "alert :\n");
  EXPECT_EQ(status(), "status : x, with fatal error");
  sink.clearPane(1);
  // Two warning bits give two messages under a single heading. The result is false because neither
  // is fatal, unlike the code above.
  EXPECT_FALSE(reportTheoryCode(0x100000 | 0x400000));
  EXPECT_EQ(pane(),
            "warning :\nover maximal velocity under current profile\n"
            "too short power under current profile\n");
}

TEST_F(TheoryTest, RealPerformanceOnAClimb) {
  // Real performance on a 6 % climb: the velocity falls, the power is met.
  run(0, 1);  // 90 rpm on the parabola of 900 W at 120 rpm
  const double flat = state().velocity;
  settings().theoryInclination[0] = 6;
  run(0, 1);
  // 150 x 900 x 90 / 14400 = 843.75 W. The climb must leave this power alone and change the
  // velocity reached with it.
  const double p = (240 - 90) * 900.0 * 90 / 14400;
  EXPECT_NE(pane().find("\treal performance with inclination 6.000 per"), std::string::npos);
  expectRealPerformanceConsistent(p);
  EXPECT_LT(state().velocity, flat);
}

}  // namespace
}  // namespace velkora
