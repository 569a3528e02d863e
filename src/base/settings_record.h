/*
 * Fixes the byte layout of the settings record and declares access to its two instances. The
 * members are plain numbers, arrays and one text, so the record can be zeroed, copied and
 * addressed by offset. Gaps outside the profile block are spelled out as reserved members instead
 * of being left to the compiler, and the assertions below stop the build when a listed member
 * moves. The field table in settings_fields.cpp must name the same members, and the ranges of many
 * of them are in stored_limits.cpp.
 */
#pragma once
// SettingsRecord: every input that outlives a dialog (2416 bytes,
// little-endian, natural alignment). Two process-wide instances:
// savedSettings (the defaults, stored in the parameter file) and
// workingSettings (what dialogs edit and commands read). Offsets 512..1219
// hold the profile block with the layout of ProfileRecord offsets 0..707.
// Velocities are stored in m/s (entered and shown in kph).

#include <cstddef>
#include <cstdint>

#include "base/profile_fields.h"

namespace velkora {

// Members stay in offset order, with each double on a multiple of 8. A new value can only take the
// place of reserved bytes; inserting one elsewhere shifts everything behind it.
struct SettingsRecord {
  uint32_t reserved0;                   // 0
  uint32_t reserved4[2];                // 4..11
  int32_t screenWidth;                  // 12 px, stored when first centred
  int32_t screenHeight;                 // 16
  uint32_t reserved20[4];               // 20..35
  // The edges are kept beside windowWidth and windowHeight, so code that changes the rectangle has
  // to update both forms.
  int32_t windowLeft;                   // 36 main window rectangle, screen px
  int32_t windowTop;                    // 40
  int32_t windowRight;                  // 44
  int32_t windowBottom;                 // 48
  uint32_t reserved52[4];               // 52..67
  int32_t windowWidth;                  // 68 0 = not yet placed
  int32_t windowHeight;                 // 72
  uint32_t reserved76[2];               // 76..83
  // From here to saveAsDefaultGps the members are flags, one per group of inputs. A set flag in
  // the working record makes the matching copy step carry that group into the saved record, after
  // which the flag is cleared.
  uint32_t saveAsDefaultProfile[8];     // 84 PROF1..PROF8
  uint32_t saveAsDefaultCourse;         // 116 COND1
  uint32_t saveAsDefaultPeloton;        // 120 COND2
  uint32_t saveAsDefaultPreference[7];  // 124 PREF1..PREF7
  // Three flags for the three values of theoryKind, so saving the inputs of one kind leaves the
  // defaults of the others alone.
  uint32_t saveAsDefaultTheory[3];      // 152 by theoryKind
  uint32_t saveAsDefaultSimulation[6];  // 164 by simulationKind
  uint32_t reserved188;                 // 188..191
  uint32_t saveAsDefaultGps[10];        // 192 2052..2060, 2091
  // Used as an index into three-element arrays, so it has to stay within 0..2; the limit table
  // holds it there.
  int32_t theoryKind;                   // 232
  int32_t theoryVariant;                // 236
  // Index into the six-element simulation arrays, limited to 0..5 for the same reason.
  int32_t simulationKind;               // 240
  int32_t simulationVariant;            // 244
  // Treated as a single text by the field table. Its 260 bytes end at 508, and the reserved word
  // after it brings the profile block to 512, a multiple of 8 as its doubles need.
  char profileFileName[260];            // 248 file name without directory
  uint32_t reserved508;                 // 508..511

  VELKORA_PROFILE_BLOCK_FIELDS  // 512..1219

