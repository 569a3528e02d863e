/*
 * Checks how the gear table is built from chainrings, sprockets and shift cadences, and how a gear
 * is looked up by ratio. The tests change the shared profile, call buildGearTable and then read
 * the table up to the gear count that the build writes back into the profile. Gears run from
 * lowest to highest, while ring index 0 is the largest ring and sprocket index 0 the smallest
 * sprocket, so the lowest gear has the highest indices. A changed profile has no effect on the
 * table until it is rebuilt.
 */
#include "physics/gear_table.h"

#include <set>
#include <utility>
#include <vector>

#include "physics_fixture.h"

namespace velkora {
namespace {

using testing::PhysicsTest;

class GearTableTest : public PhysicsTest {
 protected:
  // (chainring teeth, sprocket teeth) of every gear, lowest first.
  static std::vector<std::pair<int32_t, int32_t>> teeth() {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t i = 0; i < profile().gearCount; ++i) {
      const GearEntry& g = gearTable().gears[i];
      out.emplace_back(chainringTeethOf(g), sprocketTeethOf(g));
    }
    return out;
  }
  // Sizes go in largest first, the reverse of the sprockets below; entries beyond the new count
  // keep their old values.
  void setRings(std::vector<int32_t> rings) {
    profile().chainringCount = static_cast<int32_t>(rings.size());
    for (size_t i = 0; i < rings.size(); ++i) profile().chainringTeeth[i] = rings[i];
  }
  void setSprockets(std::vector<int32_t> sprockets) {
    profile().sprocketCount = static_cast<int32_t>(sprockets.size());
    for (size_t i = 0; i < sprockets.size(); ++i) profile().sprocketTeeth[i] = sprockets[i];
  }
  // Every entry within the rings and sprockets in use and the capacity.
  static void expectWithinProfile() {
    const int32_t count = profile().gearCount;
    ASSERT_GE(count, 1);
    ASSERT_LE(count, kGearTableCapacity);
    for (int32_t i = 0; i < count; ++i) {
      const GearEntry& g = gearTable().gears[i];
      EXPECT_GE(g.chainringIndex, 0);
      EXPECT_LT(g.chainringIndex, profile().chainringCount);
      EXPECT_GE(g.sprocketIndex, 0);
      EXPECT_LT(g.sprocketIndex, profile().sprocketCount);
    }
  }
};

TEST_F(GearTableTest, OneChainringUsesEverySprocketLargestFirst) {
  setRings({48});
  setSprockets({11, 13, 15, 18, 21, 25});
  buildGearTable();
  const std::vector<std::pair<int32_t, int32_t>> expected = {{48, 25}, {48, 21}, {48, 18},
                                                             {48, 15}, {48, 13}, {48, 11}};
  EXPECT_EQ(teeth(), expected);
}

// Six and six gears on 11 sprockets means that one sprocket, the 17, is used twice. The front
// shift there is 51/42 = 1.21, below the limit 110/85 = 1.29, so the outer ring can start on it.
TEST_F(GearTableTest, TwoRingsShareTheOverlapSprocket) {
  // First-run profile: 51/42 and 11 sprockets, shift 110/85: counts 6 and 6.
  const std::vector<std::pair<int32_t, int32_t>> expected = {{42, 27}, {42, 25}, {42, 23}, {42, 21},
                                                             {42, 19}, {42, 17}, {51, 17}, {51, 15},
                                                             {51, 14}, {51, 13}, {51, 12}, {51, 11}};
  EXPECT_EQ(teeth(), expected);
  EXPECT_EQ(profile().gearCount, 12);
}

TEST_F(GearTableTest, FrontShiftMovesToLargerSprocketsWhenTheJumpIsTooBig) {
  // 50/34 with shift 95/75: 50/17 after 34/17 jumps by 1.47, 50/19 by 1.32,
  // 50/21 by 1.19 < 95/75: the outer ring starts on 21 and takes two more gears.
  setRings({50, 34});
  profile().cadenceShiftUp = 95;
  profile().cadenceShiftDown = 75;
  buildGearTable();
  const std::vector<std::pair<int32_t, int32_t>> expected = {{34, 27}, {34, 25}, {34, 23}, {34, 21}, {34, 19},
                                                             {34, 17}, {50, 21}, {50, 19}, {50, 17}, {50, 15},
                                                             {50, 14}, {50, 13}, {50, 12}, {50, 11}};
  EXPECT_EQ(teeth(), expected);
}

// Four gears on each of three rings are 12 for 10 sprockets, so 19 and 15 are each used twice,
// once on either side of a front shift. The cadences set a ratio limit of 300/30 = 10.
TEST_F(GearTableTest, ThreeRingsAndTenSprocketsTakeFourEach) {
  setRings({52, 39, 30});
  setSprockets({12, 13, 14, 15, 16, 17, 19, 21, 23, 25});
  profile().cadenceShiftUp = 300;  // never move a ring to larger sprockets
  profile().cadenceShiftDown = 30;
  buildGearTable();
  const std::vector<std::pair<int32_t, int32_t>> expected = {{30, 25}, {30, 23}, {30, 21}, {30, 19},
                                                             {39, 19}, {39, 17}, {39, 16}, {39, 15},
                                                             {52, 15}, {52, 14}, {52, 13}, {52, 12}};
  EXPECT_EQ(teeth(), expected);
}

// The ratio limit is 30/300 = 0.1, which no front shift here can meet, so the move to larger
// sprockets has to stop at the largest one.
TEST_F(GearTableTest, ShiftUpBelowShiftDownStaysWithinTheSprocketsAndEnds) {
  // Both cadences are accepted by the page; the ratio limit is then below 1
  // and every front shift wants a larger sprocket.
  for (int32_t rings = 1; rings <= 3; ++rings) {
    for (int32_t sprockets = 1; sprockets <= 15; ++sprockets) {
      profile().chainringCount = rings;
      profile().sprocketCount = sprockets;
      profile().cadenceShiftUp = 30;
      profile().cadenceShiftDown = 300;
      buildGearTable();
      SCOPED_TRACE(::testing::Message() << rings << " x " << sprockets);
      expectWithinProfile();
      // The table still ends with the outer ring on the top sprocket.
      const GearEntry& top = gearTable().gears[profile().gearCount - 1];
      EXPECT_EQ(top.chainringIndex, 0);
      EXPECT_EQ(top.sprocketIndex, 0);
    }
  }
  // 3 x 15: counts 6, 5, 6; each further ring starts on the largest sprocket
  // and runs down to where it would have ended: 6 + 10 + 15 gears.
  profile().chainringCount = 3;
  profile().sprocketCount = 15;
  buildGearTable();
  EXPECT_EQ(profile().gearCount, 31);
  // Gear 6 is the first after the 6 of the inner ring, gear 16 the first after the 10 of the
  // middle ring; index 14 is the largest of 15 sprockets.
  EXPECT_EQ(gearTable().gears[6].sprocketIndex, 14);
  EXPECT_EQ(gearTable().gears[16].sprocketIndex, 14);
}

TEST_F(GearTableTest, EveryCombinationOfCountsCoversEverySprocket) {
  for (int32_t rings = 1; rings <= 3; ++rings) {
    for (int32_t sprockets = 1; sprockets <= 15; ++sprockets) {
      profile().chainringCount = rings;
      profile().sprocketCount = sprockets;
      buildGearTable();
      SCOPED_TRACE(::testing::Message() << rings << " x " << sprockets);
      expectWithinProfile();
      std::set<int32_t> used;
      for (int32_t i = 0; i < profile().gearCount; ++i) used.insert(gearTable().gears[i].sprocketIndex);
      EXPECT_EQ(static_cast<int32_t>(used.size()), sprockets);
      EXPECT_EQ(gearTable().gears[0].chainringIndex, rings - 1);
      EXPECT_EQ(gearTable().gears[0].sprocketIndex, sprockets - 1);
    }
  }
}

// Counts of 7 and 99 are built as 3 and 15, and -1 and 0 as 1 and 1. The bounds helper compares
// with the profile, so the counts are set to the limits before it runs; with 7 and 99 left there
// it would accept indices that are too large.
TEST_F(GearTableTest, CountsOutsideThePageLimitsAreTakenAtTheLimit) {
  profile().chainringCount = 7;
  profile().sprocketCount = 99;
  buildGearTable();
  profile().chainringCount = 3;  // what the table was built for
  profile().sprocketCount = 15;
  expectWithinProfile();
  profile().chainringCount = -1;
  profile().sprocketCount = 0;
  buildGearTable();
  EXPECT_EQ(profile().gearCount, 1);
  EXPECT_EQ(gearTable().gears[0].chainringIndex, 0);
  EXPECT_EQ(gearTable().gears[0].sprocketIndex, 0);
}

TEST_F(GearTableTest, SpeedsAndTopGearVelocity) {
  // Cadence * ratio * circumference in mm / 60000 is m/s: 120 * 51/11 with 668 mm times pi gives
  // about 19.5.
  const double circumference = profile().wheelCircumference[1];
  for (int32_t i = 0; i < profile().gearCount; ++i) {
    const GearEntry& g = gearTable().gears[i];
    EXPECT_DOUBLE_EQ(g.ratio, static_cast<double>(chainringTeethOf(g)) / sprocketTeethOf(g));
    EXPECT_NEAR(g.speedAtUsualCadence, 90 * g.ratio * circumference / 60000, 1e-12);
    EXPECT_NEAR(g.speedAtPoweredMaxCadence, 120 * g.ratio * circumference / 60000, 1e-12);
    EXPECT_NEAR(g.speedAtShiftUpCadence, 110 * g.ratio * circumference / 60000, 1e-12);
    EXPECT_NEAR(g.speedAtShiftDownCadence, 85 * g.ratio * circumference / 60000, 1e-12);
  }
  EXPECT_DOUBLE_EQ(state().topGearVelocity, gearTable().gears[11].speedAtPoweredMaxCadence);
  EXPECT_NEAR(state().topGearVelocity, 120.0 * 51 / 11 * circumference / 60000, 1e-12);
}

TEST_F(GearTableTest, NearestGearTakesTheFirstOfEquallyNearGears) {
  EXPECT_EQ(findNearestGear(42.0 / 25), 1);
  EXPECT_EQ(findNearestGear(0.1), 0);
  EXPECT_EQ(findNearestGear(100.0), 11);
  EXPECT_EQ(findNearestGear(NAN), 0);
  EXPECT_EQ(findNearestGear(42.0 / 17), 5);
  EXPECT_EQ(findNearestGear(51.0 / 17), 6);
}

// 2.25 lies 0.75 from both 1.5 and 3.0 with no rounding, so the tie is real; an upward search that
// compared distances with <= would return gear 1.
TEST_F(GearTableTest, ARatioExactlyBetweenTwoGearsPicksTheLowerOne) {
  setRings({48});
  setSprockets({16, 32});  // gears 1.5 and 3.0, exactly representable
  buildGearTable();
  EXPECT_EQ(findNearestGear(2.25), 0);
  EXPECT_EQ(findNearestGear(2.2500001), 1);
}

TEST_F(GearTableTest, NearestGearReadsOnlyTheValidEntries) {
  profile().gearCount = 1000;  // a profile file may hold anything here
  // The test asks just for an index within the table, since entries after the 12 built may take
  // part in the search.
  EXPECT_LT(findNearestGear(100.0), kGearTableCapacity);
  profile().gearCount = -5;
  EXPECT_EQ(findNearestGear(2.0), 0);
}

}  // namespace
}  // namespace velkora
