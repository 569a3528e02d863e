#include "views/pane_print.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "views/result_pane.h"

namespace velkora::views {

namespace {

// The text rectangle in device pixels: the physical page inset by one inch on
// every side, each axis with its own resolution.
QRect textRectangle(const QPrinter& printer, QRect* page) {
  const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
  if (page) *page = paper;
  const int inchX = printer.logicalDpiX();
  const int inchY = printer.logicalDpiY();
  return paper.adjusted(inchX, inchY, -inchX, -inchY);
}

}  // namespace

std::unique_ptr<QTextDocument> layoutForPrinting(const QTextDocument& source, QPrinter& printer) {
  printer.setFullPage(true);
  const QRect textRect = textRectangle(printer, nullptr);
  std::unique_ptr<QTextDocument> doc(source.clone());
  doc->documentLayout()->setPaintDevice(&printer);
  QTextOption option = doc->defaultTextOption();
  // The pane's tab stops on the printer. Text layout on a device other than
  // the screen scales tab distances from Qt's reference resolution of 96
  // dots per inch.
  constexpr double kLayoutReferenceDpi = 96.0;
  option.setTabStopDistance(ResultPane::reportTabDistance(&printer) / (printer.logicalDpiY() / kLayoutReferenceDpi));
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  doc->setDefaultTextOption(option);
  doc->setDocumentMargin(0);
  if (textRect.width() > 0 && textRect.height() > 0) doc->setPageSize(QSizeF(textRect.size()));
  return doc;
}

int printPaneDocument(const QTextDocument& source, QPrinter& printer, QStringList* footers,
                      std::vector<QRect>* footerBoxes) {
  printer.setDocName(QString::fromLatin1(kPrintDocumentName));
  printer.setFullPage(true);
  if (source.isEmpty()) return 0;

  QRect page;
  const QRect textRect = textRectangle(printer, &page);
  if (textRect.width() <= 0 || textRect.height() <= 0) return 0;
  std::unique_ptr<QTextDocument> doc = layoutForPrinting(source, printer);
  doc->pageCount();  // lays the document out in pages

  // One band per page: every laid-out line belongs to the page its top lies
  // on (the layout moves a line that would cross a page boundary to the next
  // page). A final run of empty lines starts no page of its own.
  struct PrintedLine {
    QTextLine line;
    QPointF origin;
  };
  std::vector<std::vector<PrintedLine>> pages;
  const qreal bandHeight = textRect.height();
  int lastTextPage = -1;
  QAbstractTextDocumentLayout* layout = doc->documentLayout();
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    const QRectF box = layout->blockBoundingRect(block);
    const QTextLayout* lines = block.layout();
    for (int i = 0; i < lines->lineCount(); ++i) {
      const QTextLine line = lines->lineAt(i);
      const qreal top = box.top() + line.y();
      const int page = std::max(0, static_cast<int>(std::floor((top + 0.5) / bandHeight)));
      if (page >= static_cast<int>(pages.size())) pages.resize(static_cast<size_t>(page) + 1);
      pages[static_cast<size_t>(page)].push_back({line, box.topLeft()});
      if (line.textLength() > 0) lastTextPage = std::max(lastTextPage, page);
    }
  }
  const int pageCount = lastTextPage + 1;
  if (pageCount == 0) return 0;

  QPainter painter;
  if (!painter.begin(&printer)) return -1;
  for (int i = 0; i < pageCount; ++i) {
    if (i > 0 && !printer.newPage()) break;
    const qreal bandTop = qreal(i) * bandHeight;
    painter.save();
    painter.setPen(Qt::black);
    painter.translate(textRect.left(), textRect.top() - bandTop);
    for (const PrintedLine& printed : pages[static_cast<size_t>(i)]) {
      printed.line.draw(&painter, printed.origin);
    }
    painter.restore();

    // The footer: centred across the page, in the middle of the bottom margin.
    const QString footer = QString::asprintf("-- %d --", i + 1);
    const QFontMetrics metrics = painter.fontMetrics();
    const int x = (page.width() - static_cast<int>(footer.size()) * metrics.averageCharWidth()) / 2;
    const int marginTop = textRect.bottom() + 1;
    const int y = marginTop + (page.height() - marginTop - metrics.height()) / 2;
    painter.drawText(x, y + metrics.ascent(), footer);
    if (footers) footers->push_back(footer);
    if (footerBoxes) {
      footerBoxes->push_back(QRect(x, y, metrics.horizontalAdvance(footer), metrics.height()));
    }
  }
  painter.end();
  return pageCount;
}

int printedLineWidth(const QPrinter& printer, double screenDpi) {
  const QRectF paper = printer.paperRect(QPrinter::Inch);
  return static_cast<int>((paper.width() - 2.0) * screenDpi);
}

}  // namespace velkora::views
