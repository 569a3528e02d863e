/*
 * Pins what reportResultCode writes for a code: a heading and messages in the lower pane, a suffix
 * on the status line, and a return value that is true for the fatal codes tried and false for
 * success and warnings. The fixture sends platform output to a headless sink with a known status
 * prefix, so whole strings can be compared. Numbers in the messages come from the
 * ResultMessageValues each test fills.
 */
#include "simulation/result_code.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"

namespace velkora {
namespace {

class ResultCodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink has to be in place before the prefix is set, or the prefix would not reach it.
    platform::install(&sink);
    platform::setStatusText("status : ");
  }
  // The sink is a member of the fixture, so it is uninstalled before it is destroyed.
  void TearDown() override { platform::install(nullptr); }
  std::string pane() const { return sink.paneText(platform::kLowerPane); }
  platform::HeadlessPlatform sink;
};

TEST_F(ResultCodeTest, SuccessWritesNothing) {
  EXPECT_FALSE(reportResultCode(0, {}));
  EXPECT_EQ(pane(), "");
  EXPECT_EQ(sink.statusText(), "status : ");
}

TEST_F(ResultCodeTest, FatalBitsStopAndHideTheWarnings) {
  ResultMessageValues values;
  values.upperLimit = 12.5;
  // Warnings of a fatal code are not printed; fatal messages in ascending order.
  EXPECT_TRUE(reportResultCode(ResultAcceleTooHigh | ResultTooShortPower | ResultWheelSpin, values));
  EXPECT_EQ(pane(),
            "alert :\n"
            "too short power or too short accele\n"
            "too hi accele limitted maximum 12.500000\n");
  EXPECT_EQ(sink.statusText(), "status : , with fatal error");
}

TEST_F(ResultCodeTest, WarningsContinue) {
  ResultMessageValues values;
  // Given in m/s: 20 x 3.6 prints as 72.000 kph.
  values.topGearVelocity = 20.0;
  EXPECT_FALSE(reportResultCode(ResultOverMaxPoweredVelocity | ResultSeekInaccurate, values));
  EXPECT_EQ(pane(),
            "warning :\n"
            "sorry, converged not so good and seak result has a few percentage error\n"
            "over 72.000 kph as max powered cadence on top gear\n");
  EXPECT_EQ(sink.statusText(), "status : , with any warning");
}

TEST_F(ResultCodeTest, EveryMessageOfTheTable) {
  struct Row {
    ResultCode bit;
    const char* text;
  };
  ResultMessageValues v;
  // One limit serves three messages, as seconds, metres and a plain number. The velocity of 10 m/s
  // prints as 36.0 kph.
  v.upperLimit = 3;
  v.velocity = 10;
  const Row rows[] = {
      {0x1, "illegal initial variate value\n"},
      {0x2, "not converged cause illegal initial values\n"},
      {0x4, "sorry, not converged and failed to seak\n"},
      {0x8, "too short power or too short accele\n"},
      {0x10, "could not decelerate cause too large power for the ending velocity\n"},
      {0x20, "could not accelerate cause too short power or too low cadence\n"},
      {0x40, "could not decelerate even if powered zero\n"},
      {0x80, "too small gradient for rolling\n"},
      {0x100, "too small velocity for rolling\n"},
      {0x200, "too long sector time limitted maximum 3.000000 sec\n"},
      {0x400, "too long distance limitted maximum 3.000000 m\n"},
      {0x800, "too hi accele limitted maximum 3.000000\n"},
      {0x1000, "no need braking cause maximal velocity is 36.0 kph as ending poised\n"},
      {0x2000, "too large inclination or too small braking force or too short interval\n"},
      {0x10000, "found non-sence variate value\n"},
      {0x20000, "sorry, converged not so good and seak result has a few percentage error\n"},
      {0x40000, "over friction of tyre that makes wheel-spin\n"},
      {0x80000, "over friction of tyre that makes slip and fall\n"},
      {0x200000, "too large gear ratio for the power\n"},
      {0x400000, "too short power for the ending velocity\n"},
      {0x800000, "could not decelerate cause too large power for the ending velocity\n"},
  };
  for (const Row& row : rows) {
    // Messages are appended to the pane, so without clearing it a row would also see the text of
    // the rows before it.
    sink.clearPane(platform::kLowerPane);
    reportResultCode(row.bit, v);
    // The heading depends on the class of the bit: 0x1 is fatal and stands under "alert", 0x40000
    // is a warning.
    const std::string head = isFatal(row.bit) ? "alert :\n" : "warning :\n";
    EXPECT_EQ(pane(), head + row.text) << std::hex << row.bit;
  }
}

TEST_F(ResultCodeTest, AssistGapPrintsBothSamples) {
  ResultMessageValues v;
  v.assistCutoffPower = 95.5;
  // The assist speeds are already in kph and print unconverted, unlike velocity and
  // topGearVelocity.
  v.assistCutoffSpeed = 25.0;
  v.assistCutoffPowerAbove = 180.25;
  v.assistCutoffSpeedAbove = 25.001;
  EXPECT_TRUE(reportResultCode(ResultAssistGap, v));
  EXPECT_EQ(pane(),
            "alert :\n"
            " The specified human power is in the velocity range of the assist,\n"
            "and can be expected to be assisted by the motor,\n"
            "but the total power assisted will exceed the velocity of that assist range.\n"
            "\n The settings in question do not converge to a specific velocity.\n"
            "\n refer to in and out of assist range due to the current profile,\n"
            "as following samples:\n"
            "pedaling power and velocity\t:   95.500 W  ,   25.000 kph\n"
            "pedaling power and velocity\t:  180.250 W  ,   25.001 kph\n");
}

}  // namespace
}  // namespace velkora
