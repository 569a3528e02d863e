#pragma once
// Brake heat: how much energy the front and rear brake (rim or rotor) take
// up while braking, how much they give off by convection and radiation, and
// their temperatures; the drag energies of a braking run and the energy
// summary of the report.
//
// Temperature of brake b with material m and part mass g (grams):
//   T = (brakeHeat[b] + brakeRadiate[b]) / (c_m g) + T_air        (c_m J/gK)
// Loss power (W) at the velocity v (m/s):
//   convective (T - T_air) A_b (0.5 v 3.6 + 7.0)
//   radiant    ((T + 273.15)^4 - (T_air + 273.15)^4) A_b e_m 5.67051e-8
// with the brake's surface A_b (m2) and the material's emittance e_m.
//
// The heat state lives in the profile record (brakeHeat, brakeRadiate,
// brakeTemperature, front and rear); the drag energies and the summary in
// BrakeEnergy below.

namespace velkora {

struct BrakeEnergy {
  double airDragQuantity = 0;      // J
  double rollingDragQuantity = 0;  // J
  double potentialEnergy = 0;      // J
  double startKineticEnergy = 0;   // J
  double endKineticEnergy = 0;     // J
  // What the last heat step added, per brake and for the drags, so that a
  // step that crossed its end can be given back in part.
  double lastHeat[2] = {0, 0};  // J
  double lastLoss[2] = {0, 0};  // J (positive: what radiate lost)
  double lastAirDrag = 0;       // J
  double lastRollingDrag = 0;   // J
};

// The process-wide record (one home, reset for tests).
BrakeEnergy& brakeEnergy();
void resetBrakeEnergy();

// Heat, radiate and temperature of both brakes and the two drag energies set
// to 0 (before every braking stage). The temperatures read as the outside air
// afterwards.
void clearBrakeHeat();

// Material index (0 carbon, 1 aluminum, 2 stainless) and part mass (g) of
// brake b (0 front, 1 rear) from its brake system. A system or material
// outside the page's choices reads as the first one (rim, carbon).
int brakeMaterialOf(int b);
double brakeMassOf(int b);

// Temperature (Celsius) from the heat state of brake b, without storing it.
// A brake without heat capacity (mass or specific heat 0) keeps the outside
// air temperature.
double brakeTemperatureOf(int b);

// Heat loss power (W) of brake b at velocity v (m/s); stores the temperature
// in brakeTemperature[b].
double brakeHeatLoss(double velocity, int b);

// One heat step of length h (s) with thrust power P (W) at velocity v (m/s):
// brakeHeat[b] += |P| h frictionShare[b]; brakeRadiate[b] -= loss(v, b) h;
// the drag energies grow by the drag powers the last resistance evaluation
// left, times h.
void brakeHeatStep(double thrustPower, double h, double velocity);
// Cooling only (coasting): radiate and drag energies, no heat taken up.
void brakeCoolStep(double h, double velocity);
// Gives back the part `fraction` (0..1) of what the last step added.
void undoLastHeatStep(double fraction);

// The energy summary (J): potential sin(atan(-theta / 100)) M d g, kinetic
// Mi va^2 / 2 and Mi vb^2 / 2.
void summarizeBrakeEnergy(double inclination, double distance, double firstVelocity, double secondVelocity);

// The energy lines and the brake heat table of the report.
void reportBrakeEnergy();

}  // namespace velkora
