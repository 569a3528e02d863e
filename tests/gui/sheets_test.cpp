// The three sheets and the prediction dialog rendered with Qt (offscreen):
// open, click a spin arrow, type an invalid value, press OK or the dialog's
// button, and check the warning and what was stored. The first page of each
// sheet is saved as a screenshot under artifacts/ of the build folder.

#include "profile/sheets.h"

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "activity/analysed_fit_commands.h"
#include "activity/express_source_data.h"
#include "artifacts_dir.h"
#include "desktop/dialog_renderer.h"
#include "fit_tools/convert_fit_file.h"
#include "logic/main_window.h"
#include "profile/page_fixture.h"
#include "profile/pages_running_gear.h"
#include "simulation/coasting_dialog.h"
#include "simulation/cornering.h"
#include "simulation/motion_dialog.h"
#include "simulation/simulation_dialogs.h"

namespace velkora::profile {
namespace {

// Drives the property sheets and dialogs as real Qt widgets, from the controls down to the stored
// settings. Each test queues its steps with whenShown and then enters runPropertySheetWidget or
// runDialogWidget, which blocks in a modal event loop where those steps run. The steps find
// controls by id, change them and must close the window themselves, since the modal call returns
// only then. What can be seen only while the window is open is copied into locals captured by
// reference; these, the return code, the warnings and the working settings are checked after the
// call.
template <typename T>
T* child(QWidget* window, int id) {
  // The widgets carry their control id in the object name, so id 1111 is looked up as "c1111". The
  // search goes through all descendants, so controls on tab pages that are not showing are found
  // too.
  T* w = window->findChild<T*>(QStringLiteral("c%1").arg(id));
  // A function that returns a value cannot use ASSERT, so a missing control, or one of another
  // class than T, is reported here and still comes back as null.
  EXPECT_NE(w, nullptr) << "control " << id;
  return w;
}

// Types as a user would: the old text is selected and replaced key by key.
void typeInto(QWidget* widget, const QString& text) {
  // The widget is either a line edit itself or, like a spin box, contains one that receives the
  // keys.
  QLineEdit* edit = qobject_cast<QLineEdit*>(widget);
  if (!edit) edit = widget->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  edit->selectAll();
  for (QChar ch : text) {
    // The key code is 0 because a line edit inserts the text of the event, not its code. The first
    // key replaces the selection and the others append. An empty text sends no key at all and
    // leaves the old value standing.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(edit, &release);
  }
}

void saveScreenshot(QWidget* window, const char* name) {
  // Pending layout and paint events are handled first, so that the picture shows the window in its
  // final arrangement, for instance just after a change of tab.
  QApplication::processEvents();
  EXPECT_TRUE(window->grab().save(velkora::testing::artifactsDir() + "/" + name)) << name;
}

// Adds the modal-window helpers to the page fixture, which supplies the working settings, the
// recorded warnings and the change flags the tests compare.
class QtSheetTest : public testing::PageTest {
 protected:
  void SetUp() override {
    // Widgets cannot exist without the application object. A failure here ends SetUp, and gtest
    // then does not run the test body.
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    PageTest::SetUp();
  }

  // Runs `steps` on the modal window once it is shown.
  void whenShown(std::function<void(QWidget*)> steps) {
    // A zero timer fires only when an event loop runs, so whenShown has to be called before the
    // modal call, whose loop then runs the steps. The steps object is copied into the timer, but
    // the locals it refers to must live until the modal call returns.
    QTimer::singleShot(0, [steps] {
      QWidget* window = QApplication::activeModalWidget();
      ASSERT_NE(window, nullptr);
      steps(window);
    });
  }

