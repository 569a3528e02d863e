// The current profile and condition reports, line by line.
#include "profile/reports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "base/process_state.h"
#include "base/profile_record.h"
#include "base/settings.h"
#include "base/settings_record.h"
#include "common/first_run.h"
#include "platform/headless/headless_platform.h"
#include "profile/profile_file.h"

namespace velkora {
namespace {

// Head of a profile report, with the file name taken from the settings passed in. It carries its
// own line break and a section then opens with another one, which gives the blank line between
// them.
const char kHeader[] = "\n\t\tcurrent profile   : default.pro\n";

// The expected texts are compared byte for byte, tabs and padding included. Here the numbers take
// seven characters after the colon, so 60.0 has three leading spaces and 178.0 two. A change to a
// label or number format in the report has to be made here as well.
const char kHuman[] =
    "\n human build and abilities\n\n"
    "\thuman height\t\t:  178.0 cm\n"
    "\thuman weight\t\t:   60.0 kg\n"
    "\tposition selected is 'drop position' typified torso angle as follow:\n"
    "\ttorso angle\t\t\t:   30.0 deg\n"
    "\tcadence usual\t\t:   90.0 rpm\n"
    "\tcadence powered max\t:  120.0 rpm\n"
    "\tcadence shift-up\t\t:  110.0 rpm\n"
    "\tcadence shift-down\t:   85.0 rpm\n"
    "\tFTP\t\t\t\t:  270.0 W\n"
    "\t-- FTP can be enabled in preference for training level and score\n";

// Form of the section with weightExceptWheels set: the weight carries the words 'except wheels'.
// EquipmentVariants covers the other form.
const char kEquipment[] =
    "\n principal equipment\n\n"
    "\twear selected is\t\t:    'bike summer'\n"
    "\thelmet selected is\t:    'normal helmet'\n"
    "\tequipment weight\t\t:    5.8 kg except wheels\n"
    "\tshell air drag ratio\t:    1.000 normal shell\n";

// Teeth lists end with a comma and a space before the line break, and hold as many numbers as the
// count above them: 2 chainrings give 51 and 42, although the record has a third one of 33.
const char kShifting[] =
    "\n shifting profile\n\n"
    "\tshifting time loss\t:    0.350 sec\n"
    "\tcrank length\t\t:  172.5 mm\n"
    "\tchainring count\t\t:    2\n"
    "\tchainring teeth\t\t:   51, 42, \n"
    "\tsprocket count\t\t:   11\n"
    "\tcluster teeth\t\t:   11, 12, 13, 14, 15, 17, 19, 21, 23, 25, 27, \n";

const char kWheel[] =
    "\n wheel specifications\n\n"
    "\tfront wheel weight\t:  500.0 g\n"
    "\tfront wheel size\t\t:   28 inches\n"
    "\tfront wheel resist\t:   20.0 W\n"
    "\t-- case of velocity is\t:   50.0 kph\n"
    "\trear wheel weight\t\t:  700.0 g\n"
    "\trear wheel size\t\t:   28 inches\n"
    "\trear wheel resist\t\t:   12.0 W\n"
    "\t-- case of velocity is\t:   50.0 kph\n"
    "\tin case of resist-prediction due to wheel specifications as follows:\n"
    "\t-- front rim depth\t:   50 mm\n"
    "\t-- front spoke count\t:   16\n"
    "\t-- front model year\t: 2011 A.D.\n"
    "\t-- rear rim depth\t\t:   50 mm\n"
    "\t-- rear spoke count\t:   24\n"
    "\t-- rear model year\t: 2011 A.D.\n";

// Rolling coefficients show five decimals and friction three; with one decimal, 0.00400 and
// 0.00300 would both read 0.0.
const char kTyre[] =
    "\n tyre specifications\n\n"
    "\tfront tyre size\t\t:   20.0 mm\n"
    "\tfront tyre weight\t\t:  180.0 g\n"
    "\tfront rolling coef\t:    0.00400\n"
    "\tfront friction coef\t:    0.850\n"
    "\trear tyre size\t\t:   23.0 mm\n"
    "\trear tyre weight\t\t:  210.0 g\n"
    "\trear rolling coef\t\t:    0.00300\n"
    "\trear friction coef\t:    0.750\n";

// Both brakes are rims here, so the part lines speak of rim weight and depth. A disc turns the
// same two lines into rotor weight and diameter.
const char kBrake[] =
    "\n brake specifications\n\n"
    "\tfront brake system\t:  rim brake\n"
    "\tfront brake material\t:  carbon\n"
    "\tfront rim weight\t\t:  350.0 g\n"
    "\tfront rim depth\t\t:   50.0 mm\n"
    "\trear brake system\t\t:  rim brake\n"
    "\trear brake material\t:  carbon\n"
    "\trear rim weight\t\t:  350.0 g\n"
    "\trear rim depth\t\t:   50.0 mm\n";

const char kPowerLoss[] =
    "\n power loss of equipment\n\n"
    "\tshell power loss\t\t:    3.0 per\n"
    "\t-- case of torque\t\t:   50.0 Nm\n"
    "\tmission power loss\t:    3.0 per\n"
    "\twheel power loss\t\t:    3.0 per\n"
    "\t-- case of torque\t\t:   20.0 Nm\n";

// Text for a motor location that counts as none. The section ends after this line, whatever the
// assist ranges hold.
const char kAssistNone[] =
    "\n e-Assist\n\n"
    "\te-Assist Power\t\t:  none\n";

// Unlike the profile sections, this is a complete pane text. The line break written apart at the
// end is the one that closes the report; the peloton line has none of its own.
const char kConditionDefaults[] =
    "\n\t\tcurrent condition\n"
    "\n course condition\n\n"
    "\twind speed\t\t\t:    0.000 mps\n"
    "\taltitude\t\t\t:   50.0 m\n"
    "\ttemperature\t\t\t:   20.0 Cel\n"
    "\tBPN\t\t\t\t:   75 bpn\n"
    "\troad surface condition is 'dry'\n"
    "\n air drag ratio under peloton / train\n\n"
    "\tnot under peloton or train but alone"
    "\n";

// Starts a test from the first-run profile in the process-wide record, with a headless platform
// that keeps the pane text and a list of calls. The tests change single fields of profileRecord()
// and compare the text that comes out.
class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProcessState();
    test_support::setFirstRunProfile();
    // The report takes the name from the settings and not from the profile record, so it is set
    // here for the header to match kHeader.
    std::strcpy(workingSettings().profileFileName, "default.pro");
    platform::install(&platform_);
  }
  // platform_ is a member, so the installed pointer has to go before the fixture is destroyed. The
  // reset keeps changed fields from reaching the next test.
  void TearDown() override {
    platform::install(nullptr);
    resetProcessState();
  }
  std::string upper() const { return platform_.paneText(platform::kUpperPane); }
  std::string profileReport(uint32_t mask) {
    writeProfileReport(workingSettings(), mask);
    return upper();
  }
  // The section text between the header line and the final line break.
  std::string section(uint32_t mask) {
    // Strips the header and the closing line break: for a body of N characters the text has
    // head.size() + N + 1, and N remain. The checks are EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    const std::string all = profileReport(mask);
    const std::string head = kHeader;
    EXPECT_EQ(all.substr(0, head.size()), head);
    EXPECT_EQ(all.back(), '\n');
    return all.substr(head.size(), all.size() - head.size() - 1);
  }

