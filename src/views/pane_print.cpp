#include "views/pane_print.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <QTextOption>

#include <memory>

namespace velkora::views {

int printPaneDocument(const QTextDocument& source, QPrinter& printer, QStringList* footers) {
  printer.setDocName(QString::fromLatin1(kPrintDocumentName));
  printer.setFullPage(true);
  if (source.isEmpty()) return 0;

  // Page geometry in device pixels, each axis with its own resolution.
  const QRect page = printer.paperRect(QPrinter::DevicePixel).toRect();
  const int inchX = printer.logicalDpiX();
  const int inchY = printer.logicalDpiY();
  const QRect textRect = page.adjusted(inchX, inchY, -inchX, -inchY);
  if (textRect.width() <= 0 || textRect.height() <= 0) return 0;

  std::unique_ptr<QTextDocument> doc(source.clone());
  doc->documentLayout()->setPaintDevice(&printer);
  QTextOption option = doc->defaultTextOption();
  option.setTabStopDistance(inchX / 2.0);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  doc->setDefaultTextOption(option);
  doc->setDocumentMargin(0);
  doc->setPageSize(QSizeF(textRect.size()));
  const int pageCount = doc->pageCount();

  QPainter painter;
  if (!painter.begin(&printer)) return -1;
  for (int i = 0; i < pageCount; ++i) {
    if (i > 0 && !printer.newPage()) break;
    const qreal bandTop = qreal(i) * textRect.height();
    painter.save();
    painter.translate(textRect.left(), textRect.top() - bandTop);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, bandTop, textRect.width(), textRect.height());
    painter.setClipRect(context.clip);
    doc->documentLayout()->draw(&painter, context);
    painter.restore();

    const QString footer = QString::asprintf("-- %d --", i + 1);
    const QFontMetrics metrics = painter.fontMetrics();
    const int x = (page.width() - static_cast<int>(footer.size()) * metrics.averageCharWidth()) / 2;
    painter.drawText(x, 40 + metrics.ascent(), footer);
    if (footers) footers->push_back(footer);
  }
  painter.end();
  return pageCount;
}

int printedLineWidth(const QPrinter& printer, double screenDpi) {
  const QRectF paper = printer.paperRect(QPrinter::Inch);
  return static_cast<int>((paper.width() - 2.0) * screenDpi);
}

}  // namespace velkora::views