  static void pressOk(QWidget* window) {
    // click() runs the connected handlers before it returns, so the next line can already see
    // whether the window closed or refused.
    window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  }
};

// Follows one sheet through a refused OK and an accepted one. Values are entered on three tabs,
// the crank length of 99 is refused, and after it is corrected to 170 the second OK stores
// everything and the sheet returns 1.
TEST_F(QtSheetTest, ProfileSheet) {
  auto sheet = makeProfileSheet();
  bool applyAfterTyping = true;
  bool applyAfterClick = false;
  bool refusedOpen = false;
  int refusedTab = -1;
  bool refusedFocus = false;
  QString refusedText;
  double crankWhileOpen = 0;
  whenShown([&](QWidget* window) {
    EXPECT_EQ(window->windowTitle(), "profile");
    saveScreenshot(window, "sheet_profile.png");
    QPushButton* apply = window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply);
    auto* height = child<QAbstractSpinBox>(window, 1111);
    height->stepUp();
    EXPECT_EQ(height->text(), "179.0");
    auto* tabs = window->findChild<QTabWidget*>();
    tabs->setCurrentIndex(2);  // shift
    saveScreenshot(window, "sheet_profile_shift.png");
    typeInto(child<QAbstractSpinBox>(window, 1312), "99");
    // Apply is sampled here, after an arrow click and typing, and again after the combo box choice
    // below, because only the second kind of change is expected to enable it.
    applyAfterTyping = apply->isEnabled();

    tabs->setCurrentIndex(0);
    EXPECT_FALSE(child<QAbstractSpinBox>(window, 1113)->isEnabled());  // drop position
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // emits it itself. The choice must reach both the stored riding position, 3, and the torso
    // angle of 41.0 shown in the disabled field.
    child<QComboBox>(window, 1131)->activated(3);                      // bracket
    EXPECT_EQ(child<QAbstractSpinBox>(window, 1113)->text(), " 41.0");
    applyAfterClick = apply->isEnabled();
    tabs->setCurrentIndex(1);  // equip
    child<QCheckBox>(window, 1221)->click();
    pressOk(window);
    // "shift" refused its crank length: the sheet stays open there, with the
    // field focused and the typed values kept.
    refusedOpen = window->isVisible();
    // The OK was pressed on tab 1, so finding tab 2 current shows that the refusal itself moved
    // the sheet to the page at fault.
    refusedTab = tabs->currentIndex();
    refusedFocus = window->focusWidget() == child<QAbstractSpinBox>(window, 1312);
    refusedText = child<QAbstractSpinBox>(window, 1312)->text();
    // Read between the two OKs: the crank length must still be the old 172.5, not the refused 99.
    crankWhileOpen = working().crankLength;
    typeInto(child<QAbstractSpinBox>(window, 1312), "170");
    pressOk(window);
  });
  EXPECT_EQ(platform::qt::runPropertySheetWidget(*sheet, nullptr), 1);
  EXPECT_FALSE(applyAfterTyping);  // arrows and typing do not enable Apply
  EXPECT_TRUE(applyAfterClick);
  EXPECT_TRUE(refusedOpen);
  EXPECT_EQ(refusedTab, 2);
  EXPECT_TRUE(refusedFocus);
  EXPECT_EQ(refusedText, "99");
  EXPECT_DOUBLE_EQ(crankWhileOpen, 172.5);
  // Exactly one warning is expected, so the second OK, with 170 in the field, must add none.
  EXPECT_EQ(warnings(), std::vector<std::string>{"found too small value of a crank length"});
  EXPECT_DOUBLE_EQ(working().bodyHeight, 179.0);
  EXPECT_EQ(working().ridingPosition, 3);
  EXPECT_DOUBLE_EQ(working().torsoAngle, 41.0);
  EXPECT_DOUBLE_EQ(working().crankLength, 170.0);
  EXPECT_EQ(working().weightExceptWheels, 0);
  EXPECT_TRUE(profileChanged());
}

// Shows that OK stores page by page: the refused "course" page keeps its old values while the
// peloton page is stored, and a later Cancel does not take the stored page back.
TEST_F(QtSheetTest, ConditionSheet) {
  auto sheet = makeConditionSheet();
  int refusedTab = -1;
  bool refusedFocus = false;
  whenShown([&](QWidget* window) {
    EXPECT_EQ(window->windowTitle(), "condition");
    saveScreenshot(window, "sheet_condition.png");
    EXPECT_FALSE(child<QAbstractSpinBox>(window, 1924)->isEnabled());
    auto* altitude = child<QAbstractSpinBox>(window, 1922);
    typeInto(altitude, "999");
    // The arrow starts from the typed text, so 999 becomes 1000.
    altitude->stepUp();  // 1000 m, and the pressure follows
    typeInto(child<QAbstractSpinBox>(window, 1923), "15");
    // One step up and one down leave the typed 15 as it was, but run the arrow handling that
    // updates the dependent field.
    child<QAbstractSpinBox>(window, 1923)->stepUp();
    child<QAbstractSpinBox>(window, 1923)->stepDown();
    // The disabled pressure field is computed: 898.7 hPa is what the standard atmosphere gives at
    // 1000 m.
    EXPECT_EQ(child<QAbstractSpinBox>(window, 1924)->text(), "898.7");
    typeInto(child<QAbstractSpinBox>(window, 1925), "39");
    window->findChild<QTabWidget*>()->setCurrentIndex(1);
    // Radio buttons exclude each other, so checking 11942 must also clear 11941.
    child<QRadioButton>(window, 11942)->click();
    EXPECT_TRUE(child<QRadioButton>(window, 11942)->isChecked());
    EXPECT_FALSE(child<QRadioButton>(window, 11941)->isChecked());
    child<QAbstractSpinBox>(window, 11953)->stepUp();
    pressOk(window);
    // Back on "course" with the BPN focused; Cancel then leaves it unstored.
    refusedTab = window->findChild<QTabWidget*>()->currentIndex();
    refusedFocus = window->focusWidget() == child<QAbstractSpinBox>(window, 1925);
    window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  });
  // The result is 0 because Cancel closed the sheet, although part of its values had been stored
  // by the earlier OK.
  EXPECT_EQ(platform::qt::runPropertySheetWidget(*sheet, nullptr), 0);
  EXPECT_EQ(refusedTab, 0);
  EXPECT_TRUE(refusedFocus);
  EXPECT_EQ(warnings(), std::vector<std::string>{"found too small value of the BPN"});
  // The altitude field held a valid 1000, yet the old 50.0 remains: one refused field keeps its
  // whole page from being stored.
  EXPECT_DOUBLE_EQ(working().altitude, 50.0);  // "course" stored nothing
  EXPECT_EQ(working().pelotonMode, 1);
  EXPECT_EQ(working().pelotonNumber, 11);
  EXPECT_TRUE(conditionChanged());
}

// Covers a value that is refused although its field is disabled, and the storing of the pages
// around it. The interval of 0.5 on tab 1 fails, while the settings changed on the first and the
// seventh tab are stored by the same OK.
TEST_F(QtSheetTest, PreferenceSheet) {
  auto sheet = makePreferenceSheet();
  int refusedTab = -1;
  whenShown([&](QWidget* window) {
    EXPECT_EQ(window->windowTitle(), "preference");
    saveScreenshot(window, "sheet_preference.png");
    auto* efficiency = child<QAbstractSpinBox>(window, 2121);
    efficiency->stepDown();
    EXPECT_EQ(efficiency->text(), "0.199");
    child<QCheckBox>(window, 2111)->click();
    auto* tabs = window->findChild<QTabWidget*>();
    tabs->setCurrentIndex(1);
    auto* interval = child<QAbstractSpinBox>(window, 2222);
    EXPECT_FALSE(interval->isEnabled());
    // The interval can be edited only while "input" is chosen, so the test switches there to type
    // and then back.
    child<QRadioButton>(window, 2214)->click();  // "input"
    EXPECT_TRUE(interval->isEnabled());
    typeInto(interval, "0.5");
    child<QRadioButton>(window, 2213)->click();  // back to "auto": still checked
    EXPECT_FALSE(interval->isEnabled());
    tabs->setCurrentIndex(6);
    EXPECT_FALSE(child<QAbstractSpinBox>(window, 2722)->isEnabled());
    child<QCheckBox>(window, 2712)->click();
    EXPECT_TRUE(child<QAbstractSpinBox>(window, 2722)->isEnabled());
    pressOk(window);
    // OK was pressed on tab 6, so tab 1 here means that the refusal switched the page.
    refusedTab = tabs->currentIndex();
    window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  });
  EXPECT_EQ(platform::qt::runPropertySheetWidget(*sheet, nullptr), 0);
  EXPECT_EQ(refusedTab, 1);  // the refused interval is disabled: no focus to give
  EXPECT_EQ(warnings(), std::vector<std::string>{"found too large value of a recording interval"});
  EXPECT_DOUBLE_EQ(working().energyEfficiency, 0.199);
  EXPECT_EQ(working().useFtpForTraining, 1u);
  EXPECT_EQ(working().gpsLimitPowerPrediction, 1u);
  // The old interval of 0.01 stays, since the 0.5 was refused.
  EXPECT_DOUBLE_EQ(working().recordingInterval[1], 0.01);
  // Storing preferences must not mark the profile as changed, even though two pages were stored.
  EXPECT_FALSE(profileChanged());
}

// Here Cancel comes without an OK before it, so nothing at all may be stored, unlike in the sheets
// above that were refused first.
TEST_F(QtSheetTest, CancelStoresNothing) {
  auto sheet = makeProfileSheet();
  bool firstFieldFocused = false;
  bool nextPageFirstField = false;
  whenShown([&](QWidget* window) {
    // Lets the events of showing the window finish, so that the starting focus is settled before
    // it is read.
    QApplication::processEvents();
    // The focus starts in the first field, not on the buttons, and so on
    // every page visited.
    firstFieldFocused = window->focusWidget() == child<QAbstractSpinBox>(window, 1111);
    window->findChild<QTabWidget*>()->setCurrentIndex(2);
    nextPageFirstField = window->focusWidget() == child<QAbstractSpinBox>(window, 1311);
    window->findChild<QTabWidget*>()->setCurrentIndex(0);
    // Changes a value so that Cancel has something to discard.
    child<QAbstractSpinBox>(window, 1112)->stepUp();
    window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  });
  EXPECT_EQ(platform::qt::runPropertySheetWidget(*sheet, nullptr), 0);
  EXPECT_TRUE(firstFieldFocused);
  EXPECT_TRUE(nextPageFirstField);
  EXPECT_DOUBLE_EQ(working().bodyWeight, 60.0);
  EXPECT_FALSE(profileChanged());
}

TEST_F(QtSheetTest, AssistRangesLineUpWithoutEmptyRows) {
  auto sheet = makeProfileSheet();
  int assistPage = -1;
  // The page is found by its title, so the test does not depend on the order of the tabs. If no
  // page matches, the index stays -1 and the test stops before a window opens.
  for (int i = 0; i < sheet->pageCount(); ++i)
    if (sheet->page(i).title() == "e-Assist") assistPage = i;
  ASSERT_GE(assistPage, 0);
  std::vector<int> endLefts, ratioLefts, gaps;
  whenShown([&](QWidget* window) {
    window->findChild<QTabWidget*>()->setCurrentIndex(assistPage);
    QApplication::processEvents();
    // Positions are mapped to the window, so fields in different containers can be compared.
    // Asking for a plain QWidget accepts a control of any class.
    const auto top = [&](int id) { return child<QWidget>(window, id)->mapTo(window, QPoint(0, 0)); };
    // The range end and ratio fields of the three ranges.
    for (const auto& [end, ratio] : {std::pair{1832, 1833}, {1834, 1835}, {1836, 1837}}) {
      endLefts.push_back(top(end).x());
      ratioLefts.push_back(top(ratio).x());
      // The vertical distance from a range's end to its ratio. An extra empty row in one range
      // would make its gap larger than that of the first.
      gaps.push_back(top(ratio).y() - top(end).y());
    }
    saveScreenshot(window, "sheet_profile_assist.png");
    window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  });
  platform::qt::runPropertySheetWidget(*sheet, nullptr);
  // The loop below indexes these vectors, and they stay empty if the steps never ran.
  ASSERT_EQ(endLefts.size(), 3u);
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(endLefts[i], endLefts[0]) << i;
    EXPECT_EQ(ratioLefts[i], ratioLefts[0]) << i;
    // No empty row between the end of a range and its ratio.
    EXPECT_EQ(gaps[i], gaps[0]) << i;
  }
}

