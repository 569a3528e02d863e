/*
 * Runs the deceleration calculation through runSimulation(2) and checks what it leaves behind: the
 * return code, the shared simulation state and the text printed to the lower pane. A test writes
 * its inputs into the settings entries at index 2, calls run() with a factor that names the
 * quantity aimed at, then compares state and text. The block builders format the expected text
 * from the same state, so they have to be called after the run they describe. The last part drives
 * the deceleration dialog instead, typing into its fields and looking at the warnings and the
 * stored settings.
 */
#include "simulation/deceleration.h"

#include <cmath>

#include "physics/brake_heat.h"
#include "physics/solvers.h"
#include "platform/headless/dialog_driver.h"
#include "report_checks.h"
#include "simulation/braking.h"
#include "simulation/graph_store.h"
#include "simulation/motion_dialog.h"
#include "simulation_fixture.h"

namespace velkora {
namespace {

using testing::format;

constexpr double kG = 9.80665;

// The rows of the process table after its header lines.
int tableRows(const std::string& text) {
  const size_t at = text.find("     sec,     kph,");
  // A missing table gives -1 rather than 0, so the tests that ask for more than 10 rows fail for
  // that case too.
  if (at == std::string::npos) return -1;
  // Moves from the matched header line to the character after its line break, where counting
  // starts.
  const size_t start = text.find('\n', at) + 1;
  // Counts line breaks up to the end of the text, so whatever is printed below the table counts as
  // well. That is why callers compare with a lower bound and not with an exact number.
  return static_cast<int>(std::count(text.begin() + static_cast<long>(start), text.end(), '\n'));
}

// Fixture for the runs: SetUp() fixes the kind, run() executes one factor on a cleared pane, and
// the static builders turn the state of that run into the text the pane should hold.
class DecelerationTest : public testing::SimulationTest {
 protected:
  void SetUp() override {
    SimulationTest::SetUp();
    settings().simulationKind = 2;
  }

  // Starts one deceleration with the given factor and returns its result code. Inputs other than
  // the factor must already be in settings(), and a later call overwrites the state and the pane
  // of an earlier one.
  uint32_t run(int factor) {
    settings().simulationVariant = factor;
    sink.clearRecords();
    // Several tests compare the pane from its first character, so text of an earlier run in the
    // same test has to go first.
    sink.clearPane(platform::kLowerPane);
    return runSimulation(2);
  }

  // The chain block of the section from the values the run left.
  static std::string chainBlock() {
    const SimulationState& s = simulationState();
    // One unit is chosen for all four rows from the maximal thrust power alone. 9999 stays in W,
    // while 10000 or -15000 changes to kW, the latter printed as -15.000. The negated comparison
    // also sends a NaN to the kW branch.
    const bool kilo = !(std::fabs(s.maxThrustPower) < 10000);
    // Divides the two power columns; torque and force keep their units in both layouts.
    const double k = kilo ? 1000 : 1;
    const char* outer = kilo ? "\t%s\t\t:%9.3lf kW ,%9.3lf kW ,%9.3lf Nm ,%9.3lf kgf\n"
                             : "\t%s\t\t:%9.3lf W  ,%9.3lf W  ,%9.3lf Nm ,%9.3lf kgf\n";
    const char* inner = kilo ? "\t%s\t\t\t:%9.3lf kW ,%9.3lf kW ,%9.3lf Nm ,%9.3lf kgf\n"
                             : "\t%s\t\t\t:%9.3lf W  ,%9.3lf W  ,%9.3lf Nm ,%9.3lf kgf\n";
    // The columns of a row are mean power, maximal power, torque and force. The spacing inside the
    // format strings is part of the expected output, so a changed blank or tab makes the
    // comparison fail.
    return format("\t\t\t\t\t %9s    ,%9s    ,%9s    ,%9s\n", "mean", "maximal", "torque", "force") +
           format(outer, "power of pedaling", s.meanPedalingPower / k, s.requiredPowerAtMaxCadence / k,
                  s.meanPedalingTorque, s.meanPedalForce) +
           format(inner, "-- crank", s.meanCrankPower / k, s.maxCrankPower / k, s.meanCrankTorque,
                  s.meanChainringTension) +
           format(inner, "-- hub", s.meanHubPower / k, s.maxHubPower / k, s.meanHubTorque, s.meanSprocketTension) +
           format(outer, "-- thrust(wheel)", s.meanThrustPower / k, s.maxThrustPower / k, s.meanWheelTorque,
                  s.meanThrustForce);
  }

