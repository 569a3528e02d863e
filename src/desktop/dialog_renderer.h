#pragma once
// Renders the logic's dialog and sheet models as Qt forms.

class QWidget;

namespace velkora::platform {
class DialogModel;
class SheetModel;
}  // namespace velkora::platform

namespace velkora::platform::qt {

// Modal dialog from its model; returns the result of the closing button.
int runDialogWidget(DialogModel& dialog, QWidget* parent);
// Modal property sheet from its model; returns 1 on OK, 0 on cancel.
int runPropertySheetWidget(SheetModel& sheet, QWidget* parent);

}  // namespace velkora::platform::qt
