#include <cmath>

#include "physics/environment.h"
#include "physics/physics_constants.h"
#include "physics/profile_derivation.h"
#include "physics_fixture.h"

namespace velkora {
namespace {

using testing::PhysicsTest;

TEST_F(PhysicsTest, DerivedMassesAndWheelsOfTheFirstRunProfile) {
  const ProfileRecord& p = profile();
  EXPECT_DOUBLE_EQ(p.tyreWeightTotal, 390.0);
  EXPECT_DOUBLE_EQ(p.wheelWeightTotal, 1200.0);
  EXPECT_DOUBLE_EQ(p.wheelDiameter[0], 622.0);
  EXPECT_DOUBLE_EQ(p.wheelDiameter[1], 622.0);
  EXPECT_NEAR(p.wheelCircumference[0], (622.0 + 40.0) * kPi, 1e-9);
  EXPECT_NEAR(p.wheelCircumference[1], (622.0 + 46.0) * kPi, 1e-9);
  // Equipment entered without wheels: 1.2 kg wheels + 0.39 kg tyres + 5.8 kg.
  EXPECT_NEAR(p.equipmentWeight, 7.39, 1e-12);
  EXPECT_NEAR(p.riderBikeMass, 67.39, 1e-12);
  EXPECT_NEAR(p.equivalentBikeMass, 1200 * 0.0005 + 7.39 + 390 * 0.0009, 1e-12);
  EXPECT_NEAR(p.equivalentTotalMass, p.equivalentBikeMass + 60.0, 1e-12);
}

TEST_F(PhysicsTest, EquipmentWeightFollowsWheelsOnlyWhenEnteredWithoutThem) {
  profile().frontWheelWeight = 900;
  deriveProfileValues();
  EXPECT_NEAR(profile().equipmentWeight, (1600 + 390) * 0.001 + 5.8, 1e-12);
  // Entered as a total, it stays as entered.
  profile().weightExceptWheels = 0;
  profile().equipmentWeight = 9.5;
  deriveProfileValues();
  EXPECT_DOUBLE_EQ(profile().equipmentWeight, 9.5);
  EXPECT_DOUBLE_EQ(profile().riderBikeMass, 69.5);
}

TEST_F(PhysicsTest, WheelDiameterScalesWithInches) {
  profile().wheelSizeInch[0] = 26;
  profile().wheelSizeInch[1] = 10;
  deriveProfileValues();
  EXPECT_NEAR(profile().wheelDiameter[0], 26.0 * 622.0 / 28.0, 1e-12);
  EXPECT_NEAR(profile().wheelDiameter[1], 10.0 * 622.0 / 28.0, 1e-12);
}

TEST_F(PhysicsTest, AirPressureFromAltitudeOnlyInAltitudeMode) {
  profile().altitude = 1000;
  profile().temperature = 15;
  profile().airPressure = 700;
  profile().airDensityMode = 1;
  deriveProfileValues();
  EXPECT_EQ(profile().airPressure, 700.0);
  profile().airDensityMode = 0;
  deriveProfileValues();
  EXPECT_DOUBLE_EQ(profile().airPressure, airPressureFromAltitude(15, 1000));
  profile().altitude = 0;
  deriveProfileValues();
  EXPECT_DOUBLE_EQ(profile().airPressure, 1013.25);
}

TEST_F(PhysicsTest, BrakeSurfaceAreas) {
  // Rim brakes: both flanks of a ring of the rim depth; below 30 mm the depth
  // counts halfway to 30 (20 mm as 25 mm).
  const struct { double depth, counted; } rims[] = {{50, 50}, {30, 30}, {20, 25}, {10, 20}};
  for (const auto& r : rims) {
    profile().brakePartSize[0] = r.depth;
    computeBrakeSurfaceAreas();
    EXPECT_NEAR(profile().brakeSurfaceArea[0], (622.0 - r.counted / 2) * kPi * r.counted * 2 / 1e6, 1e-15) << r.depth;
  }
  // Disc brake on the rear: both faces of the rotor (entry 3); the rim entry
  // of that side is not used.
  profile().brakeSystem[1] = 1;
  profile().brakePartSize[1] = 999;
  profile().brakePartSize[3] = 160;
  computeBrakeSurfaceAreas();
  EXPECT_NEAR(profile().brakeSurfaceArea[1], 80.0 * 80.0 * kPi * 2 / 1e6, 1e-15);
}

TEST_F(PhysicsTest, TrainingLevelFloorsFollowFtp) {
  const double shares[7] = {0.0, 0.56, 0.76, 0.91, 1.06, 1.21, 1.51};
  for (int i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(trainingLevelFloor()[i], 270.0 * shares[i]) << i;
  profile().ftp = 400;
  deriveProfileValues();
  EXPECT_DOUBLE_EQ(trainingLevelFloor()[6], 400.0 * 1.51);
}

}  // namespace
}  // namespace velkora
