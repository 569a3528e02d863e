#include "physics/brake_heat.h"

#include <cmath>

#include "simulation_fixture.h"

namespace velkora {
namespace {

using testing::format;

constexpr double kG = 9.80665;

class BrakeHeatTest : public testing::SimulationTest {
 protected:
  void SetUp() override {
    SimulationTest::SetUp();
    setupSimulationState();  // the materials of the preference pages
  }
};

TEST_F(BrakeHeatTest, MaterialAndMassFollowTheBrakeSystem) {
  // First run: rims of carbon 350 g, rotors of stainless 100 g; specific
  // heats 0.91 / 0.917 / 0.499 J/gK, emittances 0.9 / 0.2 / 0.1.
  settings().brakeMaterial[1] = 1;  // rear rim of aluminum
  struct Case {
    int system, side;
    int material;
    double mass, specificHeat, emittance;
  };
  const Case cases[] = {
      {0, 0, 0, 350, 0.91, 0.9},  {0, 1, 1, 350, 0.917, 0.2}, {1, 0, 2, 100, 0.499, 0.1},
      {1, 1, 2, 100, 0.499, 0.1}, {7, 0, 0, 350, 0.91, 0.9},  // a system outside the page's choices reads as rim
  };
  for (const Case& c : cases) {
    // The profile holds the entries of the selected systems only.
    settings().brakeSystem[c.side] = c.system == 1 ? 1 : 0;
    applyProfile();
    profile().brakeSystem[c.side] = c.system;
    EXPECT_EQ(brakeMaterialOf(c.side), c.material) << c.system << c.side;
    EXPECT_EQ(brakeMassOf(c.side), c.mass);
    EXPECT_EQ(materialGroup().specificHeat[c.material], c.specificHeat);
    EXPECT_EQ(materialGroup().emittance[c.material], c.emittance);
  }
  settings().brakeSystem[0] = 0;
  applyProfile();
  profile().brakeMaterial[0] = 9;  // a stored file's nonsense material
  EXPECT_EQ(brakeMaterialOf(0), 0);
}

TEST_F(BrakeHeatTest, LossPowerFromTemperatureByConvectionAndRadiation) {
  ProfileRecord& p = profile();
  p.temperature = 20;
  p.brakeSurfaceArea[0] = 0.01;
  p.brakeHeat[0] = 9100;     // 9100 J into 0.91 J/gK x 350 g: 28.571 K
  p.brakeRadiate[0] = -910;  // 2.857 K given off already
  const double t = 20 + 8190 / (0.91 * 350);
  const double v = 10;  // m/s: convection factor 0.5 x 36 + 7 = 25
  const double convective = (t - 20) * 0.01 * 25;
  const double radiant = (std::pow(t + 273.15, 4) - std::pow(293.15, 4)) * 0.01 * 0.9 * 5.67051e-8;
  EXPECT_NEAR(brakeHeatLoss(v, 0), convective + radiant, 1e-12);
  EXPECT_NEAR(p.brakeTemperature[0], t, 1e-12);
  // A cold brake at the air temperature gives off nothing, at any speed.
  EXPECT_EQ(brakeHeatLoss(20, 1), 0.0);
  EXPECT_EQ(p.brakeTemperature[1], 20.0);
  // A brake without heat capacity (a stored part mass of 0) stays at the
  // air temperature instead of dividing by zero.
  p.brakePartWeight[0] = 0;
  EXPECT_EQ(brakeTemperatureOf(0), 20.0);
  EXPECT_TRUE(std::isfinite(brakeHeatLoss(v, 0)));
}

TEST_F(BrakeHeatTest, HeatStepSharesThePowerAndGivesBackPartOfIt) {
  ProfileRecord& p = profile();
  SimulationState& s = state();
  p.frictionShare[0] = 0.7;
  p.frictionShare[1] = 0.3;
  s.airDragPower = 50;
  s.rollingDragPower = 20;
  clearBrakeHeat();
  brakeHeatStep(-2000, 0.01, 10);  // the sign of the braking power does not matter
  EXPECT_NEAR(p.brakeHeat[0], 14, 1e-12);
  EXPECT_NEAR(p.brakeHeat[1], 6, 1e-12);
  EXPECT_NEAR(brakeEnergy().airDragQuantity, 0.5, 1e-12);
  EXPECT_NEAR(brakeEnergy().rollingDragQuantity, 0.2, 1e-12);
  brakeHeatStep(2000, 0.01, 10);
  const double radiate = p.brakeRadiate[0];
  EXPECT_LT(radiate, 0);  // the warm brake gives off heat
  undoLastHeatStep(0.25);
  EXPECT_NEAR(p.brakeHeat[0], 28 - 3.5, 1e-12);
  EXPECT_NEAR(brakeEnergy().airDragQuantity, 1.0 - 0.125, 1e-12);
  EXPECT_GT(p.brakeRadiate[0], radiate);
  brakeCoolStep(0.1, 10);
  EXPECT_NEAR(p.brakeHeat[0], 24.5, 1e-12);  // coasting takes up nothing
  clearBrakeHeat();
  EXPECT_EQ(p.brakeHeat[0], 0.0);
  EXPECT_EQ(p.brakeRadiate[1], 0.0);
  EXPECT_EQ(brakeEnergy().airDragQuantity, 0.0);
}

TEST_F(BrakeHeatTest, EnergySummaryAndItsUnits) {
  ProfileRecord& p = profile();
  const double m = p.riderBikeMass, mi = p.equivalentTotalMass;
  summarizeBrakeEnergy(-7, 100, 10, 5);
  EXPECT_NEAR(brakeEnergy().potentialEnergy, std::sin(std::atan(0.07)) * m * 100 * kG, 1e-9);
  EXPECT_NEAR(brakeEnergy().startKineticEnergy, mi * 50, 1e-9);
  EXPECT_NEAR(brakeEnergy().endKineticEnergy, mi * 12.5, 1e-9);

  struct Case {
    double air, potential, frontHeat;
    bool kiloEnergy, kiloHeat;
  };
  const Case cases[] = {
      {9999.9, 9999.9, 9999.9, false, false},
      {10000, 5, 5, true, false},
      {5, 10000, 5, true, false},
      {5, 5, 10000, false, true},
  };
  for (const Case& c : cases) {
    sink.clearPane(platform::kLowerPane);
    resetBrakeEnergy();
    BrakeEnergy& e = brakeEnergy();
    e.airDragQuantity = c.air;
    e.rollingDragQuantity = 1;
    e.potentialEnergy = c.potential;
    e.startKineticEnergy = 2;
    e.endKineticEnergy = 3;
    p.temperature = 20;
    p.brakeHeat[0] = c.frontHeat;
    p.brakeRadiate[0] = -1;
    p.brakeHeat[1] = 4;
    p.brakeRadiate[1] = -2;
    p.brakeTemperature[0] = 35.25;
    p.brakeTemperature[1] = 20;
    const double k = c.kiloEnergy ? 1000 : 1;
    const char* u = c.kiloEnergy ? " kJ" : " J";
    std::string expected = "\n" + format("\t%s\t\t:%9.3lf%s\n", "air drag quantity", c.air / k, u) +
                           format("\t%s\t:%9.3lf%s\n", "rolling drag quantity", 1 / k, u) +
                           format("\t%s\t\t:%9.3lf%s\n", "potential energy", c.potential / k, u) +
                           format("\t%s\t:%9.3lf%s\n", "starting kinetic energy", 2 / k, u) +
                           format("\t%s\t:%9.3lf%s\n", "ending kinetic energy", 3 / k, u) + "\n" +
                           format("\t\t\t\t\t %9s    ,%9s    ,%9s    ,%9s\n", "celsius", "heat", "radiate", "residual");
    const double h = c.kiloHeat ? 1000 : 1;
    const char* row = c.kiloHeat ? "\t%s%s\t\t:%9.1lf C  ,%9.3lf kJ ,%9.3lf kJ ,%9.3lf kJ\n"
                                 : "\t%s%s\t\t:%9.1lf C  ,%9.3lf J  ,%9.3lf J  ,%9.3lf J\n";
    expected += format(row, "front", " brake heat", 35.25, c.frontHeat / h, -1 / h, (c.frontHeat - 1) / h);
    expected += format(row, "rear", " brake heat", 20.0, 4 / h, -2 / h, 2 / h);
    expected += "\t-- outside air temperature is 20.0 C. radiate means both of convective and radiant\n";
    EXPECT_EQ(pane(), "");
    reportBrakeEnergy();
    EXPECT_EQ(pane(), expected) << c.air << " " << c.potential << " " << c.frontHeat;
  }
}

}  // namespace
}  // namespace velkora
