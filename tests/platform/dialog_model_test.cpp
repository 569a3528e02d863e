// The dialog mechanism on its own: parsing and formatting, the arrow rule,
// checks and their messages, buttons, browse buttons, nested dialogs, and the
// property-page and sheet behaviour, driven through the headless driver.

#include "platform/dialog_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/headless/dialog_driver.h"
#include "platform/headless/headless_platform.h"

namespace velkora::platform {
namespace {

// These tests drive dialogs without a window system. A DialogModel subclass declares its controls,
// a DialogDriver types, clicks and presses on it as a user would, and the test reads back texts,
// values and whatever the installed headless platform recorded. Input dialogs parse a text as it
// is typed and return a result id from a pressed button. Property pages read their fields on a
// notification and hand them over through apply(), alone or as part of a sheet. The fixture
// installs its platform before the test body runs and takes it out again afterwards, so that no
// pointer to a destroyed platform stays installed.
class PlatformFixture : public ::testing::Test {
 protected:
  void SetUp() override { install(&platform_); }
  void TearDown() override { install(nullptr); }

  // Collects the texts recorded since the last clearRecords(), oldest first. A test that provokes
  // several refusals therefore clears in between or looks at back(). A message with another title
  // fails the test but is still collected.
  std::vector<std::string> warnings() const {
    std::vector<std::string> out;
    for (const auto& m : platform_.messages()) {
      EXPECT_EQ(m.title, "warning");
      out.push_back(m.text);
    }
    return out;
  }

  HeadlessPlatform platform_;
};

// An input dialog with one control of every kind.
class SampleDialog : public DialogModel {
 public:
  // The second id of a number field is its up-down control, so 20 steps field 10. After the format
  // come the step, the minimum and the maximum: the length moves by 1 within 100 to 200, the ratio
  // by 0.1 within 0 to 1. Fields are checked in the order they are added here, which decides the
  // message shown when several are wrong.
  SampleDialog() : DialogModel("sample") {
    addReal(10, 20, "length", "mm", "%5.1lf", 1, 100, 200, "a length");
    addInteger(11, 21, "count", "", "%d", 1, 1, 3, "");
    // The count has no label to build a range message from, so both texts are given whole. The
    // refusal of a non-number still uses the caption.
    setMessages(11, "found too small value of count", "found too large value of count");
    addReal(12, 22, "ratio", "", "%5.3lf", 0.1, 0, 1, "a ratio");
    addCheckBox(30, "save as default");
    // Both buttons belong to group 1, and the last argument is the value the group takes: 0 for
    // "left", 1 for "right".
    addRadio(31, "left", 1, 0);
    addRadio(32, "right", 1, 1);
    addCombo(33, "kind", {"one", "two"});
    addText(40, "path", 10);
    // The result says whether a file was chosen; on false the edit keeps its text. The counter
    // goes up before the dialog opens, so cancelled calls count too.
    addBrowseButton(41, "...", 40, [this](std::string& path) {
      ++browseCalls;
      return current().openFileDialog(FileDialogSpec{"open file selected", {}, 0, "", true, false}, path);
    });
    addButton(50, "more", ButtonRole::Action);
    // The Check role runs the field checks and then accept(), and yields its result 1 when both
    // agree. The Close role of "Cancel" yields 2 without either.
    addButton(1, "Calculate", ButtonRole::Check, 1);
    addButton(2, "Cancel", ButtonRole::Close, 2);
  }

  int accepted = 0;
  int browseCalls = 0;
  bool refuseAccept = false;
  std::vector<int> textChanges;
  std::vector<int> commands;
  // Stays -1 until a nested dialog has returned, so a result of 1 or 2 proves that it ran.
  int innerResult = -1;