  platform::HeadlessPlatform platform_;
};

TEST_F(ReportTest, FullProfileWithFirstRunDefaults) {
  writeFullProfileReport();
  // The sections follow in a fixed order, and the closing line break adds the blank line after the
  // last one.
  const std::string expected = std::string(kHeader) + kHuman + kEquipment + kShifting + kWheel + kTyre + kBrake +
                               kPowerLoss + kAssistNone + "\n";
  EXPECT_EQ(upper(), expected);
  EXPECT_EQ(platform_.paneText(platform::kLowerPane), "");
  // The report replaces the pane: it begins by clearing it.
  ASSERT_FALSE(platform_.calls().empty());
  // Pane 0 is the upper pane, as the focus checks on the commands also show. Clearing has to be
  // the very first call, or the report would erase part of its own text.
  EXPECT_EQ(platform_.calls().front(), "clearPane 0");
}

TEST_F(ReportTest, FirstRunSettingsGiveTheSameReports) {
  // The same first run, the way the program makes it: the settings defaults
  // applied to the profile record.
  resetProfileRecord();
  resetSettingsRecords();
  applyDefaults(workingSettings());
  applyProfileFromSettings(workingSettings());
  // Needed besides the profile copy, which leaves out the fields from the wind speed on; the
  // condition report would otherwise show the reset record.
  applyConditionFromSettings(workingSettings());
  writeFullProfileReport();
  EXPECT_EQ(upper(), std::string(kHeader) + kHuman + kEquipment + kShifting + kWheel + kTyre + kBrake + kPowerLoss +
                         kAssistNone + "\n");
  writeConditionReport(kConditionAll);
  EXPECT_EQ(upper(), kConditionDefaults);
}