// The dialog's button validates first and closes only when the values pass. With 40 spokes it
// warns and stays open; with 36 it closes with 1 and stores the count under the index given to the
// constructor.
TEST_F(QtSheetTest, PredictionDialogStaysOpenUntilItsValuesPass) {
  WheelPredictionDialog dialog(1);
  bool stayedOpen = false;
  whenShown([&](QWidget* window) {
    EXPECT_EQ(window->windowTitle(), "predict wheel resist");
    saveScreenshot(window, "dialog_predict_wheel_resist.png");
    typeInto(child<QAbstractSpinBox>(window, 1452), "40");
    child<QPushButton>(window, 1)->click();
    stayedOpen = window->isVisible();
    child<QAbstractSpinBox>(window, 1452)->stepDown();  // 39: still refused
    // From 39 three steps down give 36. The 39 is never submitted, which is why only one warning
    // is expected.
    child<QAbstractSpinBox>(window, 1452)->stepBy(-3);
    EXPECT_EQ(child<QAbstractSpinBox>(window, 1452)->text(), "36");
    child<QPushButton>(window, 1)->click();
  });
  EXPECT_EQ(platform::qt::runDialogWidget(dialog, nullptr), 1);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(warnings(), std::vector<std::string>{"found too large value of a spoke count"});
  EXPECT_EQ(working().spokeCount[1], 36);
}

