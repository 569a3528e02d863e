/*
 * Fills the shared SimulationState and three settings groups for one simulation run from the
 * working settings and the profile record. Wind and air density come first, then the inputs stored
 * for the chosen simulation kind, then the options that do not depend on the kind. The rolling
 * coefficient call comes last because it works from the inclination stored earlier in the same
 * function. The state is not cleared here, so a value that the kind does not assign stays as it
 * was.
 */
#include "base/profile_record.h"
#include "base/settings_record.h"
#include "physics/physics_constants.h"
#include "physics/resistances.h"
#include "physics/simulation_state.h"

namespace velkora {

int setupSimulationState() {
  const SettingsRecord& settings = workingSettings();
  const ProfileRecord& profile = profileRecord();
  SimulationState& state = simulationState();

  state.windSpeed = profile.windSpeed;
  // Ratio to standard pressure: 1.0 at 1013.25, about 0.9 at 912.
  state.airDensityRatio = profile.airPressure / kStandardPressure;

  // The per-kind inputs exist for the six kinds only; a parameter file may
  // hold any kind, which then takes none of them.
  const int32_t kind = settings.simulationKind;
  if (kind >= 0 && kind < 6) {
    if (kind == 1) state.initialKickTime = settings.initialKickTime;
    // Kinds 1 and 2 clear both flags and kind 3 sets braking below; kinds 0, 4 and 5 leave them
    // unchanged.
    if (kind == 1 || kind == 2) {
      state.braking = 0;
      state.tableInKilowatt = 0;
    }
    state.velocity = settings.simVelocity[kind];
    state.power = settings.simPower[kind];
    state.force = settings.simForce[kind];
    state.startVelocity = settings.simStartVelocity[kind];
    state.endVelocity = settings.simEndVelocity[kind];
    state.sectorTime = settings.simLegTime[kind];
    state.accel = settings.simAccele[kind];
    state.gravity = settings.simGravity[kind];
    state.distance = settings.simDistance[kind];
    state.inclination = settings.simInclination[kind];
    state.powerBase = settings.simOption[kind];
    if (kind == 3) {
      // Pattern braking: the inclination is the selected pattern's.
      state.braking = 1;
      state.tableInKilowatt = 0;
      const int32_t pattern = settings.simulationVariant;
      // simInclination[3] was copied above and stays in force when the pattern is outside 0 to 3.
      if (pattern >= 0 && pattern < 4) state.inclination = settings.brakingPatternValue[pattern];
    }
  }

  state.accelIntervalMode = settings.processIntervalMode[0];
  state.decelIntervalMode = settings.processIntervalMode[1];
  state.accelInterval = settings.recordingInterval[0];
  state.decelInterval = settings.recordingInterval[1];
  // gearSelection holds two modes, then two gear indices, acceleration before deceleration in each
  // pair.
  state.accelStartGearMode = settings.gearSelection[0];
  state.decelStartGearMode = settings.gearSelection[1];
  state.accelStartGear = settings.gearSelection[2];
  state.decelStartGear = settings.gearSelection[3];
  state.inclinationOption = settings.inclinationOption;
  state.cornerRadius = settings.cornerRadius;
  state.frictionSafetyMargin = settings.frictionSafetyMargin;

  PhysiologyGroup& physiology = physiologyGroup();
  physiology.useFtpForTraining = settings.useFtpForTraining;
  physiology.energyEfficiency = settings.energyEfficiency;
  for (int i = 0; i < 5; ++i) physiology.powerVelocityOptions[i] = settings.powerVelocityOptions[i];
  MaterialGroup& material = materialGroup();
  for (int i = 0; i < 3; ++i) {
    material.specificHeat[i] = settings.specificHeat[i];
    material.emittance[i] = settings.emittance[i];
  }
  PatternBrakingGroup& braking = patternBrakingGroup();
  braking.brakingIntervalDistance = settings.brakingIntervalDistance;
  braking.brakingTotalDistance = settings.brakingTotalDistance;

  // Load shares for the run's inclination without thrust, then the rolling
  // and friction coefficients on the profile's road.
  computeRollingCoefficient(0.0);
  return 0;
}

}  // namespace velkora
