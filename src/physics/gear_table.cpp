#include "physics/gear_table.h"

#include <cmath>
#include <cstring>

#include "base/process_state.h"
#include "base/profile_record.h"
#include "physics/simulation_state.h"

namespace velkora {
namespace {
GearTable g_gearTable{};
const ThreadInstance<GearTable> kGearTableThreadInstance(g_gearTable);
const ProcessStateSlot kGearTableSlot(resetGearTable);

int32_t clampCount(int32_t value, int32_t low, int32_t high) {
  return value < low ? low : (value > high ? high : value);
}

int32_t validGearCount() { return clampCount(profileRecord().gearCount, 0, kGearTableCapacity); }
}  // namespace

GearTable& gearTable() { return kGearTableThreadInstance.get(); }

void resetGearTable() { std::memset(&gearTable(), 0, sizeof gearTable()); }

int32_t chainringTeethOf(const GearEntry& gear) {
  return profileRecord().chainringTeeth[clampCount(gear.chainringIndex, 0, 2)];
}

int32_t sprocketTeethOf(const GearEntry& gear) {
  return profileRecord().sprocketTeeth[clampCount(gear.sprocketIndex, 0, 14)];
}

// Split of the sprockets between the rings, innermost ring first: one ring
// takes them all; otherwise count[0] = ns / nc + 1,
// count[1] = (ns - count[0]) / (nc - 1) + 1, count[2] = ns - count[1] - count[0] + 2,
// so that neighbouring rings share one sprocket and the outer ring ends on
// sprocket 0.
//
// A further ring starts on the sprocket where the ring before ended; while
// the front shift would raise the ratio by more than shiftUp / shiftDown it
// moves to the next larger sprocket and takes one gear more. That move is
// bounded by the largest sprocket in use, so the table holds at most
// rings x sprockets <= 45 gears and the loop ends even when the shift-up
// cadence is below the shift-down cadence.
int buildGearTable() {
  ProfileRecord& profile = profileRecord();
  const int32_t nc = clampCount(profile.chainringCount, 1, 3);
  const int32_t ns = clampCount(profile.sprocketCount, 1, 15);
  int32_t count[3] = {ns / nc, 0, 0};
  if (nc > 1) {
    count[0] = ns / nc + 1;
    count[1] = (ns - count[0]) / (nc - 1) + 1;
    count[2] = ns - count[1] - count[0] + 2;
  }
  const double shiftJumpLimit = profile.cadenceShiftUp / profile.cadenceShiftDown;
  const double circumference = profile.wheelCircumference[1];

  std::memset(&gearTable(), 0, sizeof gearTable());
  int32_t n = 0;
  int32_t sprocket = ns - 1;
  double lastRatio = 0.0;
  for (int32_t k = 0; k < nc; ++k) {
    const int32_t ring = nc - 1 - k;
    const double ringTeeth = profile.chainringTeeth[ring];
    int32_t gears = count[k];
    if (k > 0) {
      sprocket += 1;  // the overlap sprocket: where the ring before ended
      if (sprocket > ns - 1) sprocket = ns - 1;
      double jump = ringTeeth / profile.sprocketTeeth[sprocket] / lastRatio;
      while (jump > shiftJumpLimit && sprocket < ns - 1) {
        sprocket += 1;
        gears += 1;
        jump = ringTeeth / profile.sprocketTeeth[sprocket] / lastRatio;
      }
    }
    for (int32_t g = 0; g < gears && sprocket >= 0 && n < kGearTableCapacity; ++g) {
      GearEntry& entry = gearTable().gears[n++];
      entry.ratio = ringTeeth / static_cast<double>(profile.sprocketTeeth[sprocket]);
      entry.chainringIndex = ring;
      entry.sprocketIndex = sprocket;
      const double perRpm = entry.ratio * circumference / 60000.0;
      entry.speedAtUsualCadence = profile.cadenceUsual * perRpm;
      entry.speedAtPoweredMaxCadence = profile.cadencePoweredMax * perRpm;
      entry.speedAtShiftUpCadence = profile.cadenceShiftUp * perRpm;
      entry.speedAtShiftDownCadence = profile.cadenceShiftDown * perRpm;
      lastRatio = entry.ratio;
      --sprocket;
    }
  }
  profile.gearCount = n;
  simulationState().topGearVelocity = n > 0 ? gearTable().gears[n - 1].speedAtPoweredMaxCadence : 0.0;
  return 0;
}

int32_t findNearestGear(double wantedRatio) {
  const int32_t count = validGearCount();
  int32_t best = 0;
  double bestDifference = 1000.0;
  for (int32_t i = 0; i < count; ++i) {
    const double difference = std::fabs(wantedRatio - gearTable().gears[i].ratio);
    if (difference < bestDifference) {
      bestDifference = difference;
      best = i;
    }
  }
  return best;
}

}  // namespace velkora