// Left edge of a field on the screen.
int fieldLeft(QWidget* window, int id) {
  QWidget* field = child<QWidget>(window, id);
  // The result is measured from the window's own left edge. A missing field gives -1, which then
  // differs from the column of the others.
  return field ? field->mapTo(window, QPoint(0, 0)).x() : -1;
}

TEST_F(QtSheetTest, FormsLineUpTheirFieldsAndShowReadOnlyFieldsAsSuch) {
  // The course page: fields inside and outside the group boxes share one
  // column, and so do their units.
  auto sheet = makeConditionSheet();
  std::vector<int> courseLefts;
  bool readOnlyLooksSo = false;
  QString pressureUnit;
  whenShown([&](QWidget* window) {
    for (int id : {1921, 1922, 1923, 1924, 1925}) courseLefts.push_back(fieldLeft(window, id));
    const auto units = window->findChildren<QLabel*>();
    for (QLabel* unit : units) {
      // The text stays empty unless some label reads exactly "hPa", so the later comparison
      // doubles as a check that the unit is shown.
      if (unit->text() == QLatin1String("hPa")) pressureUnit = unit->text();
    }
    window->findChild<QTabWidget*>()->setCurrentIndex(1);
    auto* ratio = child<QLineEdit>(window, 11955);
    // Three signs together: the field takes no typing, is skipped by the focus, and has the
    // background of the page instead of that of an input field.
    readOnlyLooksSo = ratio->isReadOnly() && ratio->focusPolicy() == Qt::NoFocus &&
                      ratio->palette().color(QPalette::Base) == ratio->palette().color(QPalette::Window);
    saveScreenshot(window, "sheet_condition_peloton.png");
    window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  });
  platform::qt::runPropertySheetWidget(*sheet, nullptr);
  ASSERT_EQ(courseLefts.size(), 5u);
  for (int left : courseLefts) EXPECT_EQ(left, courseLefts.front());
  EXPECT_EQ(pressureUnit, "hPa");
  EXPECT_TRUE(readOnlyLooksSo);
}

