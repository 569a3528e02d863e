#pragma once
// SimulationState: the one process-wide record of the physical model's working
// values, shared by the physics core and every simulation: the condition of
// the run, the inputs of the command, the drags and their powers, the power
// chain from pedals to wheel with torques and forces, maxima and means of a
// transient run and the e-Assist values. Beside it, three small groups of
// settings that setupSimulationState copies for the simulations.
//
// It is an in-memory record (never stored in a file); the field order is the
// model's reference order. Nothing clears it between runs: each run
// overwrites what it computes and leaves the rest.

#include <cstdint>
#include <type_traits>

namespace velkora {

struct SimulationState {
  int32_t torqueForceInput;     // pedaling dynamics: 0 torque, 1 force entered
  int32_t gearSearchMode;       // gear combination: 1 profile gears, 0 any teeth
  int32_t accelIntervalMode;    // acceleration process interval: 0 auto, 1 input
  int32_t decelIntervalMode;    // deceleration process interval: 0 auto, 1 input
  double accelInterval;         // s, acceleration recording interval
  double decelInterval;         // s, deceleration recording interval
  double initialKickTime;       // s
  int32_t accelStartGearMode;   // 0 automatic, 1 select
  int32_t decelStartGearMode;   // 0 automatic, 1 select
  int32_t accelStartGear;       // index into the gear table
  int32_t decelStartGear;       // index into the gear table
  int64_t inclinationOption;    // inclination and velocity: 0 none, 1 distance, 2 time
  double cornerRadius;          // m
  double frictionSafetyMargin;  // ratio
  int32_t braking;              // 1 while the run brakes
  int32_t tableInKilowatt;      // 1: thrust column of a braking table in kW
  double windSpeed;             // m/s, + head wind, - tail wind
  double ambientTemperature;    // Celsius (power prediction)
  double airDensityRatio;       // air pressure / 1013.25
  double inclination;           // %, + uphill
  double topGearVelocity;       // m/s, top gear at powered-max cadence
  double cadence;               // rpm
  double power;                 // W, given or found (at powerBase)
  double meanPowerTarget;       // W
  double torque;                // Nm (cadence theory)
  double force;                 // kgf (cadence theory; braking force)
  double cadencePoweredMax;     // rpm (cadence theory)
  double maxPower;              // W (cadence theory)
  double velocity;              // m/s
  double startVelocity;         // m/s
  double endVelocity;           // m/s
  double sectorTime;            // s
  double accel;                 // m/s2
  double gravity;               // G
  double distance;              // m
  double maxAccel;              // m/s2
  int32_t powerBase;            // 0 pedaling, 1 crank, 2 hub, 3 thrust
  int32_t frontTeeth;           // chainring teeth of the gear in use
  int32_t rearTeeth;            // sprocket teeth of the gear in use
  double requiredRatio;         // gear ratio for the usual cadence
  double gearRatio;             // ratio of the gear in use
  double lowerLimit;            // bounds of an acceleration search
  double upperLimit;
  double shellAirDrag;       // kgf at the air speed, before density and drafting
  double humanAirDrag;       // kgf
  double wheelAirDrag;       // kgf
  double totalAirDrag;       // kgf, sum of the three
  double shellAirDragPower;  // W
  double humanAirDragPower;  // W
  double wheelAirDragPower;  // W
  double rollingDrag;        // kgf
  double gradientDrag;       // kgf, negative downhill
  double totalDrag;          // kgf: rolling + total air + gradient
  double airDragPower;       // W
  double rollingDragPower;   // W
  double gradientDragPower;  // W
  // The power chain; chainPower/chainTorque/chainForce address one place of
  // it by power base.
  double pedalingPower;              // W
  double crankPower;                 // W
  double hubPower;                   // W
  double thrustPower;                // W
  double pedalingTorque;             // Nm
  double crankTorque;                // Nm
  double hubTorque;                  // Nm
  double wheelTorque;                // Nm
  double pedalForce;                 // kgf
  double chainringTension;           // kgf
  double sprocketTension;            // kgf
  double thrustForce;                // kgf
  double requiredPowerAtMaxCadence;  // W (also the pedaling maximum of a run)
  double maxCrankPower;              // W, maxima over a transient run
  double maxHubPower;                // W
  double maxThrustPower;             // W
  double meanPedalingPower;          // W, means over a transient run
  double meanCrankPower;             // W
  double meanHubPower;               // W
  double meanThrustPower;            // W
  double meanPedalingTorque;         // Nm
  double meanCrankTorque;            // Nm
  double meanHubTorque;              // Nm
  double meanWheelTorque;            // Nm
  double meanPedalForce;             // kgf
  double meanChainringTension;       // kgf
  double meanSprocketTension;        // kgf
  double meanThrustForce;            // kgf
  double assistPower;                // W, e-Assist motor power
  double assistTorque;               // Nm
  double assistForce;                // kgf
  double assistPowerMax;             // W over a transient run
  double assistPowerMean;            // W
  double assistTorqueMean;           // Nm
  double assistForceMean;            // kgf
  double assistCutoffSpeed;          // kph, end of the last active assist range
  double assistCutoffSpeedAbove;     // kph, that + 0.001
  double assistCutoffPower;          // W, pedaling power needed at those speeds
  double assistCutoffPowerAbove;     // W
};

static_assert(std::is_trivially_copyable_v<SimulationState>);
static_assert(std::is_standard_layout_v<SimulationState>);

// The process-wide state (one home, reset for tests).
SimulationState& simulationState();
void resetSimulationState();  // zero-fills the record

// One place of the power chain by power base (0 pedaling, 1 crank, 2 hub,
// 3 thrust); a base outside 0..3 addresses the pedaling place.
double& chainPower(SimulationState& state, int32_t base);   // W
double& chainTorque(SimulationState& state, int32_t base);  // Nm
double& chainForce(SimulationState& state, int32_t base);   // kgf
double chainPower(const SimulationState& state, int32_t base);
double chainTorque(const SimulationState& state, int32_t base);
double chainForce(const SimulationState& state, int32_t base);

// Sets the twelve chain values to 0.
void clearPowerChain(SimulationState& state);

// Settings copied for the simulations by setupSimulationState.

// Physiology and power-and-velocity group.
struct PhysiologyGroup {
  uint32_t useFtpForTraining;       // 0/1
  double energyEfficiency;          // ratio
  int32_t powerVelocityOptions[5];  // [0] case 0 time / 1 distance, [1] min, [2] km, [3] s, [4] m
};

// Brake materials: 0 carbon, 1 aluminum, 2 stainless.
struct MaterialGroup {
  double specificHeat[3];  // J/gK
  double emittance[3];
};

// Pattern braking distances.
struct PatternBrakingGroup {
  double brakingIntervalDistance;  // m
  double brakingTotalDistance;     // m
};

PhysiologyGroup& physiologyGroup();
MaterialGroup& materialGroup();
PatternBrakingGroup& patternBrakingGroup();
void resetSimulationGroups();  // zero-fills the three groups

// Start of every simulation run (commands 801-806): copies the condition, the
// inputs of workingSettings().simulationKind and the option values into
// SimulationState and the three groups, then sets the load shares and the
// rolling and friction coefficients for the run's inclination without thrust.
// Returns 0.
int setupSimulationState();

}  // namespace velkora
