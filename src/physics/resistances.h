#pragma once
// Resistances of the rider and bicycle: load distribution between the wheels,
// rolling and friction coefficients, slope forces, the three air drags and the
// resistance power that the driven wheel must deliver. Forces are in kgf.
//
// Inputs are the ProfileRecord (rider, bicycle, course condition and its
// derived values) and the SimulationState (inclination, wind, air density
// ratio, top-gear velocity); results go to the same records.

#include <cstdint>

namespace velkora {

// Torso angle of a riding position for the profile page: 0 "torso angle"
// (typed) 0.0, 1 aero bar 24.0, 2 drop 30.0, 3 bracket 41.0, 4 top 47.3,
// 5 dancing 72.5 degrees. Any other index reads as typed (0.0).
double torsoAngleForPosition(int32_t position);  // degrees

struct WheelResistPrediction {
  double resist;       // W at the case of velocity, 28-inch front wheel, 23 mm tyre
  double velocityKph;  // case of velocity: always 50.0
};

// Wheel resistance from rim depth (mm), spoke count and model year:
//   y = 0 before 2001, else 9 log10(min(year, 2017) - 2000);
//   resist = 38.572590548 exp(0.008015186913 spokes - 0.00924480958 depth
//                             - 0.034550905509 y) W at 50 kph.
// The caller scales the rear wheel by 0.6 and each wheel by its inches / 28.
WheelResistPrediction predictWheelResist(int32_t rimDepth, int32_t spokeCount, int32_t modelYear);

// Load shares for an inclination g (%) and a thrust force F (kgf):
//   a = atan(g / 100); r = ((sin a + 0.1 + F / equivalentTotalMass) / 2) / cos a + 0.5;
// r limited to [0, 1] is the rear share (loadShare[1]), 1 - r the front.
// A flat road without thrust gives 0.45 front, 0.55 rear.
void computeLoadDistribution(double inclination, double thrustForce);

// Combined tyre friction on the road, BPN b and wetness s, from the load
// shares: f = mu0 share0, t = mu1 share1 + f; frictionShare = f / t, 1 - f / t;
// frictionCoefficientCombined = t b / 75, x 0.7 on a damp or rainy road.
void computeFrictionCoefficient(int32_t bpn, int32_t roadWetness);

// Load shares for the SimulationState's inclination and a thrust force (kgf),
// then the combined rolling coefficient (tyre coefficients weighted by load,
// x BPN / 75, damp x 0.8, rain x 1.1) and the friction values.
void computeRollingCoefficient(double thrustForce);

// Rolling drag factor of the tyre width (>= 1): with the load-weighted width w
// (mm), 23^2 x (bodyWeight + equipmentWeight) / 83 / w^2, at least 1.
double tyreWidthRollingFactor();

// Gradient and rolling drag (kgf) for the SimulationState's inclination:
// m = bodyWeight + equipmentWeight, a = atan(inclination / 100);
// gradientDrag = m sin a (negative downhill);
// rollingDrag = tyreWidthRollingFactor x m cos a x rollingCoefficientCombined.
// Called once before a solve.
void prepareSlopeForces();

// Human drag factor of torso angle and wear: sin(theta) / sin(30 deg) x 0.8 + 0.2
// (1.0 at 30 degrees), plus sin(20 deg - theta) below 20 degrees, times the
// wear factor 0.956, 1.0, 1.07, 1.2, 1.3 (skin suit .. casual winter; any
// other wear value counts as bike summer, 1.0).
double positionWearFactor();

// Air drag of both wheels (kgf) at velocity v and wind w (m/s): with the air
// speed s = (v + w) x 3.6 kph, per wheel (s / wheelResistVelocity)^2 x
// wheelResist / 136.2 x (tyreSize / 23).
double computeWheelAirDrag(double velocity, double windSpeed);

// Shell, human and wheel air drag (kgf) at velocity v and wind w into the
// SimulationState; stored without air density and drafting.
void computeAirDrag(double velocity, double windSpeed);

// Resistance power at the driven wheel (W) at velocity v (m/s), with the
// SimulationState's wind and air density and the profile's drafting; fills
// the drags and their powers. rollingDrag and gradientDrag must have been
// prepared by prepareSlopeForces. Returns ResultOverMaxPoweredVelocity when
// v > topGearVelocity, else 0. Allocates nothing.
uint32_t resistancePowerAtWheel(double velocity, double& wheelPower);

}  // namespace velkora
