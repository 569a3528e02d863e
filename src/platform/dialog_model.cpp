/*
 * Models dialogs and property sheets as lists of controls, apart from the platform code that shows
 * them. User actions enter through the type, click and select methods, which update the control,
 * turn edit texts into values with parseFields and then call the form's hooks, such as onCommand
 * and onRefresh. Check buttons and apply test the fields first and show one warning on failure;
 * accept or store runs only when the test passes. A sheet owns its pages, creates each on first
 * activation and applies only those already created.
 */
#include "platform/dialog_model.h"

#include <locale.h>

#include <cassert>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velkora::platform {
namespace {

// The C locale, so that parsing and formatting never follow the user's
// decimal separator.
locale_t cLocale() {
  // Built on first use and never freed. newlocale returns a null locale on failure, so users of
  // this function test the result before relying on it.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

// Switches the calling thread to the C locale for its lifetime.
class CLocaleScope {
 public:
  // uselocale returns the locale that was in force, and the destructor puts it back. If there is
  // no C locale, nothing is switched and previous_ stays null.
  CLocaleScope() : previous_(cLocale() ? uselocale(cLocale()) : static_cast<locale_t>(0)) {}
  ~CLocaleScope() {
    if (previous_) uselocale(previous_);
  }
  // A copy would restore the old locale twice, possibly in the middle of another scope.
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t previous_;
};

// text() returns a reference, so its not-found case needs a string that outlives the call.
const std::string& emptyText() {
  static const std::string empty;
  return empty;
}

template <typename T>
std::string formatOne(const char* format, T value) {
  CLocaleScope scope;
  char small[64];
  // The format is a dialog's own printf format of exactly one value.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const int n = std::snprintf(small, sizeof small, format, value);
  if (n < 0) return std::string();
  // snprintf reports the full length without the terminator, even when the output was cut. So 63
  // characters fit here, while 64 take the second pass with a buffer of 65 bytes.
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), format, value);
#pragma GCC diagnostic pop
  // Drops the terminator that snprintf needed room for.
  big.resize(static_cast<size_t>(n));
  return big;
}

// For these kinds the content is in editText and text holds the caption; the other kinds have only
// text.
bool isEditKind(ControlKind kind) {
  return kind == ControlKind::Number || kind == ControlKind::Text || kind == ControlKind::ReadOnly;
}

}  // namespace

std::string tooSmallText(std::string_view label) { return "found too small value of " + std::string(label); }

std::string tooLargeText(std::string_view label) { return "found too large value of " + std::string(label); }

void warn(std::string_view text) { current().messageBox(text, "warning", MessageButtons::Ok); }

std::string formatReal(const char* format, double value) { return formatOne(format, value); }

// The format must take one int. Limits are applied before the cast because converting a double
// outside the int range is undefined: 3e9 becomes INT_MAX and NaN becomes 0. Fractions are cut
// toward zero, so 2.9 is shown as 2.
std::string formatInteger(const char* format, double value) {
  int v = 0;
  if (std::isnan(value)) {
    v = 0;
  } else if (value >= static_cast<double>(INT_MAX)) {
    v = INT_MAX;
  } else if (value <= static_cast<double>(INT_MIN)) {
    v = INT_MIN;
  } else {
    v = static_cast<int>(value);
  }
  return formatOne(format, v);
}

// Reads the leading number and ignores what follows, so "12.5abc" gives 12.5; a text without a
// number gives 0. Whether the whole text was a number is a separate question, answered by
// isNumberText.
double parseReal(std::string_view text) {
  const std::string s(text);  // NUL-terminated copy
  char* end = nullptr;
  const double v = cLocale() ? strtod_l(s.c_str(), &end, cLocale()) : std::strtod(s.c_str(), &end);
  if (end == s.c_str() || std::isnan(v)) return 0.0;
  return v;
}

// The whole text must be a number, apart from leading white space and trailing blanks or tabs.
// With integer set, "12.5" is refused because strtoll stops at the point, although parseInteger
// reads 12 from it.
bool isNumberText(std::string_view text, bool integer) {
  const std::string s(text);
  const char* begin = s.c_str();
  char* end = nullptr;
  if (integer) {
    CLocaleScope scope;
    std::strtoll(begin, &end, 10);
  } else {
    const double v = cLocale() ? strtod_l(begin, &end, cLocale()) : std::strtod(begin, &end);
    // strtod accepts the word "nan" as a number, so it has to be refused by its value.
    if (std::isnan(v)) return false;
  }
  if (end == begin) return false;
  while (*end == ' ' || *end == '\t') ++end;
  return *end == '\0';
}

