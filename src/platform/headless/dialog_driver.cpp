/*
 * Turns scripted user actions into calls on a dialog or sheet model. DialogDriver checks that the
 * form has the control, passes the action to its model and returns itself so that actions chain.
 * SheetDriver first finds and selects the page that holds the control, then uses a short-lived
 * DialogDriver for that page. Sheet reads go straight to the page's model and leave the selected
 * page alone.
 */
#include "platform/headless/dialog_driver.h"

#include <cstdio>
#include <cstdlib>

namespace velkora::platform {
namespace {

// A script that names a control the form does not have is a broken script:
// stop at once rather than let it pass without doing anything.
void require(bool found, int id) {
  if (found) return;
  std::fprintf(stderr, "dialog driver: no control %d on this form\n", id);
  std::abort();
}

}  // namespace

DialogDriver::DialogDriver(DialogModel& model) : model_(model) { model_.create(); }

DialogDriver& DialogDriver::type(int editId, std::string_view text) {
  require(model_.has(editId), editId);
  model_.typeText(editId, text);
  return *this;
}

DialogDriver& DialogDriver::up(int id, int clicks) {
  require(model_.has(id), id);
  // A count of zero or less sends no clicks, but a missing control has already aborted above.
  for (int i = 0; i < clicks; ++i) model_.clickArrow(id, true);
  return *this;
}

DialogDriver& DialogDriver::down(int id, int clicks) {
  require(model_.has(id), id);
  for (int i = 0; i < clicks; ++i) model_.clickArrow(id, false);
  return *this;
}

DialogDriver& DialogDriver::click(int id) {
  const Control* c = model_.find(id);
  require(c != nullptr, id);
  // Any kind other than Radio goes to clickCheckBox, so a new control kind would take that path
  // too.
  if (c->kind == ControlKind::Radio) {
    model_.clickRadio(id);
  } else {
    model_.clickCheckBox(id);
  }
  return *this;
}

DialogDriver& DialogDriver::select(int comboId, int index) {
  require(model_.has(comboId), comboId);
  model_.selectCombo(comboId, index);
  return *this;
}

std::optional<int> DialogDriver::press(int buttonId) {
  require(model_.has(buttonId), buttonId);
  return model_.clickButton(buttonId);
}

std::optional<int> DialogDriver::cancel() { return model_.cancel(); }

SheetDriver::SheetDriver(SheetModel& sheet) : sheet_(sheet) { sheet_.open(); }

DialogDriver SheetDriver::page(int index) {
  sheet_.selectPage(index);
  return DialogDriver(sheet_.page(index));
}

DialogDriver SheetDriver::on(int controlId) {
  const int index = sheet_.pageOf(controlId);
  // A negative index means that no page holds the control; stop before it reaches selectPage.
  require(index >= 0, controlId);
  return page(index);
}

SheetDriver& SheetDriver::type(int editId, std::string_view text) {
  on(editId).type(editId, text);
  // Returning the sheet's driver, not the page's, lets the next call in a chain land on another
  // page.
  return *this;
}

SheetDriver& SheetDriver::up(int id, int clicks) {
  on(id).up(id, clicks);
  return *this;
}

SheetDriver& SheetDriver::down(int id, int clicks) {
  on(id).down(id, clicks);
  return *this;
}

SheetDriver& SheetDriver::click(int id) {
  on(id).click(id);
  return *this;
}

SheetDriver& SheetDriver::select(int comboId, int index) {
  on(comboId).select(comboId, index);
  return *this;
}

std::optional<int> SheetDriver::press(int buttonId) { return on(buttonId).press(buttonId); }

const DialogModel* SheetDriver::owner(int controlId) const {
  const int index = sheet_.pageOf(controlId);
  // The cast picks the const page(); a const method does not make the object behind a reference
  // member const.
  return index < 0 ? nullptr : &static_cast<const SheetModel&>(sheet_).page(index);
}

std::string SheetDriver::text(int id) const {
  const DialogModel* m = owner(id);
  // Unlike the actions, reading an unknown id does not abort: it gives an empty string here, and
  // 0.0 or false below.
  return m ? m->text(id) : std::string();
}

double SheetDriver::value(int id) const {
  const DialogModel* m = owner(id);
  return m ? m->value(id) : 0.0;
}

bool SheetDriver::enabled(int id) const {
  const DialogModel* m = owner(id);
  return m && m->enabled(id);
}

bool SheetDriver::checked(int id) const {
  const DialogModel* m = owner(id);
  return m && m->checked(id);
}

}  // namespace velkora::platform