TEST_F(QtSheetTest, DialogScreenshotsAndRangeTips) {
  struct Shot {
    const char* file;
    // A factory instead of a finished dialog, so that each one is built in its own turn and under
    // its own trace.
    std::function<std::unique_ptr<platform::DialogModel>()> make;
  };
  const Shot shots[] = {
      {"dialog_express_source_data.png",
       [this] { return std::make_unique<ExpressSourceDataDialog>(working(), working(), 1); }},
      {"dialog_power_and_velocity.png", [] { return std::make_unique<PowerVelocityDialog>(); }},
      {"dialog_critical_cornering.png", [] { return std::make_unique<CriticalCorneringDialog>(); }},
      {"dialog_cadence_theory.png", [] { return std::make_unique<CadenceTheoryDialog>(); }},
      {"dialog_acceleration.png", [] { return std::make_unique<MotionDialog>(accelerationDialogSpec()); }},
      {"dialog_inclination_and_velocity.png", [] { return std::make_unique<CoastingDialog>(); }},
  };
  for (const Shot& shot : shots) {
    SCOPED_TRACE(shot.file);
    std::unique_ptr<platform::DialogModel> dialog = shot.make();
    int tipped = 0;
    int numbers = 0;
    whenShown([&](QWidget* window) {
      saveScreenshot(window, shot.file);
      for (QAbstractSpinBox* field : window->findChildren<QAbstractSpinBox*>()) {
        ++numbers;
        if (field->toolTip().startsWith(QLatin1String("from "))) ++tipped;
      }
      // Escape closes each dialog whatever its buttons are, so one set of steps serves them all.
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(window, &escape);
    });
    platform::qt::runDialogWidget(*dialog, nullptr);
    // Without this a dialog in which no number field was found would pass, as 0 tips equal 0
    // fields.
    EXPECT_GT(numbers, 0);
    EXPECT_EQ(tipped, numbers);
  }
}

// A read-only line as the About box has it.
class ReadOnlyLine : public platform::DialogModel {
 public:
  // The line is created empty and gets its text in onCreate, so the text arrives through
  // setEditText.
  explicit ReadOnlyLine(std::string text) : DialogModel("about"), text_(std::move(text)) {
    addReadOnly(111, "");
    addButton(1, "continue", platform::ButtonRole::Close, 1);
  }

 protected:
  void onCreate() override { setEditText(111, text_); }

 private:
  std::string text_;
};