TEST_F(ReportTest, ConditionWithFirstRunDefaults) {
  writeConditionReport(kConditionAll);
  EXPECT_EQ(upper(), kConditionDefaults);
  EXPECT_EQ(platform_.calls().front(), "clearPane 0");
}

TEST_F(ReportTest, ReportReplacesEarlierText) {
  // The exact comparison below would fail if the report were appended to this text instead of
  // replacing it.
  platform::appendToPane(platform::kUpperPane, "old text");
  writeConditionReport(kConditionAll);
  EXPECT_EQ(upper(), kConditionDefaults);
}

TEST_F(ReportTest, EachCommandWritesItsSectionAndFocusesTheUpperPane) {
  // Commands 501 to 508 give one section each, in the order of the full report, and 509 gives all
  // of them. 512, tested after the loop, gives the condition report.
  const struct {
    CommandId id;
    std::string body;
  } rows[] = {
      {501, kHuman},
      {502, kEquipment},
      {503, kShifting},
      {504, kWheel},
      {505, kTyre},
      {506, kBrake},
      {507, kPowerLoss},
      {508, kAssistNone},
      {509, std::string(kHuman) + kEquipment + kShifting + kWheel + kTyre + kBrake + kPowerLoss + kAssistNone},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    // Forgets the calls of the round before, so the last call seen belongs to this command. The
    // focus has to come after the text is written.
    platform_.clearRecords();
    runReportCommand(row.id);
    EXPECT_EQ(upper(), std::string(kHeader) + row.body + "\n");
    EXPECT_EQ(platform_.focusedPane(), platform::kUpperPane);
    EXPECT_EQ(platform_.calls().back(), "focusPane 0");
  }
  platform_.clearRecords();
  runReportCommand(512);
  EXPECT_EQ(upper(), kConditionDefaults);
  EXPECT_EQ(platform_.calls().back(), "focusPane 0");
}

TEST_F(ReportTest, CommandsWithoutReportDoNothing) {
  // These ids border the handled ones, 501 to 509 and 512. An empty call list means that not even
  // the pane was cleared.
  for (CommandId id : {500, 510, 511, 513}) {
    platform_.clearRecords();
    runReportCommand(id);
    EXPECT_TRUE(platform_.calls().empty()) << id;
  }
}

TEST_F(ReportTest, FileNameComesFromTheGivenSettings) {
  std::strcpy(savedSettings().profileFileName, "saved.pro");
  // Mask 0 selects no section, leaving the header and the closing line break. The working settings
  // still say default.pro, so the name can come just from the argument.
  writeProfileReport(savedSettings(), 0);
  EXPECT_EQ(upper(), "\n\t\tcurrent profile   : saved.pro\n\n");
}

TEST_F(ReportTest, HumanWithoutRidingPositionHasNoPositionLine) {
  // Position 0 drops the whole sentence but keeps the torso angle. A code beyond the names behaves
  // differently: DamagedRecordsStillGiveAReport expects the sentence with empty quotes.
  profileRecord().ridingPosition = 0;
  const std::string s = section(kProfileHuman);
  EXPECT_EQ(s.find("position selected"), std::string::npos);
  EXPECT_NE(s.find("\ttorso angle\t\t\t:   30.0 deg\n"), std::string::npos);
}