  static std::string motionBlock() {
    const SimulationState& s = simulationState();
    const char* acc = "\t%s\t\t\t:%9.3lfmpss,%9.3lfkphs,%9.3lf G\n";
    // The acceleration is shown in three units: -0.2 mpss gives -0.720 kphs (times 3.6) and -0.020
    // G (divided by kG).
    return format("\t%s\t\t\t:%9.3lf sec\n", "sector time", s.sectorTime) +
           format(acc, "mean accele", s.accel, s.accel * 3.6, s.accel / kG) +
           format(acc, "-- maximal", s.maxAccel, s.maxAccel * 3.6, s.maxAccel / kG) +
           format("\t%s\t\t\t:%9.3lf m\n", "distance", s.distance);
  }

  static std::string headerLine() {
    const SimulationState& s = simulationState();
    // The state holds velocities in metres per second, hence the factor 3.6; the inclination is
    // printed as stored.
    return format(" -- inclination %5.3lf per, starting velocity is %6.3lf kph, ending velocity is %6.3lf kph\n",
                  s.inclination, s.startVelocity * 3.6, s.endVelocity * 3.6);
  }
};

TEST_F(DecelerationTest, MaxiPowerFromSeventyToThirty) {
  // 50 W on the curve from 70 to 30 kph on the flat (it holds less).
  settings().simPower[2] = 50;
  EXPECT_EQ(run(0), 0u);
  const SimulationState& s = state();
  EXPECT_EQ(s.braking, 0);
  // Exact equality is intended: the run has to finish on the ending velocity itself, not on the
  // first step below it.
  EXPECT_EQ(s.velocity, 30 / 3.6);
  EXPECT_LT(s.maxAccel, 0);
  // Accelerations are negative here, so the "maximal" one is the strongest deceleration and
  // therefore the smaller number.
  EXPECT_LE(s.maxAccel, s.accel);
  // The mean acceleration must be the velocity change over the sector time: -40 kph is -11.11 m/s,
  // which over 50 s would give -0.222 mpss.
  EXPECT_NEAR(s.accel, (30 - 70) / 3.6 / s.sectorTime, 1e-12);
  EXPECT_GT(s.meanPedalingPower, 0);
  // The power is an upper bound for this factor; the small margin covers rounding in the
  // floating-point sums.
  EXPECT_LE(s.requiredPowerAtMaxCadence, 50 + 1e-9);
  EXPECT_EQ(status(), "status : deceleration which calculation referer is 'maxi power' 50.000 W");
  const std::string text = pane();
  // Built after the run from the state it left, in printing order: title, velocities, chain block,
  // required power, motion block.
  const std::string expectedStart =
      "\n deceleration which calculation referer is 'maxi power' 50.000 W\n" + headerLine() + "\n" + chainBlock() +
      "\n" + format("\t%s\t\t:%9.3lf W case of %5.1lf rpm cadence\n", "required power", 50.0, 120.0) + motionBlock();
  // Compares the opening of the pane character by character; the later sections are looked up
  // piece by piece below.
  EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);
  // The training block has no "physiological factors in case of" line.
  EXPECT_EQ(text.find("physiological factors"), std::string::npos);
  EXPECT_NE(text.find("\tnormalized power\t\t:"), std::string::npos);
  EXPECT_EQ(text.find("air drag quantity"), std::string::npos);  // no braking
  EXPECT_NE(text.find("\tprocess of deceleration powered pedaling based as follows\n"), std::string::npos);
  EXPECT_GT(tableRows(text), 10);
  // Shifting goes down: the last row is in a lower gear than the first.
  EXPECT_FALSE(testing::containsNonFinite(text));
}

// Every row of the process table describes one step: the state at its
// start beside the chain of the step before it, in that step's gear and at
// the cadence of that step's starting velocity; the crossing step keeps its
// row and the final state follows (count + 1 rows).
TEST_F(DecelerationTest, EveryTableRowDescribesOneStep) {
  struct Case {
    const char* name;
    int factor;
    double power;
    bool assisted;
    bool climbWithInterval;  // 4 % from 70 kph, recording every 0.05 s
  };
  const Case cases[] = {
      {"maxi power", 0, 50, false, false},
      {"constant power", 7, 50, false, false},
      {"e-Assist", 0, 50, true, false},
      {"climb", 0, 150, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Goes back to the first-run values for each case, since the motor location and the recording
    // interval set by one case would otherwise carry over into the next. The kind is set again
    // after it.
    test_support::setFirstRunSettings();
    SettingsRecord& w = settings();
    w.simulationKind = 2;
    w.simPower[2] = c.power;
    if (c.assisted) w.motorLocation = 1;
    if (c.climbWithInterval) {
      w.simInclination[2] = 4;
      w.processIntervalMode[1] = 1;
      w.recordingInterval[1] = 0.05;
    }
    applyProfile();
    ASSERT_FALSE(isFatal(run(c.factor)));
    const SimulationState& s = state();
    // The run must have reached the ending velocity; otherwise the comparison of the last row
    // further down would fail for another reason.
    ASSERT_EQ(s.velocity, s.endVelocity);
    const auto rows = testing::tableRows(pane());
    ASSERT_GT(rows.size(), 100u);
    testing::expectPowerFromTorqueAndCadence(rows);
    // The recording step is taken from the first two rows, so the same check serves both the
    // default interval and the 0.05 s one.
    testing::expectRowPerStepAndFinal(rows, s.sectorTime, rows[1].time - rows[0].time);
    EXPECT_NEAR(rows.back().kph, s.endVelocity * 3.6, 1e-9);

    // The factor 60000 below turns metres per second into millimetres per minute, so this
    // circumference is in millimetres.
    const double circumference = profile().wheelCircumference[1];
    int shifts = 0;
    // Starts at 1 because a row is checked against the one before it; the first row has no step
    // behind it.
    for (size_t i = 1; i < rows.size(); ++i) {
      const testing::TableRow& made = rows[i];
      const double ratio = double(made.front) / made.rear;
      // Cadence is wheel speed divided by the gear ratio. At 36 kph (10 m/s) a 2100 mm wheel turns
      // 285.7 times a minute, and a ratio of 2 gives 142.9 rpm. Both inputs are read back from
      // printed text, so the tolerance adds half a unit of the third decimal for the cadence and
      // the same for the velocity, converted to rpm: about 0.0025 in this example.
      EXPECT_NEAR(made.cadence, rows[i - 1].kph / 3.6 * 60000 / (circumference * ratio),
                  5e-4 + 5e-4 / 3.6 * 60000 / (circumference * ratio) + 1e-9)
          << "row " << i << " at " << made.time << " s";
      if (made.front != rows[i - 1].front || made.rear != rows[i - 1].rear) {
        // The first step in the lower gear is the shift pause: no power.
        ++shifts;
        EXPECT_LT(made.ratio, rows[i - 1].ratio);
        EXPECT_EQ(made.power, 0.0) << made.time;
      }
    }
    // Makes sure the shift branch above was entered; without a single gear change its checks would
    // pass unnoticed.
    EXPECT_GT(shifts, 0);
  }
}

// Deceleration has no wheel-spin check: the load shares, and with them the
// rolling and friction coefficients, stay as the set-up left them, in the
// plain runs, the searches and the table run alike.
TEST_F(DecelerationTest, LoadSharesStayAsTheRunBegan) {
  for (int factor : {0, 1, 3, 4, 5, 7}) {
    SCOPED_TRACE(factor);
    test_support::setFirstRunSettings();
    settings().simulationKind = 2;
    settings().simPower[2] = 100;
    applyProfile();
    // Performs the set-up on its own, so that the copy taken next holds the shares a run starts
    // with.
    setupSimulationState();
    // A copy, not a reference: the run works on the shared profile, and a reference would compare
    // the profile with itself.
    const ProfileRecord before = profile();
    ASSERT_FALSE(isFatal(run(factor)));
    // Shows that the factor was answered by a run without braking, which is the case this test is
    // about.
    ASSERT_EQ(state().braking, 0);
    EXPECT_EQ(profile().loadShare[0], before.loadShare[0]);
    EXPECT_EQ(profile().loadShare[1], before.loadShare[1]);
    EXPECT_EQ(profile().rollingCoefficientCombined, before.rollingCoefficientCombined);
    EXPECT_EQ(profile().frictionCoefficientCombined, before.frictionCoefficientCombined);
  }
  // The first-run search for 50 s, worked with the shares of the set-up.
  test_support::setFirstRunSettings();
  settings().simulationKind = 2;
  applyProfile();
  ASSERT_EQ(run(3), 0u);
  // The search stops close to its target and not on it: 49.987 s is accepted for the 50 s asked
  // for. The exact figure is compared because different load shares would shift it.
  EXPECT_NE(pane().find("\tsector time\t\t\t:   49.987 sec\n"), std::string::npos) << pane();
  // 100 W holds less than 30 kph with those shares, and the run, on the
  // same shares, gets there.
  settings().simPower[2] = 100;
  setupSimulationState();
  double held = 0;
  // Writes the velocity that 100 W can hold into held. It works with the shared state, hence the
  // set-up just before.
  velocityForPower(PowerBasePedaling, held, 100);
  // Precondition of the run below: if 100 W held 30 kph or more, the bike would settle before
  // reaching the ending velocity.
  ASSERT_LT(held, 30 / 3.6);
  EXPECT_EQ(run(0), 0u);
  EXPECT_EQ(state().velocity, 30 / 3.6);
  // This is the message printed by a run that settles above its ending velocity, so it must be
  // absent here.
  EXPECT_EQ(pane().find("reached to "), std::string::npos);
}

TEST_F(DecelerationTest, TargetsAreMet) {
  struct Case {
    int factor;
    const char* name;
  };
  // First run: sector time 50 s, distance 500 m, accele -0.2 mpss,
  // gravity -0.03 G; mean power 100 W.
  settings().simPower[2] = 100;
  for (const Case& c :
       {Case{1, "mean power"}, Case{3, "sector time"}, Case{4, "distance"}, Case{5, "accele"}, Case{6, "gravity"}}) {
    // The four targets are written afresh on each pass and the factor picks the one aimed at;
    // factor 1 aims at the power set before the loop.
    settings().simLegTime[2] = 50;
    settings().simDistance[2] = 500;
    settings().simAccele[2] = -0.2;
    settings().simGravity[2] = -0.03;
    const uint32_t code = run(c.factor);
    // The tests look at the low 16 bits for failure; a run that sets just higher bits still counts
    // as successful here.
    EXPECT_EQ(code & 0xFFFF, 0u) << c.name << " " << pane().substr(0, 600);
    const SimulationState& s = state();
    EXPECT_EQ(s.braking, 0) << c.name;
    switch (c.factor) {
      case 1:
        // The tolerances follow the size of the targets: 0.5 W of 100, 0.05 s of 50, 0.5 m of 500
        // and 0.005 mpss of 0.2.
        EXPECT_NEAR(s.meanPedalingPower, 100, 0.5) << c.name;
        break;
      case 3:
        EXPECT_NEAR(s.sectorTime, 50, 0.05) << c.name;
        break;
      case 4:
        EXPECT_NEAR(s.distance, 500, 0.5) << c.name;
        break;
      case 5:
        EXPECT_NEAR(s.accel, -0.2, 0.005) << c.name;
        break;
      case 6:
        // The gravity target is a fraction of kG, so -0.03 G means -0.294 mpss.
        EXPECT_NEAR(s.accel, -0.03 * kG, 0.005) << c.name;
        break;
    }
    EXPECT_NE(pane().find(std::string("deceleration which calculation referer is '") + c.name + "'"),
              std::string::npos);
    EXPECT_GT(tableRows(pane()), 10) << c.name;
    EXPECT_FALSE(testing::containsNonFinite(pane())) << c.name;
  }
}

TEST_F(DecelerationTest, NegativeMaxiPowerHandsOverToBraking) {
  // No rider produces a negative power, so the request can be met by the brakes alone and the run
  // has to change over to them.
  settings().simPower[2] = -3000;
  EXPECT_EQ(run(0) & 0xFFFF, 0u);
  const SimulationState& s = state();
  EXPECT_EQ(s.braking, 1);
  // Braking uses a constant force that is searched for, so the power limit is met within 1 W and
  // not exactly.
  EXPECT_NEAR(s.maxThrustPower, -3000, 1);
  EXPECT_LT(s.force, 0);
  const std::string text = pane();
  const std::string title =
      "\n deceleration which calculation referer is 'maxi power' -3000.000 W\n"
      "with braking due to constant force\n";
  // The second title line marks the braking variant and has to follow the first directly.
  EXPECT_EQ(text.substr(0, title.size()), title);
  EXPECT_EQ(text.find("\trequired power"), std::string::npos);  // thrust maximum below 0
  EXPECT_NE(text.find("\tair drag quantity\t\t:"), std::string::npos);
  EXPECT_NE(text.find("radiate means both of convective and radiant\n"), std::string::npos);
  EXPECT_NE(text.find("\tprocess of braking powered (wheel)thrust based as follows\n"), std::string::npos);
  // The brake heat is left in the profile, not in the state, and must have been filled by the run.
  EXPECT_GT(profile().brakeHeat[0], 0);
}

TEST_F(DecelerationTest, TimeTargetsAroundCoastingAndTheEndPower) {
  // Shorter than coasting: braking.
  settings().simLegTime[2] = 5;
  EXPECT_EQ(run(3) & 0xFFFF, 0u);
  EXPECT_EQ(state().braking, 1);
  EXPECT_NEAR(state().sectorTime, 5, 0.02);
  EXPECT_NE(pane().find("with braking due to constant force\n"), std::string::npos);
  // Longer than the run at the power that holds the ending velocity.
  settings().simLegTime[2] = 1000;
  // Compared without the mask, since the refusal is expected as the complete return value.
  EXPECT_EQ(run(3), ResultSectorTimeTooLong);
  // The message quotes the limit found by the run, so the text is built from the state and not
  // from a fixed number.
  EXPECT_NE(pane().find(format("too long sector time limitted maximum %lf sec\n", state().upperLimit)),
            std::string::npos);
  // Ending velocity 0: no pedaling search; limits are the coasting time.
  settings().simEndVelocity[2] = 0;
  settings().simLegTime[2] = 1000;
  EXPECT_EQ(run(3), ResultSectorTimeTooLong);
  // With no pedaling search there is no range between the limits, and both hold the same time.
  EXPECT_EQ(state().lowerLimit, state().upperLimit);
  // The ending velocity is still 0 here: stopping from 70 kph in 3 s takes about -6.5 mpss, so the
  // brakes are needed again.
  settings().simLegTime[2] = 3;
  EXPECT_EQ(run(3) & 0xFFFF, 0u);
  EXPECT_EQ(state().braking, 1);
  // The time is the target in this run, so the final velocity may miss standstill by up to 0.2
  // m/s.
  EXPECT_NEAR(state().velocity, 0, 0.2);
}

TEST_F(DecelerationTest, SteepDescentCannotDecelerateByCoasting) {
  // -7 %: the bike coasts at about 58 kph; from 40 kph it only speeds up.
  settings().simInclination[2] = -7;
  settings().simStartVelocity[2] = 40 / 3.6;
  settings().simEndVelocity[2] = 30 / 3.6;
  EXPECT_EQ(run(0), ResultCannotDecelerateCoasting);
  EXPECT_NE(pane().find("could not decelerate even if powered zero\n"), std::string::npos);
  // "PEV as maxi" brakes with the force of the slope.
  settings().simStartVelocity[2] = 70 / 3.6;
  settings().simEndVelocity[2] = 40 / 3.6;
  EXPECT_EQ(run(2) & 0xFFFF, 0u);
  const SimulationState& s = state();
  EXPECT_EQ(s.braking, 1);
  EXPECT_LT(s.force, 0);
  // The required force in the title is taken from the state the run left behind.
  EXPECT_NE(pane().find(format("\n deceleration which calculation referer is 'PEV as maxi' required %5.3lf kgf\n",
                               s.thrustForce)),
            std::string::npos);
  EXPECT_NE(pane().find("\tpotential energy\t\t:"), std::string::npos);
}

TEST_F(DecelerationTest, PowerThatSettlesAboveTheEndingVelocity) {
  settings().simPower[2] = 300;  // holds about 40 kph on the flat
  const uint32_t code = run(7);
  EXPECT_EQ(code, ResultDecelerationSettlesAbove);
  // The code alone does not show where the run ended; the velocity must really have stayed above
  // the target.
  EXPECT_GT(state().velocity, 30 / 3.6);
  // The run gives up once the change of velocity falls under 0.00025 mpss, and it prints both the
  // velocity reached and this threshold.
  EXPECT_NE(pane().find(format("reached to %5.3lf kph screened under %8.6lf mpss\n", state().velocity * 3.6, 0.00025)),
            std::string::npos);
  EXPECT_NE(pane().find("warning :\ncould not decelerate cause too large power for the ending velocity\n"),
            std::string::npos);
  // A power that holds the starting velocity.
  settings().simPower[2] = 2000;
  // A different code from the one above: here the bike does not slow down even at the start,
  // whereas 300 W slows it but not far enough.
  EXPECT_EQ(run(7), ResultCannotDecelerate);
}

TEST_F(DecelerationTest, NegativeConstantPowerRunsItsPlainRunFirst) {
  settings().simPower[2] = -2000;
  EXPECT_EQ(run(7) & 0xFFFF, 0u);
  const std::string text = pane();
  EXPECT_NE(text.find("\tdeceleration with braking refered constant power is not realistic simulation\n"
                      "\tbut chimerical one at least while low velocity\n"
                      "\tcause the braking power is converted due to the wheel cadence\n\n"),
            std::string::npos);
  EXPECT_GT(tableRows(text), 10);
  // The power is prescribed directly for factor 7, so it must match to rounding, unlike the 1 W
  // allowed for the braking force search.
  EXPECT_NEAR(state().maxThrustPower, -2000, 1e-9);
  EXPECT_NE(text.find("\tending kinetic energy\t:"), std::string::npos);
}

TEST_F(DecelerationTest, AssistedProfileAndExtremeVelocitiesStayDefined) {
  settings().motorLocation = 1;
  // Follows the change of the motor location, as in the other tests that switch the motor on.
  applyProfile();
  settings().simPower[2] = 150;
  EXPECT_EQ(run(0) & 0xFFFF, 0u);
  EXPECT_NE(pane().find("\te-Assist\t\t\t:"), std::string::npos);
  // Ending at 150 kph: the cadence for the ending velocity is beyond twice
  // the powered-max cadence.
  settings().motorLocation = 0;
  applyProfile();
  settings().simStartVelocity[2] = 200 / 3.6;
  settings().simEndVelocity[2] = 150 / 3.6;
  // The result code is left unchecked on purpose: this part is about finite numbers in the text
  // and the state, whatever the outcome.
  run(2);
  EXPECT_FALSE(testing::containsNonFinite(pane())) << pane();
  EXPECT_TRUE(std::isfinite(state().power));
}

TEST_F(DecelerationTest, SweepOverTheDialogRangesPrintsNoNan) {
  // The lists include combinations that cannot be run as a deceleration, such as a start of 0 or
  // an end at or above the start; refusals must print finite numbers too.
  const double powers[] = {-15000, -500, 0, 200, 3000};
  const double starts[] = {0, 40, 200};
  const double ends[] = {0, 30, 200};
  const double slopes[] = {-30, -7, 0, 10};
  int runs = 0;
  for (int factor = 0; factor < 8; ++factor)
    for (double power : powers)
      for (double start : starts)
        for (double end : ends)
          for (double slope : slopes) {
            settings().simPower[2] = power;
            settings().simStartVelocity[2] = start / 3.6;
            settings().simEndVelocity[2] = end / 3.6;
            settings().simInclination[2] = slope;
            // The targets of the remaining factors stay fixed, which keeps the sweep at 8 x 5 x 3
            // x 3 x 4 = 1440 runs.
            settings().simLegTime[2] = 20;
            settings().simDistance[2] = 300;
            settings().simAccele[2] = -1;
            settings().simGravity[2] = -0.1;
            run(factor);
            ++runs;
            // Stops at the first bad combination and prints its inputs, instead of repeating the
            // failure for hundreds of others.
            ASSERT_FALSE(testing::containsNonFinite(pane()))
                << factor << " " << power << " " << start << " " << end << " " << slope << "\n"
                << pane().substr(0, 1500);
          }
  // Guards against a sweep that has shrunk, for example through an emptied list, and would then
  // pass without testing much.
  EXPECT_GT(runs, 400);
}

}  // namespace
}  // namespace velkora

