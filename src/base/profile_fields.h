/*
 * Defines the members of the shared profile block as one macro, together with a second macro that
 * pins their offsets at compile time. A record expands the field list inside its struct and, once
 * the struct is complete, expands the check with the offset at which its block starts. The same
 * names appear again as rows in VELKORA_PROFILE_BLOCK_TABLE, so adding, moving or resizing a
 * member means changing the list, the check and that table together. The check uses offsetof,
 * which comes from <cstddef>.
 */
#pragma once
// The rider profile and course condition block, shared by two records:
// ProfileRecord holds it at offset 0, SettingsRecord at offset 512. The field
// list is written once here and expanded into both structs, so the two
// layouts cannot drift apart. Gaps are explicit members (reservedPnn, named
// after their profile offset) so that whole-record copies carry them.
//
// Units: heights cm, masses kg, wheel/tyre/rim weights g, sizes mm,
// cadences rpm, power W, torque Nm, speeds m/s unless noted (kph fields say so).

#include <cstdint>

// A gap stands wherever an int32_t run ends off an 8-byte boundary before a double: ridingPosition
// ends at 20 and torsoAngle starts at 24, so reservedP20 fills the four bytes. chainringTeeth and
// sprocketTeeth need none, as 180 + 15 x 4 = 240. In the brake arrays, system 1 and side 1 give
// entry 3, so that brakeMaterial lies at 424 + 3 x 4 = 436. The last member ends at 708. Notes in
// here must use the block comment form: each line is continued, so a line comment would swallow
// the rest of the list.
#define VELKORA_PROFILE_BLOCK_FIELDS                                                                     \
  double bodyHeight;                  /* 0   cm */                                                       \
  double bodyWeight;                  /* 8   kg */                                                       \
  int32_t ridingPosition;             /* 16  0 typed, 1 aero bar, 2 drop, 3 bracket, 4 top, 5 dancing */ \
  int32_t reservedP20;                /* 20  gap */                                                      \
  double torsoAngle;                  /* 24  degrees */                                                  \
  double cadenceUsual;                /* 32  rpm */                                                      \
  double cadencePoweredMax;           /* 40  rpm */                                                      \
  double cadenceShiftUp;              /* 48  rpm */                                                      \
  double cadenceShiftDown;            /* 56  rpm */                                                      \
  double ftp;                         /* 64  W */                                                        \
  int32_t wear;                       /* 72  0 skin suit .. 4 casual winter */                           \
  int32_t helmet;                     /* 76  0 no, 1 normal, 2 aero */                                   \
  int32_t weightExceptWheels;         /* 80  1 = equipment weight entered without wheels */              \
  int32_t reservedP84;                /* 84  gap */                                                      \
  double equipmentWeight;             /* 88  kg */                                                       \
  double equipmentWeightExceptWheels; /* 96  kg */                                                       \
  double equivalentBikeMass;          /* 104 derived, kg */                                              \
  double riderBikeMass;               /* 112 derived, kg */                                              \
  double equivalentTotalMass;         /* 120 derived, kg */                                              \
  int32_t shellType;                  /* 128 0 normal, 1 aero */                                         \
  int32_t reservedP132;               /* 132 gap */                                                      \
  double shellAeroRatio;              /* 136 */                                                          \
  double shiftingTimeLoss;            /* 144 s */                                                        \
  double crankLength;                 /* 152 mm */                                                       \
  int32_t chainringCount;             /* 160 1..3 */                                                     \
  int32_t sprocketCount;              /* 164 1..15 */                                                    \
  int32_t chainringTeeth[3];          /* 168 outer ring first */                                         \
  int32_t sprocketTeeth[15];          /* 180 smallest first */                                           \
  double frontWheelWeight;            /* 240 g */                                                        \
  double rearWheelWeight;             /* 248 g */                                                        \
  double wheelWeightTotal;            /* 256 derived, g */                                               \
  double wheelDiameter[2];            /* 264 derived, mm */                                              \
  int32_t wheelSizeInch[2];           /* 280 inch */                                                     \
  double wheelResist[2];              /* 288 W */                                                        \
  double wheelResistVelocity[2];      /* 304 kph */                                                      \
  int32_t wheelPredictTarget;         /* 320 0 front, 1 rear */                                          \
  int32_t rimDepth[2];                /* 324 mm */                                                       \
  int32_t spokeCount[2];              /* 332 */                                                          \
  int32_t modelYear[2];               /* 340 */                                                          \
  int32_t reservedP348;               /* 348 gap */                                                      \
  double tyreSize[2];                 /* 352 mm */                                                       \
  double tyreWeight[2];               /* 368 g */                                                        \
  double rollingCoefficient[2];       /* 384 */                                                          \
  double frictionCoefficient[2];      /* 400 */                                                          \
  int32_t brakeSystem[2];             /* 416 0 rim, 1 disc */                                            \
  int32_t brakeMaterial[4];           /* 424 entry = system x 2 + side */                                \
  double brakePartWeight[4];          /* 440 g */                                                        \
  double brakePartSize[4];            /* 472 mm: rim depth or rotor diameter */                          \
  double shellLoss;                   /* 504 % */                                                        \
  double shellLossTorque;             /* 512 Nm */                                                       \
  double missionLoss;                 /* 520 % */                                                        \
  double wheelLoss;                   /* 528 % */                                                        \
  double wheelLossTorque;             /* 536 Nm */                                                       \
  int32_t motorLocation;              /* 544 0 none, 1 crank, 2 hub */                                   \
  int32_t reservedP548;               /* 548 gap */                                                      \
  double maxAssistPower;              /* 552 W */                                                        \
  int32_t assistRangeType[3];         /* 560 0 none, 1 constant, 2 linear */                             \
  int32_t reservedP572;               /* 572 gap */                                                      \
  double assistRangeEnd[3];           /* 576 kph */                                                      \
  double assistRatio[3];              /* 600 e-power / human power */                                    \
  double windSpeed;                   /* 624 m/s, + head, - tail */                                      \
  int32_t airDensityMode;             /* 632 0 altitude + temp, 1 hPa entered */                         \
  int32_t reservedP636;               /* 636 gap */                                                      \
  double altitude;                    /* 640 m */                                                        \
  double temperature;                 /* 648 Celsius */                                                  \
  double airPressure;                 /* 656 hPa */                                                      \
  int32_t roadBpn;                    /* 664 British Pendulum Number */                                  \
  int32_t roadWetness;                /* 668 0 dry, 1 damp, 2 rain */                                    \
  int32_t pelotonMode;                /* 672 0 input ratio, 1 calculate */                               \
  int32_t reservedP676;               /* 676 gap */                                                      \
  double pelotonDragRatio;            /* 680 1.000 = alone */                                            \
  double pelotonVelocity;             /* 688 kph */                                                      \
  int32_t pelotonNumber;              /* 696 riders */                                                   \
  int32_t pelotonWheelDistance;       /* 700 cm */                                                       \
  int32_t pelotonRotate;              /* 704 0 not, 1 rotate */

