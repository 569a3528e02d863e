// The three sheets as wholes: their pages, every field's range message, and
// the commands 321, 324 and 325 with the steps that follow the sheet.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/command_executor.h"
#include "base/profile_record.h"
#include "page_fixture.h"
#include "profile/sheets.h"

namespace velkora::profile {
namespace {

using platform::SheetDriver;
using platform::SheetModel;
using testing::PageTest;

std::vector<std::string> pageTitles(SheetModel& sheet) {
  std::vector<std::string> titles;
  // Titles are collected in index order, so the comparisons below check the order of the pages as
  // well as their names.
  for (int i = 0; i < sheet.pageCount(); ++i) titles.push_back(sheet.page(i).title());
  return titles;
}

TEST(Sheets, CaptionsAndPages) {
  auto profile = makeProfileSheet();
  EXPECT_EQ(profile->caption(), "profile");
  // The positions carry meaning: entry n of saveAsDefaultProfile goes with page n, "human" with 0
  // and "e-Assist" with 7. A page inserted in the middle would break that match.
  EXPECT_EQ(pageTitles(*profile),
            (std::vector<std::string>{"human", "equip", "shift", "wheel", "tyre", "brake", "loss", "e-Assist"}));
  auto condition = makeConditionSheet();
  EXPECT_EQ(condition->caption(), "condition");
  EXPECT_EQ(pageTitles(*condition), (std::vector<std::string>{"course", "peloton"}));
  auto preference = makePreferenceSheet();
  EXPECT_EQ(preference->caption(), "preference");
  EXPECT_EQ(pageTitles(*preference), (std::vector<std::string>{"physiology", "process interval", "specific heat",
                                                               "emittance", "graph", "initial values", "GPS data"}));
}

// One row per field: a value just outside its range and the message it gives.
struct MessageRow {
  int id;
  const char* text;
  const char* message;
};

// The stored state in which every field of the rows is enabled.
void enableFields(SettingsRecord& s) {
  // A disabled field takes no typing, so its row would see no warning and fail. FTP needs the
  // training preference, the shell ratio the aero shell and the e-Power a motor location. A new
  // row whose field depends on a mode needs that mode set here.
  s.useFtpForTraining = 1;
  s.shellType = 1;
  s.motorLocation = 1;
  s.airDensityMode = 1;
  s.pelotonMode = 1;
  s.processIntervalMode[0] = s.processIntervalMode[1] = 1;
  s.gpsLimitPowerPrediction = 1;
}

void expectMessages(const std::function<std::unique_ptr<SheetModel>()>& make, const std::vector<MessageRow>& rows,
                    platform::HeadlessPlatform& platform, void (*prepare)(SettingsRecord&) = enableFields) {
  for (const MessageRow& row : rows) {
    // The order matters: pages take their values and enabled fields from the record when they are
    // created, so the record must be complete before make() runs. Starting over for each row also
    // keeps values stored by one row out of the next.
    resetSettingsRecords();
    workingSettings() = test_support::firstRunSettings();
    prepare(workingSettings());
    platform.clearRecords();
    auto sheet = make();
    SheetDriver driver(*sheet);
    driver.type(row.id, row.text);
    // The result is not looked at, as the messages tell the outcome. Exactly one warning is
    // expected, so a row also fails if a stored value of the visited page is refused.
    driver.ok();
    const auto messages = platform.messages();
    // This must be ASSERT, because messages[0] would read past the end of an empty list. A failure
    // leaves this function, so the rows after it are not run.
    ASSERT_EQ(messages.size(), 1u) << row.id;
    EXPECT_EQ(messages[0].text, row.message) << row.id;
    EXPECT_EQ(messages[0].title, "warning");
  }
}

using SheetMessages = PageTest;

TEST_F(SheetMessages, ProfileFields) {
  // A row tests one end of one range, and fields of the same kind share their text: 1421 is the
  // size of the front wheel, 1426 the weight of the rear one. The e-Power has a single message for
  // both ends, so 9999.5 gives the same text as a negative value.
  expectMessages(makeProfileSheet,
                 {
                     {1111, "251", "found too large value of a human height"},
                     {1112, "29", "found too small value of a human weight"},
                     {1114, "29", "found too small value of a usual cadence"},
                     {1115, "301", "found too large value of a maximum cadence"},
                     {1116, "29", "found too small value of a shift-up cadence"},
                     {1117, "301", "found too large value of a shift-down cadence"},
                     {1118, "99", "found too small value of a FTP"},
                     {1241, "4.9", "found too small value of an equipment weight"},
                     {1242, "1.1", "found too large value of a shell air ratio"},
                     {1311, "-0.1", "found too small value of a shifting time loss"},
                     {1312, "99", "found too small value of a crank length"},
                     {1321, "0", "found too small value of chainring count"},
                     {1322, "27", "found too small tooth of chainring"},
                     {1325, "16", "found too large value of sprockets count"},
                     {1326, "41", "found too large tooth of sprockets"},
                     {1421, "31", "found too large inches of a wheel"},
                     {1426, "2501", "found too large value of a wheel weight"},
                     {1427, "70.1", "found too large value of a case of wheel regist"},
                     {1428, "50.1", "found too large value of a case of velocity"},
                     {1511, "17", "found too small value of a tyre size"},
                     {1516, "701", "found too large value of a tyre weight"},
                     {1513, "0.0009", "found too small value of a tyre rolling coefficient"},
                     {1518, "1.2", "found too large value of a tyre friction coefficient"},
                     {1641, "49", "found too small value of a brake weight"},
                     {1644, "301", "found too large value of a brake surface size"},
                     {1711, "15.1", "found too large value of loss of a shell"},
                     {1712, "9", "found too small value of torque of a case for a shell"},
                     {1713, "-1", "found too small value of loss of a mission"},
                     {1714, "16", "found too large value of loss of a wheel"},
                     {1715, "301", "found too large value of torque of a case for a wheel"},
                     {1831, "9999.5", "found illegal maximum e-Power value"},
                 },
                 platform_);
}

TEST_F(SheetMessages, ConditionFields) {
  expectMessages(makeConditionSheet,
                 {
                     {1921, "-30.1", "found too small value of a wind speed"},
                     {1924, "-1", "found too small value of hecto pascal"},
                     {1925, "39", "found too small value of the BPN"},
                     {11952, "29", "found too small value of velocity of a peloton"},
                     {11953, "101", "found too large value of a number of a peloton"},
                     {11954, "4", "found too small value of a distance of wheels"},
                 },
                 platform_);
  // The air ratio is tested in peloton mode 0, while enableFields sets mode 1 for the rows above,
  // so it needs a run of its own. The lambda replaces enableFields altogether. It must stay
  // without captures to convert to the plain function pointer.
  expectMessages(makeConditionSheet, {{11951, "1.01", "found too large value of air ratio in a peloton"}}, platform_,
                 [](SettingsRecord& s) { s.pelotonMode = 0; });
}

TEST_F(SheetMessages, PreferenceFields) {
  // Zero lies below the range of the recording interval, so 0.0 must be refused here, whereas the
  // loss of a wheel accepts 0.
  expectMessages(makePreferenceSheet,
                 {
                     {2121, "0.51", "found too large value of an energy efficiency"},
                     {2222, "0.0", "found too small value of a recording interval"},
                     {2311, "0.09", "found too small value of a specific heat"},
                     {2413, "1.1", "found too large value of an emittance"},
                     {2721, "-1", "found too small value of the speed"},
                     {2722, "5001", "found too large value as the threshold power"},
                 },
                 platform_);
}

// Records the reports written after a sheet.
std::vector<std::string> g_reports;

class SheetCommandTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // The list is global and outlives the fixture, so names left by an earlier test must go first.
    // The recorders then stand in for the program's reports; a test that wants the real ones calls
    // resetSheetReports.
    g_reports.clear();
    sheetReports().profile = [] { g_reports.push_back("profile"); };
    sheetReports().condition = [] { g_reports.push_back("condition"); };
    registerSheetCommands();
  }
};

