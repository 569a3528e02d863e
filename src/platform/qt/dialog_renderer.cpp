#include "platform/qt/dialog_renderer.h"

namespace velkora::platform::qt {

// Placeholder until the dialog models land: every dialog is cancelled.
int runDialogWidget(DialogModel&, QWidget*) { return 2; }
int runPropertySheetWidget(SheetModel&, QWidget*) { return 0; }

}  // namespace velkora::platform::qt
