// The result pane itself: its default format, tab stops, the sink's text.
#include "views/result_pane.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QKeyEvent>
#include <QTextCursor>

#include "views/test_application.h"

namespace velkora::views {
namespace {

class ResultPaneTest : public ::testing::Test, testing_support::WithApplication {
 protected:
  ResultPane pane;
};

TEST_F(ResultPaneTest, DefaultFormatIsCourierNewTenPoint) {
  const QFont font = pane.document()->defaultFont();
  EXPECT_EQ(font.family(), QStringLiteral("Courier New"));
  EXPECT_EQ(font.pointSizeF(), 10.0);
  EXPECT_FALSE(font.bold() || font.italic() || font.underline() || font.strikeOut());
  // The font system substitutes a metric-compatible monospaced face.
  EXPECT_TRUE(QFontInfo(font).fixedPitch()) << QFontInfo(font).family().toStdString();
  pane.appendText("x");
  QTextCursor probe(pane.document());
  probe.setPosition(1);
  EXPECT_EQ(probe.charFormat().foreground().color(), QColor(Qt::black));
  EXPECT_EQ(pane.lineWrapMode(), QPlainTextEdit::NoWrap);
}

TEST_F(ResultPaneTest, TabStopsEveryHalfInch) {
  EXPECT_DOUBLE_EQ(pane.tabStopDistance(), pane.logicalDpiX() / 2.0);
}

TEST_F(ResultPaneTest, TextIsExactlyWhatWasAppended) {
  const std::string pieces[] = {"\n\t\tcurrent profile   : default.pro\n", "caf\xe9 \xa0nbsp",
                                "", "\n\n", "last"};
  std::string all;
  for (const std::string& p : pieces) {
    pane.appendText(p);
    all += p;
  }
  EXPECT_EQ(pane.paneText(), QString::fromLatin1(all.data(), static_cast<qsizetype>(all.size())));
  EXPECT_TRUE(pane.document()->isModified());
  // Report text has no undo record.
  EXPECT_FALSE(pane.document()->isUndoAvailable());
  pane.clearText();
  EXPECT_EQ(pane.paneText(), QString());
  EXPECT_FALSE(pane.document()->isModified());
}

TEST_F(ResultPaneTest, AppendsGoToTheEndWhereverTheCaretIs) {
  pane.appendText("abc\ndef\n");
  QTextCursor caret(pane.document());
  caret.setPosition(1);
  caret.setPosition(2, QTextCursor::KeepAnchor);
  pane.setTextCursor(caret);
  pane.appendText("ghi");
  EXPECT_EQ(pane.paneText(), QStringLiteral("abc\ndef\nghi"));
}

TEST_F(ResultPaneTest, AcceleratorKeysAreLeftToTheWindow) {
  pane.setAcceleratorTest([](const QKeyEvent& e) {
    return e.key() == Qt::Key_C && e.modifiers() == Qt::ControlModifier;
  });
  QKeyEvent copy(QEvent::ShortcutOverride, Qt::Key_C, Qt::ControlModifier);
  copy.setAccepted(false);
  QCoreApplication::sendEvent(&pane, &copy);
  EXPECT_FALSE(copy.isAccepted());
  // Keys without an accelerator stay with the pane (Ctrl+Z undoes).
  QKeyEvent undo(QEvent::ShortcutOverride, Qt::Key_Z, Qt::ControlModifier);
  undo.setAccepted(false);
  QCoreApplication::sendEvent(&pane, &undo);
  EXPECT_TRUE(undo.isAccepted());
}

}  // namespace
}  // namespace velkora::views
