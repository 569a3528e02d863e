/*
 * Turns a result code into the status suffix and the message lines of the lower pane.
 * reportResultCode first decides between fatal and warning, then walks the bits of that half from
 * the lowest up and hands them one at a time to the matching message function. Its return value
 * tells the caller whether to stop the report.
 */
#include "simulation/result_code.h"

#include "platform/platform.h"

namespace velkora {
namespace {

using platform::appendLine;
using platform::appendToPane;
using platform::kLowerPane;

// bit must hold a single set bit, because the switch compares whole values; a combination would
// fall to the default and print nothing.
void fatalMessage(ResultCode bit, const ResultMessageValues& v) {
  switch (bit) {
    case ResultIllegalInput:
      appendToPane(kLowerPane, "illegal initial variate value\n");
      break;
    case ResultNotConverged:
      appendToPane(kLowerPane, "not converged cause illegal initial values\n");
      break;
    case ResultSeekFailed:
      appendToPane(kLowerPane, "sorry, not converged and failed to seak\n");
      break;
    case ResultTooShortPower:
      appendToPane(kLowerPane, "too short power or too short accele\n");
      break;
    case ResultCannotDecelerate:
      appendToPane(kLowerPane, "could not decelerate cause too large power for the ending velocity\n");
      break;
    case ResultCannotAccelerate:
      appendToPane(kLowerPane, "could not accelerate cause too short power or too low cadence\n");
      break;
    case ResultCannotDecelerateCoasting:
      appendToPane(kLowerPane, "could not decelerate even if powered zero\n");
      break;
    case ResultGradientTooSmall:
      appendToPane(kLowerPane, "too small gradient for rolling\n");
      break;
    case ResultVelocityTooSmall:
      appendToPane(kLowerPane, "too small velocity for rolling\n");
      break;
    case ResultSectorTimeTooLong:
      // upperLimit serves three messages with different units (seconds, metres, acceleration), so
      // it has to be filled to suit the bit that is set.
      appendLine(kLowerPane, "too long sector time limitted maximum %lf sec\n", v.upperLimit);
      break;
    case ResultDistanceTooLong:
      appendLine(kLowerPane, "too long distance limitted maximum %lf m\n", v.upperLimit);
      break;
    case ResultAcceleTooHigh:
      appendLine(kLowerPane, "too hi accele limitted maximum %lf\n", v.upperLimit);
      break;
    case ResultNoBrakingNeeded:
      appendLine(kLowerPane, "no need braking cause maximal velocity is %3.1lf kph as ending poised\n",
                 v.velocity * 3.6);
      break;
    case ResultBrakingIntervalTooShort:
      appendToPane(kLowerPane, "too large inclination or too small braking force or too short interval\n");
      break;
    case ResultAssistGap:
      appendToPane(kLowerPane,
                   " The specified human power is in the velocity range of the assist,\n"
                   "and can be expected to be assisted by the motor,\n"
                   "but the total power assisted will exceed the velocity of that assist "
                   "range.\n");
      appendToPane(kLowerPane, "\n The settings in question do not converge to a specific velocity.\n");
      appendToPane(kLowerPane,
                   "\n refer to in and out of assist range due to the current profile,\n"
                   "as following samples:\n");
      // The assist speeds are already in kph, unlike velocity and topGearVelocity, which are in
      // m/s and are multiplied by 3.6 when printed.
      appendLine(kLowerPane, "%s\t:%9.3lf W  ,%9.3lf kph\n", "pedaling power and velocity", v.assistCutoffPower,
                 v.assistCutoffSpeed);
      appendLine(kLowerPane, "%s\t:%9.3lf W  ,%9.3lf kph\n", "pedaling power and velocity", v.assistCutoffPowerAbove,
                 v.assistCutoffSpeedAbove);
      break;
    default:
      break;  // bit 15 carries no message
  }
}

void warningMessage(ResultCode bit, const ResultMessageValues& v) {
  switch (bit) {
    case ResultNonsenseValue:
      appendToPane(kLowerPane, "found non-sence variate value\n");
      break;
    case ResultSeekInaccurate:
      appendToPane(kLowerPane, "sorry, converged not so good and seak result has a few percentage error\n");
      break;
    case ResultWheelSpin:
      appendToPane(kLowerPane, "over friction of tyre that makes wheel-spin\n");
      break;
    case ResultSlipAndFall:
      appendToPane(kLowerPane, "over friction of tyre that makes slip and fall\n");
      break;
    case ResultOverMaxPoweredVelocity:
      appendLine(kLowerPane, "over %5.3lf kph as max powered cadence on top gear\n", v.topGearVelocity * 3.6);
      break;
    case ResultGearRatioTooLarge:
      appendToPane(kLowerPane, "too large gear ratio for the power\n");
      break;
    case ResultPowerFaded:
      appendToPane(kLowerPane, "too short power for the ending velocity\n");
      break;
    // Same text as the fatal ResultCannotDecelerate, but as a warning it lets the report go on.
    case ResultDecelerationSettlesAbove:
      appendToPane(kLowerPane, "could not decelerate cause too large power for the ending velocity\n");
      break;
    default:
      break;  // bits without a message
  }
}

}  // namespace

bool reportResultCode(ResultCode code, const ResultMessageValues& values) {
  if (code == 0) return false;
  // A fatal bit hides the warnings: 0x40001 prints the illegal input message, says nothing of the
  // wheel spin and returns true.
  if (isFatal(code)) {
    platform::appendStatusText(", with fatal error");
    appendToPane(kLowerPane, "alert :\n");
    // Covers the 16 bits of kFatalMask. Bit 15 alone still counts as fatal: it gives the status
    // suffix and the "alert :" line without a message, and stops the report.
    for (ResultCode bit = 1; bit <= 0x8000; bit <<= 1)
      if (code & bit) fatalMessage(bit, values);
    return true;
  }
  // Reached only with a nonzero code whose low 16 bits are clear, so at least one warning bit is
  // set, though it may have no message.
  platform::appendStatusText(", with any warning");
  appendToPane(kLowerPane, "warning :\n");
  // Shifting the unsigned 32-bit value past bit 31 gives 0, which ends the loop. For 0x50000 it
  // prints the message of 0x10000 and then that of 0x40000.
  for (ResultCode bit = 0x10000; bit != 0; bit <<= 1)
    if (code & bit) warningMessage(bit, values);
  return false;
}

}  // namespace velkora