TEST_F(ReportTest, RidingPositionNames) {
  const char* names[] = {"aero bar", "drop position", "bracket", "top position", "dancing"};
  // Positions count from 1 and the names from index 0: position 2 takes names[1], 'drop position',
  // which is also the first-run default.
  for (int position = 1; position <= 5; ++position) {
    profileRecord().ridingPosition = position;
    const std::string expected =
        std::string("\tposition selected is '") + names[position - 1] + "' typified torso angle as follow:\n";
    EXPECT_NE(section(kProfileHuman).find(expected), std::string::npos) << position;
  }
}

TEST_F(ReportTest, EquipmentVariants) {
  ProfileRecord& p = profileRecord();
  // With 0 here the report prints another weight, 8.0 kg instead of 5.8, and drops the words
  // 'except wheels'. Shell type 1 likewise switches to the aero shell and its ratio of 0.700.
  p.weightExceptWheels = 0;
  p.shellType = 1;
  p.wear = 4;
  p.helmet = 2;
  EXPECT_EQ(section(kProfileEquipment),
            "\n principal equipment\n\n"
            "\twear selected is\t\t:    'casual winter'\n"
            "\thelmet selected is\t:    'aero helmet'\n"
            "\tequipment weight\t\t:    8.0 kg\n"
            "\tshell air drag ratio\t:    0.700 aero shell\n");
}

TEST_F(ReportTest, TeethLines) {
  ProfileRecord& p = profileRecord();
  p.chainringCount = 1;
  // The record holds 15 sprockets although 11 are used by default, so raising the count brings 29,
  // 31, 33 and 35 into the list without writing any teeth.
  p.sprocketCount = 15;
  const std::string s = section(kProfileShifting);
  EXPECT_NE(s.find("\tchainring count\t\t:    1\n\tchainring teeth\t\t:   51, \n"), std::string::npos);
  EXPECT_NE(s.find("\tcluster teeth\t\t:   11, 12, 13, 14, 15, 17, 19, 21, 23, 25, 27, 29, 31, "
                   "33, 35, \n"),
            std::string::npos);
  p.chainringCount = 3;
  EXPECT_NE(section(kProfileShifting).find("\tchainring teeth\t\t:   51, 42, 33, \n"), std::string::npos);
}

TEST_F(ReportTest, CountsBeyondTheArraysStopAtTheirEnd) {
  // A profile file may hold any count; the report lists what the arrays hold.
  ProfileRecord& p = profileRecord();
  // The count line prints the number as stored, while the teeth list is held within the array:
  // 1000 lists all three chainrings. A count of -5 still lists one sprocket, so the list never
  // shrinks below its first entry.
  p.chainringCount = 1000;
  p.sprocketCount = -5;
  const std::string s = section(kProfileShifting);
  EXPECT_NE(s.find("\tchainring count\t\t: 1000\n\tchainring teeth\t\t:   51, 42, 33, \n"), std::string::npos);
  EXPECT_NE(s.find("\tsprocket count\t\t:   -5\n\tcluster teeth\t\t:   11, \n"), std::string::npos);
}

TEST_F(ReportTest, DiscBrakes) {
  // Disc brakes chosen in the settings: their entries reach the record.
  SettingsRecord settings = test_support::firstRunSettings();
  settings.brakeSystem[0] = 1;
  settings.brakeSystem[1] = 1;
  // Goes through the settings because disc entries 2 and 3 of a rim-braked record are 0; changing
  // brakeSystem in the record alone would report zero weights and diameters.
  test_support::setFirstRunProfile(settings);
  EXPECT_EQ(section(kProfileBrake),
            "\n brake specifications\n\n"
            "\tfront brake system\t:  disc brake\n"
            "\tfront brake material\t:  stainless\n"
            "\tfront rotor weight\t:  100.0 g\n"
            "\tfront rotor diameter\t:  160.0 mm\n"
            "\trear brake system\t\t:  disc brake\n"
            "\trear brake material\t:  stainless\n"
            "\trear rotor weight\t\t:  100.0 g\n"
            "\trear rotor diameter\t:  160.0 mm\n");
}