TEST_F(SheetCommandTest, ProfileChangedDerivesAndReports) {
  std::string caption;
  // The script plays the user while the command shows the sheet, and its ok applies both visited
  // pages. The report, the copy into the defaults and the derived values follow inside
  // selectCommand, after the script has returned.
  platform_.sheetScript = [&](SheetModel& sheet) {
    caption = sheet.caption();
    SheetDriver driver(sheet);
    driver.type(1112, "72").click(1001);
    driver.type(1241, "6.5");  // "equip" without its box: not a default
    return driver.ok();
  };
  selectCommand(321);
  EXPECT_EQ(caption, "profile");
  EXPECT_EQ(g_reports, std::vector<std::string>{"profile"});
  // The command clears the flag once it has acted on it, so the next sheet does not report this
  // change again.
  EXPECT_FALSE(profileChanged());
  EXPECT_EQ(platform_.focusedPane(), 0);
  // The copy step took the ticked page into the defaults and cleared the flags.
  EXPECT_DOUBLE_EQ(savedSettings().bodyWeight, 72);
  EXPECT_DOUBLE_EQ(savedSettings().equipmentWeightExceptWheels, 5.8);
  EXPECT_EQ(workingSettings().saveAsDefaultProfile[0], 0u);
  // The profile record holds the sheet's values and its derived values.
  EXPECT_DOUBLE_EQ(profileRecord().bodyWeight, 72);
  EXPECT_DOUBLE_EQ(profileRecord().equipmentWeightExceptWheels, 6.5);
  // The script does not enter a gear count, so a value above 0 shows that the derivation has run.
  EXPECT_GT(profileRecord().gearCount, 0);
}