// Offsets of the block fields (relative to the start of the block), checked in
// both records by VELKORA_CHECK_PROFILE_BLOCK(Record, base).
#define VELKORA_CHECK_PROFILE_FIELD(R, base, f, off) \
  static_assert(offsetof(R, f) == (base) + (off), #R "::" #f " offset");

// Expands to one static_assert per listed member, each with its own semicolon, so the use needs
// none. With base 512, torsoAngle must lie at 512 + 24 = 536, and a mismatch stops the build with
// a message naming the record and the field. Inserting a member in the middle trips the asserts
// for those it shifts. The reserved gaps have no entry: where double is aligned to 8 bytes,
// compiler padding would take a removed gap's place and the offsets would still match. It is the
// field table, which names the gaps, that would then fail to compile.
#define VELKORA_CHECK_PROFILE_BLOCK(R, base)                            \
  VELKORA_CHECK_PROFILE_FIELD(R, base, bodyHeight, 0)                   \
  VELKORA_CHECK_PROFILE_FIELD(R, base, bodyWeight, 8)                   \
  VELKORA_CHECK_PROFILE_FIELD(R, base, ridingPosition, 16)              \
  VELKORA_CHECK_PROFILE_FIELD(R, base, torsoAngle, 24)                  \
  VELKORA_CHECK_PROFILE_FIELD(R, base, cadenceUsual, 32)                \
  VELKORA_CHECK_PROFILE_FIELD(R, base, cadencePoweredMax, 40)           \
  VELKORA_CHECK_PROFILE_FIELD(R, base, cadenceShiftUp, 48)              \
  VELKORA_CHECK_PROFILE_FIELD(R, base, cadenceShiftDown, 56)            \
  VELKORA_CHECK_PROFILE_FIELD(R, base, ftp, 64)                         \
  VELKORA_CHECK_PROFILE_FIELD(R, base, wear, 72)                        \
  VELKORA_CHECK_PROFILE_FIELD(R, base, helmet, 76)                      \
  VELKORA_CHECK_PROFILE_FIELD(R, base, weightExceptWheels, 80)          \
  VELKORA_CHECK_PROFILE_FIELD(R, base, equipmentWeight, 88)             \
  VELKORA_CHECK_PROFILE_FIELD(R, base, equipmentWeightExceptWheels, 96) \
  VELKORA_CHECK_PROFILE_FIELD(R, base, equivalentBikeMass, 104)         \
  VELKORA_CHECK_PROFILE_FIELD(R, base, riderBikeMass, 112)              \
  VELKORA_CHECK_PROFILE_FIELD(R, base, equivalentTotalMass, 120)        \
  VELKORA_CHECK_PROFILE_FIELD(R, base, shellType, 128)                  \
  VELKORA_CHECK_PROFILE_FIELD(R, base, shellAeroRatio, 136)             \
  VELKORA_CHECK_PROFILE_FIELD(R, base, shiftingTimeLoss, 144)           \
  VELKORA_CHECK_PROFILE_FIELD(R, base, crankLength, 152)                \
  VELKORA_CHECK_PROFILE_FIELD(R, base, chainringCount, 160)             \
  VELKORA_CHECK_PROFILE_FIELD(R, base, sprocketCount, 164)              \
  VELKORA_CHECK_PROFILE_FIELD(R, base, chainringTeeth, 168)             \
  VELKORA_CHECK_PROFILE_FIELD(R, base, sprocketTeeth, 180)              \
  VELKORA_CHECK_PROFILE_FIELD(R, base, frontWheelWeight, 240)           \
  VELKORA_CHECK_PROFILE_FIELD(R, base, rearWheelWeight, 248)            \
  VELKORA_CHECK_PROFILE_FIELD(R, base, wheelWeightTotal, 256)           \
  VELKORA_CHECK_PROFILE_FIELD(R, base, wheelDiameter, 264)              \
  VELKORA_CHECK_PROFILE_FIELD(R, base, wheelSizeInch, 280)              \
  VELKORA_CHECK_PROFILE_FIELD(R, base, wheelResist, 288)                \
  VELKORA_CHECK_PROFILE_FIELD(R, base, wheelResistVelocity, 304)        \
  VELKORA_CHECK_PROFILE_FIELD(R, base, wheelPredictTarget, 320)         \
  VELKORA_CHECK_PROFILE_FIELD(R, base, rimDepth, 324)                   \
  VELKORA_CHECK_PROFILE_FIELD(R, base, spokeCount, 332)                 \
  VELKORA_CHECK_PROFILE_FIELD(R, base, modelYear, 340)                  \
  VELKORA_CHECK_PROFILE_FIELD(R, base, tyreSize, 352)                   \
  VELKORA_CHECK_PROFILE_FIELD(R, base, tyreWeight, 368)                 \
  VELKORA_CHECK_PROFILE_FIELD(R, base, rollingCoefficient, 384)         \
  VELKORA_CHECK_PROFILE_FIELD(R, base, frictionCoefficient, 400)        \
  VELKORA_CHECK_PROFILE_FIELD(R, base, brakeSystem, 416)                \
  VELKORA_CHECK_PROFILE_FIELD(R, base, brakeMaterial, 424)              \
  VELKORA_CHECK_PROFILE_FIELD(R, base, brakePartWeight, 440)            \
  VELKORA_CHECK_PROFILE_FIELD(R, base, brakePartSize, 472)              \
  VELKORA_CHECK_PROFILE_FIELD(R, base, shellLoss, 504)                  \
  VELKORA_CHECK_PROFILE_FIELD(R, base, shellLossTorque, 512)            \
  VELKORA_CHECK_PROFILE_FIELD(R, base, missionLoss, 520)                \
  VELKORA_CHECK_PROFILE_FIELD(R, base, wheelLoss, 528)                  \
  VELKORA_CHECK_PROFILE_FIELD(R, base, wheelLossTorque, 536)            \
  VELKORA_CHECK_PROFILE_FIELD(R, base, motorLocation, 544)              \
  VELKORA_CHECK_PROFILE_FIELD(R, base, maxAssistPower, 552)             \
  VELKORA_CHECK_PROFILE_FIELD(R, base, assistRangeType, 560)            \
  VELKORA_CHECK_PROFILE_FIELD(R, base, assistRangeEnd, 576)             \
  VELKORA_CHECK_PROFILE_FIELD(R, base, assistRatio, 600)                \
  VELKORA_CHECK_PROFILE_FIELD(R, base, windSpeed, 624)                  \
  VELKORA_CHECK_PROFILE_FIELD(R, base, airDensityMode, 632)             \
  VELKORA_CHECK_PROFILE_FIELD(R, base, altitude, 640)                   \
  VELKORA_CHECK_PROFILE_FIELD(R, base, temperature, 648)                \
  VELKORA_CHECK_PROFILE_FIELD(R, base, airPressure, 656)                \
  VELKORA_CHECK_PROFILE_FIELD(R, base, roadBpn, 664)                    \
  VELKORA_CHECK_PROFILE_FIELD(R, base, roadWetness, 668)                \
  VELKORA_CHECK_PROFILE_FIELD(R, base, pelotonMode, 672)                \
  VELKORA_CHECK_PROFILE_FIELD(R, base, pelotonDragRatio, 680)           \
  VELKORA_CHECK_PROFILE_FIELD(R, base, pelotonVelocity, 688)            \
  VELKORA_CHECK_PROFILE_FIELD(R, base, pelotonNumber, 696)              \
  VELKORA_CHECK_PROFILE_FIELD(R, base, pelotonWheelDistance, 700)       \
  VELKORA_CHECK_PROFILE_FIELD(R, base, pelotonRotate, 704)
