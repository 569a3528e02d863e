// The panes' RTF writer and reader: round trip, files from word processors,
// damaged files.
#include "views/rtf.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <random>

#include "views/result_pane.h"
#include "views/test_application.h"

namespace velkora::views {
namespace {

// Sets family, size, weight, italic, underline and strike-out explicitly even when the value is
// plain, so a round trip compares set values with set values. Passing an invalid QColor leaves the
// foreground unset, which shownFormats reports differently from black.
QTextCharFormat formatOf(const QString& family, double size, bool bold, bool italic, bool underline, bool strike,
                         QColor color) {
  QTextCharFormat f;
  f.setFontFamilies({family});
  f.setFontPointSize(size);
  f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
  f.setFontItalic(italic);
  f.setFontUnderline(underline);
  f.setFontStrikeOut(strike);
  if (color.isValid()) f.setForeground(color);
  return f;
}

// Works from toRawText because toPlainText turns no-break spaces into ordinary ones and would hide
// the loss of the U+00A0 that the round trip inserts. Both separators become a newline, so
// expected strings can be written with \n for \par and \line alike.
QString textOf(const QTextDocument& doc) {
  QString text = doc.toRawText();
  for (QChar& ch : text) {
    if (ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator) ch = QLatin1Char('\n');
  }
  return text;
}

// Character formats at every position, as the pane shows them.
struct Shown {
  QString family;
  double size;
  bool bold, italic, underline, strike;
  QRgb color;
  // Sizes are compared exactly. That holds here because the sizes used are multiples of half a
  // point, which a double stores without rounding.
  bool operator==(const Shown&) const = default;
};

// Gives one entry per UTF-16 unit. Paragraph separators belong to no fragment and add no entry,
// while a line separator sits inside its paragraph and does add one.
std::vector<Shown> shownFormats(const QTextDocument& doc) {
  std::vector<Shown> out;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      const QTextCharFormat c = f.charFormat();
      const QStringList families = c.property(QTextFormat::FontFamilies).toStringList();
      // An unset family comes out as an empty string. An unset foreground becomes 0, whereas
      // opaque black is 0xff000000, so the two never compare equal.
      const Shown s{families.value(0),
                    c.fontPointSize(),
                    c.fontWeight() >= QFont::Bold,
                    c.fontItalic(),
                    c.fontUnderline(),
                    c.fontStrikeOut(),
                    c.foreground().style() == Qt::NoBrush ? 0u : c.foreground().color().rgb()};
      // Repeating the format for each character makes the result independent of how Qt happens to
      // split equal text into fragments.
      for (int i = 0; i < f.length(); ++i) out.push_back(s);
    }
  }
  return out;
}

class RtfTest : public ::testing::Test {
 protected:
  // Runs before each test body, since a QTextDocument needs the application for its fonts; later
  // tests get the same instance back.
  void SetUp() override { testing_support::application(); }
  QFont paneFont = ResultPane::defaultPaneFont();
};

TEST_F(RtfTest, RoundTripKeepsTextAndFormats) {
  QTextDocument doc;
  QTextCursor c(&doc);
  const QColor black(Qt::black);
  c.insertText(QStringLiteral("\n\t\tcurrent profile   : default.pro\n"),
               formatOf("Courier New", 10, false, false, false, false, black));
  c.insertText(QStringLiteral("bold "), formatOf("Courier New", 10, true, false, false, false, black));
  c.insertText(QStringLiteral("italic "), formatOf("Arial", 14, false, true, false, false, Qt::red));
  // RTF stores sizes in half points, so 9.5 becomes 19. A writer or reader that rounded to whole
  // points would fail on this run.
  c.insertText(QStringLiteral("under "), formatOf("Arial", 9.5, false, false, true, false, Qt::blue));
  c.insertText(QStringLiteral("strike"),
               formatOf("Times New Roman", 12, true, true, true, true, QColor(0x12, 0x34, 0x56)));
  // Covers characters that need different treatment: accented letters and the euro sign have
  // Windows-1252 bytes, while braces and backslash are RTF syntax and must be escaped. The invalid
  // colour must come back unset, not as black.
  c.insertText(QStringLiteral("\n8-bit: caf\u00e9 \u00fc\u00df \u20ac \u00a0 {braces} back\\slash"),
               formatOf("Courier New", 10, false, false, false, false, QColor()));
  // Omega and the Chinese character have no Windows-1252 byte. If the line separator came back as
  // a paragraph, textOf would not notice, but shownFormats would be one entry short. The closing
  // newlines check that empty paragraphs at the end survive.
  c.insertText(QString::fromUtf16(u"\nwide: \u03a9\u4e2d") + QChar(QChar::LineSeparator) +
                   QStringLiteral("after a line break\n\n"),
               formatOf("Courier New", 20, false, false, false, false, black));

  const QByteArray rtf = writeRtf(doc, paneFont);
  ASSERT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
  // The cast matters where char is signed: a byte such as 0xe9 would be negative there and pass
  // the comparison.
  EXPECT_TRUE(std::all_of(rtf.begin(), rtf.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; }))
      << "the file holds only 7-bit bytes";

  QTextDocument back;
  EXPECT_TRUE(readRtf(rtf, back, paneFont));
  EXPECT_EQ(textOf(back), textOf(doc));
  EXPECT_EQ(shownFormats(back), shownFormats(doc));
  // And again: a file it wrote from a file it read is the same file.
  EXPECT_EQ(writeRtf(back, paneFont), rtf);
}

