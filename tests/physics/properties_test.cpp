// Properties across a grid of conditions: the velocity search inverts the
// power evaluation, and the forward chain inverts the backward chain.

#include <cmath>

#include "physics/drivetrain.h"
#include "physics/physics_constants.h"
#include "physics/solvers.h"
#include "physics_fixture.h"

namespace velkora {
namespace {

using testing::allFinite;
using testing::PhysicsTest;

// Selects the low 16 bits of a result. A check through this mask lets flags in the upper bits
// pass, so the round trip below also rules out ResultSeekInaccurate by name.
constexpr uint32_t kFatal = 0xFFFF;

// In km/h these are 14.4, 25.2, 39.6 and 54. With the assist ranges set below, which end at 25 and
// 32, the first falls in the constant range, the second just inside the linear one and the last
// two above both.
const double kVelocities[] = {4.0, 7.0, 11.0, 15.0};   // m/s
const double kInclinations[] = {-2.0, 0.0, 3.0, 8.0};  // %
const double kWinds[] = {-3.0, 0.0, 4.0};              // m/s

enum class Motor { None, Crank, Hub };

// Runs one test body for three set-ups. power() and velocity() choose between the assisted and the
// plain functions by the same test, so a target is searched with the counterpart of the function
// that produced it.
class RoundTripTest : public PhysicsTest, public ::testing::WithParamInterface<Motor> {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    profile().pelotonMode = 1;  // drafting calculated from the air speed
    if (GetParam() == Motor::None) return;
    profile().motorLocation = GetParam() == Motor::Crank ? MotorCrank : MotorHub;
    profile().maxAssistPower = 250;
    profile().assistRangeType[0] = AssistRangeConstant;
    profile().assistRangeEnd[0] = 25;
    profile().assistRatio[0] = 1.0;
    profile().assistRangeType[1] = AssistRangeLinear;
    profile().assistRangeEnd[1] = 32;
    profile().assistRatio[1] = 0.5;
    profile().assistRangeType[2] = AssistRangeNone;
  }
  bool assisted() const { return GetParam() != Motor::None; }
  uint32_t power(int32_t base, double v, double& p) {
    return assisted() ? powerForVelocityAssisted(base, v, p) : powerForVelocity(base, v, p);
  }
  uint32_t velocity(int32_t base, double& v, double p) {
    return assisted() ? velocityForPowerAssisted(base, v, p) : velocityForPower(base, v, p);
  }
};

// Takes the power at a known velocity, then searches from that power alone and expects the
// velocity back. The search works on the shared state, so chainPower() afterwards reads the point
// where the search ended, not the one the target came from.
TEST_P(RoundTripTest, VelocityForThePowerOfAVelocityIsThatVelocity) {
  int checked = 0;
  for (double g : kInclinations) {
    for (double w : kWinds) {
      profile().windSpeed = w;
      // The resistances read the wind from the state. rederive(), which copies it there from the
      // profile, is not called in this loop, so both are set by hand.
      state().windSpeed = w;
      setInclination(g);
      for (double v : kVelocities) {
        for (int32_t base = 0; base < 4; ++base) {
          double target = 0.0;
          power(base, v, target);
          if (target < 1.0) continue;  // the slope drives the bicycle: no unique answer
          double found = 0.0;
          const uint32_t flags = velocity(base, found, target);
          SCOPED_TRACE(::testing::Message() << "v " << v << " g " << g << " w " << w << " base " << base);
          EXPECT_EQ(flags & kFatal, 0u);
          EXPECT_EQ(flags & ResultSeekInaccurate, 0u);
          EXPECT_NEAR(found, v, 1e-3);
          EXPECT_NEAR(chainPower(state(), base), target, 0.01);
          EXPECT_TRUE(allFinite(state()));
          ++checked;
        }
      }
    }
  }
  // The grid has 4 x 4 x 3 x 4 = 192 points, so at most 41 may be skipped. Without this floor, a
  // power that came out near zero everywhere would skip the whole grid and still pass.
  EXPECT_GT(checked, 150);
}

INSTANTIATE_TEST_SUITE_P(Motors, RoundTripTest, ::testing::Values(Motor::None, Motor::Crank, Motor::Hub),
                         [](const auto& info) {
                           // The returned string ends up in the test's name, so it must differ for
                           // each parameter and hold no spaces or punctuation.
                           switch (info.param) {
                             case Motor::Crank:
                               return std::string("CrankMotor");
                             case Motor::Hub:
                               return std::string("HubMotor");
                             default:
                               return std::string("NoMotor");
                           }
                         });

class ChainInverseTest : public PhysicsTest {
 protected:
  // Forward from the backward result, in the gear the backward chose.
  void forwardFromBackward(double v, bool assisted) {
    // The gear is read before the forward call, because that call writes its results to the same
    // state.
    const double cadence = state().cadence;
    const int32_t zc = profile().currentGearTeeth[0];
    const int32_t zs = profile().currentGearTeeth[1];
    // The cast keeps the fraction of the ratio: 50 teeth by 17 is 2.94, where integer division
    // would give 2.
    const GearState gear{cadence, static_cast<double>(zc) / zs, zc, zs};
    if (assisted) {
      powerChainFromPedalsAssisted(gear, v);
    } else {
      powerChainFromPedals(gear);
    }
  }
};

// The mission loss is a fixed share of the power, so it can be undone exactly: 150 W at the wheel
// need 150 / 0.93 = 161.3 W at the crank, and the forward chain multiplies by 0.93 again. The
// tolerance scales with p, leaving room for rounding only.
TEST_F(ChainInverseTest, ForwardOfBackwardIsExactWithPowerProportionalLosses) {
  removeTorqueLosses();
  profile().missionLoss = 7;
  for (double v : {1.0, 5.0, 9.0, 14.0}) {
    for (double p : {20.0, 150.0, 400.0, 1200.0}) {
      powerChainFromWheel(v, p);
      const double crank = state().crankPower, hub = state().hubPower;
      forwardFromBackward(v, false);
      EXPECT_NEAR(state().thrustPower, p, p * 1e-12) << v << " " << p;
      EXPECT_NEAR(state().hubPower, hub, p * 1e-12);
      EXPECT_NEAR(state().crankPower, crank, p * 1e-12);
    }
  }
}

// The forward chain must find the motor's share again from the pedalling side, whether it enters
// at the crank or at the hub. In km/h the speeds are 10.8, 21.6, 24.84 and 28.8, against a range
// that ends at 25.
TEST_F(ChainInverseTest, ForwardOfBackwardWithMotorsIsExactWithPowerProportionalLosses) {
  removeTorqueLosses();
  profile().assistRangeType[0] = AssistRangeConstant;
  profile().assistRangeEnd[0] = 25;
  profile().assistRatio[0] = 1.5;
  for (int32_t motor : {MotorCrank, MotorHub}) {
    profile().motorLocation = motor;
    // Below, at and above the motor's maximum power, and above the range.
    for (double v : {3.0, 6.0, 6.9, 8.0}) {
      for (double p : {50.0, 300.0, 900.0}) {
        powerChainFromWheelAssisted(v, p);
        const double motorPower = state().assistPower;
        forwardFromBackward(v, true);
        SCOPED_TRACE(::testing::Message() << motor << " " << v << " " << p);
        EXPECT_NEAR(state().thrustPower, p, p * 1e-12);
        EXPECT_NEAR(state().assistPower, motorPower, p * 1e-12);
      }
    }
  }
}

TEST_F(ChainInverseTest, ForwardOfBackwardWithTorqueLossesIsWithinTheirSecondOrder) {
  // Going back each stage takes its loss at the output torque, going forward
  // at the input torque, which is larger by the loss: the round trip gives
  // back the wheel power less about the square of the losses.
  for (double g : {0.0, 6.0, 15.0}) {
    setInclination(g);
    for (double v : {2.0, 6.0, 12.0}) {
      double p = 0.0;
      powerForVelocity(PowerBaseThrust, v, p);
      ASSERT_GT(p, 0.0);
      // The share of power each torque-dependent stage lost on the way back, taken before the
      // forward call replaces the thrust power.
      const double shell = 1.0 - state().crankPower / state().pedalingPower;
      const double wheel = 1.0 - state().thrustPower / state().hubPower;
      forwardFromBackward(v, false);
      SCOPED_TRACE(::testing::Message() << g << " " << v);
      EXPECT_LE(state().thrustPower, p);
      // With 3 % lost in each stage the bound is 1 - 2 x (0.0009 + 0.0009) = 0.9964 of p.
      EXPECT_GE(state().thrustPower, p * (1.0 - 2.0 * (shell * shell + wheel * wheel)));
    }
  }
}

}  // namespace
}  // namespace velkora
