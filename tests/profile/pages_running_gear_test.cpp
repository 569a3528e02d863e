// Pages "wheel", "tyre", "brake", "loss" and "e-Assist", and the wheel
// resistance prediction dialog.

#include "profile/pages_running_gear.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "page_fixture.h"
#include "physics/resistances.h"

namespace velkora::profile {
namespace {

using platform::DialogDriver;
using platform::DialogModel;
using testing::PageTest;

class WheelPageTest : public PageTest {
 protected:
  // Answers the prediction dialog with the given values and "Predict".
  void answerPrediction(const char* rim, const char* spokes, const char* year) {
    // The page runs this script when it opens the dialog, after this method has returned, so the
    // pointers are captured by value and not by reference. The script stays in place for later
    // presses too.
    platform_.dialogScript = [=, this](DialogModel& dialog) {
      EXPECT_EQ(dialog.title(), "predict wheel resist");
      DialogDriver d(dialog);
      d.type(1451, rim).type(1452, spokes).type(1453, year);
      // Read while the dialog is open, to show that the page stores the chosen side beforehand: 0
      // for front, 1 for rear. The initial -1 would mean that no dialog came up.
      seenTarget = working().wheelPredictTarget;
      // "Predict" gives no result while the values are refused. The script must still return one,
      // so it cancels in that case.
      std::optional<int> result = d.press(1);
      return result ? *result : *d.press(2);
    };
  }
  double predicted(int rim, int spokes, int year) { return predictWheelResist(rim, spokes, year).resist; }
  int seenTarget = -1;
};

TEST_F(WheelPageTest, RearPredictionTakesSixTenths) {
  WheelPage page;
  DialogDriver driver(page);
  answerPrediction("50", "24", "2011");
  driver.press(1412);
  EXPECT_EQ(seenTarget, 1);
  const double expected = 0.6 * predicted(50, 24, 2011);
  EXPECT_DOUBLE_EQ(driver.value(1427), expected);
  EXPECT_EQ(driver.text(1427), platform::formatReal("%5.1lf", expected));
  EXPECT_EQ(driver.text(1428), " 50.0");
  EXPECT_EQ(driver.text(1424), " 20.0");  // the front wheel is rewritten, unchanged
  EXPECT_TRUE(page.changed());
  EXPECT_EQ(working().spokeCount[1], 24);

  ASSERT_TRUE(page.apply());
  // Apply stores the number as the field shows it, with one decimal, so it may differ from the
  // exact product by half of the last digit, 0.05.
  EXPECT_NEAR(working().wheelResist[1], expected, 0.05);
  EXPECT_DOUBLE_EQ(working().wheelResistVelocity[1], 50.0);
}

TEST_F(WheelPageTest, PredictionScalesWithTheWheelSizeShown) {
  WheelPage page;
  DialogDriver driver(page);
  // Typed but not applied: the prediction takes 26 from the field, not from the record, and scales
  // with 26 / 28. The front wheel gets the whole resistance, without the factor 0.6 of the rear
  // wheel.
  driver.type(1421, "26");
  answerPrediction("40", "20", "2015");
  driver.press(1411);
  EXPECT_EQ(seenTarget, 0);
  EXPECT_DOUBLE_EQ(driver.value(1424), predicted(40, 20, 2015) * 26.0 / 28.0);
  EXPECT_EQ(working().rimDepth[0], 40);
  EXPECT_EQ(working().modelYear[0], 2015);
  EXPECT_EQ(working().rimDepth[1], 50);
}

TEST_F(WheelPageTest, PredictionDialogStaysOpenWhileItsValuesFail) {
  WheelPage page;
  DialogDriver driver(page);
  std::vector<std::string> shown;
  platform_.dialogScript = [&](DialogModel& dialog) {
    DialogDriver d(dialog);
    EXPECT_EQ(d.text(1451), "50");
    EXPECT_EQ(d.text(1452), "16");
    EXPECT_EQ(d.text(1453), "2011");
    d.type(1452, "2");
    // A refused "Predict" gives one warning and leaves the dialog open with what was typed, so
    // spoke count and year can be corrected in turn. The third press closes it, and 49, 36 and
    // 1970 end up in the record.
    EXPECT_FALSE(d.press(1).has_value());
    d.type(1452, "36").type(1453, "2101");
    EXPECT_FALSE(d.press(1).has_value());
    d.type(1453, "1970").down(1461);  // 49
    return *d.press(1);
  };
  driver.press(1411);
  EXPECT_EQ(warnings(), (std::vector<std::string>{"found too small value of a spoke count",
                                                  "found too large value of a model year"}));
  EXPECT_EQ(working().rimDepth[0], 49);
  EXPECT_EQ(working().spokeCount[0], 36);
  EXPECT_EQ(working().modelYear[0], 1970);
}

TEST_F(WheelPageTest, CancelledPredictionChangesNothingButTheTarget) {
  WheelPage page;
  DialogDriver driver(page);
  platform_.dialogScript = [](DialogModel& dialog) {
    DialogDriver d(dialog);
    d.type(1451, "80");
    return *d.press(2);
  };
  driver.press(1412);
  // The side is stored when the button is pressed, not on "Predict", so cancelling leaves it at 1.
  // The typed 80 is lost with the dialog.
  EXPECT_EQ(working().wheelPredictTarget, 1);
  EXPECT_EQ(working().rimDepth[1], 50);
  EXPECT_EQ(driver.text(1427), " 12.0");
  EXPECT_FALSE(page.changed());
}

TEST_F(WheelPageTest, FailedApplyAfterAPredictionRestoresItsInputs) {
  WheelPage page;
  DialogDriver driver(page);
  answerPrediction("30", "30", "2016");
  driver.press(1411);
  driver.press(1412);
  // The prediction inputs are in the record already, before any apply. That is why the page has to
  // know the earlier ones and put them back when apply fails.
  EXPECT_EQ(working().rimDepth[0], 30);
  EXPECT_EQ(working().rimDepth[1], 30);
  driver.type(1426, "100");  // rear weight too small
  // One bad rear weight undoes both sides: the rim depths go from 30 back to 50, the spoke counts
  // from 30 to 16 and 24.
  EXPECT_FALSE(page.apply());
  EXPECT_EQ(warnings().back(), "found too small value of a wheel weight");
  for (int side = 0; side < 2; ++side) {
    EXPECT_EQ(working().rimDepth[side], 50);
    EXPECT_EQ(working().modelYear[side], 2011);
  }
  EXPECT_EQ(working().spokeCount[0], 16);
  EXPECT_EQ(working().spokeCount[1], 24);
  EXPECT_DOUBLE_EQ(working().wheelResist[0], 20.0);

  // A successful apply keeps what the prediction stored.
  driver.type(1426, "700");
  driver.press(1411);
  ASSERT_TRUE(page.apply());
  EXPECT_EQ(working().rimDepth[0], 30);
  // The successful apply has become the state to go back to: this second failure restores 30, not
  // the 50 the page was created with.
  driver.type(1426, "100");
  EXPECT_FALSE(page.apply());
  EXPECT_EQ(working().rimDepth[0], 30);
}

TEST_F(WheelPageTest, CheckOrderFrontThenRear) {
  struct Row {
    std::vector<std::pair<int, const char*>> typed;
    const char* message;
  };
  // 1421 and 1422 are the front and rear sizes, 1423 to 1425 the other front values, 1426 to 1428
  // the other rear ones. The second row is the telling one: the front velocity is reported
  // although the rear size is bad too, so the front wheel is finished before the rear one starts.
  const Row rows[] = {
      {{{1428, "51"}, {1421, "9"}}, "found too small inches of a wheel"},
      {{{1422, "31"}, {1425, "39"}}, "found too small value of a case of velocity"},
      {{{1427, "71"}, {1423, "2501"}}, "found too large value of a wheel weight"},
      {{{1424, "9"}}, "found too small value of a case of wheel regist"},
      {{{1422, "31"}}, "found too large inches of a wheel"},
  };
  for (const Row& row : rows) {
    platform_.clearRecords();
    WheelPage page;
    DialogDriver driver(page);
    for (const auto& [id, text] : row.typed) driver.type(id, text);
    EXPECT_FALSE(page.apply());
    EXPECT_EQ(warnings(), std::vector<std::string>{row.message});
  }
}

using BrakePageTest = PageTest;

TEST_F(BrakePageTest, SwitchingTheSystemLoadsItsStoredEntries) {
  BrakePage page;
  DialogDriver driver(page);
  EXPECT_EQ(driver.text(1631), "rim weight");
  EXPECT_EQ(driver.text(1633), "rim depth");
  driver.type(1641, "400").type(1642, "60").select(1621, 1);
  driver.click(1612);  // front: disc
  EXPECT_EQ(driver.text(1641), "100.0");
  EXPECT_EQ(driver.text(1642), "160.0");
  EXPECT_EQ(driver.selection(1621), 2);
  EXPECT_EQ(driver.text(1631), "rotor weight");
  EXPECT_EQ(driver.text(1633), "rotor diameter");
  EXPECT_EQ(driver.text(1632), "rim weight");  // the rear side is untouched

  driver.type(1641, "120").type(1642, "140");
  ASSERT_TRUE(page.apply());
  const SettingsRecord& s = working();
  EXPECT_EQ(s.brakeSystem[0], 1);
  EXPECT_EQ(s.brakeSystem[1], 0);
  // The entry is the side plus twice the system, here 0 + 2 * 1 = 2. Rim and disc of one side thus
  // keep separate weights, sizes and materials, and storing one leaves the other alone.
  EXPECT_DOUBLE_EQ(s.brakePartWeight[2], 120);
  EXPECT_DOUBLE_EQ(s.brakePartSize[2], 140);
  EXPECT_EQ(s.brakeMaterial[2], 2);
  // The rim entries keep their values; what was typed for the rim is lost.
  EXPECT_DOUBLE_EQ(s.brakePartWeight[0], 350);
  EXPECT_DOUBLE_EQ(s.brakePartSize[0], 50);
  EXPECT_EQ(s.brakeMaterial[0], 0);

  // Back to the rim: the stored rim entries again.
  driver.click(1611);
  EXPECT_EQ(driver.text(1641), "350.0");
}

TEST_F(BrakePageTest, RearDiscWithFrontRimStoresEntriesZeroAndThree) {
  working().brakeSystem[1] = 1;
  BrakePage page;
  DialogDriver driver(page);
  EXPECT_EQ(driver.text(1632), "rotor weight");
  EXPECT_TRUE(driver.checked(1614));
  driver.type(1641, "300").type(1643, "90").type(1644, "180").select(1622, 1);
  // Front rim gives entry 0 + 2 * 0 = 0 and rear disc 1 + 2 * 1 = 3. Entries 1 and 2 belong to the
  // systems not selected and must keep 350 and 100.
  ASSERT_TRUE(page.apply());
  const SettingsRecord& s = working();
  EXPECT_DOUBLE_EQ(s.brakePartWeight[0], 300);
  EXPECT_DOUBLE_EQ(s.brakePartWeight[3], 90);
  EXPECT_DOUBLE_EQ(s.brakePartSize[3], 180);
  EXPECT_EQ(s.brakeMaterial[3], 1);
  EXPECT_DOUBLE_EQ(s.brakePartWeight[1], 350);
  EXPECT_DOUBLE_EQ(s.brakePartWeight[2], 100);
}

TEST_F(BrakePageTest, DamagedSystemValueStaysInsideTheArrays) {
  // Taken as it stands, 7 would lead to entry 0 + 2 * 7 = 14, far beyond entries 0 to 3. The page
  // shows the 350.0 of a rim entry instead, checks neither button, and apply leaves the 7 in
  // place.
  working().brakeSystem[0] = 7;
  BrakePage page;
  DialogDriver driver(page);
  EXPECT_EQ(driver.text(1641), "350.0");
  EXPECT_FALSE(driver.checked(1611));
  EXPECT_FALSE(driver.checked(1612));
  ASSERT_TRUE(page.apply());
  EXPECT_EQ(working().brakeSystem[0], 7);
}

class AssistPageTest : public PageTest {
 protected:
  // The base comes first so that its preparation cannot overwrite the location. With location 0
  // the power field 1831 would be disabled and take no typing.
  void SetUp() override {
    PageTest::SetUp();
    working().motorLocation = 1;
  }
};

TEST_F(AssistPageTest, RangeTextsFollowTheEditedValues) {
  AssistPage page;
  DialogDriver driver(page);
  EXPECT_EQ(driver.text(1851), " 25.0 kph   ~ ");
  EXPECT_EQ(driver.text(1852), " 32.0 kph   ~ ");
  EXPECT_EQ(driver.text(1853), "");
  EXPECT_FALSE(driver.enabled(1832));
  // 1822 puts range 0 in use and 1826 gives range 1 its type 2. The ratio of range 1 opens, the
  // end of range 2 stays closed, and 1853 now starts at the end of range 1.
  driver.click(1822).click(1826);
  EXPECT_TRUE(driver.enabled(1832));
  EXPECT_TRUE(driver.enabled(1835));
  EXPECT_FALSE(driver.enabled(1836));
  EXPECT_EQ(driver.text(1853), "at  32.0 kph   ~ ");
  // The two ends move by different amounts to tell the texts apart: 25 + 1 = 26 for range 0 and 32
  // + 2 = 34 for range 1. The third text must follow range 1.
  driver.up(1842).up(1844, 2);
  EXPECT_EQ(driver.text(1851), " 26.0 kph   ~ ");
  EXPECT_EQ(driver.text(1852), " 34.0 kph   ~ ");
  EXPECT_EQ(driver.text(1853), "at  34.0 kph   ~ ");
  driver.click(1811);
  EXPECT_FALSE(driver.enabled(1831));
}

TEST_F(AssistPageTest, ChecksInTheirOrder) {
  struct Row {
    std::vector<int> clicks;
    std::function<void(SettingsRecord&)> stored;  // values the page is created with
    std::vector<std::pair<int, const char*>> typed;
    const char* message;  // nullptr: accepted
  };
  const auto none = [](SettingsRecord&) {};
  // A range may not be used after a void one: 1826 alone leaves range 0 void and is refused for
  // range 1. A zero ratio in range 1 is refused with the constant type of 1825 but accepted with
  // 1826. The two rows that change the stored values click nothing, so order and limits hold for
  // void ranges too: an end of 20 lies below the 25 of range 0.
  const Row rows[] = {
      {{1811, 1822}, none, {}, "found illegal motor location"},
      {{}, none, {{1831, "10000"}}, "found illegal maximum e-Power value"},
      {{}, none, {{1831, "-1"}}, "found illegal maximum e-Power value"},
      {{1826}, none, {}, "found illegal void range 1"},
      {{1822, 1829}, none, {}, "found illegal void range 2"},
      {{}, [](SettingsRecord& s) { s.assistRangeEnd[1] = 20; }, {}, "found illegal speed order of a range 1"},
      {{1822, 1825, 1828}, none, {{1834, "25"}, {1836, "24"}}, "found illegal speed order of a range 2"},
      {{1822, 1825}, none, {{1835, "0"}}, "found non-sense ratio for constant range 1"},
      {{1822}, none, {{1833, "0"}}, nullptr},  // range 1 is not tested for a zero ratio
      {{1822, 1826}, none, {{1835, "0"}}, nullptr},
      {{1822}, none, {{1832, "-1"}}, "found too small speed of range 0"},
      {{1822, 1825, 1828}, none, {{1836, "101"}}, "found too large speed of range 2"},
      {{1822}, none, {{1833, "-0.5"}}, "found too small ratio of range 0"},
      {{}, [](SettingsRecord& s) { s.assistRatio[2] = 11; }, {}, "found too large ratio of range 2"},
  };
  for (const Row& row : rows) {
    platform_.clearRecords();
    // Accepted rows store their values and some rows prepare the record, hence the fresh start. It
    // also wipes the location from SetUp, which must be set again. The page comes last because it
    // takes its values when it is created.
    working() = test_support::firstRunSettings();
    working().motorLocation = 1;
    row.stored(working());
    AssistPage page;
    DialogDriver driver(page);
    for (int id : row.clicks) driver.click(id);
    for (const auto& [id, text] : row.typed) driver.type(id, text);
    if (row.message == nullptr) {
      EXPECT_TRUE(page.apply());
      EXPECT_TRUE(warnings().empty());
    } else {
      EXPECT_FALSE(page.apply()) << row.message;
      EXPECT_EQ(warnings(), std::vector<std::string>{row.message});
    }
  }
}

TEST_F(AssistPageTest, ApplyStoresEverything) {
  AssistPage page;
  DialogDriver driver(page);
  // The ranges are switched on before their numbers are typed, since the fields of a void range
  // are disabled and would drop the text.
  driver.click(1813).type(1831, "300").click(1822).click(1826).click(1828);
  driver.type(1832, "20").type(1833, "3").type(1834, "30").type(1835, "2").type(1836, "40");
  driver.click(1008);
  ASSERT_TRUE(page.apply());
  const SettingsRecord& s = working();
  EXPECT_EQ(s.motorLocation, 2);
  EXPECT_DOUBLE_EQ(s.maxAssistPower, 300);
  EXPECT_EQ(s.assistRangeType[0], 1);
  EXPECT_EQ(s.assistRangeType[1], 2);
  EXPECT_EQ(s.assistRangeType[2], 1);
  EXPECT_DOUBLE_EQ(s.assistRangeEnd[0], 20);
  EXPECT_DOUBLE_EQ(s.assistRangeEnd[2], 40);
  EXPECT_DOUBLE_EQ(s.assistRatio[0], 3);
  EXPECT_DOUBLE_EQ(s.assistRatio[1], 2);
  // The entry is the position of the page in the sheet: "e-Assist" is the eighth page, so its box
  // 1008 sets entry 7.
  EXPECT_EQ(s.saveAsDefaultProfile[7], 1u);
}

using TyreAndLossTest = PageTest;

TEST_F(TyreAndLossTest, StoreBothSides) {
  TyrePage tyre;
  DialogDriver t(tyre);
  // An arrow has the number of its field plus ten, here 1513 and 1518. The same holds below, where
  // 1722 moves the torque 1712.
  t.up(1523).down(1528);
  EXPECT_EQ(t.text(1513), "0.005");
  EXPECT_EQ(t.text(1518), "0.650");
  ASSERT_TRUE(tyre.apply());
  EXPECT_DOUBLE_EQ(working().rollingCoefficient[0], 0.005);
  EXPECT_DOUBLE_EQ(working().frictionCoefficient[1], 0.65);

  LossPage loss;
  DialogDriver l(loss);
  l.type(1711, "2.5").type(1713, "1.5").type(1714, "0").type(1715, "300").up(1722);
  ASSERT_TRUE(loss.apply());
  EXPECT_DOUBLE_EQ(working().shellLoss, 2.5);
  EXPECT_DOUBLE_EQ(working().shellLossTorque, 51);
  EXPECT_DOUBLE_EQ(working().missionLoss, 1.5);
  EXPECT_DOUBLE_EQ(working().wheelLoss, 0);
  EXPECT_DOUBLE_EQ(working().wheelLossTorque, 300);
}

}  // namespace
}  // namespace velkora::profile
