#pragma once
// Models of modal dialogs and property sheets: the logic of every input
// dialog and property page of the program, without any window system. The Qt
// layer renders a model as a form (platform/qt/dialog_renderer.cpp); the
// headless layer drives it by control id (platform/headless/dialog_driver.h).
// Both only call the "user events" below and read the controls back, so a
// dialog behaves the same on screen and in a test.
//
// How to write a dialog or a page
// --------------------------------
// Derive from DialogModel. In the constructor declare the controls in the
// order they appear on the form (headings, groups, fields, check boxes, radio
// buttons, combo boxes, buttons); ids are the control ids of the dialog's
// template. Then override the hooks you need:
//
//   onCreate()       load the staging copy: put the initial values into the
//                    controls with setValue / setChecked / setRadioValue /
//                    setSelection / setEditText. Called once, when the dialog
//                    is shown (a property page: when it is first visited).
//   onRefresh()      enable rules and shown values that follow other values
//                    (setEnabled, setValue of a computed field, setText of a
//                    static). Called after onCreate and after every
//                    notification (arrow click, command, apply, page change;
//                    in dialogs with live parsing also after every keystroke).
//   onCommand(id)    a check box or radio button was clicked, a combo box
//                    selection was made, or an action button was pressed.
//                    The control already shows its new state.
//   onTextChanged(id) the text of an edit changed (typing or a browse button).
//   check()          the checks on acceptance, in their fixed order; returns
//                    the message of the first failing check or "". The
//                    default checks the number fields in declaration order
//                    (or the order given to setCheckOrder) with their range
//                    messages; override it for own rules (use rangeMessage()
//                    for the fields inside them).
//   accept(buttonId) a checking button passed check(): store the staging copy
//                    into the settings and return true to close the dialog,
//                    or show an own message and return false to keep it open.
//   store()          (property pages) the page passed check() on apply: write
//                    the staging copy into the settings.
//   onApplyFailed()  (property pages) check() failed on apply.
//
// The staging copy is the controls' values: a number field holds the value
// parsed from its text, a radio group an integer value, a combo box its
// selection, a check box its state. Nothing reaches the settings until
// accept() or store().
//
// Common behaviour built in
// -------------------------
// * Parsing: every notification first reads all number fields back from
//   their texts: real fields like strtod, integer fields like atoi (leading
//   blanks, optional sign, digits), in the C locale whatever the user's
//   locale. Text that is not a number reads as 0 while typing (and for the
//   arrows); so does "nan". The checks refuse it (below). A text that
//   overflows reads as an infinity and therefore fails every range check.
// * Arrow rule: the up arrow of a field adds its step when the value is below
//   the field's max, the down arrow subtracts it when the value is above the
//   min; the field is then rewritten in its format (also when the value did
//   not move). So a value outside the range moves one step back toward it
//   by the inward arrow and not at all by the other one. The value is
//   limited only by the checks, not by the arrows.
// * Checks: rangeMessage(id) is "found too small value of <label>" below min,
//   "found too large value of <label>" above max, or the field's own two
//   sentences (setMessages). A value that is not a number fails as too small.
//   A field whose text is not a number as a whole ("abc", "5abc", "") fails
//   its check before any range, with "found a text that is not a number for
//   <label>" (the caption when the field has no label); a checking button or
//   an apply also refuses such a field that its own checks do not cover, so
//   a text that is not a number is never taken as 0 or as its leading digits.
//   The first failing check is shown in a message box titled "warning"
//   (platform::current().messageBox, no owner window).
// * Dialogs: a button declared with ButtonRole::Check runs check() and then
//   accept(); on a failure the dialog stays open. ButtonRole::Close closes
//   with the button's result at once (Cancel). ButtonRole::Action only calls
//   onCommand (predict, "settings for analysis", ...). A browse button runs a
//   file dialog and puts the chosen path into its edit (onTextChanged runs).
//   Nested dialogs: run them from onCommand with runModalDialog(); the outer
//   dialog stays as it was.
// * Property pages (setPropertyPage(true)): no live parsing (typing only
//   changes the text; the value is read at the next notification); a click on
//   a check box or radio button and a combo box selection mark the page
//   changed (the sheet enables Apply), typing does not. apply() parses, runs
//   onRefresh, check(); on failure it shows the message, calls
//   onApplyFailed() and stores nothing; otherwise it calls store() and clears
//   the modified state of the edits.
// * Sheets (SheetModel): pages are created on their first visit only; OK and
//   Apply apply every created page in order, each on its own. OK closes the
//   sheet only when every page took its values; otherwise the sheet stays
//   open on the first page that refused, with the refused field focused.
//   Pages never visited check and store nothing.
//
// * User events on a disabled control do nothing (no typing, arrows or
//   clicks), as on screen; its value is still checked.
//
// Input dialogs of the worker commands take their values in onCreate from
// initialSettings() (app/settings.h: savedSettings or workingSettings as the
// preference says), property pages always from workingSettings. Values shown
// in other units than they are stored (kph for m/s) are converted in onCreate
// and accept(). Run a dialog with runModalDialog(), a sheet with
// runModalSheet(); both return the platform's result.
//
// A sketch of an input dialog:
//
//   class CadenceDialog : public DialogModel {
//    public:
//     CadenceDialog() : DialogModel("cadence theory") {
//       addCombo(4111, "calculation target", {"cadence", "power"});
//       addReal(4121, 4131, "cadence", "rpm", "%7.1lf", 1, 30, 300, "a cadence");
//       addCheckBox(3011, "save as default");
//       addButton(1, "Calculate", ButtonRole::Check, 1);
//       addButton(2, "Cancel", ButtonRole::Close, 2);
//     }
//    protected:
//     void onCreate() override { setValue(4121, initialSettings().theoryCadence[0]); }
//     void onRefresh() override { setEnabled(4121, selection(4111) != 0); }
//     bool accept(int) override {
//       workingSettings().theoryCadence[0] = value(4121);
//       return true;
//     }
//   };
//
// Texts: the model never formats with the user's locale; formats are printf
// formats of one value ("%5.1lf", "%d", "%4d").

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace velkora::platform {

enum class ControlKind {
  Heading,   // static text line of the form (heading, hint, note); id may be 0
  Group,     // group box: the controls after it up to endGroup() belong to it
  Number,    // edit with an up-down control, holding a number
  Text,      // edit holding free text (paths)
  ReadOnly,  // read-only field showing a computed text
  CheckBox,
  Radio,  // radio button; the buttons with the same radioGroup exclude each other
  Combo,  // drop-down list
  Button,
};

enum class ButtonRole {
  Action,  // only calls onCommand; the dialog stays open
  Check,   // runs check() and accept(); closes with its result when both pass
  Close,   // closes with its result at once (no checks)
};

struct Control {
  ControlKind kind = ControlKind::Heading;
  int id = 0;         // control id (0 for anonymous statics and groups)
  std::string text;   // caption: heading text, group title, field caption,
                      // check box / radio / button label
  int captionId = 0;  // id of the static that holds the caption (0: none)
  std::string unit;   // number fields: unit text after the edit
  bool enabled = true;
  int group = -1;  // index of the enclosing Group control, -1 for none

  // Group layout hints: fields flow into `columns` columns; `beside` places
  // the group to the right of the previous group.
  int columns = 1;
  bool beside = false;

  // Number fields.
  int spinId = 0;      // up-down control id
  std::string format;  // "%5.1lf", "%d"
  bool integer = false;
  double step = 1;
  double min = 0;
  double max = 0;
  std::string label;            // %s of the range messages
  std::string tooSmallMessage;  // own sentences (empty: the label is used)
  std::string tooLargeMessage;
  double value = 0;        // staging value
  bool notNumber = false;  // the text is not a number as a whole (parsed)
  bool modified = false;   // typed into since the last apply / rewrite

  // Number, Text and ReadOnly: the text shown.
  std::string editText;
  std::size_t maxLength = 0;  // Text: longest text kept, 0 for no limit

  // Check boxes and radio buttons.
  bool checked = false;
  int radioGroup = 0;
  int radioValue = 0;  // value of the group when this button is chosen

  // Combo boxes: items and the selected index (-1 or out of range: none).
  std::vector<std::string> items;
  int selection = -1;

  // Buttons.
  ButtonRole role = ButtonRole::Action;
  int result = 0;
  bool isDefault = false;                         // pressed by the Return key
  std::function<bool(std::string& path)> browse;  // browse buttons
  int browseTarget = 0;                           // edit that receives the chosen path
};

// The text of every browse button beside a path field.
inline constexpr char kBrowseLabel[] = "browse...";

// "found too small value of %s" / "found too large value of %s".
std::string tooSmallText(std::string_view label);
std::string tooLargeText(std::string_view label);
// Message box titled "warning" with an OK button, no owner.
void warn(std::string_view text);

// printf of one value in the C locale ("%5.1lf" with a double, "%d" with an
// int); an integer value is clamped to the int range first.
std::string formatReal(const char* format, double value);
std::string formatInteger(const char* format, double value);
// Parsing rules of the edits (see the header comment).
double parseReal(std::string_view text);
int parseInteger(std::string_view text);
// Whether the text is a number as a whole: blanks around it allowed, then a
// real ("-1.5", "2e3") or, for an integer field, an optionally signed run of
// digits. "", "abc", "5abc", "1 2" and "nan" are not.
bool isNumberText(std::string_view text, bool integer);
// "found a text that is not a number for %s".
std::string notNumberText(std::string_view label);

class DialogModel {
 public:
  explicit DialogModel(std::string title);
  virtual ~DialogModel();
  DialogModel(const DialogModel&) = delete;
  DialogModel& operator=(const DialogModel&) = delete;

  const std::string& title() const { return title_; }
  bool isPropertyPage() const { return propertyPage_; }
  bool liveParsing() const { return liveParsing_; }

  // --- lifecycle --------------------------------------------------------------
  // Loads the staging copy and applies the rules; does nothing the second time.
  void create();
  bool created() const { return created_; }

  // --- user events (renderers and drivers) -------------------------------------
  // Typing: the edit's new text. Dialogs with live parsing parse it at once
  // and run onRefresh; pages only keep the text. Like every user event it is
  // ignored while the control is disabled.
  void typeText(int id, std::string_view text);
  // A click on the up (true) or down arrow of a number field (edit or
  // up-down id).
  void clickArrow(int id, bool up);
  void clickCheckBox(int id);
  void clickRadio(int id);
  void selectCombo(int id, int index);
  // A button. Returns the dialog's result when the button closes it, nothing
  // while the dialog stays open.
  std::optional<int> clickButton(int id);
  // Escape or the close box: the button with id 2 when there is one (its
  // checks and hooks run as for a click), else 2 at once.
  std::optional<int> cancel();

  // Property pages: the page becomes the current page / stops being it.
  void activate();
  void deactivate();
  // Property pages: the sheet's OK or Apply. Returns false when a check
  // failed (its message was shown and nothing was stored).
  bool apply();
  // The checks of a checking button without its acceptance: the fields are
  // parsed, the rules applied and check() run; returns its message ("" when
  // the values pass). Nothing is shown and nothing stored (velkora-cli
  // checks the values a dialog opens with before it runs the command).
  std::string checkInputs();
  // Stores the inputs into the settings as the acceptance does, without its
  // checks of files and sources (velkora-cli help finds the settings field
  // of every input through it). False for a dialog without such a step.
  virtual bool storeInputs() { return false; }
  // The number field whose range check failed first in the last apply or
  // checking button (0: none, or a check of another kind failed); the
  // renderer gives it the focus.
  int failedField() const { return failedField_; }
  bool changed() const { return changed_; }
  void clearChanged() { changed_ = false; }

  // --- reading the form ----------------------------------------------------------
  const std::vector<Control>& controls() const { return controls_; }
  // The control with this id, or the number field with this up-down id, or
  // the control whose caption static has this id; nullptr when none.
  const Control* find(int id) const;
  bool has(int id) const { return find(id) != nullptr; }
  double value(int id) const;
  int intValue(int id) const;
  const std::string& text(int id) const;  // edit text / static text / caption
  bool enabled(int id) const;
  bool checked(int id) const;
  int selection(int id) const;
  int radioValue(int radioGroup) const;

 protected:
  // --- declaring the form (constructors) -----------------------------------------
  // The add* functions return the new control; the reference is valid until
  // the next control is added.
  void setPropertyPage(bool page);
  void setLiveParsing(bool live) { liveParsing_ = live; }
  Control& addHeading(std::string text, int id = 0);
  Control& beginGroup(std::string title, int columns = 1, bool beside = false);
  void endGroup();
  Control& addReal(int editId, int spinId, std::string caption, std::string unit, std::string format, double step,
                   double min, double max, std::string label);
  Control& addInteger(int editId, int spinId, std::string caption, std::string unit, std::string format, double step,
                      double min, double max, std::string label);
  Control& addText(int id, std::string caption, std::size_t maxLength = 0);
  Control& addReadOnly(int id, std::string caption);
  Control& addCheckBox(int id, std::string text);
  Control& addRadio(int id, std::string text, int radioGroup, int radioValue);
  Control& addCombo(int id, std::string caption, std::vector<std::string> items);
  Control& addButton(int id, std::string text, ButtonRole role, int result = 0);
  // A button that runs `choose` on the edit's text and, when it returns true,
  // puts the chosen path into the edit.
  Control& addBrowseButton(int id, std::string text, int targetEditId, std::function<bool(std::string& path)> choose);
  // Own range sentences of a number field instead of the label messages.
  void setMessages(int id, std::string tooSmall, std::string tooLarge);
  // Checks of check() in this order instead of the declaration order.
  void setCheckOrder(std::vector<int> ids) { checkOrder_ = std::move(ids); }

  // --- hooks --------------------------------------------------------------------
  virtual void onCreate() {}
  virtual void onRefresh() {}
  virtual void onCommand(int /*id*/) {}
  virtual void onTextChanged(int /*id*/) {}
  virtual std::string check();
  virtual bool accept(int /*buttonId*/) { return true; }
  virtual void store() {}
  virtual void onApplyFailed() {}

  // --- changing the form (hooks) ------------------------------------------------
  Control& control(int id);  // asserts that the id exists
  // Sets the staging value and rewrites the field in its format.
  void setValue(int id, double value);
  void setEditText(int id, std::string text);  // Text / ReadOnly fields
  // Changes the text of a static, a caption (by captionId), a unit-less
  // heading or a button.
  void setText(int id, std::string text);
  void setUnit(int id, std::string unit);
  void setEnabled(int id, bool enabled);
  void setChecked(int id, bool checked);
  void setRadioValue(int radioGroup, int value);
  void setSelection(int id, int index);
  void setItems(int id, std::vector<std::string> items);
  // Range check of one number field: "" when it passes.
  std::string rangeMessage(int id) const;
  // Reads every number field back from its text.
  void parseFields();
  void markChanged() { changed_ = true; }

 private:
  Control& add(Control c);
  Control* findMutable(int id);
  void notify();  // parse and refresh
  // check(), then every number field whose text is not a number.
  std::string checkWithNumbers();
  void runCommand(int id);

  std::string title_;
  std::vector<Control> controls_;
  std::vector<int> checkOrder_;
  int currentGroup_ = -1;
  bool propertyPage_ = false;
  bool liveParsing_ = true;
  bool created_ = false;
  bool changed_ = false;
  mutable int failedField_ = 0;
};

// What pressOk() returns while the sheet stays open.
inline constexpr int kSheetStaysOpen = -1;

// Creates the dialog and runs it on the current platform; returns the result
// of the button that closed it.
int runModalDialog(DialogModel& dialog);

class SheetModel {
 public:
  explicit SheetModel(std::string caption);
  ~SheetModel();
  SheetModel(const SheetModel&) = delete;
  SheetModel& operator=(const SheetModel&) = delete;

  void addPage(std::unique_ptr<DialogModel> page);

  const std::string& caption() const { return caption_; }
  int pageCount() const { return static_cast<int>(pages_.size()); }
  DialogModel& page(int index) { return *pages_.at(static_cast<size_t>(index)); }
  const DialogModel& page(int index) const { return *pages_.at(static_cast<size_t>(index)); }
  // Index of the page declaring this control id, -1 when none.
  int pageOf(int controlId) const;
  int currentPage() const { return current_; }
  bool isOpen() const { return current_ >= 0; }

  // Creates and activates the first page; does nothing the second time.
  void open();
  // The user picks a page: the current one is deactivated, the new one is
  // created on its first visit and activated.
  void selectPage(int index);
  // Apply: every created page applies on its own; afterwards the Apply
  // button is disabled. When a page refused its values, the first such page
  // becomes the current page; returns its index, or -1 when all passed.
  int pressApply();
  // OK: as Apply; the sheet closes with 1 when every page passed. Otherwise
  // it stays open on the first refused page (kSheetStaysOpen), so that the
  // values typed there are not lost.
  int pressOk();
  // The field of the current page that refused its value (0: none).
  int refusedField() const;
  // Cancel: closes with 0; nothing is applied.
  int pressCancel();
  // The Apply button is enabled while a created page is marked changed.
  bool applyEnabled() const;

 private:
  std::string caption_;
  std::vector<std::unique_ptr<DialogModel>> pages_;
  int current_ = -1;
};

// Opens the sheet and runs it on the current platform; returns 1 after OK,
// 0 after Cancel.
int runModalSheet(SheetModel& sheet);

}  // namespace velkora::platform
