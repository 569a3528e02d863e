#pragma once
// Field tables of the profile block (shared by ProfileRecord at offset 0 and
// SettingsRecord at offset 512) and of the whole ProfileRecord.

#include <span>

#include "base/profile_record.h"
#include "base/record_layout.h"

// Rows for every member of the profile block of record R, gaps included.
#define VELKORA_PROFILE_BLOCK_TABLE(R)                                                                                 \
  VELKORA_FIELD(R, bodyHeight), VELKORA_FIELD(R, bodyWeight), VELKORA_FIELD(R, ridingPosition),                        \
      VELKORA_FIELD(R, reservedP20), VELKORA_FIELD(R, torsoAngle), VELKORA_FIELD(R, cadenceUsual),                     \
      VELKORA_FIELD(R, cadencePoweredMax), VELKORA_FIELD(R, cadenceShiftUp), VELKORA_FIELD(R, cadenceShiftDown),       \
      VELKORA_FIELD(R, ftp), VELKORA_FIELD(R, wear), VELKORA_FIELD(R, helmet), VELKORA_FIELD(R, weightExceptWheels),   \
      VELKORA_FIELD(R, reservedP84), VELKORA_FIELD(R, equipmentWeight), VELKORA_FIELD(R, equipmentWeightExceptWheels), \
      VELKORA_FIELD(R, equivalentBikeMass), VELKORA_FIELD(R, riderBikeMass), VELKORA_FIELD(R, equivalentTotalMass),    \
      VELKORA_FIELD(R, shellType), VELKORA_FIELD(R, reservedP132), VELKORA_FIELD(R, shellAeroRatio),                   \
      VELKORA_FIELD(R, shiftingTimeLoss), VELKORA_FIELD(R, crankLength), VELKORA_FIELD(R, chainringCount),             \
      VELKORA_FIELD(R, sprocketCount), VELKORA_FIELD(R, chainringTeeth), VELKORA_FIELD(R, sprocketTeeth),              \
      VELKORA_FIELD(R, frontWheelWeight), VELKORA_FIELD(R, rearWheelWeight), VELKORA_FIELD(R, wheelWeightTotal),       \
      VELKORA_FIELD(R, wheelDiameter), VELKORA_FIELD(R, wheelSizeInch), VELKORA_FIELD(R, wheelResist),                 \
      VELKORA_FIELD(R, wheelResistVelocity), VELKORA_FIELD(R, wheelPredictTarget), VELKORA_FIELD(R, rimDepth),         \
      VELKORA_FIELD(R, spokeCount), VELKORA_FIELD(R, modelYear), VELKORA_FIELD(R, reservedP348),                       \
      VELKORA_FIELD(R, tyreSize), VELKORA_FIELD(R, tyreWeight), VELKORA_FIELD(R, rollingCoefficient),                  \
      VELKORA_FIELD(R, frictionCoefficient), VELKORA_FIELD(R, brakeSystem), VELKORA_FIELD(R, brakeMaterial),           \
      VELKORA_FIELD(R, brakePartWeight), VELKORA_FIELD(R, brakePartSize), VELKORA_FIELD(R, shellLoss),                 \
      VELKORA_FIELD(R, shellLossTorque), VELKORA_FIELD(R, missionLoss), VELKORA_FIELD(R, wheelLoss),                   \
      VELKORA_FIELD(R, wheelLossTorque), VELKORA_FIELD(R, motorLocation), VELKORA_FIELD(R, reservedP548),              \
      VELKORA_FIELD(R, maxAssistPower), VELKORA_FIELD(R, assistRangeType), VELKORA_FIELD(R, reservedP572),             \
      VELKORA_FIELD(R, assistRangeEnd), VELKORA_FIELD(R, assistRatio), VELKORA_FIELD(R, windSpeed),                    \
      VELKORA_FIELD(R, airDensityMode), VELKORA_FIELD(R, reservedP636), VELKORA_FIELD(R, altitude),                    \
      VELKORA_FIELD(R, temperature), VELKORA_FIELD(R, airPressure), VELKORA_FIELD(R, roadBpn),                         \
      VELKORA_FIELD(R, roadWetness), VELKORA_FIELD(R, pelotonMode), VELKORA_FIELD(R, reservedP676),                    \
      VELKORA_FIELD(R, pelotonDragRatio), VELKORA_FIELD(R, pelotonVelocity), VELKORA_FIELD(R, pelotonNumber),          \
      VELKORA_FIELD(R, pelotonWheelDistance), VELKORA_FIELD(R, pelotonRotate)

namespace velkora {

// The profile block, offsets relative to its start (0..707).
std::span<const RecordField> profileBlockFields();
// Every member of ProfileRecord (856 bytes), in offset order.
std::span<const RecordField> profileRecordFields();

}  // namespace velkora