      uint32_t useFtpForTraining;       // 1220
  double energyEfficiency;              // 1224 ratio
  // Two entries, as in recordingInterval; the limit table allows the values 0 and 1 here and 0.01
  // to 0.1 s there.
  int32_t processIntervalMode[2];       // 1232 0 auto, 1 input
  double recordingInterval[2];          // 1240 s
  double specificHeat[3];               // 1256 J/gK carbon, aluminum, stainless
  double emittance[3];                  // 1280
  uint32_t expressGraph;                // 1304
  uint32_t frequencyBandPowerVelocity;  // 1308
  uint32_t frequencyBandCornering;      // 1312
  // Decides which record initialSettings returns, and with it where a dialog gets its first
  // values.
  uint32_t initialValuesMode;           // 1316 0 defaults, 1 previous input
  // The theory inputs have three entries each, as many as theoryKind has values. They have no
  // range in the limit tables; the check of stored values asks only that they are finite.
  double theoryCadence[3];              // 1320 rpm
  double theoryPower[3];                // 1344 W
  double theoryTorque[3];               // 1368 Nm
  double theoryForce[3];                // 1392 kgf
  double theoryCadencePoweredMax[3];    // 1416 rpm
  double theoryMaxPower[3];             // 1440 W
  // Entered in kph and kept in m/s, so an input of 36 kph is stored as 10.
  double theoryVelocity[3];             // 1464 m/s
  double theoryInclination[3];          // 1488 %
  int32_t pedalingInput;                // 1512 0 torque, 1 force
  int32_t gearCombinationInput;         // 1516
  int32_t gearFrontTooth;               // 1520
  int32_t gearRearTooth;                // 1524
  // From here to simInclination each array has six entries, as many as simulationKind has values,
  // so the inputs of one kind do not overwrite those of another.
  double simVelocity[6];                // 1528 m/s
  double simPower[6];                   // 1576 W
  double simForce[6];                   // 1624 kgf
  double simStartVelocity[6];           // 1672 m/s
  double simEndVelocity[6];             // 1720 m/s
  double simLegTime[6];                 // 1768 s
  double simAccele[6];                  // 1816 m/s2
  double simGravity[6];                 // 1864 g
  double simDistance[6];                // 1912 m
  double simInclination[6];             // 1960 %
  double brakingPatternValue[4];        // 2008 %
  // Six 4-byte entries end at 2064, a multiple of 8, so the double that follows needs no gap.
  int32_t simOption[6];                 // 2040 power base
  double brakingIntervalDistance;       // 2064 m
  double brakingTotalDistance;          // 2072 m
  int32_t gearSelection[4];             // 2080
  double initialKickTime;               // 2096 s
  int32_t inclinationOption;            // 2104
  // Fills the 4 bytes between the int that ends at 2108 and the double that must start at 2112.
  uint32_t reserved2108;                // 2108..2111
  double cornerRadius;                  // 2112 m
  double frictionSafetyMargin;          // 2120
  int32_t powerVelocityOptions[5];      // 2128
  uint32_t reserved2148;                // 2148..2151
  // Kept in kph, unlike the other velocities that are stored in m/s; its limits of 0 to 20 are in
  // kph too.
  double gpsThresholdSpeed;             // 2152 kph
  uint32_t gpsDetectBraking;            // 2160
  uint32_t gpsLimitPowerPrediction;     // 2164
  double gpsThresholdPower;             // 2168 W
  int32_t expressOption;                // 2176
  uint32_t reserved2180;                // 2180..2183
  double expressUnrealInclination;      // 2184
  double expressUnrealAcceleration;     // 2192
  int32_t analyseOptions[2];            // 2200
  double analyseUnrealInclination;      // 2208
  double analyseUnrealAcceleration;     // 2216
  double analyseWindSpeed;              // 2224
  double analyseTemperature;            // 2232
  int32_t analyseIntOptions[5];         // 2240
  int32_t createOptions[5];             // 2260
  int32_t combineOptions[4];            // 2280
  int32_t convertOptions[5];            // 2296
  int32_t addOptions[7];                // 2316
  int32_t divideOptions[4];             // 2344
  int32_t excludeOptions[7];            // 2360
  int32_t timestampOptions[6];          // 2388
  // The 43 ints from analyseIntOptions on take 172 bytes and end at 2412. This word rounds the
  // record up to 2416, a multiple of 8, so no unnamed padding is left at the end.
  uint32_t reserved2412;                // 2412..2415
};

// The size alone would not notice two members of equal size changing places, which is why the
// offsets are asserted one by one as well.
static_assert(sizeof(SettingsRecord) == 2416, "SettingsRecord is 2416 bytes");
// Reserved members have no assertion of their own; their neighbours pin them. An extra int32_t
// before windowLeft, for example, would move it from 36 to 40 and fail the build.
static_assert(offsetof(SettingsRecord, screenWidth) == 12);
static_assert(offsetof(SettingsRecord, screenHeight) == 16);
static_assert(offsetof(SettingsRecord, windowLeft) == 36);
static_assert(offsetof(SettingsRecord, windowTop) == 40);
static_assert(offsetof(SettingsRecord, windowRight) == 44);
static_assert(offsetof(SettingsRecord, windowBottom) == 48);
static_assert(offsetof(SettingsRecord, windowWidth) == 68);
static_assert(offsetof(SettingsRecord, windowHeight) == 72);
static_assert(offsetof(SettingsRecord, saveAsDefaultProfile) == 84);
static_assert(offsetof(SettingsRecord, saveAsDefaultCourse) == 116);
static_assert(offsetof(SettingsRecord, saveAsDefaultPeloton) == 120);
static_assert(offsetof(SettingsRecord, saveAsDefaultPreference) == 124);
static_assert(offsetof(SettingsRecord, saveAsDefaultTheory) == 152);
static_assert(offsetof(SettingsRecord, saveAsDefaultSimulation) == 164);
static_assert(offsetof(SettingsRecord, saveAsDefaultGps) == 192);
static_assert(offsetof(SettingsRecord, theoryKind) == 232);
static_assert(offsetof(SettingsRecord, theoryVariant) == 236);
static_assert(offsetof(SettingsRecord, simulationKind) == 240);
static_assert(offsetof(SettingsRecord, simulationVariant) == 244);
static_assert(offsetof(SettingsRecord, profileFileName) == 248);
// The second argument is the offset of the block in this record: 248 + 260 for the file name + 4
// reserved bytes = 512.
VELKORA_CHECK_PROFILE_BLOCK(SettingsRecord, 512)
static_assert(offsetof(SettingsRecord, useFtpForTraining) == 1220);
static_assert(offsetof(SettingsRecord, energyEfficiency) == 1224);
static_assert(offsetof(SettingsRecord, processIntervalMode) == 1232);
static_assert(offsetof(SettingsRecord, recordingInterval) == 1240);
static_assert(offsetof(SettingsRecord, specificHeat) == 1256);
static_assert(offsetof(SettingsRecord, emittance) == 1280);
static_assert(offsetof(SettingsRecord, expressGraph) == 1304);
static_assert(offsetof(SettingsRecord, frequencyBandPowerVelocity) == 1308);
static_assert(offsetof(SettingsRecord, frequencyBandCornering) == 1312);
static_assert(offsetof(SettingsRecord, initialValuesMode) == 1316);
// Eight arrays of three doubles follow, 24 bytes apart: 1320 + 8 x 24 = 1512, where pedalingInput
// starts.
static_assert(offsetof(SettingsRecord, theoryCadence) == 1320);
static_assert(offsetof(SettingsRecord, theoryPower) == 1344);
static_assert(offsetof(SettingsRecord, theoryTorque) == 1368);
static_assert(offsetof(SettingsRecord, theoryForce) == 1392);
static_assert(offsetof(SettingsRecord, theoryCadencePoweredMax) == 1416);
static_assert(offsetof(SettingsRecord, theoryMaxPower) == 1440);
static_assert(offsetof(SettingsRecord, theoryVelocity) == 1464);
static_assert(offsetof(SettingsRecord, theoryInclination) == 1488);
static_assert(offsetof(SettingsRecord, pedalingInput) == 1512);
static_assert(offsetof(SettingsRecord, gearCombinationInput) == 1516);
static_assert(offsetof(SettingsRecord, gearFrontTooth) == 1520);
static_assert(offsetof(SettingsRecord, gearRearTooth) == 1524);
// Ten arrays of six doubles follow, 48 bytes apart: 1528 + 10 x 48 = 2008, the offset of
// brakingPatternValue.
static_assert(offsetof(SettingsRecord, simVelocity) == 1528);
static_assert(offsetof(SettingsRecord, simPower) == 1576);
static_assert(offsetof(SettingsRecord, simForce) == 1624);
static_assert(offsetof(SettingsRecord, simStartVelocity) == 1672);
static_assert(offsetof(SettingsRecord, simEndVelocity) == 1720);
static_assert(offsetof(SettingsRecord, simLegTime) == 1768);
static_assert(offsetof(SettingsRecord, simAccele) == 1816);
static_assert(offsetof(SettingsRecord, simGravity) == 1864);
static_assert(offsetof(SettingsRecord, simDistance) == 1912);
static_assert(offsetof(SettingsRecord, simInclination) == 1960);
static_assert(offsetof(SettingsRecord, brakingPatternValue) == 2008);
static_assert(offsetof(SettingsRecord, simOption) == 2040);
static_assert(offsetof(SettingsRecord, brakingIntervalDistance) == 2064);
static_assert(offsetof(SettingsRecord, brakingTotalDistance) == 2072);
static_assert(offsetof(SettingsRecord, gearSelection) == 2080);
static_assert(offsetof(SettingsRecord, initialKickTime) == 2096);
static_assert(offsetof(SettingsRecord, inclinationOption) == 2104);
static_assert(offsetof(SettingsRecord, cornerRadius) == 2112);
static_assert(offsetof(SettingsRecord, frictionSafetyMargin) == 2120);
static_assert(offsetof(SettingsRecord, powerVelocityOptions) == 2128);
static_assert(offsetof(SettingsRecord, gpsThresholdSpeed) == 2152);
static_assert(offsetof(SettingsRecord, gpsDetectBraking) == 2160);
static_assert(offsetof(SettingsRecord, gpsLimitPowerPrediction) == 2164);
static_assert(offsetof(SettingsRecord, gpsThresholdPower) == 2168);
static_assert(offsetof(SettingsRecord, expressOption) == 2176);
static_assert(offsetof(SettingsRecord, expressUnrealInclination) == 2184);
static_assert(offsetof(SettingsRecord, expressUnrealAcceleration) == 2192);
static_assert(offsetof(SettingsRecord, analyseOptions) == 2200);
static_assert(offsetof(SettingsRecord, analyseUnrealInclination) == 2208);
static_assert(offsetof(SettingsRecord, analyseUnrealAcceleration) == 2216);
static_assert(offsetof(SettingsRecord, analyseWindSpeed) == 2224);
static_assert(offsetof(SettingsRecord, analyseTemperature) == 2232);
static_assert(offsetof(SettingsRecord, analyseIntOptions) == 2240);
static_assert(offsetof(SettingsRecord, createOptions) == 2260);
static_assert(offsetof(SettingsRecord, combineOptions) == 2280);
static_assert(offsetof(SettingsRecord, convertOptions) == 2296);
static_assert(offsetof(SettingsRecord, addOptions) == 2316);
static_assert(offsetof(SettingsRecord, divideOptions) == 2344);
static_assert(offsetof(SettingsRecord, excludeOptions) == 2360);
static_assert(offsetof(SettingsRecord, timestampOptions) == 2388);

// Process-wide instances: one home each, reset for tests.
SettingsRecord& savedSettings();
// Both accessors return a reference, so a write through it changes the shared record at once; code
// that needs the earlier values must copy the record first.
SettingsRecord& workingSettings();
void resetSettingsRecords();  // zero-fills both

}  // namespace velkora
