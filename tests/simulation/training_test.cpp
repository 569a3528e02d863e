/*
 * Checks how a power and a duration become training figures, and how those figures are printed.
 * The level comes from comparing the power with a table of floors, the energy from power times
 * time, and the normalized power from a fourth-power mean over time bins. TrainingFactors carries
 * the results from the calculation to the report, and the report tests fill it by hand so that
 * they do not depend on the calculation.
 */
#include "simulation/training.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/headless/headless_platform.h"

namespace velkora {
namespace {

struct Floors {
  // For 270 W the floors are 0, 151.2, 205.2, 245.7, 286.2, 326.7 and 407.7 W. TrainingInputs gets
  // a bare pointer to v, so a Floors must outlive the inputs made from it.
  explicit Floors(double ftp) {
    const double f[7] = {0, 0.56, 0.76, 0.91, 1.06, 1.21, 1.51};
    for (int i = 0; i < 7; ++i) v[i] = ftp * f[i];
  }
  double v[7];
};

TEST(ClassifyTrainingLevel, FloorsAndLimits) {
  const Floors floors(270);
  struct Row {
    double power;
    int level;
    int limit;
    int interval;
  };
  // 250 W lies between 245.7 and 286.2 and so is level 4, with at most 1800 s as an interval. A
  // limit of 0 stands for no limit.
  const Row rows[] = {
      {0, 1, 0, 0},
      {0.56 * 270 - 1e-9, 1, 0, 0},
      {0.56 * 270, 2, 18000, 0},  // a floor equal to the power counts as passed
      {0.76 * 270, 3, 10800, 0},
      {250, 4, 1800, 1},
      {0.91 * 270 - 0.001, 3, 10800, 0},
      {1.06 * 270, 5, 480, 1},
      {1.21 * 270, 6, 180, 1},
      {1.51 * 270, 7, 30, 1},
      {5000, 7, 30, 1},
  };
  for (const Row& row : rows) {
    TrainingFactors f;
    classifyTrainingLevel(row.power, floors.v, f);
    EXPECT_EQ(f.trainingLevel, row.level) << row.power;
    EXPECT_EQ(f.trainingTimeLimit, row.limit) << row.power;
    EXPECT_EQ(f.trainingIntervalFlag, row.interval) << row.power;
  }
  EXPECT_STREQ(trainingLevelName(2), "endurance");
  EXPECT_STREQ(trainingLevelName(6), "anaerobic work capacity");
}

// The result points into the caller's options and floors, and its ftp is 270 whatever the floors
// were built with.
TrainingInputs kindZero(double power, double velocity, int* options, const Floors& floors) {
  TrainingInputs in;
  in.kind = 0;
  in.power = power;
  in.velocity = velocity;
  in.useFtp = true;
  in.ftp = 270;
  in.energyEfficiency = 0.2;
  in.floors = floors.v;
  in.options = options;
  return in;
}

TEST(ComputeTrainingFactors, TimeCaseCompletesTheDistance) {
  const Floors floors(270);
  // Element 0 tells what was entered, 0 for time and 1 for distance. Elements 1 and 3 are minutes
  // and seconds, 2 and 4 are km and metres, and the pair not entered is filled in. Here 3600 s x
  // 10 m/s gives 36 km and 0 m.
  int options[5] = {0, 60, 0, 0, 0};
  TrainingFactors f;
  computeTrainingFactors(kindZero(200, 10.0, options, floors), f);
  EXPECT_EQ(options[2], 36);  // 36 km
  EXPECT_EQ(options[4], 0);
  EXPECT_DOUBLE_EQ(f.normalizedPower, 200);
  EXPECT_DOUBLE_EQ(f.variabilityIndex, 1.0);
  EXPECT_EQ(f.trainingLevel, 2);  // 151.2 <= 200 < 205.2
  EXPECT_DOUBLE_EQ(f.intensityFactor, 200.0 / 270.0);
  EXPECT_DOUBLE_EQ(f.trainingStressScore, 200.0 * 3600 * (200.0 / 270) / (270 * 3600.0) * 100);
  EXPECT_DOUBLE_EQ(f.energyKilojoule, 720.0);
  EXPECT_DOUBLE_EQ(f.energyKilocalorie, 720.0 * 0.238846);
  EXPECT_DOUBLE_EQ(f.foodKilocalorie, 720.0 * 0.238846 / 0.2);
}

TEST(ComputeTrainingFactors, DistanceCaseCompletesTheTime) {
  const Floors floors(270);
  int options[5] = {1, 0, 50, 0, 500};  // 50.5 km
  TrainingFactors f;
  computeTrainingFactors(kindZero(150, 11.0, options, floors), f);
  const double t = 50500 / 11.0;  // 4590.9 s
  // 4590 whole seconds are 76 min 30 s. The energy below uses the uncut time: 688.64 kJ and not
  // 688.5.
  EXPECT_EQ(options[1], static_cast<int>(t) / 60);
  EXPECT_EQ(options[3], static_cast<int>(t) % 60);
  EXPECT_NEAR(f.energyKilojoule, t * 150 / 1000, 1e-9);
}

TEST(ComputeTrainingFactors, StandingStillGivesZerosNotNan) {
  const Floors floors(270);
  for (int km : {0, 50}) {
    // The sevens show that an old time is overwritten. At zero velocity 50 km would take infinite
    // time, and 0 km would be 0 / 0.
    int options[5] = {1, 7, km, 7, 0};
    TrainingFactors f;
    computeTrainingFactors(kindZero(0, 0.0, options, floors), f);
    EXPECT_EQ(options[1], 0);
    EXPECT_EQ(options[3], 0);
    EXPECT_EQ(f.energyKilojoule, 0.0);
    EXPECT_EQ(f.energyKilocalorie, 0.0);
    EXPECT_EQ(f.foodKilocalorie, 0.0);
    EXPECT_EQ(f.variabilityIndex, 0.0);
    EXPECT_TRUE(std::isfinite(f.trainingStressScore));
  }
}

TEST(ComputeTrainingFactors, NegativePowerCountsAsZeroAndBadDivisorsGiveZero) {
  const Floors floors(0);
  int options[5] = {0, 10, 0, 0, 0};
  TrainingInputs in = kindZero(-40, 15.0, options, floors);
  // Ftp and efficiency are divisors, of the intensity factor and of the food energy; zero must
  // give 0 and not infinity or nan.
  in.ftp = 0;
  in.energyEfficiency = 0;
  TrainingFactors f;
  computeTrainingFactors(in, f);
  EXPECT_EQ(f.normalizedPower, 0.0);
  EXPECT_EQ(f.intensityFactor, 0.0);
  EXPECT_EQ(f.foodKilocalorie, 0.0);
  EXPECT_EQ(options[2], 9);  // 15 m/s x 600 s = 9 km
}

TEST(ComputeTrainingFactors, TransientKindsKeepTheTableRunsNormalizedPower) {
  const Floors floors(270);
  TrainingInputs in;
  in.kind = 1;
  in.power = 300;
  in.sectorTime = 15;
  in.energyEfficiency = 0.25;
  in.floors = floors.v;
  TrainingFactors f;
  // Input as well as output: this kind keeps the normalized power already in f, and 330 / 300
  // gives the variability index of 1.1.
  f.normalizedPower = 330;
  computeTrainingFactors(in, f);
  EXPECT_DOUBLE_EQ(f.normalizedPower, 330);
  EXPECT_DOUBLE_EQ(f.variabilityIndex, 1.1);
  EXPECT_DOUBLE_EQ(f.energyKilojoule, 4.5);
}

TEST(PowerBins, NormalizedPowerOfConstantAndAlternatingPower) {
  PowerBins bins;
  // The duration is split into bins of equal width. 65 s gives 3, 60 s gives 2 and 90 s gives 3,
  // which fits one bin for each 30 s begun.
  openPowerBins(bins, 65);  // 3 bins of 21.67 s
  EXPECT_EQ(bins.count, 3);
  EXPECT_DOUBLE_EQ(bins.width, 65.0 / 3);
  for (int i = 0; i < 6500; ++i) accumulatePowerBins(bins, 0.01, 250);
  EXPECT_NEAR(normalizedPower(bins), 250, 1e-6);

  // Two bins: 400 W then coasting: (400^4 / 2)^(1/4).
  openPowerBins(bins, 60);
  ASSERT_EQ(bins.count, 2);
  for (int i = 0; i < 3000; ++i) accumulatePowerBins(bins, 0.01, 400);
  // Negative power counts as zero. Its fourth power would be positive and raise the result by
  // about 0.0005 W, which the tolerance would show.
  for (int i = 0; i < 3000; ++i) accumulatePowerBins(bins, 0.01, -20);
  EXPECT_NEAR(normalizedPower(bins), 400 / std::pow(2.0, 0.25), 1e-6);
}

TEST(PowerBins, EmptyAndUnfilledBinsGiveFiniteValues) {
  PowerBins bins;
  openPowerBins(bins, 0);
  EXPECT_EQ(bins.count, 0);
  accumulatePowerBins(bins, 0.01, 100);
  EXPECT_EQ(normalizedPower(bins), 0.0);
  openPowerBins(bins, 90);  // three bins, only the first is reached
  accumulatePowerBins(bins, 1.0, 300);
  // The first bin averages 300 W over the 1 s it received, not over its 30 s. The two unreached
  // bins still count in the mean: (300^4 / 3)^(1/4) = 228 W.
  EXPECT_NEAR(normalizedPower(bins), 300 / std::pow(3.0, 0.25), 1e-9);
}

class TrainingReportTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::install(&sink); }
  // The platform was given a pointer to a member of this fixture, so it is withdrawn before the
  // fixture is destroyed.
  void TearDown() override { platform::install(nullptr); }
  platform::HeadlessPlatform sink;
};

