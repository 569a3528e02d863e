/*
 * Gives the settings record its starting values, keeps the window on the screen, and carries
 * chosen dialog values into the saved defaults. The copy functions work one way, from the working
 * record w to the saved record: save-as-default flags in w select groups of fields, and clearing
 * the flags afterwards makes a request count once. Window placement runs in two steps, first
 * filling in missing sizes and then fitting the rectangle to the available area. initialSettings
 * picks which of the two records supplies the initial values.
 */
#include "base/settings.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/platform.h"

namespace velkora {
namespace {

// Writes the listed values from entry 0 on; entries past the end of the list keep what they held,
// and surplus values are dropped. T is deduced from both arguments, so the literals must match the
// element type, {20.0} for a double array and {20} for an int32_t one.
template <class T, size_t N>
void fill(T (&field)[N], std::initializer_list<T> values) {
  size_t i = 0;
  for (T v : values) {
    if (i == N) break;
    field[i++] = v;
  }
}

template <class T, size_t N>
void fillAll(T (&field)[N], T value) {
  std::fill(field, field + N, value);
}

// Whole-field copy between the two records (scalars and arrays alike).
template <class T>
void copyField(T& to, const T& from) {
  std::memcpy(&to, &from, sizeof to);
}

// Adds in 64 bits and clamps, since signed 32-bit overflow would be undefined: 2147483000 + 800
// gives 2147483647.
int32_t saturatingSum(int32_t a, int32_t b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

using S = SettingsRecord;

// copyField for each named field.
template <class... Fields>
void copyFields(S& to, const S& from, Fields... fields) {
  (copyField(to.*fields, from.*fields), ...);
}

// The entry k of each named array.
template <class... Arrays>
void copyEntries(S& to, const S& from, int k, Arrays... arrays) {
  (((to.*arrays)[k] = (from.*arrays)[k]), ...);
}

void clearFlags(uint32_t* flags, size_t count) { std::fill(flags, flags + count, 0u); }

}  // namespace

// Sets only the members named here; anything else, such as windSpeed, shellType or the window
// rectangle, keeps what s held before, so the caller decides its starting content.
void applyDefaults(SettingsRecord& s) {
  std::memset(s.profileFileName, 0, sizeof s.profileFileName);
  std::strcpy(s.profileFileName, "default.pro");

  // Profile block.
  s.bodyHeight = 178;
  s.bodyWeight = 60;
  s.ridingPosition = 2;
  s.torsoAngle = 30;
  s.cadenceUsual = 90;
  s.cadencePoweredMax = 120;
  s.cadenceShiftUp = 110;
  s.cadenceShiftDown = 85;
  s.ftp = 270;
  s.wear = 1;
  s.helmet = 1;
  s.weightExceptWheels = 1;
  s.equipmentWeight = 8;
  s.equipmentWeightExceptWheels = 5.8;
  s.shellAeroRatio = 0.7;
  s.shiftingTimeLoss = 0.35;
  s.crankLength = 172.5;
  s.chainringCount = 2;
  s.sprocketCount = 11;
  fill(s.chainringTeeth, {51, 42, 33});
  fill(s.sprocketTeeth, {11, 12, 13, 14, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35});
  s.frontWheelWeight = 500;
  s.rearWheelWeight = 700;
  fill(s.wheelSizeInch, {28, 28});
  fill(s.wheelResist, {20.0, 12.0});
  fill(s.wheelResistVelocity, {50.0, 50.0});
  fill(s.rimDepth, {50, 50});
  fill(s.spokeCount, {16, 24});
  fill(s.modelYear, {2011, 2011});
  fill(s.tyreSize, {20.0, 23.0});
  fill(s.tyreWeight, {180.0, 210.0});
  fill(s.rollingCoefficient, {0.004, 0.003});
  fill(s.frictionCoefficient, {0.85, 0.75});
  // Entries are ordered by brake system, then side, as selectedBrakeEntry computes them: 0 and 1
  // belong to system 0, 2 and 3 to system 1.
  fill(s.brakeMaterial, {0, 0, 2, 2});
  fill(s.brakePartWeight, {350.0, 350.0, 100.0, 100.0});
  fill(s.brakePartSize, {50.0, 50.0, 160.0, 160.0});
  s.shellLoss = 3;
  s.shellLossTorque = 50;
  s.missionLoss = 3;
  s.wheelLoss = 3;
  s.wheelLossTorque = 20;
  s.maxAssistPower = 250;
  fill(s.assistRangeEnd, {25.0, 32.0, 45.0});
  fill(s.assistRatio, {2.0, 1.5, 1.0});
  s.altitude = 50;
  s.temperature = 20;
  s.airPressure = 1013.25;
  s.roadBpn = 75;
  s.pelotonDragRatio = 1;
  s.pelotonVelocity = 40;
  s.pelotonNumber = 10;
  s.pelotonWheelDistance = 30;
  s.pelotonRotate = 1;

  // Preferences.
  s.energyEfficiency = 0.2;
  fill(s.recordingInterval, {0.01, 0.01});
  fill(s.specificHeat, {0.91, 0.917, 0.499});
  fill(s.emittance, {0.9, 0.2, 0.1});
  s.expressGraph = 1;

  // Theory dialogs (arrays by theoryKind).
  fillAll(s.theoryCadence, 90.0);
  fill(s.theoryPower, {850.0, 400.0, 0.0});
  fill(s.theoryTorque, {0.0, 40.0, 0.0});
  fill(s.theoryForce, {0.0, 25.0, 0.0});
  fillAll(s.theoryCadencePoweredMax, 120.0);
  fill(s.theoryMaxPower, {900.0, 0.0, 0.0});
  // Dividing by 3.6 turns km/h into m/s, so 40 is stored as about 11.11; pelotonVelocity above is
  // stored as the undivided 40.
  fill(s.theoryVelocity, {0.0, 0.0, 40 / 3.6});
  s.gearCombinationInput = 1;
  s.gearFrontTooth = 52;
  s.gearRearTooth = 14;

  // Simulation dialogs (arrays by simulationKind).
  fill(s.simVelocity, {40 / 3.6, 0.0, 0.0, 30 / 3.6, 40 / 3.6, 40 / 3.6});
  fill(s.simPower, {400.0, 800.0, 0.0, 1000.0, 0.0, 0.0});
  fill(s.simForce, {0.0, 0.0, 0.0, -30.0, 0.0, 0.0});
  fill(s.simStartVelocity, {0.0, 0.0, 70 / 3.6, 70 / 3.6, 0.0, 0.0});
  fill(s.simEndVelocity, {0.0, 40 / 3.6, 30 / 3.6, 30 / 3.6, 0.0, 0.0});
  fill(s.simLegTime, {0.0, 15.0, 50.0, 10.0, 60.0, 0.0});
  fill(s.simAccele, {0.0, 0.8, -0.2, -0.8, 0.0, 0.0});
  fill(s.simGravity, {0.0, 0.1, -0.03, -0.1, 0.0, 0.0});
  fill(s.simDistance, {0.0, 100.0, 500.0, 50.0, 300.0, 0.0});
  fill(s.simInclination, {0.0, 0.0, 0.0, 0.0, -7.0, 0.0});
  // Indexed by simulationVariant, not by simulationKind like the arrays above.
  fill(s.brakingPatternValue, {0.0, 0.0, -7.0, -7.0});
  s.brakingIntervalDistance = 300;
  s.brakingTotalDistance = 5000;
  s.initialKickTime = 0.1;
  s.cornerRadius = 15;
  s.frictionSafetyMargin = 0.1;
  fill(s.powerVelocityOptions, {0, 60, 50, 0, 0});

  // GPS preferences and dialogs, FIT tools.
  s.gpsThresholdSpeed = 5;
  s.gpsThresholdPower = 1000;
  s.expressOption = 1;
  s.expressUnrealInclination = 25;
  s.expressUnrealAcceleration = 1.5;
  fill(s.analyseOptions, {0, 1});
  s.analyseUnrealInclination = 25;
  s.analyseUnrealAcceleration = 1.5;
  s.analyseTemperature = 20;
  fill(s.analyseIntOptions, {270, 1, 1, 0, 1});
  fill(s.createOptions, {0, 0, 1, 0, 2});
  fill(s.combineOptions, {0, 1, 0, 2});
  fill(s.convertOptions, {1, 0, 0, 2, 0});
  fill(s.addOptions, {0, 0, 0, 0, 1, 0, 2});
  fill(s.divideOptions, {0, 1, 0, 2});
  fill(s.excludeOptions, {0, 0, 0, 0, 1, 0, 2});
  fill(s.timestampOptions, {0, 1, 0, 2, 0, 0});
}

// Treats zero as not yet set, separately for each axis. On a 1920 x 1080 screen an all-zero
// rectangle becomes left 560, right 1360, top 300, bottom 780. A non-zero left or top is kept and
// only the size and the far edge are filled in; an axis with a non-zero size is not touched.
void placeWindow(SettingsRecord& s, int screenWidth, int screenHeight) {
  // The sums saturate: the rectangle comes from a file and may hold anything.
  if (s.windowWidth == 0) {
    s.windowWidth = 800;
    if (s.windowLeft == 0) {
      s.screenWidth = screenWidth;
      s.windowLeft = (screenWidth - 800) / 2;
    }
    s.windowRight = saturatingSum(s.windowLeft, s.windowWidth);
  }
  if (s.windowHeight == 0) {
    s.windowHeight = 480;
    if (s.windowTop == 0) {
      s.screenHeight = screenHeight;
      s.windowTop = (screenHeight - 480) / 2;
    }
    s.windowBottom = saturatingSum(s.windowTop, s.windowHeight);
  }
}

namespace {

// The largest width or height a window can be given, and how far outside
// the screen an edge may lie when no screen area is known.
constexpr int64_t kLargestWindowSide = 16384;
constexpr int64_t kFarthestEdge = 32768;

// Writes edges and sizes together so that right - left equals the width and bottom - top the
// height. The casts narrow without a check, so callers must pass values whose sums fit 32 bits.
void setRectangle(SettingsRecord& s, int64_t left, int64_t top, int64_t width, int64_t height) {
  s.windowLeft = static_cast<int32_t>(left);
  s.windowTop = static_cast<int32_t>(top);
  s.windowRight = static_cast<int32_t>(left + width);
  s.windowBottom = static_cast<int32_t>(top + height);
  s.windowWidth = static_cast<int32_t>(width);
  s.windowHeight = static_cast<int32_t>(height);
}

// One axis of the fitting: the stored edges [low, high) and the stored size
// into the area [areaLow, areaLow + areaSize). An edge pair inside the area
// is kept; otherwise the stored size (or, when it is not positive, the
// distance of the edges) is cut to the area and the window moved inside.
// False when no positive size is left.
bool fitAxis(int32_t low, int32_t high, int32_t storedSize, int64_t areaLow, int64_t areaSize, int64_t& outLow,
             int64_t& outSize) {
  // With an area of 0 to 1920, edges 1500 and 2300 and a stored size of 800, the high edge sticks
  // out, so the size stays 800 and low is clamped to 1120.
  const int64_t span = static_cast<int64_t>(high) - low;
  if (span > 0 && low >= areaLow && high <= areaLow + areaSize) {
    outLow = low;
    outSize = span;
    return true;
  }
  int64_t size = storedSize > 0 ? storedSize : span;
  if (size <= 0) return false;
  // Cutting the size first keeps the upper clamp bound from falling below areaLow, which
  // std::clamp requires.
  size = std::min(size, areaSize);
  outLow = std::clamp<int64_t>(low, areaLow, areaLow + areaSize - size);
  outSize = size;
  return true;
}

}  // namespace

// Runs in two modes. With no known area the rectangle is only tested for plausibility and replaced
// by 800 x 480 at the origin if it fails. With an area each axis is fitted on its own, and the
// record is rewritten only when an edge has changed.
void fitWindowToScreen(SettingsRecord& s, const platform::ScreenArea& area) {
  // Edges and sizes in 64 bits: the stored ints may be anything.
  if (area.width <= 0 || area.height <= 0) {
    const int64_t width = static_cast<int64_t>(s.windowRight) - s.windowLeft;
    const int64_t height = static_cast<int64_t>(s.windowBottom) - s.windowTop;
    const bool usable = width > 0 && height > 0 && width <= kLargestWindowSide && height <= kLargestWindowSide &&
                        std::llabs(s.windowLeft) <= kFarthestEdge && std::llabs(s.windowTop) <= kFarthestEdge;
    if (!usable) setRectangle(s, 0, 0, 800, 480);
    return;
  }
  int64_t left = 0, width = 0, top = 0, height = 0;
  // If either axis has no positive size, both are replaced, so a half-valid rectangle is not mixed
  // with default values.
  if (!fitAxis(s.windowLeft, s.windowRight, s.windowWidth, area.left, area.width, left, width) ||
      !fitAxis(s.windowTop, s.windowBottom, s.windowHeight, area.top, area.height, top, height)) {
    // The first-run placement: 800 x 480 (at most the area), centred.
    width = std::min<int64_t>(800, area.width);
    height = std::min<int64_t>(480, area.height);
    left = area.left + (area.width - width) / 2;
    top = area.top + (area.height - height) / 2;
  }
  // Only the edges are compared, so on this path windowWidth and windowHeight stay as stored.
  if (left == s.windowLeft && top == s.windowTop && left + width == s.windowRight && top + height == s.windowBottom)
    return;  // already inside: used unchanged
  setRectangle(s, left, top, width, height);
}

// Applies both steps to the saved settings. The first centres on the full screen size; the second
// has the last word and moves or shrinks the result where the available area is smaller.
void placeWindow() {
  platform::Platform& p = platform::current();
  placeWindow(savedSettings(), p.screenWidth(), p.screenHeight());
  fitWindowToScreen(savedSettings(), p.availableScreenArea());
}

// Maps a brake system and a side to an index into the brake arrays, for example system 1 and side
// 0 to 2. Values other than 0 and 1 give -1, which the caller must test before indexing.
int selectedBrakeEntry(int brakeSystem, int side) {
  if ((brakeSystem != 0 && brakeSystem != 1) || (side != 0 && side != 1)) return -1;
  return brakeSystem * 2 + side;
}

void copyProfileDefaults(SettingsRecord& saved, SettingsRecord& w) {
  const uint32_t* flag = w.saveAsDefaultProfile;
  if (flag[0]) {  // PROF1 human
    copyFields(saved, w, &S::bodyHeight, &S::bodyWeight, &S::ridingPosition, &S::torsoAngle, &S::cadenceUsual,
               &S::cadencePoweredMax, &S::cadenceShiftUp, &S::cadenceShiftDown, &S::ftp);
    // The theory dialogs keep their own cadence defaults per kind, so every entry is brought in
    // line with the new profile value; copyTheoryDefaults does not copy them.
    fillAll(saved.theoryCadence, w.cadenceUsual);
    fillAll(saved.theoryCadencePoweredMax, w.cadencePoweredMax);
  }
  if (flag[1]) {  // PROF2 equipment
    copyFields(saved, w, &S::wear, &S::helmet, &S::weightExceptWheels, &S::equipmentWeight,
               &S::equipmentWeightExceptWheels, &S::shellType, &S::shellAeroRatio);
  }
  if (flag[2]) {  // PROF3 shifting
    copyFields(saved, w, &S::shiftingTimeLoss, &S::crankLength, &S::chainringCount, &S::sprocketCount,
               &S::chainringTeeth, &S::sprocketTeeth);
  }
  if (flag[3]) {  // PROF4 wheel
    copyFields(saved, w, &S::frontWheelWeight, &S::rearWheelWeight, &S::wheelWeightTotal, &S::wheelSizeInch,
               &S::wheelResist, &S::wheelResistVelocity, &S::wheelPredictTarget, &S::rimDepth, &S::spokeCount,
               &S::modelYear);
  }
  if (flag[4]) {  // PROF5 tyre
    copyFields(saved, w, &S::tyreSize, &S::tyreWeight, &S::rollingCoefficient, &S::frictionCoefficient);
  }
  if (flag[5]) {  // PROF6 brake: the system of each side and its entries
    copyField(saved.brakeSystem, w.brakeSystem);
    // Only the entry in use on each side is saved. With brakeSystem {1, 0} these are entries 2 and
    // 1, and the saved values for the other system stay.
    for (int side = 0; side < 2; ++side) {
      const int e = selectedBrakeEntry(w.brakeSystem[side], side);
      // Without this test an out-of-range system would index the arrays with -1.
      if (e < 0) continue;
      saved.brakeMaterial[e] = w.brakeMaterial[e];
      saved.brakePartWeight[e] = w.brakePartWeight[e];
      saved.brakePartSize[e] = w.brakePartSize[e];
    }
  }
  if (flag[6]) {  // PROF7 power loss
    copyFields(saved, w, &S::shellLoss, &S::shellLossTorque, &S::missionLoss, &S::wheelLoss, &S::wheelLossTorque);
  }
  if (flag[7]) {  // PROF8 e-Assist
    copyFields(saved, w, &S::motorLocation, &S::maxAssistPower, &S::assistRangeType, &S::assistRangeEnd,
               &S::assistRatio);
  }
  // The file name is copied with or without flags, so the saved record names the profile last
  // passed through here.
  copyField(saved.profileFileName, w.profileFileName);
  clearFlags(w.saveAsDefaultProfile, 8);
}

void copyConditionDefaults(SettingsRecord& saved, SettingsRecord& w) {
  if (w.saveAsDefaultCourse) {
    copyFields(saved, w, &S::windSpeed, &S::airDensityMode, &S::altitude, &S::temperature, &S::airPressure, &S::roadBpn,
               &S::roadWetness);
  }
  if (w.saveAsDefaultPeloton) {
    copyFields(saved, w, &S::pelotonMode, &S::pelotonDragRatio, &S::pelotonVelocity, &S::pelotonNumber,
               &S::pelotonWheelDistance, &S::pelotonRotate);
  }
  w.saveAsDefaultCourse = 0;
  w.saveAsDefaultPeloton = 0;
}

void copyPreferenceDefaults(SettingsRecord& saved, SettingsRecord& w) {
  const uint32_t* flag = w.saveAsDefaultPreference;
  if (flag[0]) {
    copyFields(saved, w, &S::useFtpForTraining, &S::energyEfficiency);
  }
  if (flag[1]) {
    copyFields(saved, w, &S::processIntervalMode, &S::recordingInterval);
  }
  if (flag[2]) copyField(saved.specificHeat, w.specificHeat);
  if (flag[3]) copyField(saved.emittance, w.emittance);
  if (flag[4]) {
    copyFields(saved, w, &S::expressGraph, &S::frequencyBandPowerVelocity, &S::frequencyBandCornering);
  }
  if (flag[5]) copyField(saved.initialValuesMode, w.initialValuesMode);
  if (flag[6]) {
    copyFields(saved, w, &S::gpsThresholdSpeed, &S::gpsDetectBraking, &S::gpsLimitPowerPrediction,
               &S::gpsThresholdPower);
  }
  // The count must match the flags tested above, 0 to 6; one left out would repeat its copy at the
  // next call.
  clearFlags(w.saveAsDefaultPreference, 7);
}

void copyTheoryDefaults(SettingsRecord& saved, SettingsRecord& w) {
  const int k = w.theoryKind;
  // k indexes both the flag array and the per-kind arrays, so the test has to precede any use.
  // Leaving here also leaves the flags as they are.
  if (k < 0 || k > 2) return;  // no dialog of that kind: nothing to copy
  if (w.saveAsDefaultTheory[k]) {
    // There is one saved variant for all three kinds, so the kind saved last determines it,
    // whereas the entries below are kept per kind.
    saved.theoryVariant = w.theoryVariant;
    copyEntries(saved, w, k, &S::theoryPower, &S::theoryTorque, &S::theoryForce, &S::theoryMaxPower, &S::theoryVelocity,
                &S::theoryInclination);
    if (k == 1) saved.pedalingInput = w.pedalingInput;
    if (k == 2) {
      saved.gearCombinationInput = w.gearCombinationInput;
      saved.gearFrontTooth = w.gearFrontTooth;
      saved.gearRearTooth = w.gearRearTooth;
    }
  }
  w.saveAsDefaultTheory[k] = 0;
}

void copySimulationDefaults(SettingsRecord& saved, SettingsRecord& w) {
  const int k = w.simulationKind;
  if (k < 0 || k > 5) return;  // no dialog of that kind: nothing to copy
  if (w.saveAsDefaultSimulation[k]) {
    saved.simulationVariant = w.simulationVariant;
    copyEntries(saved, w, k, &S::simVelocity, &S::simPower, &S::simForce, &S::simStartVelocity, &S::simEndVelocity,
                &S::simLegTime, &S::simAccele, &S::simGravity, &S::simDistance, &S::simInclination, &S::simOption);
    switch (k) {
      case 0:
        copyField(saved.powerVelocityOptions, w.powerVelocityOptions);
        break;
      case 1:
        saved.initialKickTime = w.initialKickTime;
        // gearSelection is shared between two kinds: entries 0 and 2 belong to kind 1, entries 1
        // and 3 to kind 2, so saving one leaves the other's choice alone.
        saved.gearSelection[0] = w.gearSelection[0];
        saved.gearSelection[2] = w.gearSelection[2];
        break;
      case 2:
        saved.gearSelection[1] = w.gearSelection[1];
        saved.gearSelection[3] = w.gearSelection[3];
        break;
      case 3: {
        saved.brakingIntervalDistance = w.brakingIntervalDistance;
        saved.brakingTotalDistance = w.brakingTotalDistance;
        const int pattern = w.simulationVariant;
        // The variant doubles as the pattern index here. Variant 2 saves only entry 2, and a value
        // outside 0 to 3 saves no pattern value, though the distances above are still copied.
        if (pattern >= 0 && pattern < 4) saved.brakingPatternValue[pattern] = w.brakingPatternValue[pattern];
        break;
      }
      case 4:
        saved.inclinationOption = w.inclinationOption;
        break;
      case 5:
        saved.cornerRadius = w.cornerRadius;
        saved.frictionSafetyMargin = w.frictionSafetyMargin;
        break;
    }
  }
  w.saveAsDefaultSimulation[k] = 0;
}

void copyGpsDefaults(SettingsRecord& saved, SettingsRecord& w) {
  uint32_t* flag = w.saveAsDefaultGps;
  // Must come before the tests below, which read the flags it raises. With only flag 8 set, the
  // analyse and create groups are copied, and clearFlags drops the raised flags again.
  if (flag[8]) {  // at one stroke saves what its nested dialogs hold
    flag[1] = 1;
    flag[2] = 1;
  }
  if (flag[0]) {
    copyFields(saved, w, &S::expressOption, &S::expressUnrealInclination, &S::expressUnrealAcceleration);
  }
  if (flag[1]) {
    copyFields(saved, w, &S::analyseOptions, &S::analyseUnrealInclination, &S::analyseUnrealAcceleration,
               &S::analyseWindSpeed, &S::analyseTemperature, &S::analyseIntOptions);
  }
  if (flag[2]) copyField(saved.createOptions, w.createOptions);
  if (flag[3]) copyField(saved.combineOptions, w.combineOptions);
  if (flag[4]) copyField(saved.convertOptions, w.convertOptions);
  if (flag[5]) copyField(saved.addOptions, w.addOptions);
  if (flag[6]) copyField(saved.divideOptions, w.divideOptions);
  if (flag[7]) copyField(saved.excludeOptions, w.excludeOptions);
  if (flag[9]) copyField(saved.timestampOptions, w.timestampOptions);
  clearFlags(w.saveAsDefaultGps, 10);
}

// The mode is read from the working record, so a change to it counts before it is saved as a
// default. Mode 1 returns the working values, any other mode the saved ones. The result is a
// reference, so writing through it changes the chosen record itself.
SettingsRecord& initialSettings() {
  return workingSettings().initialValuesMode == 1 ? workingSettings() : savedSettings();
}

}  // namespace velkora
