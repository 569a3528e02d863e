// The result pane itself: its default format, tab stops, the sink's text.
#include "views/result_pane.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPageSize>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include "views/pane_print.h"
#include "views/test_application.h"

namespace velkora::views {
namespace {

// Checks a single result pane without the commands around it: default font, tab stops, exact text,
// appending and accelerator keys. Each test gets its own empty pane, fills it through appendText()
// and reads back the text, the formats or the laid-out lines. The column test also sends the
// document through layoutForPrinting(), so that screen and paper are measured in the same way.
class ResultPaneTest : public ::testing::Test, testing_support::WithApplication {
 protected:
  // Base classes are built before members, so WithApplication comes ahead of the pane; a Qt widget
  // can't be created without an application object.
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

TEST_F(ResultPaneTest, TabStopsEveryHalfInchOfTheReportFont) {
  const qreal advance = QFontMetricsF(ResultPane::defaultPaneFont(), &pane).horizontalAdvance(' ');
  // A 10 point Courier New character is 6 points wide, so six of them make 36 points, half an
  // inch. The second check allows 2 pixels because screen fonts round their widths.
  EXPECT_NEAR(pane.tabStopDistance(), 6 * advance, 0.05);
  EXPECT_NEAR(pane.tabStopDistance(), pane.logicalDpiX() / 2.0, 2.0);
}

// Lines of the profile report whose colons share one column when tabs stop
// every six characters and text ending on a stop goes on to the next.
const char* const kAlignedLines[] = {
    "\thuman height\t\t:  178.0 cm",
    "\thuman weight\t\t:   60.0 kg",
    "\ttorso angle\t\t\t:   30.0 deg",
    "\tcadence usual\t\t:   90.0 rpm",
    "\tcadence powered max\t:  120.0 rpm",
    "\tcadence shift-up\t\t:  110.0 rpm",
    "\tcadence shift-down\t:   85.0 rpm",
    "\tFTP\t\t\t\t:  270.0 W",
    "\twear selected is\t\t:    'bike summer'",
    "\thelmet selected is\t:    'normal helmet'",
    "\tequipment weight\t\t:    5.8 kg",
    "\tshell air drag ratio\t:    1.000 normal shell",
    "\tshifting time loss\t:    0.350 sec",
    "\tcrank length\t\t:  172.5 mm",
    "\tchainring count\t\t:    2",
    "\tchainring teeth\t\t:   51, 42, ",
};

// Returns the x position of the first colon of each line that has one. Lines without a colon are
// skipped, so callers compare the size before using an index.
std::vector<qreal> colonColumns(QTextDocument& doc) {
  std::vector<qreal> xs;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    const int colon = static_cast<int>(block.text().indexOf(QLatin1Char(':')));
    if (colon < 0) continue;
    doc.documentLayout()->blockBoundingRect(block);  // lays the block out
    // Works only on a block that has been laid out; otherwise there may be no line to find.
    const QTextLine line = block.layout()->lineForTextPosition(colon);
    xs.push_back(line.cursorToX(colon));
  }
  return xs;
}

TEST_F(ResultPaneTest, ReportColumnsLineUpOnScreenAndPrinted) {
  std::string text;
  for (const char* line : kAlignedLines) text += std::string(line) + "\n";
  pane.appendText(text);
  const std::vector<qreal> screen = colonColumns(*pane.document());
  ASSERT_EQ(screen.size(), std::size(kAlignedLines));
  for (size_t i = 0; i < screen.size(); ++i) EXPECT_NEAR(screen[i], screen[0], 0.5) << kAlignedLines[i];
  // The column is the fifth stop: thirty characters in.
  const qreal advance = QFontMetricsF(ResultPane::defaultPaneFont(), &pane).horizontalAdvance(' ');
  // For example, "FTP" starts at column 6 and ends at 9, and its four tabs lead to 12, 18, 24 and
  // 30. The document margin is part of the x position and is taken off first.
  EXPECT_NEAR(screen[0] - pane.document()->documentMargin(), 30 * advance, 1.0);

  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setPageSize(QPageSize(QPageSize::A4));
  std::unique_ptr<QTextDocument> printed = layoutForPrinting(*pane.document(), printer);
  // Called for its side effect: counting the pages makes Qt lay out the whole document before the
  // lines are measured.
  printed->pageCount();
  const std::vector<qreal> paper = colonColumns(*printed);
  ASSERT_EQ(paper.size(), std::size(kAlignedLines));
  for (size_t i = 0; i < paper.size(); ++i) EXPECT_NEAR(paper[i], paper[0], 1.0) << kAlignedLines[i];
  // Two and a half inches on the printer.
  EXPECT_NEAR(paper[0], 2.5 * printer.logicalDpiX(), printer.logicalDpiX() / 20.0);
}

TEST_F(ResultPaneTest, TextIsExactlyWhatWasAppended) {
  // The pieces cover a leading newline, Latin-1 bytes, an empty piece and a text without a line
  // end. The no-break space A0 has to survive too, although Qt's toPlainText() turns it into an
  // ordinary space.
  const std::string pieces[] = {"\n\t\tcurrent profile   : default.pro\n", "caf\xe9 \xa0nbsp", "", "\n\n", "last"};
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
  // Selects the "b". An append made through the pane's own cursor would replace it or land in the
  // middle of the text.
  caret.setPosition(2, QTextCursor::KeepAnchor);
  pane.setTextCursor(caret);
  pane.appendText("ghi");
  EXPECT_EQ(pane.paneText(), QStringLiteral("abc\ndef\nghi"));
}

TEST_F(ResultPaneTest, AcceleratorKeysAreLeftToTheWindow) {
  pane.setAcceleratorTest(
      [](const QKeyEvent& e) { return e.key() == Qt::Key_C && e.modifiers() == Qt::ControlModifier; });
  QKeyEvent copy(QEvent::ShortcutOverride, Qt::Key_C, Qt::ControlModifier);
  // Key events start out accepted, so the flag is cleared to show what the pane itself decides.
  // Accepting a ShortcutOverride claims the key for the widget, and the window's shortcut then
  // doesn't fire.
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
