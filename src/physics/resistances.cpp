#include "physics/resistances.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "base/profile_record.h"
#include "physics/environment.h"
#include "physics/physics_constants.h"
#include "physics/simulation_state.h"

namespace velkora {
namespace {

// Terms that change only with the profile or the inclination, kept with the
// inputs they were computed from and computed again only when an input
// changes: the same inputs give the same bits, so a run's resistances stay
// what they were, without the libm calls in every step.
bool sameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

struct SlopeAngle {
  bool known = false;
  double inclination = 0;       // %
  double sine = 0, cosine = 0;  // of atan(inclination / 100)
};

const SlopeAngle& slopeAngle(double inclination) {
  thread_local SlopeAngle angle;
  if (!angle.known || !sameBits(angle.inclination, inclination)) {
    const double a = std::atan(inclination / 100.0);
    angle.sine = std::sin(a);
    angle.cosine = std::cos(a);
    angle.inclination = inclination;
    angle.known = true;
  }
  return angle;
}

// The powers of the air drag fit: H^0.725, M^0.425 and the shell's
// (equipment + H^2 x 21.1 / 10000)^0.425.
struct AirDragPowers {
  bool known = false;
  double height = 0, mass = 0, equipment = 0;
  double heightTerm = 0, massTerm = 0, shellTerm = 0;
};

const AirDragPowers& airDragPowers(double h, double m, double equipment) {
  thread_local AirDragPowers powers;
  if (!powers.known || !sameBits(powers.height, h) || !sameBits(powers.mass, m) ||
      !sameBits(powers.equipment, equipment)) {
    powers.heightTerm = std::pow(h, 0.725);
    powers.massTerm = std::pow(m, 0.425);
    powers.shellTerm = std::pow(equipment + h * 21.1 * h / 10000.0, 0.425);
    powers.height = h;
    powers.mass = m;
    powers.equipment = equipment;
    powers.known = true;
  }
  return powers;
}

// The wheels' air drag grows with the tyre width: tyreSize / 23 per wheel.
struct TyreWidths {
  bool known = false;
  double tyreSize[2] = {};
  double share[2] = {};
};

const TyreWidths& tyreWidths(const ProfileRecord& profile) {
  thread_local TyreWidths widths;
  if (!widths.known || !sameBits(widths.tyreSize[0], profile.tyreSize[0]) ||
      !sameBits(widths.tyreSize[1], profile.tyreSize[1])) {
    for (int i = 0; i < 2; ++i) {
      widths.share[i] = profile.tyreSize[i] / 23.0;
      widths.tyreSize[i] = profile.tyreSize[i];
    }
    widths.known = true;
  }
  return widths;
}

struct PositionWear {
  bool known = false;
  double torsoAngle = 0;
  int32_t wear = 0;
  double factor = 0;
};

}  // namespace

double torsoAngleForPosition(int32_t position) {
  switch (position) {
    case 1:
      return 24.0;  // aero bar
    case 2:
      return 30.0;  // drop position
    case 3:
      return 41.0;  // bracket
    case 4:
      return 47.3;  // top position
    case 5:
      return 72.5;  // dancing
    default:
      return 0.0;  // typed by the user
  }
}

WheelResistPrediction predictWheelResist(int32_t rimDepth, int32_t spokeCount, int32_t modelYear) {
  double y = 0.0;
  if (modelYear >= 2001) {
    const int32_t year = modelYear < 2017 ? modelYear : 2017;
    y = 9.0 * std::log10(static_cast<double>(year - 2000));
  }
  const double resist =
      38.572590548 * std::exp(0.008015186913 * spokeCount - 0.00924480958 * rimDepth - 0.034550905509 * y);
  return WheelResistPrediction{resist, 50.0};
}

void computeLoadDistribution(double inclination, double thrustForce) {
  ProfileRecord& profile = profileRecord();
  const SlopeAngle& a = slopeAngle(inclination);
  double r = ((a.sine + 0.1 + thrustForce / profile.equivalentTotalMass) * 0.5) / a.cosine + 0.5;
  if (r < 0.0) r = 0.0;
  if (r > 1.0) r = 1.0;
  profile.loadShare[1] = r;
  profile.loadShare[0] = 1.0 - r;
}

void computeFrictionCoefficient(int32_t bpn, int32_t roadWetness) {
  ProfileRecord& profile = profileRecord();
  const double f = profile.frictionCoefficient[0] * profile.loadShare[0];
  const double t = profile.frictionCoefficient[1] * profile.loadShare[1] + f;
  profile.frictionShare[0] = f / t;
  profile.frictionShare[1] = 1.0 - f / t;
  double combined = t * bpn / 75.0;
  if (roadWetness != 0) combined *= 0.7;
  profile.frictionCoefficientCombined = combined;
}

void computeRollingCoefficient(double thrustForce) {
  ProfileRecord& profile = profileRecord();
  computeLoadDistribution(simulationState().inclination, thrustForce);
  const int32_t bpn = profile.roadBpn;
  double rolling =
      (profile.rollingCoefficient[0] * profile.loadShare[0] + profile.rollingCoefficient[1] * profile.loadShare[1]) *
      bpn / 75.0;
  if (profile.roadWetness == 1) rolling *= 0.8;  // damp
  if (profile.roadWetness == 2) rolling *= 1.1;  // rain
  profile.rollingCoefficientCombined = rolling;
  computeFrictionCoefficient(bpn, profile.roadWetness);
}

double tyreWidthRollingFactor() {
  const ProfileRecord& profile = profileRecord();
  const double w = profile.tyreSize[0] * profile.loadShare[0] + profile.tyreSize[1] * profile.loadShare[1];
  const double k = 23.0 * 23.0 * (profile.bodyWeight + profile.equipmentWeight) / 83.0 / (w * w);
  return k > 1.0 ? k : 1.0;
}

void prepareSlopeForces() {
  const ProfileRecord& profile = profileRecord();
  SimulationState& state = simulationState();
  const SlopeAngle& a = slopeAngle(state.inclination);
  const double m = profile.bodyWeight + profile.equipmentWeight;
  state.gradientDrag = a.sine * m;
  state.rollingDrag = tyreWidthRollingFactor() * (a.cosine * m * profile.rollingCoefficientCombined);
}

double positionWearFactor() {
  const ProfileRecord& profile = profileRecord();
  thread_local PositionWear kept;
  if (kept.known && sameBits(kept.torsoAngle, profile.torsoAngle) && kept.wear == profile.wear) return kept.factor;
  const double theta = profile.torsoAngle;
  double f = std::sin(theta * kPi / 180.0) / std::sin(kPi / 6.0) * 0.8 + 0.2;
  if (theta < 20.0) f += std::sin((20.0 - theta) * kPi / 180.0);
  double wear = 1.0;
  switch (profile.wear) {
    case 0:
      wear = 0.956;
      break;  // skin suit
    case 2:
      wear = 1.07;
      break;  // bike winter
    case 3:
      wear = 1.2;
      break;  // casual summer
    case 4:
      wear = 1.3;
      break;  // casual winter
    default:
      wear = 1.0;
      break;  // bike summer
  }
  kept.torsoAngle = theta;
  kept.wear = profile.wear;
  kept.factor = f * wear;
  kept.known = true;
  return kept.factor;
}

double computeWheelAirDrag(double velocity, double windSpeed) {
  const ProfileRecord& profile = profileRecord();
  const double s = (velocity + windSpeed) * 3.6;
  const TyreWidths& widths = tyreWidths(profile);
  double drag = 0.0;
  for (int i = 0; i < 2; ++i) {
    const double q = s / profile.wheelResistVelocity[i];
    drag += q * q * profile.wheelResist[i] / kPowerAt50KphToForce * widths.share[i];
  }
  return drag;
}

// Air drag of shell and human.
//
// With the air speed va = v + w (m/s), height H (cm) and mass M = equipment +
// body (kg), the whole rider-and-bicycle drag (kgf) follows an empirical fit
// in which the frontal area grows with M^0.425 H^0.725:
//   T = 7.638e-5 M^0.425 H^0.725 va^2 - q 1.6 x 55 / 136.2,   q = (va x 3.6 / 50)^2,
// whose second term takes off 88 W at 50 kph (the wheels are counted
// separately). The shell (frame) is 12 % of the same fit for a rider of the
// same height at a body-mass index of 21.1:
//   S = (equipment + H^2 x 21.1 / 10000)^0.425 x 7.638e-5 H^0.725 va^2 x 0.12,
// scaled by shellAeroRatio for an aero shell. The human part is what remains
// of T, scaled by the position-and-wear factor, plus the helmet term
// (watts at 50 kph: none +3.0, normal 0, aero -4.12) turned into a force by q:
//   human = (0.12 T - S + 0.88 T) x positionWearFactor + q x helmet / 136.2.
// The human part uses the unscaled S. All drags grow with va^2 whatever the
// sign of va; the power (which multiplies by va) carries the sign.
void computeAirDrag(double velocity, double windSpeed) {
  const ProfileRecord& profile = profileRecord();
  SimulationState& state = simulationState();
  const double va = velocity + windSpeed;
  const double h = profile.bodyHeight;
  const double m = profile.equipmentWeight + profile.bodyWeight;
  const double q = (va * 3.6 / 50.0) * (va * 3.6 / 50.0);
  const AirDragPowers& powers = airDragPowers(h, m, profile.equipmentWeight);
  const double hTerm = powers.heightTerm;
  const double total = 7.638e-5 * powers.massTerm * hTerm * va * va - q * 1.6 * 55.0 / kPowerAt50KphToForce;
  const double shell = powers.shellTerm * 7.638e-5 * hTerm * va * va * 0.12;
  state.shellAirDrag = profile.shellType == 1 ? shell * profile.shellAeroRatio : shell;
  double helmet = 0.0;
  switch (profile.helmet) {
    case 0:
      helmet = 3.0;
      break;  // no helmet
    case 2:
      helmet = -4.12;
      break;  // aero helmet
    default:
      helmet = 0.0;
      break;  // normal helmet
  }
  state.humanAirDrag = (total * 0.12 - shell + total * 0.88) * positionWearFactor() + q * helmet / kPowerAt50KphToForce;
  state.wheelAirDrag = computeWheelAirDrag(velocity, windSpeed);
}

uint32_t resistancePowerAtWheel(double velocity, double& wheelPower) {
  const ProfileRecord& profile = profileRecord();
  SimulationState& state = simulationState();
  const uint32_t flags = velocity > state.topGearVelocity ? ResultOverMaxPoweredVelocity : 0u;
  const double airSpeed = state.windSpeed + velocity;
  const double drafting = profile.pelotonMode == 1 ? draftingRatio(airSpeed) : profile.pelotonDragRatio;
  const double d = state.airDensityRatio * drafting;
  computeAirDrag(velocity, state.windSpeed);
  const double k = airSpeed * d * kGravity;
  state.totalAirDrag = state.shellAirDrag + state.humanAirDrag + state.wheelAirDrag;
  state.shellAirDragPower = state.shellAirDrag * k;
  state.humanAirDragPower = state.humanAirDrag * k;
  state.wheelAirDragPower = state.wheelAirDrag * k;
  state.airDragPower = state.totalAirDrag * k;
  state.totalDrag = state.rollingDrag + state.totalAirDrag + state.gradientDrag;
  state.rollingDragPower = state.rollingDrag * velocity * kGravity;
  state.gradientDragPower = state.gradientDrag * velocity * kGravity;
  wheelPower = state.rollingDragPower + state.airDragPower + state.gradientDragPower;
  return flags;
}

}  // namespace velkora
