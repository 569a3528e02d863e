// The prediction of power, cadence and braking over analysed rides built in
// code, the option word, dialog 2053, and a ride generated from the model
// itself and predicted back.

#include "activity/prediction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/process_state.h"
#include "base/profile_record.h"
#include "base/settings.h"
#include "physics/drivetrain.h"
#include "physics/resistances.h"
#include "physics/simulation_state.h"
#include "physics/solvers.h"
#include "platform/headless/dialog_driver.h"
#include "platform/headless/headless_platform.h"
#include "prediction_fixture.h"
#include "ride_fixture.h"

namespace velkora {
namespace {

using namespace ride_fixture;
using test_support::PredictedRide;

using Prediction = test_support::FirstRunPhysicsTest;

// A ride north at a steady speed along an altitude profile given per second:
// climb (m per second of the ride) for each stretch.
Ride profiledRide(const std::vector<std::pair<size_t, double>>& stretches, double speed, uint32_t fields = kGps) {
  size_t count = 0;
  for (const auto& s : stretches) count += s.first;
  Ride ride = straightRide(count, speed, fields);
  double altitude = 300.0;
  size_t i = 0;
  for (const auto& s : stretches) {
    for (size_t k = 0; k < s.first; ++k, ++i) {
      ride.samples[i].altitude = rawAltitude(altitude);
      altitude += s.second;
    }
  }
  return ride;
}

TEST(AnalysisOptionsTest, FromSettingsAndFieldFlags) {
  SettingsRecord s = test_support::firstRunSettings();  // smoothing, cadence and power on, base 0
  auto flags = [](uint8_t ts, uint8_t pos, uint8_t alt, uint8_t ds, uint8_t temp, uint8_t cad, uint8_t pow) {
    FieldFlags f{};
    f.timestampFlags = ts;
    f.positionFlags = pos;
    f.altitudeFlags = alt;
    f.distanceSpeedFlags = ds;
    f.temperatureFlags = temp;
    f.cadenceFlags = cad;
    f.powerFlags = pow;
    return f;
  };
  struct Case {
    const char* name;
    FieldFlags flags;
    AnalysisOptions expected;
  };
  const Case cases[] = {
      {"full GPS ride", flags(17, 0x77, 7, 0x33, 0, 0, 0), 0x1 | 0x10 | 0x10000 | 0x20000},
      {"latitude only", flags(17, 0x07, 7, 0x33, 0, 0, 0), 0x1 | 0x10000 | 0x20000},
      {"positions only", flags(17, 0x77, 7, 0, 0, 0, 0), 0x1 | 0x10 | 0x20 | 0x30000},
      {"distance without speed", flags(17, 0x77, 7, 0x03, 0, 0, 0), 0x1 | 0x10 | 0x40 | 0x30000},
      {"speed without distance", flags(17, 0x77, 7, 0x30, 0, 0, 0), 0x1 | 0x10 | 0x800 | 0x30000},
      {"no timestamp", flags(0, 0x77, 7, 0x33, 0, 0, 0), 0x1 | 0x10 | 0x80 | 0x30000},
      {"no altitude", flags(17, 0x77, 0, 0x33, 0, 0, 0), 0x1 | 0x10 | 0x100 | 0x30000},
      {"record temperature, average 0", flags(17, 0x77, 7, 0x33, 1, 0, 0), 0x211 | 0x30000},
      {"record temperature and average", flags(17, 0x77, 7, 0x33, 3, 0, 0), 0x211 | 0x30000},
      {"average temperature only", flags(17, 0x77, 7, 0x33, 2, 0, 0), 0x411 | 0x30000},
      {"cadence recorded", flags(17, 0x77, 7, 0x33, 0, 7, 0), 0x11 | 0x20000},
      {"cadence and power recorded", flags(17, 0x77, 7, 0x33, 0, 7, 7), 0x11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(buildAnalysisOptions(s, c.flags), c.expected);
  }
  // The settings' own switches: flat course, no smoothing, the power base in
  // bits 12-13, predictions switched off.
  const FieldFlags gps = flags(17, 0x77, 7, 0x33, 0, 0, 0);
  s.analyseOptions[0] = 1;
  s.analyseOptions[1] = 0;
  s.analyseIntOptions[3] = 2;
  EXPECT_EQ(buildAnalysisOptions(s, gps), 0x10u | 0x100 | 0x10000 | 0x20000 | 0x2000);
  EXPECT_EQ(powerBaseOf(buildAnalysisOptions(s, gps)), 2);
  EXPECT_EQ(predictedFieldsOf(buildAnalysisOptions(s, gps)), 0x30u);
  s.analyseIntOptions[1] = s.analyseIntOptions[2] = 0;
  EXPECT_EQ(buildAnalysisOptions(s, gps), 0x110u);
}

// --- dialog 2053 ---------------------------------------------------------------------

TEST(AnalyseDialogTest, OpeningFollowsTheLoadedFields) {
  SettingsRecord initial = test_support::firstRunSettings();
  SettingsRecord working = initial;
  FieldFlags f{};
  f.positionFlags = 0x77;
  f.altitudeFlags = 0;     // no altitude: flat course forced on, greyed
  f.temperatureFlags = 2;  // the summary's average temperature is taken
  f.cadenceFlags = 7;      // recorded: predict cadence off, greyed
  AnalyseAndPredictDialog dialog(initial, working, f, 13);
  platform::DialogDriver d(dialog);
  EXPECT_EQ(dialog.title(), "analyse and predict");
  EXPECT_TRUE(d.checked(7111));
  EXPECT_FALSE(d.enabled(7111));
  EXPECT_EQ(d.text(7134), " 13.0");
  EXPECT_FALSE(d.enabled(7134));
  EXPECT_FALSE(d.checked(7113));
  EXPECT_FALSE(d.enabled(7113));
  EXPECT_TRUE(d.checked(7114));
  EXPECT_TRUE(d.enabled(7121));
  EXPECT_EQ(d.text(7151), " 270");
  // Wind speed 0: the direction is greyed until a wind is typed.
  EXPECT_FALSE(d.enabled(7151));
  d.type(7133, "4.5");
  EXPECT_TRUE(d.enabled(7151));
  d.up(7161);
  EXPECT_EQ(d.text(7151), "271");
  // Unreal inclination: smoothing on and flat course off; here flat is forced.
  EXPECT_FALSE(d.enabled(7131));
  EXPECT_TRUE(d.enabled(7132));
  // No prediction left: "Analysis" greyed.
  d.click(7114);
  EXPECT_FALSE(d.enabled(7121));
  EXPECT_FALSE(d.enabled(1));
  d.click(7114);
  d.select(7121, 3);
  d.click(3052);
  ASSERT_EQ(d.press(1), 1);
  EXPECT_EQ(working.analyseOptions[0], 1);
  EXPECT_EQ(working.analyseWindSpeed, 4.5);
  EXPECT_EQ(working.analyseTemperature, 13.0);
  EXPECT_EQ(working.analyseIntOptions[0], 271);
  EXPECT_EQ(working.analyseIntOptions[1], 0);
  EXPECT_EQ(working.analyseIntOptions[2], 1);
  EXPECT_EQ(working.analyseIntOptions[3], 3);
  EXPECT_EQ(working.saveAsDefaultGps[1], 1u);
}

TEST(AnalyseDialogTest, ChecksInOrderAndTemperatureUnchecked) {
  const SettingsRecord initial = test_support::firstRunSettings();
  FieldFlags f{};
  f.positionFlags = 0x77;
  f.altitudeFlags = 7;
  struct Case {
    int edit;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {7131, "0.5", "found too small value of unreal inclination"},
      {7131, "101", "found too large value of unreal inclination"},
      {7132, "0.4", "found too small value of unreal acceleration"},
      {7132, "6", "found too large value of unreal acceleration"},
      {7133, "-1", "found too small value of wind speed"},
      {7133, "31", "found too large value of wind speed"},
      {7151, "360", "found too large value of wind direction"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    platform::HeadlessPlatform headless;
    platform::install(&headless);
    SettingsRecord working = initial;
    AnalyseAndPredictDialog dialog(initial, working, f, 0);
    platform::DialogDriver d(dialog);
    d.type(7133, "2");  // the direction needs a wind
    d.type(c.edit, c.text);
    d.type(7134, "-40");  // never checked
    EXPECT_FALSE(d.press(1).has_value());
    ASSERT_EQ(headless.messages().size(), 1u);
    EXPECT_EQ(headless.messages()[0].text, c.message);
    EXPECT_EQ(headless.messages()[0].title, "warning");
    platform::install(nullptr);
  }
  // The earlier check wins: an inclination and a wind speed both bad.
  platform::HeadlessPlatform headless;
  platform::install(&headless);
  SettingsRecord working = initial;
  AnalyseAndPredictDialog dialog(initial, working, f, 0);
  platform::DialogDriver d(dialog);
  d.type(7133, "99").type(7131, "0");
  d.press(1);
  ASSERT_EQ(headless.messages().size(), 1u);
  EXPECT_EQ(headless.messages()[0].text, "found too small value of unreal inclination");
  // The temperature spin stops at its limits.
  d.type(7133, "0").type(7131, "25").type(7134, "50");
  d.up(7144);
  EXPECT_EQ(d.text(7134), " 50.0");
  EXPECT_EQ(d.press(1), 1);
  EXPECT_EQ(working.analyseTemperature, 50.0);
  platform::install(nullptr);
}

// --- the prediction -------------------------------------------------------------------

TEST_F(Prediction, CoastingAndBrakingOnADescent) {
  workingSettings().gpsDetectBraking = 1;
  // 40 s of level road, 40 s of a 10 % descent at 12 m/s (the slope pushes
  // harder than the air resists: braking), 60 s of level road again.
  PredictedRide r;
  predictRide(profiledRide({{40, 0.0}, {40, -1.2}, {60, 0.0}}, 12.0), r);
  ASSERT_EQ(r.code, 0u);
  ASSERT_TRUE(test_support::allFinite(r.points));
  EXPECT_TRUE(r.options & kPredictPowerOption);
  const double ta = workingSettings().analyseTemperature;
  // Level road before the descent: pedalled, brakes never heated.
  for (size_t i = 5; i < 35; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(r.points[i].power, 100.0);
    EXPECT_GT(r.points[i].cadence, 50.0);
    EXPECT_EQ(r.points[i].brakingForce, 0.0);
    EXPECT_EQ(r.points[i].frontBrakeTemperature, ta);
    EXPECT_EQ(r.points[i].rearBrakeResidual, 0.0);
  }
  // The descent: coasting (power and predicted cadence 0) and braking.
  double lastFront = ta;
  for (size_t i = 48; i < 76; ++i) {
    SCOPED_TRACE(i);
    const TrackPoint& p = r.points[i];
    EXPECT_EQ(p.power, 0.0);
    EXPECT_EQ(p.cadence, 0.0);
    EXPECT_GT(p.brakingForce, 0.5);
    EXPECT_GT(p.frontBrakeHeat, 0.0);
    EXPECT_GT(p.rearBrakeHeat, 0.0);
    EXPECT_GT(p.frontBrakeTemperature, lastFront);
    lastFront = p.frontBrakeTemperature;
    EXPECT_NEAR(p.brakingForce * 12.0 * 9.80665, p.frontBrakeHeat + p.rearBrakeHeat, 1e-6);
  }
  // Level road after: no braking, the brakes cool step by step towards the
  // air temperature and never below it.
  for (size_t i = 92; i < r.points.size(); ++i) {
    SCOPED_TRACE(i);
    const TrackPoint& p = r.points[i];
    EXPECT_EQ(p.brakingForce, 0.0);
    EXPECT_EQ(p.frontBrakeHeat, 0.0);
    EXPECT_GT(p.frontBrakeRadiate, 0.0);
    EXPECT_LT(p.frontBrakeTemperature, r.points[i - 1].frontBrakeTemperature);
    EXPECT_GE(p.frontBrakeTemperature, ta);
    EXPECT_GE(p.rearBrakeTemperature, ta);
  }
  // Energy balance of a brake: what it took up is what it gave off plus what
  // it still holds.
  double heat = 0, radiate = 0;
  for (const TrackPoint& p : r.points) {
    heat += p.frontBrakeHeat;
    radiate += p.frontBrakeRadiate;
  }
  EXPECT_NEAR(heat, radiate + r.points.back().frontBrakeResidual, heat * 1e-9);
  const ActivitySummary& s = activityModel().analysedSummary;
  EXPECT_GT(s.maxFrontBrakeTemperature, ta + 5.0);
  EXPECT_GT(s.avgBrakingForce, 0.5);
}

TEST_F(Prediction, BrakingInsideThePredictionEqualsDetectBraking) {
  // Descents of changing steepness: the braking shares of the tyres follow
  // each point's inclination.
  const Ride ride = profiledRide({{20, 0.0}, {20, -0.6}, {20, -1.4}, {20, 0.3}, {20, -1.0}}, 11.0);
  SettingsRecord& w = workingSettings();
  w.gpsDetectBraking = 1;
  PredictedRide inside;
  predictRide(ride, inside);
  w.gpsDetectBraking = 0;
  PredictedRide apart;
  predictRide(ride, apart);
  ASSERT_EQ(inside.code, 0u);
  ASSERT_EQ(apart.code, 0u);
  detectBraking(apart.points, apart.options);
  for (size_t i = 0; i < inside.points.size(); ++i) {
    SCOPED_TRACE(i);
    const TrackPoint& a = inside.points[i];
    const TrackPoint& b = apart.points[i];
    EXPECT_EQ(a.brakingForce, b.brakingForce);
    EXPECT_EQ(a.frontBrakeHeat, b.frontBrakeHeat);
    EXPECT_EQ(a.rearBrakeHeat, b.rearBrakeHeat);
    EXPECT_EQ(a.frontBrakeTemperature, b.frontBrakeTemperature);
    EXPECT_EQ(a.rearBrakeResidual, b.rearBrakeResidual);
  }
  double strongest = 0;
  for (const TrackPoint& p : inside.points) strongest = std::max(strongest, p.brakingForce);
  EXPECT_GT(strongest, 1.0);
}

TEST_F(Prediction, BrakingNeedsPredictedPower) {
  SettingsRecord& w = workingSettings();
  w.gpsDetectBraking = 1;
  w.analyseIntOptions[2] = 0;  // predict cadence only
  w.specificHeat[1] = 0.5;
  PredictedRide r;
  predictRide(profiledRide({{20, 0.0}, {40, -1.2}}, 12.0), r);
  ASSERT_EQ(r.code, 0u);
  for (const TrackPoint& p : r.points) {
    EXPECT_EQ(p.power, 0.0);
    EXPECT_EQ(p.brakingForce, 0.0);
    EXPECT_EQ(p.frontBrakeTemperature, 0.0);
    EXPECT_EQ(p.rearBrakeHeat, 0.0);
  }
  EXPECT_EQ(materialGroup().specificHeat[1], 0.5);
  EXPECT_EQ(materialGroup().emittance[0], w.emittance[0]);
}

TEST_F(Prediction, HeadWindAndCrossWind) {
  SettingsRecord& w = workingSettings();
  w.analyseWindSpeed = 5.0;
  std::vector<TrackPoint> points(3);
  points[0].heading = 90.0;   // riding east, wind from the east: head wind
  points[1].heading = 180.0;  // riding south: cross wind
  points[2].heading = 270.0;  // riding west: tail wind
  w.analyseIntOptions[0] = 90;
  const double expected[] = {5.0, 0.0, -5.0};
  for (size_t i = 0; i < 3; ++i) {
    preparePointPhysics(points, kAnalyseFlatCourse, i);
    EXPECT_NEAR(simulationState().windSpeed, expected[i], 1e-12);
  }
  // Over a ride: a head wind needs more power than calm air.
  Ride ride = straightRide(60, 8.0);  // heading 45 degrees
  PredictedRide calm, windy;
  w.analyseWindSpeed = 0.0;
  predictRide(ride, calm);
  w.analyseWindSpeed = 5.0;
  w.analyseIntOptions[0] = 45;
  predictRide(ride, windy);
  ASSERT_EQ(calm.code, 0u);
  ASSERT_EQ(windy.code, 0u);
  EXPECT_GT(activityModel().analysedSummary.avgPower, 0);
  EXPECT_GT(windy.points[30].power, calm.points[30].power * 1.5);
}

TEST_F(Prediction, PowerLimitHoldsSprintsAtTheThreshold) {
  SettingsRecord& w = workingSettings();
  w.gpsLimitPowerPrediction = 1;
  w.gpsThresholdPower = 1000.0;
  w.analyseOptions[1] = 0;  // no smoothing: the limited values stand as written
  // 1-s records accelerating hard from 6 to 16 m/s within 10 s, then steady.
  Ride ride = straightRide(60, 6.0);
  double distance = 0, speed = 6.0;
  for (size_t i = 0; i < ride.samples.size(); ++i) {
    Sample& s = ride.samples[i];
    s.speed = static_cast<uint16_t>(std::lround(speed * 1000));
    s.distance = static_cast<uint32_t>(std::lround(distance * 100));
    const double next = (i >= 20 && i < 30) ? speed + 1.0 : speed;
    distance += (speed + next) / 2;
    speed = next;
  }
  PredictedRide r;
  predictRide(ride, r);
  ASSERT_EQ(r.code, 0u);
  int limited = 0;
  for (const TrackPoint& p : r.points) {
    EXPECT_LE(p.power, 1000.0);
    if (p.power == 1000.0) ++limited;
  }
  EXPECT_GE(limited, 3);
  EXPECT_GT(r.points[40].power, 100.0);
  EXPECT_LT(r.points[40].power, 1000.0);
  // Without the limit the same sprint goes beyond it.
  w.gpsLimitPowerPrediction = 0;
  predictRide(ride, r);
  double highest = 0;
  for (const TrackPoint& p : r.points) highest = std::max(highest, p.power);
  EXPECT_GT(highest, 1100.0);
}

TEST_F(Prediction, AirDensityOfFlatCourses) {
  SettingsRecord& w = workingSettings();
  w.analyseTemperature = 20.0;
  const double at50 = predictionDensityRatio(50.0, 20.0);
  EXPECT_NEAR(at50, 1013.25 * std::pow(1 - 0.325 / 293.15, 5.2559) / 1013.25, 1e-15);
  // No altitude record: the pressure at 50 m holds for every point.
  PredictedRide r;
  predictRide(straightRide(30, 8.0, kTime | kLat | kLong | kDistance | kSpeed), r);
  ASSERT_EQ(r.code, 0u);
  EXPECT_TRUE(r.options & kAnalyseFlatCourse);
  EXPECT_EQ(simulationState().airDensityRatio, at50);
  EXPECT_EQ(r.points[10].temperature, 20.0);
  // With record temperatures the density follows each point (altitude 0 and
  // the point's temperature).
  Ride warm = straightRide(30, 8.0, kTime | kLat | kLong | kDistance | kSpeed | kTemperature);
  for (Sample& s : warm.samples) s.temperature = 30;
  predictRide(warm, r);
  ASSERT_EQ(r.code, 0u);
  EXPECT_TRUE(r.options & kAnalyseRecordTemperature);
  EXPECT_EQ(simulationState().airDensityRatio, predictionDensityRatio(0.0, 30.0));
  EXPECT_EQ(r.points[10].temperature, 30.0);
  // A ride with altitude: the point's own altitude at the dialog temperature.
  predictRide(straightRide(30, 8.0), r);
  const TrackPoint& last = r.points.back();
  EXPECT_EQ(simulationState().airDensityRatio, predictionDensityRatio(last.altitude, 20.0));
  // Outside the formula: 0, never a NaN.
  EXPECT_EQ(predictionDensityRatio(1e6, 20.0), 0.0);
  EXPECT_EQ(predictionDensityRatio(100.0, -273.15), 0.0);
  EXPECT_EQ(predictionDensityRatio(NAN, 20.0), 0.0);
}

TEST_F(Prediction, PowerBasesAndTheCrankWithoutCadence) {
  SettingsRecord& w = workingSettings();
  w.analyseOptions[1] = 0;
  const Ride ride = straightRide(40, 9.0);
  double at[4] = {};
  for (int base = 0; base < 4; ++base) {
    w.analyseIntOptions[3] = base;
    PredictedRide r;
    predictRide(ride, r);
    ASSERT_EQ(r.code, 0u);
    at[base] = r.points[20].power;
  }
  // Losses along the chain: pedaling > crank > hub > thrust.
  EXPECT_GT(at[0], at[1]);
  EXPECT_GT(at[1], at[2]);
  EXPECT_GT(at[2], at[3]);
  EXPECT_GT(at[3], 100.0);

  // Power without cadence (none recorded, none predicted): the crank turns
  // at the usual-cadence gear, the pedaling power is defined and positive.
  w.analyseIntOptions[3] = 0;
  w.analyseIntOptions[1] = 0;
  PredictedRide r;
  predictRide(ride, r);
  ASSERT_EQ(r.code, 0u);
  EXPECT_FALSE(r.options & kPredictCadenceOption);
  EXPECT_EQ(r.points[20].cadence, 0.0);
  EXPECT_NEAR(r.points[20].power, at[0], at[0] * 1e-9);

  // A recorded cadence of 0 (the rider not pedalling): 0 W at the pedals,
  // while the crank base keeps its power.
  Ride still = straightRide(40, 9.0, kGps | kCadence);
  for (Sample& s : still.samples) s.cadence = 0;
  predictRide(still, r);
  ASSERT_EQ(r.code, 0u);
  EXPECT_EQ(r.points[20].power, 0.0);
  w.analyseIntOptions[3] = 1;
  predictRide(still, r);
  EXPECT_NEAR(r.points[20].power, at[1], at[1] * 1e-9);
}

TEST_F(Prediction, AssistedRiderPedalsLess) {
  SettingsRecord& w = workingSettings();
  w.analyseOptions[1] = 0;
  const Ride ride = straightRide(40, 9.0);
  PredictedRide plain, assisted;
  predictRide(ride, plain);
  ProfileRecord& profile = profileRecord();
  profile.motorLocation = 2;  // hub
  profile.assistRangeType[0] = 1;
  profile.assistRangeEnd[0] = 45.0;
  profile.assistRatio[0] = 1.0;  // the motor gives as much as the rider
  profile.maxAssistPower = 250.0;
  predictRide(ride, assisted);
  ASSERT_EQ(assisted.code, 0u);
  const double human = assisted.points[20].power;
  EXPECT_NEAR(human, plain.points[20].power / 2, plain.points[20].power * 0.01);
  EXPECT_GT(simulationState().assistPower, 50.0);
  // Above the assist range the rider pedals alone.
  profile.assistRangeEnd[0] = 20.0;
  predictRide(ride, assisted);
  EXPECT_NEAR(assisted.points[20].power, plain.points[20].power, 1e-9);
}

TEST_F(Prediction, DegenerateRecordsGiveFiniteValues) {
  workingSettings().gpsDetectBraking = 1;
  Ride ride = straightRide(40, 8.0, kGps | kTemperature);
  // Repeated timestamps, a standstill, an altitude jump to the top of the
  // FIT range and a timestamp running backwards.
  for (size_t i = 10; i < 14; ++i) ride.samples[i].timestamp = ride.samples[9].timestamp;
  for (size_t i = 20; i < 24; ++i) ride.samples[i].speed = 0;
  ride.samples[30].altitude = 0xFFFE;
  ride.samples[35].timestamp -= 100;
  for (Sample& s : ride.samples) s.temperature = -60;
  for (int smoothing = 0; smoothing < 2; ++smoothing) {
    workingSettings().analyseOptions[1] = smoothing;
    PredictedRide r;
    predictRide(ride, r);
    ASSERT_EQ(r.code, 0u);
    EXPECT_TRUE(test_support::allFinite(r.points));
  }
  // A brake step over a backward timestamp integrates nothing.
  std::vector<TrackPoint> points(2);
  points[0].timestamp = 1000;
  points[1].timestamp = 900;
  points[0].frontBrakeResidual = 5000.0;
  points[1].temperature = 10.0;
  brakeHeatStep(points, -300.0, 1);
  EXPECT_EQ(points[1].frontBrakeResidual, 5000.0);
  EXPECT_EQ(points[1].frontBrakeRadiate, 0.0);
  EXPECT_GT(points[1].frontBrakeTemperature, 10.0);
}

// --- a ride generated from the model, predicted back -----------------------------------

struct Generated {
  Ride ride;
  std::vector<double> power;  // generating pedaling power of each record, W
};

// 1-s records over a rolling course (gradients between -4 % and +6 %) with a
// known pedaling power profile: steps between 160 and 300 W. The speed starts
// at the velocity solver's steady speed and follows the model's own balance
// m a v = P_wheel - resistance, with P_wheel the wheel power whose backward
// conversion is the pedaling power.
Generated generateRide(size_t count) {
  Generated g;
  Ride& ride = g.ride;
  ride.fields = kGps;
  ride.samples.resize(count);
  g.power.resize(count);
  SimulationState& state = simulationState();
  const double mass = profileRecord().equivalentTotalMass;
  const double temperature = workingSettings().analyseTemperature;
  auto gradient = [](size_t i) {
    return 1.0 + 5.0 * std::sin(static_cast<double>(i) / 300.0) * std::cos(static_cast<double>(i) / 1100.0);
  };
  auto target = [](size_t i) { return (i / 120) % 3 == 0 ? 300.0 : ((i / 120) % 3 == 1 ? 160.0 : 220.0); };
  auto prepare = [&](size_t i, double altitude) {
    state.windSpeed = 0.0;
    state.inclination = gradient(i);
    state.airDensityRatio = predictionDensityRatio(altitude, temperature);
    computeRollingCoefficient(0.0);
    prepareSlopeForces();
  };
  double altitude = 200.0, distance = 0.0;
  prepare(0, altitude);
  double v = 0.0;
  velocityForPower(0, v, target(0));
  const double lat0 = 45.0;
  for (size_t i = 0; i < count; ++i) {
    prepare(i, altitude);
    const double p = target(i);
    // Wheel power whose backward conversion at v gives p (bisection).
    double lo = 0.0, hi = 2000.0;
    for (int k = 0; k < 80; ++k) {
      const double mid = (lo + hi) / 2;
      powerChainFromWheel(v, mid);
      (state.pedalingPower < p ? lo : hi) = mid;
    }
    const double wheel = (lo + hi) / 2;
    double resistance = 0.0;
    resistancePowerAtWheel(v, resistance);
    const double next = v + (wheel - resistance) / (mass * v);
    g.power[i] = p;
    Sample& s = ride.samples[i];
    s.timestamp = 1000000000 + static_cast<uint32_t>(i);
    s.lat = semicircles(lat0 + distance / 111195.0);
    s.lon = semicircles(7.0);
    s.altitude = rawAltitude(altitude);
    s.distance = static_cast<uint32_t>(std::lround(distance * 100));
    s.speed = static_cast<uint16_t>(std::lround(v * 1000));
    const double step = (v + next) / 2;
    altitude += gradient(i) / 100.0 * step;
    distance += step;
    v = next;
  }
  return g;
}

struct Accuracy {
  double meanGenerated = 0, meanPredicted = 0, rms = 0;
};

Accuracy compare(const Generated& g, const PredictedRide& r) {
  Accuracy a;
  size_t n = 0;
  // The last record has no step ahead (acceleration 0): left out.
  for (size_t i = 0; i + 1 < r.points.size(); ++i) {
    if (r.points[i].effective == 0) continue;
    a.meanGenerated += g.power[i];
    a.meanPredicted += r.points[i].power;
    a.rms += (r.points[i].power - g.power[i]) * (r.points[i].power - g.power[i]);
    ++n;
  }
  a.meanGenerated /= static_cast<double>(n);
  a.meanPredicted /= static_cast<double>(n);
  a.rms = std::sqrt(a.rms / static_cast<double>(n));
  return a;
}

TEST_F(Prediction, GeneratedRideIsPredictedBack) {
  const Generated g = generateRide(3600);
  struct Case {
    const char* name;
    int smoothing;
  };
  for (const Case c : {Case{"raw", 0}, Case{"smoothed", 1}}) {
    workingSettings().analyseOptions[1] = c.smoothing;
    PredictedRide r;
    predictRide(g.ride, r);
    ASSERT_EQ(r.code, 0u);
    const Accuracy a = compare(g, r);
    std::printf("[ self-consistency %-8s ] generated %.2f W, predicted %.2f W (%+.3f %%), per-point rms %.2f W\n",
                c.name, a.meanGenerated, a.meanPredicted, (a.meanPredicted / a.meanGenerated - 1) * 100, a.rms);
    EXPECT_NEAR(a.meanPredicted, a.meanGenerated, a.meanGenerated * 0.01) << c.name;
  }
}

TEST_F(Prediction, GeneratedRideWithGpsNoise) {
  const Generated g = generateRide(3600);
  std::mt19937 random(18);
  std::normal_distribution<double> horizontal(0.0, 2.0 / 111195.0);  // 2 m
  std::normal_distribution<double> vertical(0.0, 1.5);               // 1.5 m
  Ride noisy = g.ride;
  for (Sample& s : noisy.samples) {
    s.lat = semicircles(s.lat * 180.0 / 2147483648.0 + horizontal(random));
    s.lon = semicircles(s.lon * 180.0 / 2147483648.0 + horizontal(random));
    s.altitude = static_cast<uint16_t>(std::clamp(s.altitude + vertical(random) * 5.0, 0.0, 65000.0));
  }
  Ride positionsOnly = noisy;
  positionsOnly.fields = kTime | kLat | kLong | kAltitude;
  struct Case {
    const char* name;
    const Ride* ride;
    int smoothing;
  };
  const Case cases[] = {{"noisy altitude, raw", &noisy, 0},
                        {"noisy altitude, smoothed", &noisy, 1},
                        {"noisy track only, raw", &positionsOnly, 0},
                        {"noisy track only, smoothed", &positionsOnly, 1}};
  for (const Case& c : cases) {
    workingSettings().analyseOptions[1] = c.smoothing;
    PredictedRide r;
    predictRide(*c.ride, r);
    ASSERT_EQ(r.code, 0u) << c.name;
    ASSERT_TRUE(test_support::allFinite(r.points));
    const Accuracy a = compare(g, r);
    std::printf("[ gps noise %-27s ] generated %.2f W, predicted %.2f W (%+.2f %%), per-point rms %.1f W\n", c.name,
                a.meanGenerated, a.meanPredicted, (a.meanPredicted / a.meanGenerated - 1) * 100, a.rms);
    // The smoothing's job: the average stays near the truth.
    if (c.smoothing) {
      EXPECT_NEAR(a.meanPredicted, a.meanGenerated, a.meanGenerated * 0.15) << c.name;
    }
  }
}

}  // namespace
}  // namespace velkora

namespace velkora {
namespace {

// The same ride twice: its records with a timestamp field, and with
// compressed-timestamp headers alone (the times count from 0, as the
// compressed headers of a file without a full record timestamp do).
std::vector<uint8_t> rideWithTimes(const Ride& ride, bool compressed) {
  FitBuilder b;
  b.define(0, 0, {{0, 1, kEnum}});
  b.message(0, {4});
  std::vector<FieldDef> fields = {{0, 4, kSint32}, {1, 4, kSint32}, {2, 2, kUint16}, {5, 4, kUint32}, {6, 2, kUint16}};
  if (!compressed) fields.insert(fields.begin(), FieldDef{253, 4, kUint32});
  b.define(1, 20, fields);
  for (const Sample& s : ride.samples) {
    std::vector<uint64_t> values = {static_cast<uint32_t>(s.lat), static_cast<uint32_t>(s.lon), s.altitude, s.distance,
                                    s.speed};
    if (compressed) {
      b.compressed(1, static_cast<uint8_t>(s.timestamp & 0x1F), values);
    } else {
      values.insert(values.begin(), s.timestamp);
      b.message(1, values);
    }
  }
  const uint32_t last = ride.samples.back().timestamp;
  b.define(2, 18, {{253, 4, kUint32}, {7, 4, kUint32}, {8, 4, kUint32}, {5, 1, kEnum}});
  b.message(2, {last, last * 1000, last * 1000, 2});
  return b.file();
}

TEST_F(Prediction, CompressedTimestampsPredictTheSamePower) {
  // Speeding up and slowing down on a rolling road, from FIT time 0.
  Ride ride = profiledRide({{40, 0.15}, {40, -0.1}, {40, 0.05}}, 8.0);
  double distance = 0;
  for (size_t i = 0; i < ride.samples.size(); ++i) {
    Sample& s = ride.samples[i];
    const double v = 8.0 + 2.0 * std::sin(static_cast<double>(i) / 9.0);
    s.timestamp = static_cast<uint32_t>(i);
    s.speed = static_cast<uint16_t>(std::lround(v * 1000.0));
    s.distance = static_cast<uint32_t>(std::lround(distance * 100.0));
    distance += v;
  }
  PredictedRide normal, compressed;
  test_support::predictImage(rideWithTimes(ride, false), normal);
  ASSERT_EQ(normal.code, 0u);
  const AnalysisOptions normalOptions = normal.options;
  std::vector<TrackPoint> expected(normal.points.begin(), normal.points.end());
  test_support::predictImage(rideWithTimes(ride, true), compressed);
  ASSERT_EQ(compressed.code, 0u);
  EXPECT_EQ(compressed.options, normalOptions);
  ASSERT_EQ(compressed.points.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(compressed.points[i].timestamp, expected[i].timestamp);
    EXPECT_DOUBLE_EQ(compressed.points[i].acceleration, expected[i].acceleration);
    EXPECT_DOUBLE_EQ(compressed.points[i].power, expected[i].power);
  }
  // The load tells the same times.
  EXPECT_EQ(activityModel().summary.firstTimestamp, 0u);
  EXPECT_EQ(activityModel().summary.lastTimestamp, 119u);
  EXPECT_EQ(activityModel().summary.minInterval, 1u);
  EXPECT_EQ(activityModel().flags.timestampFlags & 1, 1);
}

}  // namespace
}  // namespace velkora