TEST_F(QtSheetTest, ReadOnlyLineShowsItsTextFromTheFirstLetter) {
  for (const std::string& text : {aboutText(), std::string("Velkora version 0.1.0, a longer line of text")}) {
    SCOPED_TRACE(text);
    ReadOnlyLine dialog(text);
    int cursor = -1;
    int width = 0;
    int needed = 0;
    int firstLetterX = -1;
    whenShown([&](QWidget* window) {
      auto* line = child<QLineEdit>(window, 111);
      ASSERT_NE(line, nullptr);
      QApplication::processEvents();
      // QLineEdit puts the cursor at the end when its text is set, which would scroll the start of
      // a long text out of sight, so position 0 has to be established on purpose.
      cursor = line->cursorPosition();
      width = line->width();
      needed = line->fontMetrics().horizontalAdvance(QString::fromStdString(text));
      // With the cursor at 0 its rectangle marks where the first letter begins; a negative x would
      // mean that the text is scrolled to the left.
      firstLetterX = line->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
      if (text == aboutText()) saveScreenshot(window, "dialog_about.png");
      child<QPushButton>(window, 1)->click();
    });
    EXPECT_EQ(platform::qt::runDialogWidget(dialog, nullptr), 1);
    EXPECT_EQ(cursor, 0);
    // The width must exceed that of the text, because the line's frame and margins take some of
    // it.
    EXPECT_GT(width, needed);
    EXPECT_GE(firstLetterX, 0);
  }
}

TEST_F(QtSheetTest, TitlesPathFieldsAndBrowseButtonsShowWhole) {
  struct Shot {
    const char* file;
    std::function<std::unique_ptr<platform::DialogModel>()> make;
    // The ids to measure. Both lists may be empty, as for the first dialog, and then only the
    // title is checked.
    std::vector<int> pathFields;
    std::vector<int> browseButtons;
  };
  const Shot shots[] = {
      {"dialog_inclination_title.png", [] { return std::make_unique<CoastingDialog>(); }, {}, {}},
      {"dialog_convert.png",
       [] { return std::make_unique<fit_tools::ConvertDialog>(); },
       {fit_tools::ConvertDialog::kSource, fit_tools::ConvertDialog::kDestination},
       {fit_tools::ConvertDialog::kBrowseSource, fit_tools::ConvertDialog::kBrowseDestination}},
      {"dialog_create_analysed.png",
       [this] { return std::make_unique<CreateAnalysedFitDialog>(working(), working()); },
       {CreateAnalysedFitDialog::kDestination},
       {CreateAnalysedFitDialog::kBrowse}},
      {"dialog_at_one_stroke.png",
       [this] { return std::make_unique<AtOneStrokeDialog>(working(), working()); },
       {AtOneStrokeDialog::kSource, AtOneStrokeDialog::kDestination},
       {AtOneStrokeDialog::kBrowseSource, AtOneStrokeDialog::kBrowseDestination}},
  };
  for (const Shot& shot : shots) {
    SCOPED_TRACE(shot.file);
    std::unique_ptr<platform::DialogModel> dialog = shot.make();
    whenShown([&](QWidget* window) {
      saveScreenshot(window, shot.file);
      // The title must fit with 100 pixels to spare, as a title bar holds more than the text.
      EXPECT_GE(window->width(), window->fontMetrics().horizontalAdvance(window->windowTitle()) + 100);
      for (int id : shot.pathFields) {
        auto* field = child<QLineEdit>(window, id);
        ASSERT_NE(field, nullptr);
        // An ordinary path shows whole.
        EXPECT_GE(field->width(), field->fontMetrics().horizontalAdvance(
                                      QStringLiteral("/home/rider/rides/2026/morning_ride_0123.fit")));
      }
      for (int id : shot.browseButtons) {
        auto* button = child<QPushButton>(window, id);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QLatin1String(platform::kBrowseLabel));
      }
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(window, &escape);
    });
    platform::qt::runDialogWidget(*dialog, nullptr);
  }
}

// Escape has its own result, 2, and skips validation: the typed 5 raises no message and the old
// rim depth of 50 stays.
TEST_F(QtSheetTest, EscapeCancelsTheDialog) {
  WheelPredictionDialog dialog(0);
  whenShown([&](QWidget* window) {
    typeInto(child<QAbstractSpinBox>(window, 1451), "5");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window, &escape);
  });
  EXPECT_EQ(platform::qt::runDialogWidget(dialog, nullptr), 2);
  EXPECT_TRUE(platform_.messages().empty());
  EXPECT_EQ(working().rimDepth[0], 50);
}

}  // namespace
}  // namespace velkora::profile