TEST_F(TrainingReportTest, WithFtpKindZero) {
  TrainingFactors f;
  f.normalizedPower = 250;
  f.variabilityIndex = 1;
  f.trainingLevel = 4;
  f.trainingTimeLimit = 1800;
  f.trainingIntervalFlag = 1;
  f.intensityFactor = 0.925926;
  f.trainingStressScore = 85.733882;
  f.energyKilojoule = 900;
  f.energyKilocalorie = 214.9614;
  f.foodKilocalorie = 1074.807;
  const int options[5] = {0, 60, 36, 0, 0};
  TrainingReportInputs in;
  in.kind = 0;
  in.useFtp = true;
  in.ftp = 270;
  in.options = options;
  reportTrainingFactors(in, f);
  EXPECT_EQ(sink.paneText(1),
            "\n"
            "\tupper limit of traning time is 00:30:00h as one interval\n"
            "\tpower traning level\t:  Lv4, lactate threshold for ftp 270.0W\n"
            "\tintensity factor\t\t:    0.926\n"
            "\n"
            "\tphysiological factors in case of 36.000km per 01:00:00h as follows:\n"
            "\tnormalized power\t\t:  250.000 W\n"
            "\tvariability index\t\t:    1.000\n"
            "\ttraning stress score\t:   85.734\n"
            "\tenergy kilo joule\t\t:  900.000 kJ\n"
            "\tenergy kilo calorie\t:  214.961 kcal\n"
            "\trequired food calorie\t: 1074.807 kcal except daily basal metabolism\n");
}

