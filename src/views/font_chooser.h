#pragma once
// The font dialog of the panes: face, style and size, the effects underline
// and strike-out, and the text colour.

#include <QTextCharFormat>

class QWidget;

namespace velkora::views {

// Shows the dialog, initialised from `current`. On OK returns true and puts
// the chosen format into `chosen`, with every property of a font change set:
// face, size (in tenths of a point), bold (for a weight of 700 or more),
// italic, underline, strike-out and colour.
bool chooseFontWithColor(QWidget* owner, const QTextCharFormat& current, const QFont& paneFont,
                         QTextCharFormat& chosen);

// The format a font choice gives (what the dialog returns for `font`, `color`).
QTextCharFormat fontChangeFormat(const QFont& font, const QColor& color);

}  // namespace velkora::views
