/*
 * Keeps a running energy account for two brakes: heat taken up accumulates as a positive sum, heat
 * given off as a negative one, and their sum over the heat capacity gives the temperature. That
 * balance lives in the profile record; drag energies, the summary and the last step's increments
 * live in one shared record. A run clears the state, steps it repeatedly, may give back part of
 * the last step, then summarizes before reporting. Each step reads the drag powers from the
 * simulation state, so these must be up to date beforehand.
 */
#include "physics/brake_heat.h"

#include <cmath>

#include "base/process_state.h"
#include "base/profile_record.h"
#include "physics/physics_constants.h"
#include "physics/simulation_state.h"
#include "platform/platform.h"

namespace velkora {
namespace {

BrakeEnergy g_energy;
const ProcessStateSlot kBrakeEnergySlot(resetBrakeEnergy);

constexpr double kStefanBoltzmann = 5.67051e-8;  // W / (m2 K4)
constexpr double kKelvin = 273.15;

// Index into the per-system tables: entries 0 and 1 serve system 0 or an unknown system, 2 and 3
// system 1. The rear brake (b = 1) of system 1 gives 1 * 2 + 1 = 3.
int brakeEntryOf(int b) {
  const int system = profileRecord().brakeSystem[b];
  return (system == 1 ? 1 : 0) * 2 + b;
}

double airTemperature() { return profileRecord().temperature; }

double heatCapacity(int b) {
  return materialGroup().specificHeat[brakeMaterialOf(b)] * brakeMassOf(b);  // J/K
}

}  // namespace

BrakeEnergy& brakeEnergy() { return g_energy; }
// Also zeroes the summary energies, which clearBrakeHeat() leaves alone, but does not touch the
// heat state in the profile record.
void resetBrakeEnergy() { g_energy = BrakeEnergy{}; }

void clearBrakeHeat() {
  ProfileRecord& p = profileRecord();
  for (int b = 0; b < 2; ++b) {
    p.brakeHeat[b] = 0;
    p.brakeRadiate[b] = 0;
    p.brakeTemperature[b] = airTemperature();
  }
  g_energy.airDragQuantity = 0;
  g_energy.rollingDragQuantity = 0;
  // With the last increments at 0, an undo before the next step changes nothing.
  for (int b = 0; b < 2; ++b) g_energy.lastHeat[b] = g_energy.lastLoss[b] = 0;
  g_energy.lastAirDrag = g_energy.lastRollingDrag = 0;
}

int brakeMaterialOf(int b) {
  const int material = profileRecord().brakeMaterial[brakeEntryOf(b)];
  // Keeps the index within 0..2 for the specific heat and emittance lookups.
  return material >= 0 && material <= 2 ? material : 0;
}

double brakeMassOf(int b) { return profileRecord().brakePartWeight[brakeEntryOf(b)]; }

double brakeTemperatureOf(int b) {
  const ProfileRecord& p = profileRecord();
  const double capacity = heatCapacity(b);
  // The negated test also catches NaN, so the division below never sees a zero, negative or
  // non-finite capacity.
  if (!(capacity > 0) || !std::isfinite(capacity)) return airTemperature();
  // brakeRadiate is negative, so the sum is the heat still held: 9000 J taken up and -1000 J
  // radiated at 80 J/K in 20 C air give 120 C.
  return (p.brakeHeat[b] + p.brakeRadiate[b]) / capacity + airTemperature();
}

double brakeHeatLoss(double velocity, int b) {
  ProfileRecord& p = profileRecord();
  const double air = airTemperature();
  const double t = brakeTemperatureOf(b);
  p.brakeTemperature[b] = t;
  const double area = p.brakeSurfaceArea[b];
  // At 10 m/s the factor is 0.5 * 10 * 3.6 + 7 = 25, and at standstill 7 remains, so a stopped hot
  // brake still cools.
  const double convective = (t - air) * area * (0.5 * velocity * 3.6 + 7.0);
  // The fourth-power law needs absolute temperatures, hence the shift to kelvin.
  const double radiant = (std::pow(t + kKelvin, 4) - std::pow(air + kKelvin, 4)) * area *
                         materialGroup().emittance[brakeMaterialOf(b)] * kStefanBoltzmann;
  return convective + radiant;
}

void brakeHeatStep(double thrustPower, double h, double velocity) {
  ProfileRecord& p = profileRecord();
  const SimulationState& s = simulationState();
  for (int b = 0; b < 2; ++b) {
    // Only the magnitude of the power counts, so braking power of either sign heats the brake.
    const double heat = std::fabs(thrustPower) * h * p.frictionShare[b];
    p.brakeHeat[b] += heat;
    g_energy.lastHeat[b] = heat;
  }
  for (int b = 0; b < 2; ++b) {
    // Runs after the heat was added, so the loss is based on a temperature that includes this
    // step's heat.
    const double loss = brakeHeatLoss(velocity, b) * h;
    p.brakeRadiate[b] -= loss;
    g_energy.lastLoss[b] = loss;
  }
  g_energy.lastAirDrag = s.airDragPower * h;
  g_energy.lastRollingDrag = s.rollingDragPower * h;
  g_energy.airDragQuantity += g_energy.lastAirDrag;
  g_energy.rollingDragQuantity += g_energy.lastRollingDrag;
}

// Passing zero power also sets lastHeat to 0, so undoing a cooling step cannot take back heat from
// an earlier braking step.
void brakeCoolStep(double h, double velocity) { brakeHeatStep(0.0, h, velocity); }

// Only the latest step is remembered, and its increments are not reduced here, so call this at
// most once per step. With 200 J of last heat, a fraction of 0.25 takes back 50 J.
void undoLastHeatStep(double fraction) {
  ProfileRecord& p = profileRecord();
  for (int b = 0; b < 2; ++b) {
    p.brakeHeat[b] -= g_energy.lastHeat[b] * fraction;
    p.brakeRadiate[b] += g_energy.lastLoss[b] * fraction;
  }
  g_energy.airDragQuantity -= g_energy.lastAirDrag * fraction;
  g_energy.rollingDragQuantity -= g_energy.lastRollingDrag * fraction;
}

void summarizeBrakeEnergy(double inclination, double distance, double firstVelocity, double secondVelocity) {
  const ProfileRecord& p = profileRecord();
  // The inclination is in percent and negative downhill, so a descent gives positive energy.
  g_energy.potentialEnergy = std::sin(std::atan(-inclination / 100.0)) * p.riderBikeMass * distance * kGravity;
  g_energy.startKineticEnergy = p.equivalentTotalMass * firstVelocity * firstVelocity / 2.0;
  g_energy.endKineticEnergy = p.equivalentTotalMass * secondVelocity * secondVelocity / 2.0;
}

void reportBrakeEnergy() {
  using platform::appendLine;
  using platform::appendToPane;
  using platform::kLowerPane;
  const BrakeEnergy& e = g_energy;
  const ProfileRecord& p = profileRecord();
  appendToPane(kLowerPane, "\n");
  // One unit serves all five lines: a single value of 10000 J or more switches them all to kJ.
  const bool joule = e.airDragQuantity < 10000 && e.rollingDragQuantity < 10000 && e.potentialEnergy < 10000 &&
                     e.startKineticEnergy < 10000 && e.endKineticEnergy < 10000;
  const double scale = joule ? 1.0 : 1000.0;
  const char* wide = joule ? "\t%s\t\t:%9.3lf J\n" : "\t%s\t\t:%9.3lf kJ\n";
  const char* narrow = joule ? "\t%s\t:%9.3lf J\n" : "\t%s\t:%9.3lf kJ\n";
  appendLine(kLowerPane, wide, "air drag quantity", e.airDragQuantity / scale);
  appendLine(kLowerPane, narrow, "rolling drag quantity", e.rollingDragQuantity / scale);
  appendLine(kLowerPane, wide, "potential energy", e.potentialEnergy / scale);
  appendLine(kLowerPane, narrow, "starting kinetic energy", e.startKineticEnergy / scale);
  appendLine(kLowerPane, narrow, "ending kinetic energy", e.endKineticEnergy / scale);
  appendToPane(kLowerPane, "\n");
  appendLine(kLowerPane, "\t\t\t\t\t %9s    ,%9s    ,%9s    ,%9s\n", "celsius", "heat", "radiate", "residual");
  // The front brake's heat picks the unit for both rows: at 12000 J in front, a rear heat of 300 J
  // prints as 0.300 kJ.
  const bool kilo = p.brakeHeat[0] >= 10000;
  const char* row = kilo ? "\t%s%s\t\t:%9.1lf C  ,%9.3lf kJ ,%9.3lf kJ ,%9.3lf kJ\n"
                         : "\t%s%s\t\t:%9.1lf C  ,%9.3lf J  ,%9.3lf J  ,%9.3lf J\n";
  const double heatScale = kilo ? 1000.0 : 1.0;
  const char* names[2] = {"front", "rear"};
  for (int b = 0; b < 2; ++b)
    appendLine(kLowerPane, row, names[b], " brake heat", p.brakeTemperature[b], p.brakeHeat[b] / heatScale,
               p.brakeRadiate[b] / heatScale, (p.brakeHeat[b] + p.brakeRadiate[b]) / heatScale);
  appendLine(kLowerPane, "\t-- outside air temperature is %4.1lf C. radiate means both of convective and radiant\n",
             airTemperature());
}

}  // namespace velkora
