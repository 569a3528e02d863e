#pragma once
// Printing a result pane: the text rectangle is the physical page inset by one
// inch on every side, one page per band of text that fits it, and the footer
// "-- n --" on every page.

#include <QRect>
#include <QStringList>
#include <memory>
#include <vector>

class QPrinter;
class QTextDocument;

namespace velkora::views {

inline constexpr char kPrintDocumentName[] = "Velkora documents";

// Prints the document and returns the number of pages (0 for an empty
// document, which starts no page), or -1 when the printer could not be
// started. The footer texts drawn go to `footers`, and where they were drawn
// (device pixels of the page) to `footerBoxes`, when given.
int printPaneDocument(const QTextDocument& document, QPrinter& printer, QStringList* footers = nullptr,
                      std::vector<QRect>* footerBoxes = nullptr);

// The document laid out in pages for the printer's text rectangle.
std::unique_ptr<QTextDocument> layoutForPrinting(const QTextDocument& document, QPrinter& printer);

// The printed line width (page width less two inches) in pixels of a screen
// with `screenDpi` pixels per inch; 0 or less when the page is too narrow.
int printedLineWidth(const QPrinter& printer, double screenDpi);

}  // namespace velkora::views