TEST_F(RtfTest, EmptyDocument) {
  QTextDocument doc;
  const QByteArray rtf = writeRtf(doc, paneFont);
  QTextDocument back;
  // Old content proves that reading replaces the document, even when the file holds no text.
  back.setPlainText(QStringLiteral("old"));
  EXPECT_TRUE(readRtf(rtf, back, paneFont));
  EXPECT_TRUE(back.isEmpty());
}

TEST_F(RtfTest, UnsetFormatsAreWrittenAsThePaneFont) {
  QTextDocument doc;
  QTextCursor(&doc).insertText(QStringLiteral("plain"));
  QTextDocument back;
  readRtf(writeRtf(doc, paneFont), back, paneFont);
  const std::vector<Shown> shown = shownFormats(back);
  // One entry for each letter of "plain"; asserted, not just expected, because the lines below
  // index the vector.
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0].family, QStringLiteral("Courier New"));
  EXPECT_EQ(shown[0].size, 10.0);
}

TEST_F(RtfTest, FileFromAWordProcessor) {
  const QByteArray rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 "
      "Calibri;}{\\f1\\fswiss\\fprq2\\fcharset0 Arial{\\*\\falt Helvetica};}}\r\n"
      "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
      "{\\*\\generator Riched20 10.0.19041}{\\info{\\author someone}{\\title notes}}"
      "\\viewkind4\\uc1 \r\n"
      "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 Hello \\b bold\\b0  and \\cf1 red\\cf0\\par\r\n"
      "{\\*\\themedata 0123abcd}{\\pict\\wmetafile8\\picw100 0102030405}"
      "Caf\\'e9 \\u8364?uro\\tab tab\\line next\\par\r\n"
      "{\\field{\\*\\fldinst{HYPERLINK \"http://x\"}}{\\fldrslt{\\ul\\cf2 link}}}\\par\r\n"
      "\\f1\\fs28\\i Arial\\i0\\emdash end\\par\r\n}\r\n";
  QTextDocument doc;
  EXPECT_TRUE(readRtf(rtf, doc, paneFont));
  EXPECT_EQ(textOf(doc), QString::fromUtf16(u"Hello bold and red\nCaf\u00e9 \u20acuro\ttab\nnext\n"
                                            u"link\nArial\u2014end\n"));
  const std::vector<Shown> shown = shownFormats(doc);
  const QString text = textOf(doc);
  auto at = [&](const QString& word) { return shown[static_cast<size_t>(text.indexOf(word))]; };
  EXPECT_EQ(at("Hello").family, QStringLiteral("Calibri"));
  // \fs22 counts half points, hence 11.
  EXPECT_EQ(at("Hello").size, 11.0);
  EXPECT_FALSE(at("Hello").bold);
  EXPECT_TRUE(at("bold").bold);
  EXPECT_EQ(at("red").color, QColor(Qt::red).rgb());
  EXPECT_EQ(at("link").color, QColor(Qt::blue).rgb());
  EXPECT_TRUE(at("link").underline);
  EXPECT_EQ(at("Arial").family, QStringLiteral("Arial"));
  EXPECT_TRUE(at("Arial").italic);
  EXPECT_EQ(at("Arial").size, 14.0);
}

TEST_F(RtfTest, DataThatIsNotRtfIsPlainText) {
  QTextDocument doc;
  // The false result reports that the data was not RTF, yet the document is still filled: byte
  // 0xe9 is taken as Windows-1252, and \r\n gives a single newline.
  EXPECT_FALSE(readRtf(QByteArray("just text\r\nwith caf\xe9\n"), doc, paneFont));
  EXPECT_EQ(textOf(doc), QString::fromUtf16(u"just text\nwith caf\u00e9\n"));
}

