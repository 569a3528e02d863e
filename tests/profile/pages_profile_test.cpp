// Pages "human", "equip" and "shift" of the profile sheet.

#include "profile/pages_profile.h"

#include <gtest/gtest.h>

#include "page_fixture.h"
#include "profile/sheets.h"

namespace velkora::profile {
namespace {

using platform::DialogDriver;
using platform::SheetDriver;
using testing::PageTest;

using HumanPageTest = PageTest;

// The page "human" refuses as a whole: the valid weight of 70 is dropped along with the height of
// 99, so the record keeps 178 and 60. The refusal does not hold back "equip", whose 9.5 is stored
// and sets the change flag. The sheet returns to page 0 and names the field to correct.
TEST_F(HumanPageTest, HeightTooSmallStoresNothingOfThePageAndKeepsTheSheetOpen) {
  auto sheet = makeProfileSheet();
  SheetDriver driver(*sheet);
  driver.type(1111, "99").type(1112, "70");
  driver.type(1241, "9.5");  // visits "equip", which stores
  EXPECT_EQ(driver.ok(), platform::kSheetStaysOpen);
  EXPECT_EQ(sheet->currentPage(), 0);
  EXPECT_EQ(sheet->refusedField(), 1111);
  EXPECT_EQ(warnings(), std::vector<std::string>{"found too small value of a human height"});
  EXPECT_DOUBLE_EQ(working().bodyHeight, 178.0);
  EXPECT_DOUBLE_EQ(working().bodyWeight, 60.0);
  EXPECT_DOUBLE_EQ(working().equipmentWeightExceptWheels, 9.5);
  EXPECT_TRUE(profileChanged());
}

TEST_F(HumanPageTest, FtpFollowsThePreferenceAtCreation) {
  {
    // The block ends this page before the preference changes. The FTP field is enabled or disabled
    // from the value found when the page is created, so the second half needs a page of its own.
    HumanPage page;
    DialogDriver driver(page);
    EXPECT_FALSE(driver.enabled(1118));
  }
  working().useFtpForTraining = 1;
  HumanPage page;
  DialogDriver driver(page);
  EXPECT_TRUE(driver.enabled(1118));
  driver.type(1118, "701");
  EXPECT_FALSE(page.apply());
  EXPECT_EQ(warnings(), std::vector<std::string>{"found too large value of a FTP"});
  EXPECT_DOUBLE_EQ(working().ftp, 270.0);
  EXPECT_FALSE(profileChanged());
  driver.type(1118, "700");
  EXPECT_TRUE(page.apply());
  EXPECT_DOUBLE_EQ(working().ftp, 700.0);
}

TEST_F(HumanPageTest, PositionSetsTheTorsoAngle) {
  // Created with "drop position": its angle is shown instead of the stored one.
  working().torsoAngle = 12;
  HumanPage page;
  DialogDriver driver(page);
  EXPECT_EQ(driver.text(1113), " 30.0");
  EXPECT_FALSE(driver.enabled(1113));

  driver.select(1131, 3);  // bracket
  EXPECT_EQ(driver.text(1113), " 41.0");
  EXPECT_FALSE(driver.enabled(1113));
  // Position 0 has no angle of its own, so the field opens for typing and starts from what the
  // bracket position left there, not from the stored 12.
  driver.select(1131, 0);  // typed angle: enabled, keeps 41.0
  EXPECT_EQ(driver.text(1113), " 41.0");
  EXPECT_TRUE(driver.enabled(1113));
  EXPECT_TRUE(page.changed());

  driver.type(1113, "35.5");
  EXPECT_TRUE(page.apply());
  EXPECT_EQ(working().ridingPosition, 0);
  EXPECT_DOUBLE_EQ(working().torsoAngle, 35.5);

  // The index is the selected position. Entry 0 fills the place of the typed angle and is not
  // read, since the loop starts at 1.
  const double angles[6] = {35.5, 24.0, 30.0, 41.0, 47.3, 72.5};
  for (int position = 1; position < 6; ++position) {
    driver.select(1131, position);
    EXPECT_DOUBLE_EQ(driver.value(1113), angles[position]) << position;
  }
}

TEST_F(HumanPageTest, ApplyStoresTheEightValuesAndTheSaveAsDefaultBox) {
  working().useFtpForTraining = 1;
  HumanPage page;
  DialogDriver driver(page);
  const int ids[8] = {1111, 1112, 1113, 1114, 1115, 1116, 1117, 1118};
  const char* texts[8] = {"180", "65", "33", "95", "125", "105", "80", "300"};
  // Position 0 has to come first: the drop position keeps 1113 disabled, and a disabled field
  // takes no typing, so the 33 would be lost.
  driver.select(1131, 0);
  for (int i = 0; i < 8; ++i) driver.type(ids[i], texts[i]);
  driver.click(1001);
  EXPECT_TRUE(page.apply());
  const SettingsRecord& s = working();
  EXPECT_DOUBLE_EQ(s.bodyHeight, 180);
  EXPECT_DOUBLE_EQ(s.bodyWeight, 65);
  EXPECT_DOUBLE_EQ(s.torsoAngle, 33);
  EXPECT_DOUBLE_EQ(s.cadenceUsual, 95);
  EXPECT_DOUBLE_EQ(s.cadencePoweredMax, 125);
  EXPECT_DOUBLE_EQ(s.cadenceShiftUp, 105);
  EXPECT_DOUBLE_EQ(s.cadenceShiftDown, 80);
  EXPECT_DOUBLE_EQ(s.ftp, 300);
  EXPECT_EQ(s.saveAsDefaultProfile[0], 1u);
  EXPECT_EQ(s.saveAsDefaultProfile[1], 0u);
  EXPECT_TRUE(profileChanged());
}

using EquipPageTest = PageTest;

TEST_F(EquipPageTest, WeightFieldFollowsTheStoredExceptWheelsState) {
  working().weightExceptWheels = 0;
  {
    EquipPage page;
    DialogDriver driver(page);
    EXPECT_EQ(driver.text(1241), "  8.000");
    // Tick and number are applied together, but the number goes where the state before the tick
    // points. So 9.5 replaces the total of 8.0, and 5.8 appears in the page created afterwards.
    driver.click(1221).type(1241, "9.5");
    EXPECT_TRUE(page.apply());
  }
  // Typed together with the tick: stored as the total weight.
  EXPECT_DOUBLE_EQ(working().equipmentWeight, 9.5);
  EXPECT_DOUBLE_EQ(working().equipmentWeightExceptWheels, 5.8);
  EXPECT_EQ(working().weightExceptWheels, 1);

  EquipPage page;
  DialogDriver driver(page);
  EXPECT_EQ(driver.text(1241), "  5.800");
  EXPECT_TRUE(driver.checked(1221));
}

TEST_F(EquipPageTest, AeroRatioOnlyForTheAeroShell) {
  EquipPage page;
  DialogDriver driver(page);
  EXPECT_FALSE(driver.enabled(1242));
  driver.click(1232);
  EXPECT_TRUE(driver.enabled(1242));
  driver.up(1252);
  EXPECT_EQ(driver.text(1242), "  0.800");
  driver.select(1211, 0).select(1212, 2);
  EXPECT_TRUE(page.apply());
  EXPECT_EQ(working().shellType, 1);
  EXPECT_DOUBLE_EQ(working().shellAeroRatio, 0.8);
  EXPECT_EQ(working().wear, 0);
  EXPECT_EQ(working().helmet, 2);
}

using ShiftPageTest = PageTest;

TEST_F(ShiftPageTest, TeethBeyondTheCountAreNotCheckedButStored) {
  working().chainringTeeth[2] = 10;
  ShiftPage page;
  DialogDriver driver(page);
  EXPECT_FALSE(driver.enabled(1324));
  driver.type(1324, "12");  // a disabled field takes no typing
  EXPECT_EQ(driver.text(1324), "10");
  // The record is changed behind the page to show what apply does with an unused ring: the 10 held
  // by the page must overwrite this 0, although 10 is too small for a ring in use.
  working().chainringTeeth[2] = 0;
  EXPECT_TRUE(page.apply());
  EXPECT_TRUE(warnings().empty());
  EXPECT_EQ(working().chainringTeeth[2], 10);

  driver.up(1361);  // count 3: the third ring is now in use
  EXPECT_TRUE(driver.enabled(1324));
  // The refusal also holds back the new count, so 2 stays stored and not 3.
  EXPECT_FALSE(page.apply());
  EXPECT_EQ(warnings(), std::vector<std::string>{"found too small tooth of chainring"});
  EXPECT_EQ(working().chainringCount, 2);
}

TEST_F(ShiftPageTest, CountArrowsSwitchTheToothFields) {
  ShiftPage page;
  DialogDriver driver(page);
  EXPECT_TRUE(driver.enabled(1336));   // 11th sprocket
  EXPECT_FALSE(driver.enabled(1337));  // 12th
  driver.down(1365);
  EXPECT_EQ(driver.text(1325), "10");
  EXPECT_FALSE(driver.enabled(1336));
  // The count goes from 10 to 15 and the fields follow: sprocket n has the field 1325 + n, so 1340
  // is the 15th. Another step up leaves the count at 15.
  driver.up(1365, 5);
  EXPECT_EQ(driver.text(1325), "15");
  EXPECT_TRUE(driver.enabled(1340));
  driver.up(1365);
  EXPECT_EQ(driver.text(1325), "15");
}

TEST_F(ShiftPageTest, CrankLengthArrowAtTheLimit) {
  ShiftPage page;
  DialogDriver driver(page);
  driver.type(1312, "200.0").up(1352);
  EXPECT_EQ(driver.text(1312), "200.0");
  EXPECT_TRUE(page.apply());
  EXPECT_DOUBLE_EQ(working().crankLength, 200.0);

  // The arrow stops on the limit but can step over it: from 199.5 a step of 1.0 gives 200.5. It is
  // apply that refuses this, and the record keeps the 200.0 stored before.
  driver.type(1312, "199.5").up(1352);
  EXPECT_EQ(driver.text(1312), "200.5");
  EXPECT_FALSE(page.apply());
  EXPECT_EQ(warnings(), std::vector<std::string>{"found too large value of a crank length"});
  EXPECT_DOUBLE_EQ(working().crankLength, 200.0);
}

TEST_F(ShiftPageTest, CheckOrder) {
  struct Row {
    std::vector<std::pair<int, const char*>> typed;
    const char* message;
  };
  // A row with several bad values shows which check comes first, whatever the typing order. The
  // fourth has a ring of 71 teeth and a sprocket count of 0, and the ring is reported. In the
  // last, 1337 is the 12th sprocket while 11 are in use, so its 41 does not count and the 7 of the
  // first sprocket is reported.
  const Row rows[] = {
      {{{1340, "99"}, {1312, "99"}, {1311, "1.5"}}, "found too large value of a shifting time loss"},
      {{{1340, "99"}, {1312, "99"}}, "found too small value of a crank length"},
      {{{1321, "4"}, {1322, "20"}}, "found too large value of chainring count"},
      {{{1322, "71"}, {1325, "0"}}, "found too large tooth of chainring"},
      {{{1325, "0"}, {1326, "5"}}, "found too small value of sprockets count"},
      {{{1325, "16"}}, "found too large value of sprockets count"},
      {{{1336, "41"}}, "found too large tooth of sprockets"},
      {{{1337, "41"}, {1326, "7"}}, "found too small tooth of sprockets"},
  };
  for (const Row& row : rows) {
    platform_.clearRecords();
    ShiftPage page;
    DialogDriver driver(page);
    for (const auto& [id, text] : row.typed) driver.type(id, text);
    EXPECT_FALSE(page.apply());
    EXPECT_EQ(warnings(), std::vector<std::string>{row.message});
  }
}

TEST_F(ShiftPageTest, ApplyStoresCountsAndAllTeeth) {
  ShiftPage page;
  DialogDriver driver(page);
  // The counts are raised before the teeth are typed, because a tooth field beyond its count is
  // disabled and would drop the text. Sprockets go 11 + 4 = 15, which opens 1337 and 1340, then 15
  // - 3 = 12. The 9 typed into 1340 stays in the page and is still stored.
  driver.type(1311, "0.2").up(1361).type(1324, "30").up(1365, 4).type(1337, "30");
  driver.type(1340, "9").down(1365, 3);  // the 15th sprocket is no longer in use
  EXPECT_TRUE(page.apply());
  const SettingsRecord& s = working();
  EXPECT_DOUBLE_EQ(s.shiftingTimeLoss, 0.2);
  EXPECT_EQ(s.chainringCount, 3);
  EXPECT_EQ(s.chainringTeeth[2], 30);
  EXPECT_EQ(s.sprocketCount, 12);
  EXPECT_EQ(s.sprocketTeeth[11], 30);
  EXPECT_EQ(s.sprocketTeeth[14], 9);
  EXPECT_EQ(s.saveAsDefaultProfile[2], 0u);
}

}  // namespace
}  // namespace velkora::profile
