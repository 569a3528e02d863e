// A sweep over the values that the profile, condition and simulation pages
// accept: every evaluation and search gives finite numbers, whatever the
// combination. A fixed seed keeps the sweep the same on every run.

#include <cmath>
#include <random>

#include "physics/drivetrain.h"
#include "physics/physics_constants.h"
#include "physics/solvers.h"
#include "physics_fixture.h"

namespace velkora {
namespace {

using testing::allFinite;
using testing::PhysicsTest;

class AcceptedInputsTest : public PhysicsTest {
 protected:
  // The draws come from this one generator in sequence, so adding, removing or moving a draw
  // changes the values after it. The distributions' algorithms are left to the standard library,
  // so another library can give other values from the same seed.
  std::mt19937 random_{20240611u};

  double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }
  int32_t integer(int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(random_); }
  // A value at either limit or anywhere between: the limits are where most
  // trouble hides.
  double value(double low, double high) {
    // On average a quarter of the calls give the low limit, a quarter the high limit and half a
    // value between. For 30 to 200, a pick of 0 gives 30, 1 gives 200, and 2 or 3 land inside the
    // range.
    const int32_t pick = integer(0, 3);
    return pick == 0 ? low : (pick == 1 ? high : uniform(low, high));
  }

  // Most fields are drawn independently of each other, so odd pairs turn up, such as a shift-down
  // cadence above the shift-up one.
  void randomProfile() {
    ProfileRecord& p = profile();
    p.bodyHeight = value(100, 250);
    p.bodyWeight = value(30, 200);
    p.torsoAngle = value(0, 90);
    p.cadenceUsual = value(30, 300);
    p.cadencePoweredMax = value(30, 300);
    p.cadenceShiftUp = value(30, 300);
    p.cadenceShiftDown = value(30, 300);
    p.wear = integer(0, 4);
    p.helmet = integer(0, 2);
    p.weightExceptWheels = integer(0, 1);
    p.equipmentWeight = value(5, 30);
    p.equipmentWeightExceptWheels = value(5, 30);
    p.shellType = integer(0, 1);
    p.shellAeroRatio = value(0.3, 1);
    p.crankLength = value(100, 200);
    p.chainringCount = integer(1, 3);
    p.sprocketCount = integer(1, 15);
    // Every slot is filled, also those past the drawn counts, and the teeth come unsorted and may
    // repeat.
    for (int32_t& t : p.chainringTeeth) t = integer(28, 70);
    for (int32_t& t : p.sprocketTeeth) t = integer(8, 40);
    for (int i = 0; i < 2; ++i) {
      p.wheelSizeInch[i] = integer(10, 30);
      p.wheelResist[i] = value(10, 70);
      p.wheelResistVelocity[i] = value(40, 50);
      p.tyreSize[i] = value(18, 50);
      p.tyreWeight[i] = value(100, 700);
      p.rollingCoefficient[i] = value(0.001, 0.01);
      p.frictionCoefficient[i] = value(0.4, 1.1);
      p.brakeSystem[i] = integer(0, 1);
    }
    p.frontWheelWeight = value(250, 2500);
    p.rearWheelWeight = value(250, 2500);
    for (double& s : p.brakePartSize) s = value(10, 300);
    p.shellLoss = value(0, 15);
    p.shellLossTorque = value(10, 300);
    p.missionLoss = value(0, 15);
    p.wheelLoss = value(0, 15);
    p.wheelLossTorque = value(10, 300);
    p.motorLocation = integer(0, 2);
    p.maxAssistPower = value(0, 9999);
    // Ranges as the e-Assist page accepts them: no range after a void one,
    // ends in order, constant ranges 2 and 3 with a ratio above 0.
    int32_t last = p.motorLocation == 0 ? 0 : integer(0, 3);
    double end = 0;
    for (int i = 0; i < 3; ++i) {
      // last is a count, not an index: with 2, ranges 0 and 1 get a type and range 2 is void. The
      // first range, when in use, is always constant; the later ones draw 1 or 2.
      p.assistRangeType[i] = i < last ? (i == 0 ? AssistRangeConstant : integer(1, 2)) : AssistRangeNone;
      // Each end is drawn from the previous end up to 100, so ends never fall but may repeat:
      // after 40, a low pick gives 40 again and a range of zero width.
      end = value(end, 100);
      p.assistRangeEnd[i] = end;
      p.assistRatio[i] = value(i > 0 && p.assistRangeType[i] == AssistRangeConstant ? 0.1 : 0, 10);
    }
    p.windSpeed = value(-30, 30);
    p.airDensityMode = integer(0, 1);
    p.altitude = value(-100, 10000);
    p.temperature = value(-50, 50);
    p.airPressure = value(0, 1500);
    p.roadBpn = integer(40, 100);
    p.roadWetness = integer(0, 2);
    p.pelotonMode = integer(0, 1);
    p.pelotonDragRatio = value(0.3, 1);
    p.pelotonVelocity = value(30, 100);
    p.pelotonNumber = integer(2, 100);
    p.pelotonWheelDistance = integer(5, 300);
    p.pelotonRotate = integer(0, 1);
    // Has to follow the last assignment, so that the derived values belong to the profile just
    // drawn.
    rederive();
  }
};

TEST_F(AcceptedInputsTest, EveryEvaluationAndSearchStaysFinite) {
  for (int sample = 0; sample < 150; ++sample) {
    randomProfile();
    setInclination(value(-100, 100));
    const double v = value(0, 200) / 3.6;
    const double target = value(0, 3000);
    const int32_t base = integer(0, 3);
    SCOPED_TRACE(::testing::Message() << "sample " << sample << " v " << v << " g " << state().inclination << " P "
                                      << target << " base " << base);
    double power = 0.0;
    powerForVelocity(base, v, power);
    // The calls share state(), so checking after each one shows which call first gave a value that
    // is not finite.
    ASSERT_TRUE(std::isfinite(power));
    ASSERT_TRUE(allFinite(state()));
    powerForVelocityAssisted(base, v, power);
    ASSERT_TRUE(std::isfinite(power));
    ASSERT_TRUE(allFinite(state()));
    double found = 0.0;
    // The result is the second argument and the given power the third, the reverse of
    // powerForVelocity.
    velocityForPower(base, found, target);
    ASSERT_TRUE(std::isfinite(found));
    ASSERT_TRUE(allFinite(state()));
    velocityForPowerAssisted(base, found, target);
    ASSERT_TRUE(std::isfinite(found));
    ASSERT_TRUE(allFinite(state()));
    maxPowerAtPoweredMaxCadence(state().power, state().cadence);
    ASSERT_TRUE(std::isfinite(state().requiredPowerAtMaxCadence));
    // Forward through a gear of the table at a cadence the runs may reach.
    const GearEntry& gear = gearTable().gears[integer(0, profile().gearCount - 1)];
    // The forward chain takes the rider's power from state(), not as an argument, so it has to be
    // set before the call.
    state().pedalingPower = value(-500, 3000);
    powerChainFromPedalsAssisted(GearState{value(0, 400), gear.ratio, chainringTeethOf(gear), sprocketTeethOf(gear)},
                                 v);
    ASSERT_TRUE(allFinite(state()));
  }
}

}  // namespace
}  // namespace velkora