std::string notNumberText(std::string_view label) {
  return "found a text that is not a number for " + std::string(label);
}

// strtoll saturates on overflow, so even a number of thirty digits arrives as a long long limit
// and is then cut to INT_MAX or INT_MIN.
int parseInteger(std::string_view text) {
  const std::string s(text);
  CLocaleScope scope;
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  if (end == s.c_str()) return 0;
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// --- DialogModel ---------------------------------------------------------------

DialogModel::DialogModel(std::string title) : title_(std::move(title)) {}
DialogModel::~DialogModel() = default;

// A page does not parse while the user types. typeText then changes only the text, and the values
// follow at the next command, arrow click or page change.
void DialogModel::setPropertyPage(bool page) {
  propertyPage_ = page;
  liveParsing_ = !page;
}

Control& DialogModel::add(Control c) {
  // Id 0 stands for a control without an id and may repeat. Other ids must also differ from the
  // spin and caption ids already present, since findMutable searches those too.
  assert((c.id == 0 || findMutable(c.id) == nullptr) && "control id declared twice");
  c.group = c.kind == ControlKind::Group ? -1 : currentGroup_;
  controls_.push_back(std::move(c));
  return controls_.back();
}

Control& DialogModel::addHeading(std::string text, int id) {
  Control c;
  c.kind = ControlKind::Heading;
  c.id = id;
  c.text = std::move(text);
  return add(std::move(c));
}

Control& DialogModel::beginGroup(std::string title, int columns, bool beside) {
  Control c;
  c.kind = ControlKind::Group;
  c.text = std::move(title);
  c.columns = columns < 1 ? 1 : columns;
  c.beside = beside;
  Control& added = add(std::move(c));
  // Later controls refer to their group by its position in controls_, so the list must not be
  // reordered. Groups do not nest: a new one replaces the current one.
  currentGroup_ = static_cast<int>(controls_.size()) - 1;
  return added;
}

void DialogModel::endGroup() { currentGroup_ = -1; }

Control& DialogModel::addReal(int editId, int spinId, std::string caption, std::string unit, std::string format,
                              double step, double min, double max, std::string label) {
  Control c;
  c.kind = ControlKind::Number;
  c.id = editId;
  c.spinId = spinId;
  c.text = std::move(caption);
  c.unit = std::move(unit);
  c.format = std::move(format);
  c.integer = false;
  c.step = step;
  c.min = min;
  c.max = max;
  c.label = std::move(label);
  // The field starts as 0 in its own format even if the range excludes 0; nothing tests the range
  // at this point.
  c.editText = formatReal(c.format.c_str(), 0.0);
  return add(std::move(c));
}

Control& DialogModel::addInteger(int editId, int spinId, std::string caption, std::string unit, std::string format,
                                 double step, double min, double max, std::string label) {
  Control& c =
      addReal(editId, spinId, std::move(caption), std::move(unit), std::move(format), step, min, max, std::move(label));
  c.integer = true;
  c.editText = formatInteger(c.format.c_str(), 0.0);
  return c;
}

Control& DialogModel::addText(int id, std::string caption, std::size_t maxLength) {
  Control c;
  c.kind = ControlKind::Text;
  c.id = id;
  c.text = std::move(caption);
  c.maxLength = maxLength;
  return add(std::move(c));
}

Control& DialogModel::addReadOnly(int id, std::string caption) {
  Control c;
  c.kind = ControlKind::ReadOnly;
  c.id = id;
  c.text = std::move(caption);
  return add(std::move(c));
}

Control& DialogModel::addCheckBox(int id, std::string text) {
  Control c;
  c.kind = ControlKind::CheckBox;
  c.id = id;
  c.text = std::move(text);
  return add(std::move(c));
}

Control& DialogModel::addRadio(int id, std::string text, int radioGroup, int radioValue) {
  Control c;
  c.kind = ControlKind::Radio;
  c.id = id;
  c.text = std::move(text);
  c.radioGroup = radioGroup;
  c.radioValue = radioValue;
  return add(std::move(c));
}

Control& DialogModel::addCombo(int id, std::string caption, std::vector<std::string> items) {
  Control c;
  c.kind = ControlKind::Combo;
  c.id = id;
  c.text = std::move(caption);
  c.items = std::move(items);
  // The first item is preselected; -1 means no selection.
  c.selection = c.items.empty() ? -1 : 0;
  return add(std::move(c));
}

Control& DialogModel::addButton(int id, std::string text, ButtonRole role, int result) {
  Control c;
  c.kind = ControlKind::Button;
  c.id = id;
  c.text = std::move(text);
  c.role = role;
  c.result = result;
  // Id 1 is the default button, as id 2 is the one that cancel() looks for.
  c.isDefault = id == 1;
  return add(std::move(c));
}

Control& DialogModel::addBrowseButton(int id, std::string text, int targetEditId,
                                      std::function<bool(std::string& path)> choose) {
  Control& c = addButton(id, std::move(text), ButtonRole::Action);
  // A button with a chooser takes its own branch in clickButton, so its Action role is not
  // consulted and onCommand is not called for it.
  c.browse = std::move(choose);
  c.browseTarget = targetEditId;
  return c;
}

// Two passes, so that a control's own id wins over an equal spin or caption id declared earlier.
// Callers that must not act on a spin or caption compare c->id with id afterwards.
Control* DialogModel::findMutable(int id) {
  if (id == 0) return nullptr;
  for (Control& c : controls_) {
    if (c.id == id) return &c;
  }
  for (Control& c : controls_) {
    if ((c.kind == ControlKind::Number && c.spinId == id) || c.captionId == id) return &c;
  }
  return nullptr;
}

// The cast only avoids a second copy of the search; findMutable modifies nothing.
const Control* DialogModel::find(int id) const { return const_cast<DialogModel*>(this)->findMutable(id); }

// Setters that take a control id come through here and abort on an unknown one, whereas the
// getters use find and return a neutral value such as 0, false or -1.
Control& DialogModel::control(int id) {
  Control* c = findMutable(id);
  if (c == nullptr) {
    // A form that names a control it never declared is a programming error.
    std::fprintf(stderr, "dialog \"%s\": no control %d\n", title_.c_str(), id);
    std::abort();
  }
  return *c;
}

double DialogModel::value(int id) const {
  const Control* c = find(id);
  return c ? c->value : 0.0;
}

int DialogModel::intValue(int id) const {
  const Control* c = find(id);
  if (!c) return 0;
  if (c->kind == ControlKind::Combo) return c->selection;
  // The negated comparison also catches NaN, which gives INT_MIN; both limits are applied before
  // the cast.
  if (!(c->value > static_cast<double>(INT_MIN))) return INT_MIN;
  if (!(c->value < static_cast<double>(INT_MAX))) return INT_MAX;
  return static_cast<int>(c->value);
}

const std::string& DialogModel::text(int id) const {
  const Control* c = find(id);
  if (!c) return emptyText();
  if (c->id != id) return c->text;  // a caption static
  return isEditKind(c->kind) ? c->editText : c->text;
}

bool DialogModel::enabled(int id) const {
  const Control* c = find(id);
  return c && c->enabled;
}

bool DialogModel::checked(int id) const {
  const Control* c = find(id);
  return c && c->checked;
}

int DialogModel::selection(int id) const {
  const Control* c = find(id);
  return c ? c->selection : -1;
}

// setRadioValue writes the chosen value into every radio button of the group, so the first one
// found can answer. A group without buttons gives 0.
int DialogModel::radioValue(int radioGroup) const {
  for (const Control& c : controls_) {
    if (c.kind == ControlKind::Radio && c.radioGroup == radioGroup) return static_cast<int>(c.value);
  }
  return 0;
}

// An integer field takes its value back from the formatted text, so 7.9 is both shown and stored
// as 7. A real field keeps full precision only until the next parseFields: with "%.1f", 2.34 is
// shown as 2.3 and is then read back as 2.3.
void DialogModel::setValue(int id, double v) {
  Control& c = control(id);
  assert(c.kind == ControlKind::Number);
  if (c.integer) {
    c.editText = formatInteger(c.format.c_str(), v);
    c.value = parseInteger(c.editText);
  } else {
    c.value = v;
    c.editText = formatReal(c.format.c_str(), v);
  }
  c.modified = false;
}

// Only the text changes here; the value follows at the next parseFields. A maxLength of 0 means no
// limit. The modified mark stands for typing by the user, so writes from code clear it.
void DialogModel::setEditText(int id, std::string text) {
  Control& c = control(id);
  assert(isEditKind(c.kind));
  if (c.maxLength > 0 && text.size() > c.maxLength) text.resize(c.maxLength);
  c.editText = std::move(text);
  c.modified = false;
}

void DialogModel::setText(int id, std::string text) {
  Control& c = control(id);
  if (c.id != id) {
    c.text = std::move(text);  // caption static
  } else if (isEditKind(c.kind)) {
    setEditText(id, std::move(text));
  } else {
    c.text = std::move(text);
  }
}

// An empty message selects the standard text built from the field's label.
void DialogModel::setMessages(int id, std::string tooSmall, std::string tooLarge) {
  Control& c = control(id);
  c.tooSmallMessage = std::move(tooSmall);
  c.tooLargeMessage = std::move(tooLarge);
}

void DialogModel::setUnit(int id, std::string unit) { control(id).unit = std::move(unit); }

void DialogModel::setEnabled(int id, bool on) { control(id).enabled = on; }

void DialogModel::setChecked(int id, bool on) { control(id).checked = on; }

void DialogModel::setRadioValue(int radioGroup, int v) {
  for (Control& c : controls_) {
    if (c.kind != ControlKind::Radio || c.radioGroup != radioGroup) continue;
    c.value = v;
    // If no button carries v, all buttons of the group end up unchecked, yet radioValue still
    // reports v.
    c.checked = c.radioValue == v;
  }
}

void DialogModel::setSelection(int id, int index) {
  Control& c = control(id);
  assert(c.kind == ControlKind::Combo);
  c.selection = index;
}

// The selection index is kept, so a form that installs a shorter list must also set a fitting
// selection.
void DialogModel::setItems(int id, std::vector<std::string> items) {
  Control& c = control(id);
  assert(c.kind == ControlKind::Combo);
  c.items = std::move(items);
}

// An empty result means that the field passes; both bounds are inclusive. failedField_ keeps the
// first failure since it was last set to 0, so callers reset it before a new round of checks.
std::string DialogModel::rangeMessage(int id) const {
  const Control* c = find(id);
  if (!c || c->kind != ControlKind::Number) return std::string();
  // Tested before the range because a text without a number parses to 0, which may lie within the
  // range.
  if (c->notNumber) {
    if (failedField_ == 0) failedField_ = c->id;
    const std::string& name = !c->label.empty() ? c->label : c->text;
    return notNumberText(name.empty() ? std::string("a field") : name);
  }
  // Written so that a value that is not a number fails as too small.
  if (!(c->value >= c->min)) {
    if (failedField_ == 0) failedField_ = c->id;
    return c->tooSmallMessage.empty() ? tooSmallText(c->label) : c->tooSmallMessage;
  }
  if (!(c->value <= c->max)) {
    if (failedField_ == 0) failedField_ = c->id;
    return c->tooLargeMessage.empty() ? tooLargeText(c->label) : c->tooLargeMessage;
  }
  return std::string();
}

// A non-empty checkOrder_ decides both the order and which fields are tested; otherwise each
// number field is tested in order of declaration. The first message ends the check.
std::string DialogModel::check() {
  if (!checkOrder_.empty()) {
    for (int id : checkOrder_) {
      std::string message = rangeMessage(id);
      if (!message.empty()) return message;
    }
    return std::string();
  }
  for (const Control& c : controls_) {
    if (c.kind != ControlKind::Number) continue;
    std::string message = rangeMessage(c.id);
    if (!message.empty()) return message;
  }
  return std::string();
}

void DialogModel::parseFields() {
  for (Control& c : controls_) {
    if (c.kind != ControlKind::Number) continue;
    // Value and mark are set separately: "12abc" stores 12 and is still marked as not a number.
    c.value = c.integer ? parseInteger(c.editText) : parseReal(c.editText);
    c.notNumber = !isNumberText(c.editText, c.integer);
  }
}

std::string DialogModel::checkWithNumbers() {
  std::string message = check();
  if (!message.empty()) return message;
  // A field the own checks leave out is still refused when its text is not
  // a number.
  for (const Control& c : controls_) {
    // rangeMessage tests notNumber first, so the result here is the not-a-number text and not a
    // range text.
    if (c.kind == ControlKind::Number && c.notNumber) return rangeMessage(c.id);
  }
  return std::string();
}

void DialogModel::notify() {
  parseFields();
  onRefresh();
}

void DialogModel::create() {
  if (created_) return;
  // Set before the hooks run, so that a call of create from within them returns at once.
  created_ = true;
  onCreate();
  onRefresh();
}

void DialogModel::typeText(int id, std::string_view text) {
  Control* c = findMutable(id);
  if (!c || c->id != id || !c->enabled || !(c->kind == ControlKind::Number || c->kind == ControlKind::Text)) return;
  std::string t(text);
  if (c->maxLength > 0 && t.size() > c->maxLength) t.resize(c->maxLength);
  // Unchanged text leaves the modified mark alone and calls no hook.
  if (t == c->editText) return;
  c->editText = std::move(t);
  c->modified = true;
  // Parsing comes before onTextChanged so that the hook reads the new number. On a property page
  // the hook sees the new text but still the old values.
  if (liveParsing_) parseFields();
  onTextChanged(id);
  if (liveParsing_) onRefresh();
}

void DialogModel::clickArrow(int id, bool up) {
  Control* found = findMutable(id);
  if (!found || found->kind != ControlKind::Number || !found->enabled) return;
  // The given id may be the spin's, while the steps below need the id of the field itself.
  const int editId = found->id;
  // The step starts from the typed text, which may be newer than the value: after typing 12, an up
  // click with step 1 gives 13.
  parseFields();
  Control& c = control(editId);
  double v = c.value;
  if (up) {
    // A value already at the limit does not move in that direction.
    if (v < c.max) v += c.step;
  } else {
    if (v > c.min) v -= c.step;
  }
  // The field is rewritten in its format, moved or not.
  setValue(editId, v);
  onRefresh();
}

// The page is marked as changed before onCommand, so the handler already sees the mark. Buttons
// call onCommand directly and do not set it.
void DialogModel::runCommand(int id) {
  if (propertyPage_) markChanged();
  onCommand(id);
  onRefresh();
}

void DialogModel::clickCheckBox(int id) {
  Control* c = findMutable(id);
  if (!c || c->id != id || c->kind != ControlKind::CheckBox || !c->enabled) return;
  // Typed numbers are parsed before the command, so that onCommand works with what the fields
  // show.
  parseFields();
  c->checked = !c->checked;
  runCommand(id);
}

void DialogModel::clickRadio(int id) {
  Control* c = findMutable(id);
  if (!c || c->id != id || c->kind != ControlKind::Radio || !c->enabled) return;
  parseFields();
  setRadioValue(c->radioGroup, c->radioValue);
  runCommand(id);
}

void DialogModel::selectCombo(int id, int index) {
  Control* c = findMutable(id);
  if (!c || c->id != id || c->kind != ControlKind::Combo || !c->enabled) return;
  // An index outside the list is ignored. Choosing the current item again still runs the command.
  if (index < 0 || index >= static_cast<int>(c->items.size())) return;
  parseFields();
  c->selection = index;
  runCommand(id);
}

// Returns the result to close the dialog with, or nothing while it stays open.
std::optional<int> DialogModel::clickButton(int id) {
  Control* c = findMutable(id);
  if (!c || c->id != id || c->kind != ControlKind::Button || !c->enabled) return std::nullopt;
  parseFields();
  // Role and result are copied before the hooks run, so a hook that changes the button does not
  // alter how this click ends.
  const ButtonRole role = c->role;
  const int result = c->result;
  if (c->browse) {
    const int target = c->browseTarget;
    // The chooser works on a copy, so the field keeps its text when the choice is abandoned.
    std::string path = text(target);
    if (c->browse(path)) {
      setEditText(target, std::move(path));
      onTextChanged(target);
    }
    onRefresh();
    return std::nullopt;
  }
  switch (role) {
    case ButtonRole::Action:
      onCommand(id);
      onRefresh();
      return std::nullopt;
    case ButtonRole::Close:
      return result;
    case ButtonRole::Check: {
      // The refresh comes first, so that whatever it updates is included in the check.
      onRefresh();
      failedField_ = 0;
      const std::string message = checkWithNumbers();
      if (!message.empty()) {
        warn(message);
        return std::nullopt;
      }
      // accept runs only on inputs that passed, and can still refuse; the dialog then stays open.
      if (!accept(id)) {
        onRefresh();
        return std::nullopt;
      }
      return result;
    }
  }
  return std::nullopt;
}

// Returns the message to the caller instead of showing it, and calls neither accept nor store. It
// uses check alone, so a field left out of checkOrder_ is not tested here.
std::string DialogModel::checkInputs() {
  if (!created_) create();
  parseFields();
  onRefresh();
  failedField_ = 0;
  return check();
}

// A declared button 2 is clicked like any other, so while it is disabled cancel does nothing.
// Without such a button the result is 2.
std::optional<int> DialogModel::cancel() {
  const Control* c = find(2);
  if (c && c->id == 2 && c->kind == ControlKind::Button) return clickButton(2);
  return 2;
}

void DialogModel::activate() {
  if (!created_) create();
  // Runs after create too, so that texts set by onCreate are parsed into values before the page is
  // used.
  notify();
}

void DialogModel::deactivate() {
  if (created_) notify();
}

bool DialogModel::apply() {
  // A page that was never created holds no input from the user, so it passes without storing.
  if (!created_) return true;
  notify();
  failedField_ = 0;
  const std::string message = checkWithNumbers();
  if (!message.empty()) {
    warn(message);
    onApplyFailed();
    return false;
  }
  store();
  // Cleared only after store, which can therefore still see which fields the user typed into.
  for (Control& c : controls_) c.modified = false;
  return true;
}

int runModalDialog(DialogModel& dialog) {
  dialog.create();
  return current().runDialog(dialog);
}

// --- SheetModel -----------------------------------------------------------------

SheetModel::SheetModel(std::string caption) : caption_(std::move(caption)) {}
SheetModel::~SheetModel() = default;

void SheetModel::addPage(std::unique_ptr<DialogModel> page) {
  assert(page && page->isPropertyPage());
  pages_.push_back(std::move(page));
}

int SheetModel::pageOf(int controlId) const {
  for (size_t i = 0; i < pages_.size(); ++i) {
    if (pages_[i]->has(controlId)) return static_cast<int>(i);
  }
  return -1;
}

void SheetModel::open() {
  // current_ is negative until the sheet is opened, so a second call does nothing; a sheet without
  // pages stays unopened.
  if (current_ >= 0 || pages_.empty()) return;
  current_ = 0;
  pages_[0]->activate();
}

void SheetModel::selectPage(int index) {
  if (index < 0 || index >= pageCount()) return;
  // Makes current_ valid before it is used as an index. On a fresh sheet, selecting page 2
  // activates page 0, deactivates it and then activates page 2.
  open();
  if (index == current_) return;
  // The page being left parses its typed texts and refreshes before the next one is activated.
  pages_[static_cast<size_t>(current_)]->deactivate();
  current_ = index;
  pages_[static_cast<size_t>(index)]->activate();
}

int SheetModel::pressApply() {
  int refused = -1;
  for (size_t i = 0; i < pages_.size(); ++i) {
    DialogModel& page = *pages_[i];
    // apply stands before the test of refused, so a page is still applied after an earlier one has
    // refused. If page 1 of three created pages refuses, pages 0 and 2 are stored, page 1 is shown
    // and 1 is returned.
    if (page.created() && !page.apply() && refused < 0) refused = static_cast<int>(i);
  }
  for (auto& page : pages_) page->clearChanged();
  if (refused >= 0) selectPage(refused);
  return refused;
}

int SheetModel::pressOk() { return pressApply() < 0 ? 1 : kSheetStaysOpen; }

// After a refusal pressApply has already selected the refusing page, so the current page is the
// one that knows the field.
int SheetModel::refusedField() const {
  return current_ >= 0 ? pages_[static_cast<size_t>(current_)]->failedField() : 0;
}

// Calls no page, so values stored by an earlier Apply remain.
int SheetModel::pressCancel() { return 0; }

bool SheetModel::applyEnabled() const {
  for (const auto& page : pages_) {
    if (page->created() && page->changed()) return true;
  }
  return false;
}

int runModalSheet(SheetModel& sheet) {
  // The first page must be active before the platform shows the sheet.
  sheet.open();
  return current().runPropertySheet(sheet);
}

}  // namespace velkora::platform