TEST_F(ReportTest, FrontRimRearDiscUseEntriesZeroAndThree) {
  ProfileRecord& p = profileRecord();
  // The front rim reads entry 0 x 2 + 0 = 0 and the rear disc entry 1 x 2 + 1 = 3. The weights and
  // sizes below differ from each other and from the defaults, so a mixed-up side or index changes
  // the text.
  p.brakeSystem[1] = 1;
  p.brakeMaterial[0] = 1;
  p.brakeMaterial[3] = 2;
  p.brakePartWeight[0] = 410;
  p.brakePartSize[0] = 38;
  p.brakePartWeight[3] = 120;
  p.brakePartSize[3] = 140;
  EXPECT_EQ(section(kProfileBrake),
            "\n brake specifications\n\n"
            "\tfront brake system\t:  rim brake\n"
            "\tfront brake material\t:  aluminum\n"
            "\tfront rim weight\t\t:  410.0 g\n"
            "\tfront rim depth\t\t:   38.0 mm\n"
            "\trear brake system\t\t:  disc brake\n"
            "\trear brake material\t:  stainless\n"
            "\trear rotor weight\t\t:  120.0 g\n"
            "\trear rotor diameter\t:  140.0 mm\n");
}

TEST_F(ReportTest, AssistRanges) {
  ProfileRecord& p = profileRecord();
  p.motorLocation = 1;
  // Range 1 without assist: only the power line.
  EXPECT_EQ(section(kProfileAssist),
            "\n e-Assist\n\n"
            "\te-Assist Power\t\t:  250.0 watts as maximum\n");
  // Ranges 1 and 2 set, range 3 none: two range blocks.
  p.assistRangeType[0] = 1;
  p.assistRangeType[1] = 2;
  EXPECT_EQ(section(kProfileAssist),
            "\n e-Assist\n\n"
            "\te-Assist Power\t\t:  250.0 watts as maximum\n"
            "\tfirst range\n"
            "\t-- type\t\t\t:  constant\n"
            "\t-- range\t\t\t:  ~  25.0 kph\n"
            "\t-- ratio\t\t\t:    2.0\n"
            "\tsecond range\n"
            "\t-- type\t\t\t:  linear\n"
            "\t-- range\t\t\t:  ~  32.0 kph\n"
            "\t-- ratio\t\t\t:    1.5, at the end of range\n");
  // All three; a range after a "none" is not listed.
  p.assistRangeType[2] = 1;
  EXPECT_NE(section(kProfileAssist).find("\tthird range\n"), std::string::npos);
  // The third range still has type 1, yet it disappears, since the none in second place ends the
  // list.
  p.assistRangeType[1] = 0;
  const std::string firstOnly = section(kProfileAssist);
  EXPECT_NE(firstOnly.find("\tfirst range\n"), std::string::npos);
  EXPECT_EQ(firstOnly.find("\tsecond range\n"), std::string::npos);
  EXPECT_EQ(firstOnly.find("\tthird range\n"), std::string::npos);
  // A motor location below zero counts as none.
  p.motorLocation = -1;
  EXPECT_EQ(section(kProfileAssist), kAssistNone);
}

TEST_F(ReportTest, CourseWithAirPressure) {
  ProfileRecord& p = profileRecord();
  // Mode 1 shows the pressure in place of both altitude and temperature.
  p.airDensityMode = 1;
  // 987.65 has no exact binary form; the stored double lies just below it, so one decimal gives
  // 987.6 and not 987.7.
  p.airPressure = 987.65;
  p.windSpeed = -2.5;
  p.roadWetness = 2;
  writeConditionReport(kConditionCourse);
  EXPECT_EQ(upper(),
            "\n\t\tcurrent condition\n"
            "\n course condition\n\n"
            "\twind speed\t\t\t:   -2.500 mps\n"
            "\thecto pascal\t\t:  987.6 hPa\n"
            "\tBPN\t\t\t\t:   75 bpn\n"
            "\troad surface condition is 'rain'\n"
            "\n");
}