TEST_F(TrainingReportTest, WithoutFtpByKind) {
  TrainingFactors f;
  TrainingReportInputs in;
  in.kind = 1;
  in.distance = 100;
  in.sectorTime = 12.5;
  reportTrainingFactors(in, f);
  const std::string one = sink.paneText(1);
  EXPECT_EQ(one.rfind("\n\tphysiological factors in case of 100.000m per 12.500sec as follows:\n"
                      "\tnormalized power",
                      0),
            0u);
  // This spelling is the report's own. It stands in the lines for time limit, level and stress
  // score, so its absence shows that these are left out without ftp.
  EXPECT_EQ(one.find("traning"), std::string::npos);
  sink.clearPane(1);
  in.kind = 2;
  reportTrainingFactors(in, f);
  EXPECT_EQ(sink.paneText(1).substr(0, 20), "\n\tnormalized power\t\t");
}

TEST_F(TrainingReportTest, LevelOneHasNoTimeLimitLine) {
  TrainingFactors f;
  f.trainingLevel = 1;
  const int options[5] = {0, 1, 0, 0, 5};
  TrainingReportInputs in;
  in.useFtp = true;
  in.ftp = 300;
  in.options = options;
  reportTrainingFactors(in, f);
  // Searching backwards from position 0 tests for a prefix, so no time limit line can stand before
  // the level.
  EXPECT_EQ(sink.paneText(1).rfind("\n\tpower traning level\t:  Lv1, recovery for ftp 300.0W\n\tintensity factor", 0),
            0u);
}

}  // namespace
}  // namespace velkora