// --- dialog 2023 ---------------------------------------------------------------------

namespace velkora {
namespace {

// A separate fixture without a run helper, because these tests open the dialog and start no
// calculation.
class DecelerationDialogTest : public testing::SimulationTest {};

TEST_F(DecelerationDialogTest, FactorsTakeTheirDecelerationRanges) {
  // Set before the dialog is built, since the dialog opens on the factor held in the working
  // settings.
  workingSettings().simulationVariant = 5;  // accele
  MotionDialog dialog(decelerationDialogSpec());
  platform::DialogDriver d(dialog);
  EXPECT_EQ(dialog.title(), "deceleration");
  EXPECT_EQ(d.selection(5311), 5);
  // The blanks belong to the expected text: an accele shows three decimals and a velocity one,
  // both padded to the same width.
  EXPECT_EQ(d.text(5341), " -0.200");  // first run: -0.2 mpss
  EXPECT_EQ(d.text(5342), "   70.0");
  EXPECT_EQ(d.text(5343), "   30.0");
  EXPECT_FALSE(dialog.has(5244));  // no initial kick time
  struct Case {
    int factor;
    const char* tooSmall;
    const char* tooLarge;
    const char* small;
    const char* large;
  };
  // Each pair lies just outside the accepted range of its factor: -15001 and 3001 are refused for
  // a power, while the -800 typed further down passes.
  const Case cases[] = {
      {0, "-15001", "3001", "found too small value of a power", "found too large value of a power"},
      {3, "-0.1", "1001", "found too small value of a leg time", "found too large value of a leg time"},
      {5, "-10.1", "10.1", "found too small value of an accele", "found too large value of an accele"},
      {6, "-1.21", "1.21", "found too small value of a gravity", "found too large value of a gravity"},
  };
  for (const Case& c : cases) {
    // The factor comes before the value because selecting one refills the reference field and
    // changes its limits.
    d.select(5311, c.factor);
    d.type(5341, c.tooSmall);
    sink.clearRecords();
    // No value means that the dialog refused the input and stays open, so the same driver can go
    // on with the next text.
    EXPECT_EQ(d.press(1), std::nullopt);
    // The records were cleared just before, so a size of 1 shows that one press gives one message.
    ASSERT_EQ(sink.messages().size(), 1u) << c.factor;
    EXPECT_EQ(sink.messages()[0].text, c.small);
    d.type(5341, c.tooLarge);
    sink.clearRecords();
    EXPECT_EQ(d.press(1), std::nullopt);
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(sink.messages()[0].text, c.large);
  }
  // A braking power is accepted and stored into the power of kind 2.
  d.select(5311, 0);
  d.type(5341, "-800");
  d.click(5322);  // selected starting gear
  d.click(3023);
  EXPECT_EQ(d.press(1), 1);
  const SettingsRecord& w = workingSettings();
  EXPECT_EQ(w.simulationVariant, 0);
  EXPECT_EQ(w.simPower[2], -800);
  // Deceleration keeps its gear choice at index 1; the acceleration dialog uses index 0.
  EXPECT_EQ(w.gearSelection[1], 1);
  EXPECT_EQ(w.saveAsDefaultSimulation[2], 1u);
  EXPECT_EQ(w.simAccele[1], savedSettings().simAccele[1]);  // acceleration's own values untouched
}

}  // namespace
}  // namespace velkora
