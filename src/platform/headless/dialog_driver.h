#pragma once
// Drives dialog and sheet models by control id, as a user would: typing,
// arrow clicks, check boxes, radio buttons, combo boxes, buttons, pages, OK,
// Apply and Cancel. Used by the scripts of the headless platform
// (HeadlessPlatform::dialogScript / sheetScript) and by tests:
//
//   platform.sheetScript = [](SheetModel& sheet) {
//     SheetDriver driver(sheet);
//     driver.type(1111, "99");      // visits the page that holds control 1111
//     return driver.ok();
//   };

#include <optional>
#include <string>
#include <string_view>

#include "platform/dialog_model.h"

namespace velkora::platform {

class DialogDriver {
 public:
  // Creates the model when it has not been created yet.
  explicit DialogDriver(DialogModel& model);

  DialogDriver& type(int editId, std::string_view text);
  DialogDriver& up(int id, int clicks = 1);
  DialogDriver& down(int id, int clicks = 1);
  DialogDriver& click(int checkBoxOrRadioId);  // check box or radio button
  DialogDriver& select(int comboId, int index);
  // A button: the dialog's result when it closes, nothing while it stays open.
  std::optional<int> press(int buttonId);
  std::optional<int> cancel();

  std::string text(int id) const { return model_.text(id); }
  double value(int id) const { return model_.value(id); }
  bool enabled(int id) const { return model_.enabled(id); }
  bool checked(int id) const { return model_.checked(id); }
  int selection(int id) const { return model_.selection(id); }
  DialogModel& model() { return model_; }

 private:
  DialogModel& model_;
};

class SheetDriver {
 public:
  // Opens the sheet when it is not open yet.
  explicit SheetDriver(SheetModel& sheet);

  // Visits a page (creating it on its first visit).
  DialogDriver page(int index);
  // Visits the page that declares the control and returns its driver.
  DialogDriver on(int controlId);

  SheetDriver& type(int editId, std::string_view text);
  SheetDriver& up(int id, int clicks = 1);
  SheetDriver& down(int id, int clicks = 1);
  SheetDriver& click(int checkBoxOrRadioId);
  SheetDriver& select(int comboId, int index);
  std::optional<int> press(int buttonId);

  // Reading a control of a page: the page is not visited.
  std::string text(int id) const;
  double value(int id) const;
  bool enabled(int id) const;
  bool checked(int id) const;

  void apply() { sheet_.pressApply(); }
  bool applyEnabled() const { return sheet_.applyEnabled(); }
  int ok() { return sheet_.pressOk(); }
  int cancel() { return sheet_.pressCancel(); }
  SheetModel& sheet() { return sheet_; }

 private:
  const DialogModel* owner(int controlId) const;

  SheetModel& sheet_;
};

}  // namespace velkora::platform
