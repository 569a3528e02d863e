#pragma once
// Test fixture of the physics core: the first-run profile and condition,
// derived and with its gear table, and a SimulationState for a still, flat
// road at the profile's air density. Every process-wide slot is reset before
// and after each test.

#include <gtest/gtest.h>

#include <cmath>

#include "base/process_state.h"
#include "base/profile_record.h"
#include "base/settings_record.h"
#include "common/first_run.h"
#include "physics/gear_table.h"
#include "physics/profile_derivation.h"
#include "physics/resistances.h"
#include "physics/simulation_state.h"

namespace velkora::testing {

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProcessState();
    test_support::setFirstRunProfile();
    rederive();
  }
  void TearDown() override { resetProcessState(); }

  static ProfileRecord& profile() { return profileRecord(); }
  static SimulationState& state() { return simulationState(); }

  // After a change of the profile: derived values, gear table, and the run's
  // condition (wind, density, coefficients at the state's inclination).
  void rederive() {
    deriveProfileValues();
    buildGearTable();
    state().windSpeed = profile().windSpeed;
    state().airDensityRatio = profile().airPressure / 1013.25;
    computeRollingCoefficient(0.0);
  }

  // A climb or descent for the next solve.
  void setInclination(double percent) {
    state().inclination = percent;
    computeRollingCoefficient(0.0);
  }

  // Only the mission loss left, which does not depend on torque: then the
  // chain is exactly invertible.
  void removeTorqueLosses() {
    profile().shellLoss = 0;
    profile().wheelLoss = 0;
  }
};

inline bool allFinite(const SimulationState& s) {
  const double values[] = {s.pedalingPower,    s.crankPower,       s.hubPower,     s.thrustPower,  s.pedalingTorque,
                           s.crankTorque,      s.hubTorque,        s.wheelTorque,  s.pedalForce,   s.chainringTension,
                           s.sprocketTension,  s.thrustForce,      s.cadence,      s.assistPower,  s.assistTorque,
                           s.assistForce,      s.shellAirDrag,     s.humanAirDrag, s.wheelAirDrag, s.airDragPower,
                           s.rollingDragPower, s.gradientDragPower};
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

}  // namespace velkora::testing