TEST_F(RtfTest, DamagedFilesGiveWhatCanBeRecovered) {
  const struct {
    const char* name;
    QByteArray data;
    QString text;
  } rows[] = {
      {"truncated", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 hello wor", "hello wor"},
      {"cut in a control word", "{\\rtf1 text\\pa", "text"},
      {"cut after a backslash", "{\\rtf1 text\\", "text"},
      {"cut in a hex escape", "{\\rtf1 a\\'e", "a\u000e"},
      {"bad hex escape", "{\\rtf1 a\\'zzb}", "azzb"},
      {"too many closing braces", "{\\rtf1 a}}}} b}", "a b"},
      {"unterminated font table", "{\\rtf1{\\fonttbl{\\f0 Arial", ""},
      {"huge numbers", "{\\rtf1\\fs99999999999999999999\\f-99999999999999 x\\cf2147483647 y}", "xy"},
      {"negative size", "{\\rtf1\\fs-5 z}", "z"},
      {"binary longer than the file", "{\\rtf1 a\\bin999999999 bcd}", "a"},
      {"unicode without fallback", "{\\rtf1\\uc0\\u937\\u-3 x}", QString::fromUtf16(u"\u03a9\ufffdx")},
      {"unicode at the end", "{\\rtf1 q\\u", "q"},
      {"nul bytes", QByteArray("{\\rtf1 a\0b}", 10), "ab"},
      {"colour index out of range", "{\\rtf1{\\colortbl;\\red1;}\\cf9 c\\cf-1 d}", "cd"},
      {"only a header", "{\\rtf", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    QTextDocument doc;
    readRtf(row.data, doc, paneFont);
    EXPECT_EQ(textOf(doc), row.text);
  }
}

TEST_F(RtfTest, DeepNestingNeitherCrashesNorHangs) {
  QByteArray rtf = "{\\rtf1 ";
  // A reader that called itself once per group could exhaust the stack at this depth.
  rtf += QByteArray(200000, '{');
  rtf += "\\b deep";
  rtf += QByteArray(200000, '}');
  rtf += " out}";
  QTextDocument doc;
  readRtf(rtf, doc, paneFont);
  EXPECT_EQ(textOf(doc), QStringLiteral("deep out"));
}

TEST_F(RtfTest, RandomBytesNeverBreakTheReader) {
  // The fixed seed gives the same inputs on every run, so the round number printed on failure is
  // enough to reproduce it.
  std::mt19937 random(20240601);
  const QByteArray alphabet = "{}\\'*abcdefuxbinfs0123456789- ;\r\n\xe9";
  for (int round = 0; round < 300; ++round) {
    QByteArray data = "{\\rtf1";
    const int length = static_cast<int>(random() % 400);
    for (int i = 0; i < length; ++i) {
      // About three bytes in four come from RTF syntax, so that groups, control words and escapes
      // actually form; the rest can be any value from 0 to 255.
      data += (random() % 4 == 0) ? static_cast<char>(random() % 256)
                                  : alphabet[static_cast<qsizetype>(random() % alphabet.size())];
    }
    QTextDocument doc;
    readRtf(data, doc, paneFont);
    // Whatever was read writes and reads again to the same text.
    QTextDocument again;
    readRtf(writeRtf(doc, paneFont), again, paneFont);
    // Random input has no known correct text, so the first reading serves as the expected value
    // for the second.
    EXPECT_EQ(textOf(again), textOf(doc)) << round;
  }
}

TEST(Cp1252, MapsBothWays) {
  EXPECT_EQ(charFromCp1252(0x80), QChar(char16_t{0x20AC}));
  EXPECT_EQ(charFromCp1252(0xE9), QChar(char16_t{0x00E9}));
  EXPECT_EQ(charFromCp1252(0x81), QChar(char16_t{0x0081}));  // unassigned: kept
  for (int byte = 0; byte < 256; ++byte) {
    const QChar ch = charFromCp1252(static_cast<unsigned char>(byte));
    const int back = cp1252FromChar(ch);
    // A negative result means the character has no byte and is passed over; any byte that is
    // returned must be the one started from.
    if (back >= 0) {
      EXPECT_EQ(back, byte);
    }
  }
  EXPECT_EQ(cp1252FromChar(QChar(char16_t{0x03A9})), -1);
}

}  // namespace
}  // namespace velkora::views