 protected:
  void onCreate() override {
    setValue(10, 150);
    setValue(11, 2);
    setValue(12, 0.5);
    setRadioValue(1, 1);
  }
  // The ratio can be edited while "right" is chosen. onCreate() selects "right", so it starts
  // enabled, and clicking 31 is how the tests grey it.
  void onRefresh() override { setEnabled(12, radioValue(1) == 1); }
  void onCommand(int id) override {
    commands.push_back(id);
    // Opens a second dialog of the same class from inside the first one's command handler. The two
    // are separate objects with their own controls, and the call returns once the inner one has a
    // result.
    if (id == 50) {
      SampleDialog inner;
      innerResult = runModalDialog(inner);
    }
  }
  void onTextChanged(int id) override { textChanges.push_back(id); }
  // Reached after the field checks have passed. The count goes up even when the answer is a
  // refusal, so zero means that a check stopped the press earlier.
  bool accept(int) override {
    ++accepted;
    if (refuseAccept) {
      warn("refused by accept");
      return false;
    }
    return true;
  }
};

// A property page with two fields and a check box.
class SamplePage : public DialogModel {
 public:
  explicit SamplePage(std::string title) : DialogModel(std::move(title)) {
    // Switches the model from reading a field at every keystroke to reading the fields on a
    // notification or in apply().
    setPropertyPage(true);
    addReal(10, 20, "height", "cm", "%5.1lf", 1, 100, 250, "a human height");
    addInteger(11, 21, "count", "", "%d", 1, 1, 3, "a count");
    addCheckBox(30, "save as default");
  }
  int creations = 0;
  int stores = 0;
  int failures = 0;
  int refreshes = 0;
  // Lies outside the accepted 100 to 250, so it cannot be mistaken for a stored height.
  double storedHeight = -1;