TEST_F(ReportTest, PelotonVariants) {
  ProfileRecord& p = profileRecord();
  // Changing the ratio is enough to replace the 'alone' line by the ratio and its velocity. At one
  // decimal 0.875 rounds to 0.9.
  p.pelotonDragRatio = 0.875;
  writeConditionReport(kConditionPeloton);
  EXPECT_EQ(upper(),
            "\n\t\tcurrent condition\n"
            "\n air drag ratio under peloton / train\n\n"
            "\tair drag ratio\t\t:        0.9\n"
            "\t-- case of velocity\t:   40.0 kph\n"
            "\n");
  // Mode 1 lists the peloton itself, and the ratio of 0.875, still set, is no longer shown. The
  // default rotation reads 'do', 0 reads 'no'.
  p.pelotonMode = 1;
  writeConditionReport(kConditionPeloton);
  EXPECT_EQ(upper(),
            "\n\t\tcurrent condition\n"
            "\n air drag ratio under peloton / train\n\n"
            "\tpeloton number\t\t:   10\n"
            "\twheel distance\t\t:   30 cm\n"
            "\trotation top\t\t:     do\n"
            "\n");
  p.pelotonRotate = 0;
  writeConditionReport(kConditionPeloton);
  EXPECT_NE(upper().find("\trotation top\t\t:     no\n"), std::string::npos);
}

TEST_F(ReportTest, ConditionWithoutSections) {
  writeConditionReport(0);
  EXPECT_EQ(upper(), "\n\t\tcurrent condition\n\n");
}

// Records filled from files may hold anything: no code outside a name table,
// no unterminated file name and no non-finite value may break the report.
TEST_F(ReportTest, DamagedRecordsStillGiveAReport) {
  ProfileRecord& p = profileRecord();
  p.ridingPosition = 99;
  p.wear = -1;
  p.helmet = 7;
  p.brakeSystem[0] = 5;
  p.brakeSystem[1] = -3;
  p.brakeMaterial[0] = 42;
  // The motor counts as present, but range type 7 has no name and ends the list like a none, so
  // the power line is expected to be followed directly by the blank line.
  p.motorLocation = 2;
  p.assistRangeType[0] = 7;
  p.roadWetness = 3;
  p.pelotonMode = 1;
  p.pelotonRotate = 9;
  p.bodyHeight = std::numeric_limits<double>::quiet_NaN();
  p.ftp = std::numeric_limits<double>::infinity();
  p.rollingCoefficient[0] = -std::numeric_limits<double>::infinity();
  // Fills the whole array and leaves no terminating zero, so the report has to stop at the size of
  // the array instead of searching for the end of the text.
  std::memset(workingSettings().profileFileName, 'x', sizeof workingSettings().profileFileName);
  writeFullProfileReport();
  // Kept before the second report, which replaces the pane text.
  std::string report = upper();
  writeConditionReport(kConditionAll);
  report += upper();
  // Searches the full text of both reports, so a new label containing these letters would fail
  // here too.
  EXPECT_EQ(report.find("nan"), std::string::npos);
  EXPECT_EQ(report.find("inf"), std::string::npos);
  // A NaN height keeps its line and prints as zero, so the number stays readable and the columns
  // stay in place.
  EXPECT_NE(report.find("\thuman height\t\t:    0.0 cm\n"), std::string::npos);
  EXPECT_NE(report.find("\tposition selected is '' typified"), std::string::npos);
  EXPECT_NE(report.find("\twear selected is\t\t:    ''\n"), std::string::npos);
  EXPECT_NE(report.find("\tfront brake system\t:  \n\tfront brake material\t:  \n"
                        "\tfront rim weight"),
            std::string::npos);
  EXPECT_NE(report.find("\te-Assist Power\t\t:  250.0 watts as maximum\n\n"), std::string::npos);
  EXPECT_NE(report.find("\troad surface condition is ''\n"), std::string::npos);
  EXPECT_NE(report.find("\trotation top\t\t:     \n"), std::string::npos);
  // The whole 260-character name, then the line break.
  EXPECT_NE(report.find(" : " + std::string(260, 'x') + "\n"), std::string::npos);
}

TEST_F(ReportTest, HugeValuesAreNotCutOff) {
  // With one decimal this prints 301 digits before the point, more than a 256-byte buffer could
  // hold.
  profileRecord().bodyWeight = 1e300;
  const std::string s = section(kProfileHuman);
  const auto at = s.find("\thuman weight\t\t:");
  ASSERT_NE(at, std::string::npos);
  const auto end = s.find(" kg\n", at);
  ASSERT_NE(end, std::string::npos);
  // The distance includes the 16 characters of the label, so a full number gives 16 + 301 + 2 =
  // 319. Finding the unit first shows that the text after the number survives as well.
  EXPECT_GT(end - at, 300u);
}

}  // namespace
}  // namespace velkora
