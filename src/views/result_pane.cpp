#include "views/result_pane.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace velkora::views {

ResultPane::ResultPane(QWidget* parent) : QPlainTextEdit(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  const QFont font = defaultPaneFont();
  setFont(font);
  document()->setDefaultFont(font);
  baseFormat_.setFont(font);
  baseFormat_.setFontFamilies({font.family()});
  baseFormat_.setForeground(QColor(Qt::black));
  applyTabStops();
  // What lies right of a printed line width is the pane's own background.
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
  connect(document(), &QTextDocument::contentsChange, this, [this](int, int removed, int added) {
    if (!sinkWriting_ && (removed > 0 || added > 0)) userEdits_ = true;
  });
  clearText();
}

QFont ResultPane::defaultPaneFont() {
  QFont font(QStringLiteral("Courier New"));
  font.setPointSizeF(10.0);
  font.setStyleHint(QFont::TypeWriter);
  font.setBold(false);
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  return font;
}

void ResultPane::setBaseFormat(const QTextCharFormat& format) {
  baseFormat_.merge(format);
  if (document()->isEmpty()) {
    QTextCursor cursor(document());
    cursor.setBlockCharFormat(baseFormat_);
    setCurrentCharFormat(baseFormat_);
  }
}

void ResultPane::clearText() {
  const QScopedValueRollback writing(sinkWriting_, true);
  userEdits_ = false;
  QTextDocument* doc = document();
  doc->clear();
  QTextCursor cursor(doc);
  cursor.setBlockCharFormat(baseFormat_);
  setTextCursor(cursor);
  setCurrentCharFormat(baseFormat_);
  doc->setModified(false);
}

void ResultPane::appendText(std::string_view text) {
  appendString(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

void ResultPane::appendString(const QString& text) {
  if (text.isEmpty()) return;
  const QScopedValueRollback writing(sinkWriting_, true);
  QTextDocument* doc = document();
  doc->setUndoRedoEnabled(false);
  QTextCursor cursor(doc);
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(text);
  doc->setUndoRedoEnabled(true);
  doc->setModified(true);
}

QString ResultPane::paneText() const {
  QString text = document()->toRawText();
  for (QChar& ch : text) {
    if (ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator) ch = QLatin1Char('\n');
  }
  return text;
}

void ResultPane::focusAndScrollToTop() {
  // The caret goes to the top too: reports are appended at the end, so a
  // caret left there would pull the view back down to the last line as
  // soon as the pane takes the focus or lays out the new text.
  QTextCursor cursor = textCursor();
  cursor.movePosition(QTextCursor::Start);
  setTextCursor(cursor);
  setFocus(Qt::OtherFocusReason);
  verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void ResultPane::setWrapWidth(int pixels) {
  wrapWidth_ = pixels > 0 ? pixels : 0;
  setLineWrapMode(wrapWidth_ > 0 ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  applyWrapWidth();
}

void ResultPane::applyWrapWidth() {
  if (applyingWrap_) return;
  applyingWrap_ = true;
  // Lines wrap at the viewport's width: a pane wider than the printed line
  // keeps the rest free on the right. A narrower pane wraps at its own width.
  int margin = 0;
  if (wrapWidth_ > 0) {
    const int available = contentsRect().width() - verticalScrollBar()->sizeHint().width();
    margin = available > wrapWidth_ ? available - wrapWidth_ : 0;
  }
  setViewportMargins(0, 0, margin, 0);
  applyingWrap_ = false;
}

qreal ResultPane::reportTabDistance(QPaintDevice* device) {
  const qreal advance = QFontMetricsF(defaultPaneFont(), device).horizontalAdvance(QLatin1Char(' '));
  return 6.0 * advance - 1.0 / 64.0;
}

void ResultPane::applyTabStops() { setTabStopDistance(reportTabDistance(this)); }

bool ResultPane::copiesSelection(const QKeyEvent& key) const {
  // Ctrl+C over selected text copies it rather than starting its command.
  const Qt::KeyboardModifiers modifiers =
      key.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
  return key.key() == Qt::Key_C && modifiers == Qt::ControlModifier && textCursor().hasSelection();
}

bool ResultPane::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride && acceleratorTest_ && acceleratorTest_(*static_cast<QKeyEvent*>(e)) &&
      !copiesSelection(*static_cast<QKeyEvent*>(e))) {
    // Leave the key to the window's accelerator.
    e->ignore();
    return true;
  }
  return QPlainTextEdit::event(e);
}

void ResultPane::resizeEvent(QResizeEvent* e) {
  QPlainTextEdit::resizeEvent(e);
  applyWrapWidth();
}

void ResultPane::changeEvent(QEvent* e) {
  QPlainTextEdit::changeEvent(e);
  if (e->type() == QEvent::FontChange || e->type() == QEvent::ScreenChangeInternal) {
    applyTabStops();
  }
}

}  // namespace velkora::views