TEST_F(SheetCommandTest, UnchangedProfileWritesNoReport) {
  // Cancelled, or OK with a page that refused: nothing stored.
  for (bool cancel : {true, false}) {
    g_reports.clear();
    platform_.clearRecords();
    // Cleared in each round so that the 178 below must come from this run. It separates two steps:
    // the settings go into the profile record even without a change, while the derivation is
    // skipped and gearCount stays 0.
    resetProfileRecord();
    platform_.sheetScript = [cancel](SheetModel& sheet) {
      SheetDriver driver(sheet);
      // 99 is too small, so ok stores nothing either. Both rounds therefore leave the change flag
      // clear, whatever result the script hands back.
      driver.type(1111, "99");
      return cancel ? driver.cancel() : driver.ok();
    };
    selectCommand(321);
    EXPECT_TRUE(g_reports.empty());
    EXPECT_EQ(platform_.focusCount(), 0);
    EXPECT_DOUBLE_EQ(profileRecord().bodyHeight, 178);  // applied all the same
    EXPECT_EQ(profileRecord().gearCount, 0);            // but not derived
  }
}

TEST_F(SheetCommandTest, ApplyThenCancelStillCountsAsChanged) {
  platform_.sheetScript = [](SheetModel& sheet) {
    SheetDriver driver(sheet);
    driver.type(1921, "3.5");
    // Apply stores 3.5 and sets the change flag, and the cancel after it takes neither back. The
    // steps after the sheet go by that flag and not by how the sheet was closed.
    driver.apply();
    return driver.cancel();
  };
  selectCommand(324);
  EXPECT_EQ(g_reports, std::vector<std::string>{"condition"});
  EXPECT_FALSE(conditionChanged());
  EXPECT_DOUBLE_EQ(workingSettings().windSpeed, 3.5);
  // No box was ticked, so the defaults keep 0 while the working settings and the profile record
  // have 3.5.
  EXPECT_DOUBLE_EQ(savedSettings().windSpeed, 0);
  EXPECT_DOUBLE_EQ(profileRecord().windSpeed, 3.5);
  EXPECT_EQ(platform_.focusedPane(), 0);
}

TEST_F(SheetCommandTest, ChangedSheetsWriteTheirReportIntoTheUpperPane) {
  // The reports the program writes, not the recording stand-ins.
  resetSheetReports();
  struct Case {
    CommandId id;
    int field;
    const char* value;
    const char* heading;
  };
  // The condition case has to stay last, because the checks after the loop read the pane as the
  // last case left it.
  for (const Case& c :
       {Case{321, 1112, "72", " human build and abilities"}, Case{324, 1921, "3.5", "\t\tcurrent condition\n"}}) {
    SCOPED_TRACE(c.id);
    // Emptied so that a heading found below must come from this command and not from text already
    // in the pane.
    platform_.clearPane(platform::kUpperPane);
    platform_.sheetScript = [&c](SheetModel& sheet) {
      SheetDriver driver(sheet);
      driver.type(c.field, c.value);
      return driver.ok();
    };
    selectCommand(c.id);
    EXPECT_NE(platform_.paneText(platform::kUpperPane).find(c.heading), std::string::npos)
        << platform_.paneText(platform::kUpperPane);
    EXPECT_EQ(platform_.focusedPane(), 0);
  }
  // The condition report shows both sections.
  const std::string upper = platform_.paneText(platform::kUpperPane);
  EXPECT_NE(upper.find(" course condition"), std::string::npos) << upper;
  EXPECT_NE(upper.find(" air drag ratio under peloton / train"), std::string::npos) << upper;
}

