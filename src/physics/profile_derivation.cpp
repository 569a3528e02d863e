/*
 * Turns profile inputs into masses, wheel sizes, brake areas and training floors, working in place
 * on the shared profile record. The order of steps matters: weight totals feed the equipment
 * weight, which feeds the masses, and wheel diameters feed the rim brake areas. The training
 * floors alone are kept outside the record.
 */
#include "physics/profile_derivation.h"

#include "base/process_state.h"
#include "base/profile_record.h"
#include "physics/environment.h"
#include "physics/physics_constants.h"

namespace velkora {
namespace {
std::array<double, 7> g_trainingLevelFloor{};
const ProcessStateSlot kTrainingLevelFloorSlot(resetTrainingLevelFloor);

constexpr double kTrainingLevelShare[7] = {0.0, 0.56, 0.76, 0.91, 1.06, 1.21, 1.51};
}  // namespace

std::array<double, 7>& trainingLevelFloor() { return g_trainingLevelFloor; }

void resetTrainingLevelFloor() { g_trainingLevelFloor.fill(0.0); }

int computeBrakeSurfaceAreas() {
  ProfileRecord& profile = profileRecord();
  for (int side = 0; side < 2; ++side) {
    const bool disc = profile.brakeSystem[side] == 1;
    // Rim sizes sit in entries 0 and 1, disc sizes in 2 and 3.
    const double size = profile.brakePartSize[(disc ? 2 : 0) + side];
    double areaMm2 = 0.0;
    if (disc) {
      areaMm2 = (size / 2.0) * (size / 2.0) * kPi * 2.0;
    } else {
      double d = size;
      // Joins the plain depth at 30 mm without a jump; 20 mm counts as 25 mm.
      if (d < 30.0) d = (d + 30.0) / 2.0;
      areaMm2 = (profile.wheelDiameter[side] - d / 2.0) * kPi * d * 2.0;
    }
    profile.brakeSurfaceArea[side] = areaMm2 / 1000000.0;
  }
  return 0;
}

int deriveProfileValues() {
  ProfileRecord& profile = profileRecord();
  profile.tyreWeightTotal = profile.tyreWeight[0] + profile.tyreWeight[1];
  profile.wheelWeightTotal = profile.frontWheelWeight + profile.rearWheelWeight;
  for (int i = 0; i < 2; ++i) {
    profile.wheelDiameter[i] = static_cast<double>(profile.wheelSizeInch[i]) * 622.0 / 28.0;
    profile.wheelCircumference[i] = (profile.wheelDiameter[i] + profile.tyreSize[i] + profile.tyreSize[i]) * kPi;
  }
  if (profile.weightExceptWheels != 0) {
    profile.equipmentWeight =
        (profile.wheelWeightTotal + profile.tyreWeightTotal) * 0.001 + profile.equipmentWeightExceptWheels;
  }
  profile.riderBikeMass = profile.bodyWeight + profile.equipmentWeight;
  // The factors also turn g into kg: 1800 g of wheels add 0.9 kg on top of their share in
  // equipmentWeight.
  profile.equivalentBikeMass =
      profile.wheelWeightTotal * 0.0005 + profile.equipmentWeight + profile.tyreWeightTotal * 0.0009;
  profile.equivalentTotalMass = profile.equivalentBikeMass + profile.bodyWeight;
  // Any other mode leaves airPressure as it stands.
  if (profile.airDensityMode == 0) {
    profile.airPressure = airPressureFromAltitude(profile.temperature, profile.altitude);
  }
  computeBrakeSurfaceAreas();
  // An ftp of 200 W gives level 2 a floor of 112 W.
  for (int i = 0; i < 7; ++i) g_trainingLevelFloor[i] = profile.ftp * kTrainingLevelShare[i];
  return 0;
}

}  // namespace velkora
