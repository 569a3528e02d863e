// Figures of the prediction worked out by hand, step by step, from the
// profile's values: the point physics (head wind, air density, slope), the
// power at every place of the drivetrain, the cadence in the nearest gear,
// the heat of both brakes over braking and cooling steps, and the averages
// of the analysed file's summaries. Each expectation is computed here in the
// order the formulas are written, never through the code under test.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "activity/analysed_fit_builder.h"
#include "activity/prediction.h"
#include "base/process_state.h"
#include "base/profile_record.h"
#include "base/settings.h"
#include "physics/gear_table.h"
#include "physics/profile_derivation.h"
#include "physics/resistances.h"
#include "physics/simulation_state.h"
#include "platform/headless/headless_platform.h"
#include "prediction_fixture.h"

namespace velkora {
namespace {

constexpr double kG = 9.80665;
constexpr double kPiHere = 3.14159265358979323846;

using PredictionFigures = test_support::FirstRunPhysicsTest;

double rpmToRadians(double rpm) { return rpm / 60.0 * 2.0 * kPiHere; }

TEST_F(PredictionFigures, PointPowerOnASlopeAgainstTheWind) {
  // One moving point, 2 % up at 400 m, wind 4 m/s from 60 degrees off the
  // heading, accelerating by 0.2 m/s2, at the dialog's 12 degrees.
  SettingsRecord& w = workingSettings();
  w.analyseTemperature = 12.0;
  w.analyseWindSpeed = 4.0;
  w.analyseIntOptions[0] = 30;
  w.gpsLimitPowerPrediction = 0;
  activityModel().flags.timestampFlags = 17;  // recorded: the acceleration counts
  std::vector<TrackPoint> points(1);
  TrackPoint& p = points[0];
  p.effective = 1;
  p.speed = 7.5;
  p.heading = 90.0;
  p.inclination = 2.0;
  p.altitude = 400.0;
  p.acceleration = 0.2;
  const double v = 7.5;
  const ProfileRecord& profile = profileRecord();

  // What the point needs at the wheel, with the state set up by hand.
  SimulationState& state = simulationState();
  state.windSpeed = std::cos((90.0 - 30.0) * kPiHere / 180.0) * 4.0;
  state.airDensityRatio = std::max(0.0, 1013.25 * std::pow(1.0 - 400.0 * 0.0065 / (12.0 + 273.15), 5.2559)) / 1013.25;
  state.inclination = 2.0;
  computeRollingCoefficient(0.0);
  prepareSlopeForces();
  double resistance = 0.0;
  resistancePowerAtWheel(v, resistance);
  const double wheel = 0.2 * v * profile.equivalentTotalMass + resistance;
  ASSERT_GT(wheel, 100.0);
  EXPECT_NEAR(state.windSpeed, 2.0, 1e-12);  // half the wind is head wind

  // Along the drivetrain with the point's speed and a cadence of 84 rpm.
  const double omegaWheel = rpmToRadians(v * 60000.0 / profile.wheelCircumference[1]);
  const double wheelTorque = wheel / omegaWheel;
  const double wheelLoss = profile.wheelLoss * wheelTorque / profile.wheelLossTorque;
  const double hub = wheel * 100.0 / (100.0 - wheelLoss);
  const double crank = hub * 100.0 / (100.0 - profile.missionLoss);
  const double crankTorque = crank / rpmToRadians(84.0);
  const double shellLoss = profile.shellLoss * crankTorque / profile.shellLossTorque;
  const double pedaling = crank * 100.0 / (100.0 - shellLoss);
  ASSERT_GT(pedaling, crank);
  ASSERT_GT(crank, hub);
  ASSERT_GT(hub, wheel);

  const double expected[4] = {pedaling, crank, hub, wheel};
  for (int base = 0; base < 4; ++base) {
    SCOPED_TRACE(base);
    w.analyseIntOptions[3] = base;
    points[0] = p;
    points[0].cadence = 84.0;  // recorded
    points[0].power = 0.0;
    const AnalysisOptions o = kPredictPowerOption | (static_cast<AnalysisOptions>(base) << kPowerBaseShift);
    ASSERT_EQ(predictActivity(points, o), 0);
    EXPECT_NEAR(points[0].power, expected[base], expected[base] * 1e-12);
    EXPECT_EQ(points[0].cadence, 84.0);
    EXPECT_EQ(points[0].temperature, 12.0);  // the dialog's temperature
    EXPECT_NEAR(simulationState().airDensityRatio, state.airDensityRatio, 1e-15);
  }
}

TEST_F(PredictionFigures, CadenceInTheNearestGear) {
  const ProfileRecord& profile = profileRecord();
  const double circumference = profile.wheelCircumference[1];
  const int32_t gears = profile.gearCount;
  ASSERT_GT(gears, 4);
  for (const double v : {2.5, 5.0, 8.3, 11.0, 16.0}) {
    SCOPED_TRACE(v);
    // The gear whose ratio is nearest to the one that gives the usual cadence;
    // the first of equally near gears.
    const double wanted = v * 60000.0 / (profile.cadenceUsual * circumference);
    int best = 0;
    double difference = 1000.0;
    for (int g = 0; g < gears; ++g) {
      const GearEntry& e = gearTable().gears[g];
      const double ratio = static_cast<double>(chainringTeethOf(e)) / static_cast<double>(sprocketTeethOf(e));
      if (std::fabs(wanted - ratio) < difference) {
        difference = std::fabs(wanted - ratio);
        best = g;
      }
    }
    const GearEntry& e = gearTable().gears[best];
    const double ratio = static_cast<double>(chainringTeethOf(e)) / static_cast<double>(sprocketTeethOf(e));
    const double cadence = v * 60000.0 / (ratio * circumference);

    std::vector<TrackPoint> points(1);
    points[0].effective = 1;
    points[0].speed = v;
    ASSERT_EQ(predictActivity(points, kPredictCadenceOption), 0);
    EXPECT_DOUBLE_EQ(points[0].cadence, cadence);
    // Within the spread of the gears around the usual cadence.
    EXPECT_GT(points[0].cadence, profile.cadenceUsual * 0.4);
    EXPECT_LT(points[0].cadence, profile.cadenceUsual * 1.5);
  }
}

// One brake over one step, in the order of the heat model: the heat of each
// second added, the temperature above the air, radiation and convection off,
// never below the air.
struct BrakeStep {
  double heat, radiate, residual, temperature;
};
BrakeStep brakeByHand(double residual, double q, unsigned dt, double ta, double speed, double c, double weight,
                      double emittance, double area) {
  BrakeStep out{dt * q, 0.0, residual, ta};
  double e = residual, sum = 0.0, t = e / (c * weight) + ta;
  for (unsigned s = 0; s < dt; ++s) {
    e = e + q;
    t = e / (c * weight) + ta;
    double l = 0.0;
    if (t > ta) {
      l = 5.67051e-8 * emittance * area * (std::pow(t + 273.15, 4.0) - std::pow(ta + 273.15, 4.0)) +
          (t - ta) * area * (speed * 0.5 + 7.0);
    }
    if (e > l) {
      e = e - l;
    } else {
      l = e;
      e = 0.0;
    }
    sum += l;
    t = e / (c * weight) + ta;
  }
  out.radiate = sum;
  out.residual = e;
  out.temperature = std::max(t, ta);
  return out;
}

TEST_F(PredictionFigures, BrakeHeatOverBrakingAndCooling) {
  // Front rim, rear disc: the parts and materials of each side's system.
  ProfileRecord& profile = profileRecord();
  profile.brakeSystem[1] = 1;
  profile.brakeMaterial[3] = 2;  // stainless rotor of 100 g, 160 mm
  profile.brakePartWeight[3] = 100.0;
  profile.brakePartSize[3] = 160.0;
  computeBrakeSurfaceAreas();
  // The friction shares of the wheels on a 6 % descent, as the point step
  // leaves them.
  simulationState().inclination = -6.0;
  computeRollingCoefficient(0.0);
  MaterialGroup& materials = materialGroup();
  const SettingsRecord& w = workingSettings();
  for (int m = 0; m < 3; ++m) {
    materials.specificHeat[m] = w.specificHeat[m];
    materials.emittance[m] = w.emittance[m];
  }
  std::vector<TrackPoint> points(4);
  const uint32_t times[4] = {1000, 1004, 1006, 1066};
  for (size_t i = 0; i < points.size(); ++i) {
    points[i].timestamp = times[i];
    points[i].speed = 11.0;
    points[i].temperature = 15.0;
  }
  points[0].frontBrakeTemperature = points[0].rearBrakeTemperature = 15.0;
  // 1 and 2 brake (no power, the wheel would be pushed by 520 and 300 W);
  // 3 is pedalled again, a minute later: the brakes cool.
  const double wheel[4] = {0.0, -520.0, -300.0, 150.0};
  points[3].power = 120.0;
  ASSERT_GT(profile.frictionShare[0], 0.0);
  ASSERT_GT(profile.frictionShare[1], 0.0);
  ASSERT_GT(profile.brakeSurfaceArea[1], 0.0);
  double residual[2] = {0.0, 0.0};
  for (size_t i = 1; i < points.size(); ++i) {
    SCOPED_TRACE(i);
    brakeHeatStep(points, wheel[i], i);
    const bool braking = points[i].power == 0.0 && wheel[i] < 0.0;
    EXPECT_NEAR(points[i].brakingForce, braking ? std::fabs(wheel[i] / (11.0 * kG)) : 0.0, 1e-12);
    const unsigned dt = times[i] - times[i - 1];
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(k);
      const int part = k + 2 * profile.brakeSystem[k];
      const int material = profile.brakeMaterial[part];
      const double q = braking ? std::fabs(wheel[i] * profile.frictionShare[k]) : 0.0;
      const BrakeStep b =
          brakeByHand(residual[k], q, dt, 15.0, 11.0, w.specificHeat[material], profile.brakePartWeight[part],
                      w.emittance[material], profile.brakeSurfaceArea[k]);
      const TrackPoint& p = points[i];
      const double heat = k == 0 ? p.frontBrakeHeat : p.rearBrakeHeat;
      const double radiate = k == 0 ? p.frontBrakeRadiate : p.rearBrakeRadiate;
      const double stored = k == 0 ? p.frontBrakeResidual : p.rearBrakeResidual;
      const double temperature = k == 0 ? p.frontBrakeTemperature : p.rearBrakeTemperature;
      EXPECT_NEAR(heat, b.heat, 1e-9 * (1.0 + b.heat));
      EXPECT_NEAR(radiate, b.radiate, 1e-9 * (1.0 + b.radiate));
      EXPECT_NEAR(stored, b.residual, 1e-9 * (1.0 + b.residual));
      EXPECT_NEAR(temperature, b.temperature, 1e-9 * b.temperature);
      residual[k] = b.residual;
    }
  }
  // Braking heated both brakes well above the air, the minute of riding
  // cooled them again; the rear disc (100 g) runs hotter than the rim.
  EXPECT_GT(points[2].frontBrakeTemperature, 16.0);
  EXPECT_GT(points[2].rearBrakeTemperature, points[2].frontBrakeTemperature);
  EXPECT_LT(points[3].rearBrakeTemperature, points[2].rearBrakeTemperature);
  EXPECT_GE(points[3].rearBrakeTemperature, 15.0);
}

TEST(AnalysedSummaryFigures, AveragesOfTheAccumulator) {
  SummaryAccumulator a{};
  a.recordCount = 4;
  a.altitudeSum = 4 * 2600 + 3;  // raw altitude, integer division
  a.heartRateSum = 4 * 150 + 2;
  a.gpsAccuracySum = 13;
  a.temperatureSum = -7;  // signed: -1.75 truncates to -1
  a.distance = 1234567;   // cm
  a.timerTime = 3725000;  // ms
  a.cadenceSum = 250;
  a.cadenceCount = 3;
  a.powerSum = 1001;
  a.powerCount = 4;
  FinishSummary(a);
  EXPECT_EQ(a.avgAltitude, 2600);
  EXPECT_EQ(a.avgHeartRate, 150);
  EXPECT_EQ(a.avgGpsAccuracy, 3);
  EXPECT_EQ(a.avgTemperature, -1);
  EXPECT_EQ(a.avgSpeed, 3314);  // 12 345.67 m in 3725 s: 3314.27 mm/s
  EXPECT_EQ(a.avgCadence, 83);
  EXPECT_EQ(a.avgPower, 250);
}

}  // namespace
}  // namespace velkora