TEST_F(SheetCommandTest, PreferenceRunsOnlyItsCopyStep) {
  std::string caption;
  platform_.sheetScript = [&](SheetModel& sheet) {
    caption = sheet.caption();
    SheetDriver driver(sheet);
    // 2111 switches the FTP preference and 2001 is the box of the same page, so the new value also
    // reaches the defaults.
    driver.click(2111).click(2001);
    // Page 6 is the seventh, "GPS data". Its box stays clear, so gpsDetectBraking becomes 1 in the
    // working settings and remains 0 in the defaults.
    driver.page(6).click(2711);  // GPS page, not a default
    return driver.ok();
  };
  selectCommand(325);
  EXPECT_EQ(caption, "preference");
  EXPECT_TRUE(g_reports.empty());
  EXPECT_EQ(platform_.focusCount(), 0);
  EXPECT_EQ(workingSettings().useFtpForTraining, 1u);
  EXPECT_EQ(savedSettings().useFtpForTraining, 1u);
  EXPECT_EQ(workingSettings().gpsDetectBraking, 1u);
  EXPECT_EQ(savedSettings().gpsDetectBraking, 0u);
  EXPECT_EQ(workingSettings().saveAsDefaultPreference[0], 0u);
  // The FTP preference decides whether a field of the page "human" is enabled, yet changing it
  // does not count as a change of the profile.
  EXPECT_FALSE(profileChanged());
}

// With the program's own reports: a changed condition writes the condition
// report with both sections into the upper pane, a changed profile the full
// profile report.
TEST_F(SheetCommandTest, DefaultReportsAreWrittenIntoTheUpperPane) {
  resetSheetReports();
  platform_.sheetScript = [](SheetModel& sheet) {
    SheetDriver driver(sheet);
    driver.type(1921, "3.5");
    return driver.ok();
  };
  selectCommand(324);
  const std::string condition = platform_.paneText(0);
  EXPECT_NE(condition.find("current condition"), std::string::npos) << condition;
  EXPECT_NE(condition.find(" course condition"), std::string::npos) << condition;
  EXPECT_NE(condition.find(" air drag ratio under peloton / train"), std::string::npos) << condition;
  EXPECT_EQ(platform_.focusedPane(), 0);

  platform_.sheetScript = [](SheetModel& sheet) {
    SheetDriver driver(sheet);
    driver.type(1112, "72");
    return driver.ok();
  };
  selectCommand(321);
  const std::string profile = platform_.paneText(0);
  EXPECT_NE(profile.find(" human build and abilities"), std::string::npos) << profile;
  // The pane is not emptied between the two commands, so the missing condition heading shows that
  // a report replaces the earlier text and is not added to it.
  EXPECT_EQ(profile.find("current condition"), std::string::npos) << profile;
}

TEST_F(SheetCommandTest, PagesChangeOnlyTheirOwnFlag) {
  // Nothing is typed, and the flag is set all the same: an accepted apply counts as a change even
  // when the values stay as they were.
  platform_.sheetScript = [](SheetModel& sheet) { return SheetDriver(sheet).ok(); };
  // Called directly and not through selectCommand, which clears the flag before it returns and
  // would leave nothing to test.
  runConditionSheet();  // the first page is created and applied
  EXPECT_TRUE(conditionChanged());
  EXPECT_FALSE(profileChanged());
  // Without this the condition flag from the first half would still be set and the last check
  // would fail.
  resetChangeFlags();
  runProfileSheet();
  EXPECT_TRUE(profileChanged());
  EXPECT_FALSE(conditionChanged());
}

}  // namespace
}  // namespace velkora::profile