 protected:
  void onCreate() override {
    ++creations;
    setValue(10, 178);
    setValue(11, 2);
  }
  void onRefresh() override { ++refreshes; }
  // Takes the parsed value, not the text, so apply() must have read the fields before it calls
  // this.
  void store() override {
    ++stores;
    storedHeight = value(10);
  }
  void onApplyFailed() override { ++failures; }
};

// Both parsers skip leading blanks and stop at the first character that does not fit: "12abc"
// gives 12, and "1e3" is 1000 as a real but 1 as an integer, because the integer ends at the "e".
// The "nan" row departs from strtod, which would return a NaN; here it reads as 0, so no NaN gets
// into a comparison with the limits.
TEST(DialogText, ParsingFollowsStrtodAndAtoi) {
  struct Row {
    const char* text;
    double real;
    int integer;
  };
  const Row rows[] = {
      {"12.5", 12.5, 12},   {"  7", 7, 7}, {"abc", 0, 0},   {"12abc", 12, 12}, {"", 0, 0},       {"nan", 0, 0},
      {"-3.25", -3.25, -3}, {"+4", 4, 4},  {"2.9", 2.9, 2}, {"-0.5", -0.5, 0}, {"1e3", 1000, 1},
  };
  for (const Row& row : rows) {
    EXPECT_DOUBLE_EQ(parseReal(row.text), row.real) << row.text;
    EXPECT_EQ(parseInteger(row.text), row.integer) << row.text;
  }
  // Overflow becomes infinity rather than 0, which lets the range check report such a text as too
  // large.
  EXPECT_TRUE(std::isinf(parseReal("1e999")));
  // Integers outside the 32-bit range stop at its ends instead of wrapping round to the other
  // sign.
  EXPECT_EQ(parseInteger("99999999999"), 2147483647);
  EXPECT_EQ(parseInteger("-99999999999"), -2147483647 - 1);
}

// Stricter than the parsers: the whole text must be a number, with blanks allowed before and after
// it but not inside. "5abc" parses as 5 and is still refused here. "1e999" passes as a real, since
// its size is a matter for the range check. The second argument asks for an integer, which rules
// out "41.0" and "1e3".
TEST(DialogText, NumberTextsAreNumbersAsAWhole) {
  struct Row {
    const char* text;
    bool real;
    bool integer;
  };
  const Row rows[] = {
      {"12.5", true, false}, {"  7 ", true, true},   {" 41.0", true, false}, {"-3", true, true},
      {"+4", true, true},    {"1e3", true, false},   {"abc", false, false},  {"5abc", false, false},
      {"", false, false},    {"   ", false, false},  {"nan", false, false},  {"1 2", false, false},
      {"5,5", false, false}, {"1e999", true, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(isNumberText(row.text, false), row.real) << row.text;
    EXPECT_EQ(isNumberText(row.text, true), row.integer) << row.text;
  }
}

TEST_F(PlatformFixture, TextThatIsNotANumberIsRefusedByNameAndTheDialogStaysOpen) {
  struct Row {
    int id;
    const char* typed;
    const char* message;
  };
  const Row rows[] = {
      {10, "abc", "found a text that is not a number for a length"},
      {10, "150abc", "found a text that is not a number for a length"},
      {10, "", "found a text that is not a number for a length"},
      // Without a label the caption names the field; an integer field
      // refuses a fraction as well.
      {11, "2.5", "found a text that is not a number for count"},
      // A greyed field is still checked.
      {12, "0.5x", "found a text that is not a number for a ratio"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    platform_.clearRecords();
    SampleDialog dialog;
    DialogDriver driver(dialog);
    driver.type(row.id, row.typed);
    // Choosing "left" makes onRefresh() disable field 12 after the bad text has been typed, so the
    // refusal below concerns a greyed field.
    if (row.id == 12) driver.click(31);  // greys the ratio
    // An empty optional means that the dialog is still open; a closing press returns the button's
    // result.
    EXPECT_FALSE(driver.press(1).has_value());
    EXPECT_EQ(warnings(), std::vector<std::string>{row.message});
    EXPECT_EQ(dialog.accepted, 0);
    EXPECT_EQ(dialog.failedField(), row.id);
  }
}

// A dialog whose own checks leave a field out.
class OwnCheckDialog : public DialogModel {
 public:
  OwnCheckDialog() : DialogModel("own") {
    addReal(10, 20, "speed", "kph", "%5.1lf", 1, 0, 100, "a wind speed");
    addReal(11, 21, "angle", "deg", "%5.1lf", 1, 0, 360, "a wind angle");
    addButton(1, "OK", ButtonRole::Check, 1);
  }
  int accepted = 0;

 protected:
  // Covers the angle alone. The refusal of "abc" in the speed must therefore come from the model's
  // own pass over the number fields, which runs after this check.
  std::string check() override { return rangeMessage(11); }
  bool accept(int) override {
    ++accepted;
    return true;
  }
};

TEST_F(PlatformFixture, FieldsLeftOutOfTheOwnChecksAreStillRefusedWhenNotANumber) {
  OwnCheckDialog dialog;
  DialogDriver driver(dialog);
  driver.type(10, "abc");
  EXPECT_FALSE(driver.press(1).has_value());
  EXPECT_EQ(warnings(), std::vector<std::string>{"found a text that is not a number for a wind speed"});
  EXPECT_EQ(dialog.accepted, 0);
  // The own check still comes first.
  platform_.clearRecords();
  // Field 10 still holds "abc" here, so both fields are wrong, and the message about the angle
  // shows which check ran first.
  driver.type(11, "400");
  EXPECT_FALSE(driver.press(1).has_value());
  EXPECT_EQ(warnings(), std::vector<std::string>{"found too large value of a wind angle"});
  // Blanks around 12.0 do not make it a non-number, and with both fields valid the press closes
  // the dialog.
  driver.type(11, "90").type(10, " 12.0 ");
  EXPECT_EQ(driver.press(1), std::optional<int>(1));
}

TEST(DialogText, FormatsOneValue) {
  EXPECT_EQ(formatReal("%5.1lf", 41.0), " 41.0");
  EXPECT_EQ(formatReal("%7.3lf", 0.7), "  0.700");
  // The format may carry text after the number, which comes out unchanged, trailing blanks
  // included.
  EXPECT_EQ(formatReal("%5.1lf kph   ~ ", 25.0), " 25.0 kph   ~ ");
  EXPECT_EQ(formatInteger("%d", 3.0), "3");
  EXPECT_EQ(formatInteger("%4d", 7.0), "   7");
  // Values beyond the 32-bit range are held at its end before formatting, as in parsing.
  EXPECT_EQ(formatInteger("%d", 1e12), "2147483647");
  // 1e30 has 31 digits before the point, plus ".0", which makes 33 characters; the width of 5 is a
  // minimum and cuts nothing.
  EXPECT_EQ(formatReal("%5.1lf", 1e30).size(), 33u);  // longer than any small buffer
}

// An up arrow steps when the value is below the maximum, a down arrow when it is above the
// minimum. The result is not clamped: 199.5 is below 200, so it becomes 200.5. A value already
// outside moves one step towards the range instead of jumping to the limit. The text is rewritten
// in the field's format even when no step is taken, as "250" becoming "250.0" shows.
TEST_F(PlatformFixture, ArrowsStepInsideTheLimitsOnly) {
  struct Row {
    int id;
    const char* typed;
    bool up;
    const char* expected;
  };
  const Row rows[] = {
      {10, "199.5", true, "200.5"},                                  // below max: one step, even past max
      {10, "200.0", true, "200.0"},                                  // at max: no step up
      {10, "200.0", false, "199.0"}, {10, "100.0", false, "100.0"},  // at min: no step down
      {10, "250", true, "250.0"},                                    // above max: the up arrow does nothing,
      {10, "250", false, "249.0"},                                   // the down arrow moves it back
      {10, "50", false, " 50.0"},                                    // below min: the down arrow does nothing,
      {10, "50", true, " 51.0"},                                     // the up arrow moves it back
      {10, "abc", true, "  1.0"},                                    // not a number reads as 0
      {10, "150", true, "151.0"},    {11, "3", true, "3"},          {11, "2", true, "3"},
      {11, "1", false, "1"},         {12, "0.9", true, "1.000"},    {12, "1.000", true, "1.000"},
  };
  for (const Row& row : rows) {
    SampleDialog dialog;
    DialogDriver driver(dialog);
    driver.type(row.id, row.typed);
    if (row.up) {
      driver.up(row.id);
    } else {
      driver.down(row.id);
    }
    EXPECT_EQ(driver.text(row.id), row.expected) << row.id << " " << row.typed;
  }
  // The up-down control's own id works as well.
  SampleDialog dialog;
  DialogDriver driver(dialog);
  // Three clicks from the initial 150 give 153, in the text and in the parsed value alike.
  driver.up(20, 3);
  EXPECT_EQ(driver.text(10), "153.0");
  EXPECT_DOUBLE_EQ(driver.value(10), 153.0);
}

TEST_F(PlatformFixture, FirstFailingCheckKeepsTheDialogOpen) {
  SampleDialog dialog;
  DialogDriver driver(dialog);
  // Both fields are out of range, yet one message appears: checking stops at the first failure in
  // the order of the controls.
  driver.type(10, "99").type(11, "4");
  EXPECT_FALSE(driver.press(1).has_value());
  EXPECT_EQ(warnings(), std::vector<std::string>{"found too small value of a length"});
  EXPECT_EQ(dialog.accepted, 0);

  driver.type(10, "120");
  EXPECT_FALSE(driver.press(1).has_value());
  EXPECT_EQ(warnings().back(), "found too large value of count");

  // 3 is the maximum of the count and passes, so the limits are inclusive. The ratio parses to
  // infinity and fails against its maximum of 1.
  driver.type(11, "3").type(12, "1e999");
  EXPECT_FALSE(driver.press(1).has_value());
  EXPECT_EQ(warnings().back(), "found too large value of a ratio");

  driver.type(12, "0.3");
  EXPECT_EQ(driver.press(1), 1);
  EXPECT_EQ(dialog.accepted, 1);
  // Three refused presses left three messages; the accepted one added none.
  EXPECT_EQ(warnings().size(), 3u);
}

TEST_F(PlatformFixture, DisabledFieldsAreStillChecked) {
  SampleDialog dialog;
  DialogDriver driver(dialog);
  driver.type(12, "2");
  driver.click(31);
  EXPECT_FALSE(driver.enabled(12));
  driver.up(12);  // a disabled arrow does nothing
  // The text is not even reformatted: a working arrow would have left "2.000".
  EXPECT_EQ(driver.text(12), "2");
  EXPECT_FALSE(driver.press(1).has_value());
  EXPECT_EQ(warnings(), std::vector<std::string>{"found too large value of a ratio"});
}

TEST_F(PlatformFixture, AcceptCanKeepTheDialogOpen) {
  SampleDialog dialog;
  dialog.refuseAccept = true;
  DialogDriver driver(dialog);
  EXPECT_FALSE(driver.press(1).has_value());
  EXPECT_EQ(warnings(), std::vector<std::string>{"refused by accept"});
  // The refusal leaves the dialog usable, and the same unchanged fields go through on the next
  // press.
  dialog.refuseAccept = false;
  EXPECT_EQ(driver.press(1), 1);
}

TEST_F(PlatformFixture, CancelClosesWithoutChecks) {
  SampleDialog dialog;
  DialogDriver driver(dialog);
  // 0 is below the minimum of 100, so a check would have left a message.
  driver.type(10, "0");
  EXPECT_EQ(driver.press(2), 2);
  // Closing the dialog without a button gives the same result as its Close button.
  EXPECT_EQ(driver.cancel(), 2);
  EXPECT_TRUE(platform_.messages().empty());
  EXPECT_EQ(dialog.accepted, 0);
}

TEST_F(PlatformFixture, LiveParsingInDialogs) {
  SampleDialog dialog;
  DialogDriver driver(dialog);
  driver.type(10, "123.4");
  EXPECT_DOUBLE_EQ(driver.value(10), 123.4);
  // The value drops to 0 at once. The text is refused later, when the Check button is pressed,
  // because that looks at the text and not at this value.
  driver.type(10, "x");
  EXPECT_DOUBLE_EQ(driver.value(10), 0.0);
}

TEST_F(PlatformFixture, RadioGroupsAndCombos) {
  SampleDialog dialog;
  DialogDriver driver(dialog);
  EXPECT_TRUE(driver.checked(32));
  EXPECT_FALSE(driver.checked(31));
  driver.click(31);
  EXPECT_TRUE(driver.checked(31));
  EXPECT_FALSE(driver.checked(32));
  EXPECT_EQ(dialog.radioValue(1), 0);
  driver.select(33, 1);
  EXPECT_EQ(driver.selection(33), 1);
  // An index past the end leaves the selection alone and sends no command, which is why 33 appears
  // once in the list below.
  driver.select(33, 5);  // no such item
  EXPECT_EQ(driver.selection(33), 1);
  driver.click(30);
  EXPECT_TRUE(driver.checked(30));
  EXPECT_EQ(dialog.commands, (std::vector<int>{31, 33, 30}));
}

TEST_F(PlatformFixture, BrowseButtonFillsItsEdit) {
  SampleDialog dialog;
  DialogDriver driver(dialog);
  driver.type(40, "a.fit");
  // Typing has itself reported a change of field 40; dropping that record leaves the ones caused
  // by the browse button.
  dialog.textChanges.clear();

  // Answers are queued before the press, since the file dialog takes its answer during the call.
  platform_.fileAnswers.push_back({false, ""});  // cancelled
  EXPECT_FALSE(driver.press(41).has_value());
  EXPECT_EQ(driver.text(40), "a.fit");
  EXPECT_TRUE(dialog.textChanges.empty());

  platform_.fileAnswers.push_back({true, "/tmp/b.fit"});
  // The new path is exactly ten characters long, so it just fits the edit's limit. Filling it in
  // reports a text change as typing does, once.
  driver.press(41);
  EXPECT_EQ(driver.text(40), "/tmp/b.fit");
  EXPECT_EQ(dialog.textChanges, std::vector<int>{40});
  EXPECT_EQ(dialog.browseCalls, 2);

  // Longer texts than the edit takes are cut to its length.
  driver.type(40, "0123456789abc");
  EXPECT_EQ(driver.text(40), "0123456789");
}

TEST_F(PlatformFixture, NestedDialogRunsOnThePlatform) {
  int innerSeen = 0;
  // Stands in for the user of the nested dialog. What it returns becomes the result of
  // runModalDialog() inside onCommand().
  platform_.dialogScript = [&](DialogModel& inner) {
    ++innerSeen;
    DialogDriver d(inner);
    EXPECT_EQ(d.text(10), "150.0");  // created before the script runs
    d.type(10, "110");
    // Dereferencing is valid because 110 is in range and the other fields keep their valid initial
    // values, so the press does close the dialog.
    return *d.press(1);
  };
  SampleDialog dialog;
  DialogDriver driver(dialog);
  driver.type(10, "180");
  EXPECT_FALSE(driver.press(50).has_value());
  EXPECT_EQ(innerSeen, 1);
  EXPECT_EQ(dialog.innerResult, 1);
  // The inner dialog's 110 has not reached the outer field.
  EXPECT_EQ(driver.text(10), "180");
}

// After typing 99 the value is still the 178 from onCreate(). Clicking the arrow of another field
// reads it in, but neither typing nor an arrow marks the page as changed; the click on the check
// box does.
TEST_F(PlatformFixture, PageKeepsTypedTextUntilANotification) {
  SamplePage page("one");
  DialogDriver driver(page);
  driver.type(10, "99");
  EXPECT_DOUBLE_EQ(driver.value(10), 178.0);
  EXPECT_FALSE(page.changed());  // typing does not enable Apply
  driver.up(11);                 // a notification reads every field
  EXPECT_DOUBLE_EQ(driver.value(10), 99.0);
  EXPECT_FALSE(page.changed());
  driver.click(30);
  EXPECT_TRUE(page.changed());
}

TEST_F(PlatformFixture, PageStoresNothingWhenACheckFails) {
  SamplePage page("one");
  DialogDriver driver(page);
  driver.type(10, "99");
  EXPECT_FALSE(page.apply());
  EXPECT_EQ(warnings(), std::vector<std::string>{"found too small value of a human height"});
  EXPECT_EQ(page.stores, 0);
  // A refused apply() calls onApplyFailed() once and skips store().
  EXPECT_EQ(page.failures, 1);
  platform_.clearRecords();
  driver.type(10, "5abc");  // never read as its leading digits
  EXPECT_FALSE(page.apply());
  EXPECT_EQ(warnings(), std::vector<std::string>{"found a text that is not a number for a human height"});
  EXPECT_EQ(page.failedField(), 10);
  // 250 is the maximum itself and is accepted.
  driver.type(10, "250");
  EXPECT_TRUE(page.apply());
  EXPECT_EQ(page.stores, 1);
  EXPECT_DOUBLE_EQ(page.storedHeight, 250.0);
  EXPECT_FALSE(page.find(10)->modified);
}

// The sheet owns the pages, and the raw pointers stay usable as long as it lives. They are taken
// before the moves, because a moved-from unique_ptr holds null.
struct SheetCase : PlatformFixture {
  SheetCase() : sheet("sheet") {
    auto a = std::make_unique<SamplePage>("a");
    auto b = std::make_unique<SamplePage>("b");
    auto c = std::make_unique<SamplePage>("c");
    pages = {a.get(), b.get(), c.get()};
    sheet.addPage(std::move(a));
    sheet.addPage(std::move(b));
    sheet.addPage(std::move(c));
  }
  SheetModel sheet;
  std::vector<SamplePage*> pages;
};

TEST_F(SheetCase, PagesAreCreatedOnTheirFirstVisitOnly) {
  // Making the driver opens the sheet, which creates page 0 and leaves the others alone until they
  // are visited.
  SheetDriver driver(sheet);
  EXPECT_TRUE(pages[0]->created());
  EXPECT_FALSE(pages[1]->created());
  driver.page(1);
  driver.page(0);
  driver.page(1);
  EXPECT_EQ(pages[1]->creations, 1);
  EXPECT_FALSE(pages[2]->created());
  EXPECT_EQ(driver.ok(), 1);
  EXPECT_EQ(pages[0]->stores, 1);
  EXPECT_EQ(pages[1]->stores, 1);
  EXPECT_EQ(pages[2]->stores, 0);  // never visited: neither checked nor stored
  EXPECT_EQ(pages[2]->failures, 0);
}

TEST_F(SheetCase, RefusedPageKeepsTheSheetOpenThereAndOtherPagesStore) {
  SheetDriver driver(sheet);
  driver.page(1).type(10, "99");
  driver.page(2).type(11, "0");
  // A refusal does not stop the pass over the remaining pages: both bad pages warn, and page 0,
  // valid and already created, is stored.
  EXPECT_EQ(driver.ok(), kSheetStaysOpen);
  EXPECT_EQ(warnings(),
            (std::vector<std::string>{"found too small value of a human height", "found too small value of a count"}));
  EXPECT_EQ(pages[0]->stores, 1);
  EXPECT_EQ(pages[1]->stores, 0);
  EXPECT_EQ(pages[2]->stores, 0);
  // The first refused page is shown with its field, and keeps what was typed.
  EXPECT_EQ(sheet.currentPage(), 1);
  EXPECT_EQ(sheet.refusedField(), 10);
  EXPECT_EQ(sheet.page(1).text(10), "99");
  // A text that is not a number keeps the sheet open on its page as well.
  platform_.clearRecords();
  driver.page(1).type(10, "180");
  driver.page(2).type(11, "abc");
  EXPECT_EQ(driver.ok(), kSheetStaysOpen);
  EXPECT_EQ(warnings(), std::vector<std::string>{"found a text that is not a number for a count"});
  EXPECT_EQ(sheet.currentPage(), 2);
  EXPECT_EQ(sheet.refusedField(), 11);
  EXPECT_EQ(sheet.page(2).text(11), "abc");
  // Corrected, the next OK closes.
  driver.page(1).type(10, "180");
  driver.page(2).type(11, "3");
  EXPECT_EQ(driver.ok(), 1);
  EXPECT_EQ(pages[1]->stores, 2);  // once with the OK that "abc" refused
  EXPECT_EQ(pages[2]->stores, 1);
  // Apply shows the refused page the same way.
  driver.page(0).type(10, "99");
  driver.page(2);
  driver.apply();
  EXPECT_EQ(sheet.currentPage(), 0);
  EXPECT_EQ(sheet.refusedField(), 10);
}

TEST_F(SheetCase, ApplyButtonFollowsClicksNotTyping) {
  SheetDriver driver(sheet);
  driver.page(0).type(10, "200");
  EXPECT_FALSE(driver.applyEnabled());
  driver.page(1).click(30);
  EXPECT_TRUE(driver.applyEnabled());
  driver.apply();
  EXPECT_FALSE(driver.applyEnabled());
  // The click was on page 1, but Apply goes through all visited pages and reads the text typed on
  // page 0 as well.
  EXPECT_EQ(pages[0]->stores, 1);
  EXPECT_DOUBLE_EQ(pages[0]->storedHeight, 200.0);
  EXPECT_EQ(pages[1]->stores, 1);
  EXPECT_EQ(driver.cancel(), 0);
  EXPECT_EQ(pages[0]->stores, 1);  // cancel applies nothing more
}

TEST_F(SheetCase, DriverFindsThePageOfAControl) {
  // Control 10 is on all three pages; the first match wins. The search works before the sheet is
  // opened.
  EXPECT_EQ(sheet.pageOf(10), 0);
  EXPECT_EQ(sheet.pageOf(999), -1);
  SheetDriver driver(sheet);
  driver.type(10, "120");
  EXPECT_EQ(sheet.currentPage(), 0);
  EXPECT_EQ(driver.text(10), "120");
}

TEST_F(PlatformFixture, RunModalSheetOpensAndUsesTheScript) {
  SheetModel sheet("s");
  sheet.addPage(std::make_unique<SamplePage>("a"));
  int seen = 0;
  // The sheet is already open with its first page created when the script runs, and the script's
  // return value becomes the result of runModalSheet().
  platform_.sheetScript = [&](SheetModel& s) {
    ++seen;
    EXPECT_TRUE(s.isOpen());
    EXPECT_TRUE(s.page(0).created());
    return SheetDriver(s).ok();
  };
  EXPECT_EQ(runModalSheet(sheet), 1);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(platform_.calls().back(), "runPropertySheet");
}

}  // namespace
}  // namespace velkora::platform
