#pragma once
// The analysis and prediction of rides built in code, without the worker:
// the first-run profile derived as at start-up, the file image loaded into
// the activity model and run through analyseAndPredictSource. Shared by the
// prediction, builder and command tests.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "activity/prediction.h"
#include "base/process_state.h"
#include "base/settings.h"
#include "common/first_run.h"
#include "fit/fit_file.h"
#include "physics/gear_table.h"
#include "physics/profile_derivation.h"
#include "physics/simulation_state.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"
#include "ride/activity_model.h"
#include "ride_fixture.h"

namespace velkora::test_support {

// The first-run settings and profile, derived, with the gear table.
inline void setFirstRunPhysics() {
  setFirstRunSettings();
  setFirstRunProfile(workingSettings());
  deriveProfileValues();
  buildGearTable();
  resetSimulationState();
  resetSimulationGroups();
}

// A test with the first-run physics on a headless platform, every
// process-wide slot reset before and after.
class FirstRunPhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProcessState();
    platform::install(&headless);
    setFirstRunPhysics();
  }
  void TearDown() override {
    platform::install(nullptr);
    resetProcessState();
  }
  platform::HeadlessPlatform headless;
};

struct PredictedRide {
  uint32_t code = 0;
  AnalysisOptions options = 0;
  FitFileBuffer source;  // the file image (kept for the builder)
  std::unique_ptr<TrackPoint[]> storage;
  std::span<TrackPoint> points;
};

// Loads the image into the activity model (as 901 does) and analyses and
// predicts it with the working settings.
inline void predictImage(const std::vector<uint8_t>& bytes, PredictedRide& out) {
  clearActivityModel();
  out.code = readFitImage(out.source, bytes.data(), bytes.size());
  if (out.code != 0) return;
  out.code = runActivityLoad(out.source, RecordedFieldRule::ValidValue);
  if (out.code != 0) return;
  out.options = buildAnalysisOptions(workingSettings(), activityModel().flags);
  out.code = analyseAndPredictSource(out.source, out.options, out.storage, out.points);
}

inline void predictRide(const ride_fixture::Ride& ride, PredictedRide& out, int headerSize = 14) {
  predictImage(ride_fixture::buildRide(ride).file(headerSize), out);
}

// Every double of every point is a finite number.
inline bool allFinite(std::span<const TrackPoint> points) {
  for (const TrackPoint& p : points) {
    const double values[] = {p.latitude,
                             p.longitude,
                             p.altitude,
                             p.heading,
                             p.inclination,
                             p.distance,
                             p.speed,
                             p.acceleration,
                             p.temperature,
                             p.heartRate,
                             p.cadence,
                             p.power,
                             p.brakingForce,
                             p.frontBrakeTemperature,
                             p.rearBrakeTemperature,
                             p.frontBrakeHeat,
                             p.rearBrakeHeat,
                             p.frontBrakeRadiate,
                             p.rearBrakeRadiate,
                             p.frontBrakeResidual,
                             p.rearBrakeResidual};
    for (double v : values)
      if (!std::isfinite(v)) return false;
  }
  return true;
}

}  // namespace velkora::test_support
