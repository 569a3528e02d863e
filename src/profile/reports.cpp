/*
 * Prints the global ProfileRecord as text into the upper pane. The two report writers clear the
 * pane and then call the section printers whose mask bits are set; those append formatted text
 * with line() and fixed text with text(). Record values can come from files, so doubles pass
 * through shown() and codes through nameOf() on their way out. Commands enter at runReportCommand,
 * which turns the id into a mask and gives the pane the focus after the report is written. The
 * record is only read here.
 */
#include "profile/reports.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "base/printable_text.h"
#include "base/profile_record.h"
#include "base/settings_record.h"
#include "platform/platform.h"

namespace velkora {
namespace {

constexpr int kPane = platform::kUpperPane;

// One report line, formatted with printf conventions. Lines are normally
// short; a longer one (a long file name, a huge value) is formatted whole
// rather than cut off.
__attribute__((format(printf, 1, 2))) void line(const char* format, ...) {
  char buffer[260];
  va_list args;
  va_start(args, format);
  // vsnprintf uses up the argument list it is given, so the second pass for a long line needs its
  // own copy, taken before the first call.
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // A negative result is a formatting error; the line is then dropped. Both lists have to be ended
  // on every way out.
  if (n < 0) {
    va_end(again);
    return;
  }
  // n is the full length without the NUL, even when the buffer was too small. 259 characters still
  // fit in the 260 bytes; 260 would lose the last one and take the long way below.
  if (static_cast<size_t>(n) < sizeof buffer) {
    va_end(again);
    platform::appendToPane(kPane, std::string_view(buffer, static_cast<size_t>(n)));
    return;
  }
  // One extra byte for the NUL that vsnprintf writes; the resize after the call removes it again
  // so that it does not reach the pane.
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  text.resize(static_cast<size_t>(n));
  platform::appendToPane(kPane, text);
}

void text(const char* s) { platform::appendToPane(kPane, s); }

// Values come from records that files fill; a value that is not a number
// is shown as 0 rather than as "nan" or "inf".
double shown(double value) { return std::isfinite(value) ? value : 0.0; }

// Name of a coded value; codes outside the table have no name.
template <size_t N>
const char* nameOf(const char* const (&names)[N], int index) {
  // N comes from the table itself, so adding a name moves the bound with it. The sign is tested
  // before the cast to the unsigned type. An unknown code prints as an empty name, not as an
  // error.
  return index >= 0 && static_cast<size_t>(index) < N ? names[index] : "";
}

// Looked up with the stored code minus 1, because code 0 means that no position is selected. The
// name tables for the other coded fields are looked up with the code itself, so the order of their
// entries must follow the codes.
const char* const kRidingPositions[] = {"aero bar", "drop position", "bracket", "top position", "dancing"};
const char* const kWears[] = {"skin suit", "bike summer", "bike winter", "casual summer", "casual winter"};
const char* const kHelmets[] = {"no helmet", "normal helmet", "aero helmet"};
const char* const kBrakeSystems[] = {"rim brake", "disc brake"};
const char* const kBrakeMaterials[] = {"carbon", "aluminum", "stainless"};
const char* const kAssistRanges[] = {"first range", "second range", "third range"};
// "none" is here only to keep constant at 1 and linear at 2: assistSection stops before it would
// print a range of type 0.
const char* const kAssistRangeTypes[] = {"none", "constant", "linear"};
const char* const kRoadWetness[] = {"dry", "damp", "rain"};
const char* const kRotations[] = {"no", "do"};

// A fixed-size text field that a file filled: stop at its end even without
// a terminating NUL.
std::string fieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// Prints the teeth on one line, the first in a five-character column like the count above it. Two
// teeth, 50 and 34, give "   50, 34, ". The count comes from the record and may be larger than the
// array, so the loop stops at capacity; a count of 1 or less adds nothing after the first entry.
void teethLine(const char* label, const int32_t* teeth, int count, int capacity) {
  line("\t%s\t\t:", label);
  line("%5d, ", teeth[0]);
  const int last = count < capacity ? count : capacity;
  for (int i = 1; i < last; ++i) line("%d, ", teeth[i]);
  text("\n");
}

void humanSection(const ProfileRecord& p) {
  text("\n human build and abilities\n\n");
  line("\t%s\t\t:%7.1lf cm\n", "human height", shown(p.bodyHeight));
  line("\t%s\t\t:%7.1lf kg\n", "human weight", shown(p.bodyWeight));
  // Code 0 leaves the line out, while the torso angle below is printed in either case. Code 3
  // looks up entry 2, "bracket".
  if (p.ridingPosition != 0) {
    // Codes below 1 have no name (and INT_MIN - 1 would overflow).
    line("\tposition selected is '%s' typified torso angle as follow:\n",
         p.ridingPosition > 0 ? nameOf(kRidingPositions, p.ridingPosition - 1) : "");
  }
  line("\t%s\t\t\t:%7.1lf deg\n", "torso angle", shown(p.torsoAngle));
  line("\t%s\t\t:%7.1lf rpm\n", "cadence usual", shown(p.cadenceUsual));
  line("\t%s\t:%7.1lf rpm\n", "cadence powered max", shown(p.cadencePoweredMax));
  line("\t%s\t\t:%7.1lf rpm\n", "cadence shift-up", shown(p.cadenceShiftUp));
  line("\t%s\t:%7.1lf rpm\n", "cadence shift-down", shown(p.cadenceShiftDown));
  line("\t%s\t\t\t\t:%7.1lf W\n", "FTP", shown(p.ftp));
  text("\t-- FTP can be enabled in preference for training level and score\n");
}

void equipmentSection(const ProfileRecord& p) {
  text("\n principal equipment\n\n");
  line("\twear selected is\t\t:    '%s'\n", nameOf(kWears, p.wear));
  line("\thelmet selected is\t:    '%s'\n", nameOf(kHelmets, p.helmet));
  // The flag says which of two separately stored weights applies, and the unit text tells the
  // reader which one it was.
  if (p.weightExceptWheels != 0) {
    line("\t%s\t\t:%7.1lf kg except wheels\n", "equipment weight", shown(p.equipmentWeightExceptWheels));
  } else {
    line("\t%s\t\t:%7.1lf kg\n", "equipment weight", shown(p.equipmentWeight));
  }
  // Without the aero shell the ratio is the fixed 1.000; a stored shellAeroRatio is not shown
  // then, so it cannot be mistaken for a value in use.
  if (p.shellType == 1) {
    line("\t%s\t:%9.3lf aero shell\n", "shell air drag ratio", shown(p.shellAeroRatio));
  } else {
    line("\t%s\t:%9.3lf normal shell\n", "shell air drag ratio", 1.0);
  }
}

void shiftingSection(const ProfileRecord& p) {
  text("\n shifting profile\n\n");
  line("\t%s\t:%9.3lf sec\n", "shifting time loss", shown(p.shiftingTimeLoss));
  line("\t%s\t\t:%7.1lf mm\n", "crank length", shown(p.crankLength));
  line("\t%s\t\t:%5d\n", "chainring count", p.chainringCount);
  // The array's own size goes along as the capacity, so changing the array in ProfileRecord needs
  // no change here.
  teethLine("chainring teeth", p.chainringTeeth, p.chainringCount, static_cast<int>(std::size(p.chainringTeeth)));
  line("\t%s\t\t:%5d\n", "sprocket count", p.sprocketCount);
  teethLine("cluster teeth", p.sprocketTeeth, p.sprocketCount, static_cast<int>(std::size(p.sprocketTeeth)));
}

// In the two-entry arrays index 0 is the front wheel and index 1 the rear; the wheel weights are
// separate members instead. The rim, spoke and model year lines are printed whether or not the
// resist values were predicted from them.
void wheelSection(const ProfileRecord& p) {
  text("\n wheel specifications\n\n");
  line("\t%s\t:%7.1lf g\n", "front wheel weight", shown(p.frontWheelWeight));
  line("\t%s\t\t:%5d inches\n", "front wheel size", p.wheelSizeInch[0]);
  line("\t%s\t:%7.1lf W\n", "front wheel resist", shown(p.wheelResist[0]));
  line("\t%s\t:%7.1lf kph\n", "-- case of velocity is", shown(p.wheelResistVelocity[0]));
  line("\t%s\t\t:%7.1lf g\n", "rear wheel weight", shown(p.rearWheelWeight));
  line("\t%s\t\t:%5d inches\n", "rear wheel size", p.wheelSizeInch[1]);
  line("\t%s\t\t:%7.1lf W\n", "rear wheel resist", shown(p.wheelResist[1]));
  line("\t%s\t:%7.1lf kph\n", "-- case of velocity is", shown(p.wheelResistVelocity[1]));
  text("\tin case of resist-prediction due to wheel specifications as follows:\n");
  line("\t%s\t:%5d mm\n", "-- front rim depth", p.rimDepth[0]);
  line("\t%s\t:%5d\n", "-- front spoke count", p.spokeCount[0]);
  line("\t%s\t:%5d A.D.\n", "-- front model year", p.modelYear[0]);
  line("\t%s\t\t:%5d mm\n", "-- rear rim depth", p.rimDepth[1]);
  line("\t%s\t:%5d\n", "-- rear spoke count", p.spokeCount[1]);
  line("\t%s\t:%5d A.D.\n", "-- rear model year", p.modelYear[1]);
}

// Rolling coefficients get five decimals because they are small: 0.00425 prints in full here,
// while the one decimal used for sizes and weights would show 0.0.
void tyreSection(const ProfileRecord& p) {
  text("\n tyre specifications\n\n");
  line("\t%s\t\t:%7.1lf mm\n", "front tyre size", shown(p.tyreSize[0]));
  line("\t%s\t\t:%7.1lf g\n", "front tyre weight", shown(p.tyreWeight[0]));
  line("\t%s\t:%11.5lf\n", "front rolling coef", shown(p.rollingCoefficient[0]));
  line("\t%s\t:%9.3lf\n", "front friction coef", shown(p.frictionCoefficient[0]));
  line("\t%s\t\t:%7.1lf mm\n", "rear tyre size", shown(p.tyreSize[1]));
  line("\t%s\t\t:%7.1lf g\n", "rear tyre weight", shown(p.tyreWeight[1]));
  line("\t%s\t\t:%11.5lf\n", "rear rolling coef", shown(p.rollingCoefficient[1]));
  line("\t%s\t:%9.3lf\n", "rear friction coef", shown(p.frictionCoefficient[1]));
}

void brakeSection(const ProfileRecord& p) {
  text("\n brake specifications\n\n");
  // Entry of the brake arrays: system x 2 + side. A system code other than
  // disc is taken as a rim brake for the entry, so the arrays are never read
  // outside their four entries.
  const bool frontDisc = p.brakeSystem[0] == 1;
  const int front = frontDisc ? 2 : 0;
  // The name is looked up with the raw code, so an unknown system prints an empty name above the
  // values of the rim entry.
  line("\t%s\t:  %s\n", "front brake system", nameOf(kBrakeSystems, p.brakeSystem[0]));
  line("\t%s\t:  %s\n", "front brake material", nameOf(kBrakeMaterials, p.brakeMaterial[front]));
  if (frontDisc) {
    line("\t%s\t:%7.1lf g\n", "front rotor weight", shown(p.brakePartWeight[front]));
    line("\t%s\t:%7.1lf mm\n", "front rotor diameter", shown(p.brakePartSize[front]));
  } else {
    line("\t%s\t\t:%7.1lf g\n", "front rim weight", shown(p.brakePartWeight[front]));
    line("\t%s\t\t:%7.1lf mm\n", "front rim depth", shown(p.brakePartSize[front]));
  }
  const bool rearDisc = p.brakeSystem[1] == 1;
  // Rear entries are the odd ones: disc is 1 x 2 + 1 = 3, rim is 0 x 2 + 1 = 1. The front uses 2
  // and 0 in the same way.
  const int rear = rearDisc ? 3 : 1;
  line("\t%s\t\t:  %s\n", "rear brake system", nameOf(kBrakeSystems, p.brakeSystem[1]));
  line("\t%s\t:  %s\n", "rear brake material", nameOf(kBrakeMaterials, p.brakeMaterial[rear]));
  line("\t%s\t\t:%7.1lf g\n", rearDisc ? "rear rotor weight" : "rear rim weight", shown(p.brakePartWeight[rear]));
  if (rearDisc) {
    line("\t%s\t:%7.1lf mm\n", "rear rotor diameter", shown(p.brakePartSize[rear]));
  } else {
    line("\t%s\t\t:%7.1lf mm\n", "rear rim depth", shown(p.brakePartSize[rear]));
  }
}

void powerLossSection(const ProfileRecord& p) {
  text("\n power loss of equipment\n\n");
  line("\t%s\t\t:%7.1lf per\n", "shell power loss", shown(p.shellLoss));
  line("\t%s\t\t:%7.1lf Nm\n", "-- case of torque", shown(p.shellLossTorque));
  line("\t%s\t:%7.1lf per\n", "mission power loss", shown(p.missionLoss));
  line("\t%s\t\t:%7.1lf per\n", "wheel power loss", shown(p.wheelLoss));
  line("\t%s\t\t:%7.1lf Nm\n", "-- case of torque", shown(p.wheelLossTorque));
}

// A motorLocation of 0 or less means no motor: one line says so and the ranges are skipped,
// whatever they hold. Otherwise the maximum power is followed by up to three ranges. Types 1, 2, 0
// print the first two ranges and stop at the third.
void assistSection(const ProfileRecord& p) {
  text("\n e-Assist\n\n");
  if (p.motorLocation <= 0) {
    line("\t%s\t\t:  none\n", "e-Assist Power");
    return;
  }
  line("\t%s\t\t:%7.1lf watts as maximum\n", "e-Assist Power", shown(p.maxAssistPower));
  for (int i = 0; i < 3; ++i) {
    const int type = p.assistRangeType[i];
    // The ranges end at the first one without assist; a code that is neither
    // constant nor linear ends them too.
    if (type != 1 && type != 2) break;
    line("\t%s\n", kAssistRanges[i]);
    line("\t%s\t\t\t:  %s\n", "-- type", kAssistRangeTypes[type]);
    line("\t%s\t\t\t:  ~ %5.1lf kph\n", "-- range", shown(p.assistRangeEnd[i]));
    // A constant range has one ratio throughout. In a linear one the ratio changes along the
    // range, so the stored number is labelled as the value at its end.
    if (type == 1) {
      line("\t%s\t\t\t:  %5.1lf\n", "-- ratio", shown(p.assistRatio[i]));
    } else {
      line("\t%s\t\t\t:  %5.1lf, at the end of range\n", "-- ratio", shown(p.assistRatio[i]));
    }
  }
}

void courseSection(const ProfileRecord& p) {
  text("\n course condition\n\n");
  line("\t%s\t\t\t:%9.3lf mps\n", "wind speed", shown(p.windSpeed));
  // Mode 1 takes the air pressure as entered; in the other modes altitude and temperature are
  // shown in its place, so the report has only the inputs that belong to the mode.
  if (p.airDensityMode == 1) {
    line("\t%s\t\t:%7.1lf hPa\n", "hecto pascal", shown(p.airPressure));
  } else {
    line("\t%s\t\t\t:%7.1lf m\n", "altitude", shown(p.altitude));
    line("\t%s\t\t\t:%7.1lf Cel\n", "temperature", shown(p.temperature));
  }
  line("\t%s\t\t\t\t:%5d bpn\n", "BPN", p.roadBpn);
  line("\troad surface condition is '%s'\n", nameOf(kRoadWetness, p.roadWetness));
}

// Mode 1 describes the group by rider number, distance and rotation; mode 0 gives a drag ratio
// directly. Another mode code leaves just the heading.
void pelotonSection(const ProfileRecord& p) {
  text("\n air drag ratio under peloton / train\n\n");
  if (p.pelotonMode == 1) {
    line("\t%s\t\t:%5d\n", "peloton number", p.pelotonNumber);
    line("\t%s\t\t:%5d cm\n", "wheel distance", p.pelotonWheelDistance);
    line("\t%s\t\t:     %s\n", "rotation top", nameOf(kRotations, p.pelotonRotate));
  } else if (p.pelotonMode == 0) {
    // The raw ratio is compared, without shown(): a value that is not a number fails the test and
    // reads as riding alone, where shown() would have turned it into a ratio of 0. A ratio of 0.7
    // is printed with its velocity, while 1.0 means no shelter.
    if (p.pelotonDragRatio < 1.0) {
      line("\t%s\t\t:%11.1lf\n", "air drag ratio", shown(p.pelotonDragRatio));
      line("\t%s\t:%7.1lf kph\n", "-- case of velocity", shown(p.pelotonVelocity));
    } else {
      text("\tnot under peloton or train but alone");
    }
  }
}

}  // namespace

// The sections appear in the fixed order below, whatever the mask; bits outside kProfileAll have
// no effect, and a mask of 0 leaves only the heading with the file name.
void writeProfileReport(const SettingsRecord& settings, uint32_t sectionMask) {
  const ProfileRecord& p = profileRecord();
  platform::clearPane(kPane);
  // The stored name is outside input: shown without its control characters.
  const std::string fileName = printableText(fieldText(settings.profileFileName, sizeof settings.profileFileName));
  line("\n\t\tcurrent profile   : %s\n", fileName.c_str());
  if (sectionMask & kProfileHuman) humanSection(p);
  if (sectionMask & kProfileEquipment) equipmentSection(p);
  if (sectionMask & kProfileShifting) shiftingSection(p);
  if (sectionMask & kProfileWheel) wheelSection(p);
  if (sectionMask & kProfileTyre) tyreSection(p);
  if (sectionMask & kProfileBrake) brakeSection(p);
  if (sectionMask & kProfilePowerLoss) powerLossSection(p);
  if (sectionMask & kProfileAssist) assistSection(p);
  text("\n");
}

// Replaces the pane's contents just as the profile report does, so only one of the two reports is
// visible at a time.
void writeConditionReport(uint32_t sectionMask) {
  const ProfileRecord& p = profileRecord();
  platform::clearPane(kPane);
  text("\n\t\tcurrent condition\n");
  if (sectionMask & kConditionCourse) courseSection(p);
  if (sectionMask & kConditionPeloton) pelotonSection(p);
  text("\n");
}

void writeFullProfileReport() { writeProfileReport(workingSettings(), kProfileAll); }

// The section bit comes from the id: 501 gives 1 << 0, the human section, and 506 gives 1 << 5 =
// 32, the brakes. The ProfileSection bits must therefore stay in command order. An id without a
// report returns early and leaves the focus where it was.
void runReportCommand(CommandId id) {
  if (id >= 501 && id <= 508) {
    writeProfileReport(workingSettings(), 1u << (id - 501));
  } else if (id == 509) {
    writeProfileReport(workingSettings(), kProfileAll);
  } else if (id == 512) {
    writeConditionReport(kConditionAll);
  } else {
    return;
  }
  platform::current().focusPane(kPane);
}

// The ids must match those that runReportCommand handles; 510 and 511 are not registered here.
void registerReportCommands() {
  for (CommandId id = 501; id <= 509; ++id) registerImmediate(id, runReportCommand);
  registerImmediate(512, runReportCommand);
}

}  // namespace velkora
