/*
 * Converts a QTextDocument to RTF bytes and back, keeping text, line structure and character
 * formats. Writing walks the blocks and fragments, collecting fonts and colours while it builds
 * the body, so the header with both tables is put together last. Reading drives a byte parser that
 * keeps a stack of group states and yields runs of equally formatted text beside the font and
 * colour tables. The runs hold raw table numbers, which readRtf resolves once the parse is
 * complete, before inserting the text through a cursor. Both directions share the run format and
 * the Windows-1252 mapping.
 */
#include "views/rtf.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace velkora::views {
namespace {

// Windows-1252 0x80..0x9F; 0 where the code page has no character.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// --- writer ------------------------------------------------------------------

struct RunFormat {
  // An index into the fonts collected so far when writing, the file's own font number when
  // reading; the reader uses -1 until a font is chosen.
  int font = 0;
  int halfPoints = 20;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  int color = 0;  // 0 = automatic, else index into the colour table

  // Compares every field, so a field added here also splits runs in both the writer and the
  // reader.
  bool operator==(const RunFormat&) const = default;
};

// Only the first family counts; an unset or empty one falls back to the default font.
QString familyOf(const QTextCharFormat& format, const QFont& defaultFont) {
  const QStringList families = format.property(QTextFormat::FontFamilies).toStringList();
  if (!families.isEmpty() && !families.front().isEmpty()) return families.front();
  return defaultFont.family();
}

// A font sized in pixels reports a point size of -1, hence the last fallback of 10 points.
double pointSizeOf(const QTextCharFormat& format, const QFont& defaultFont) {
  if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0) {
    return format.fontPointSize();
  }
  return defaultFont.pointSizeF() > 0 ? defaultFont.pointSizeF() : 10.0;
}

void appendEscaped(QByteArray& out, const QString& text) {
  for (const QChar ch : text) {
    const char16_t u = ch.unicode();
    if (u == '\\' || u == '{' || u == '}') {
      out += '\\';
      out += static_cast<char>(u);
    } else if (u == '\t') {
      // The trailing space ends the control word and is swallowed by a reader; without it,
      // following letters would become part of the word.
      out += "\\tab ";
    } else if (u == QChar::LineSeparator || u == '\n') {
      out += "\\line ";
    } else if (u >= 0x20 && u < 0x80) {
      out += static_cast<char>(u);
    } else if (const int byte = cp1252FromChar(ch); byte >= 0x80) {
      out += "\\'";
      out += QByteArray::number(byte, 16).rightJustified(2, '0');
    } else {
      // \u takes a signed 16-bit value; the '?' is what readers without
      // Unicode show instead.
      out += "\\u";
      // Units above 0x7FFF come out negative: 0xF0B7 is 61623 and is written as -3913. A character
      // outside the 16-bit range is written as two such escapes, one for each surrogate.
      out += QByteArray::number(static_cast<int>(static_cast<int16_t>(u)));
      out += '?';
    }
  }
}

// A semicolon ends a name in the font table, so it is dropped from the family before escaping.
QByteArray fontName(const QString& family) {
  QByteArray out;
  QString clean = family;
  clean.remove(QLatin1Char(';'));
  appendEscaped(out, clean);
  return out;
}

// --- reader ------------------------------------------------------------------

enum class Destination { Text, Skip, FontTable, ColorTable };

// What a group inherits from its parent and gives back at its closing brace. The size starts at 24
// half-points, RTF's default of 12 points, not the 10 points of a fresh RunFormat.
struct ReadState {
  RunFormat format{-1, 24, false, false, false, false, 0};
  Destination destination = Destination::Text;
  int unicodeSkip = 1;
};

struct Run {
  RunFormat format;
  QString text;
};

// A single-use parser: call parse() once, then read the results. It keeps no error state; unknown
// or broken input is passed over and the text found so far stays in the runs.
class RtfReader {
 public:
  // Keeps a reference, not a copy, so the bytes must outlive the reader.
  RtfReader(const QByteArray& data) : data_(data) {}

  void parse() {
    // This base state belongs to no group and is never popped, so state() has something to return
    // even after surplus closing braces.
    stack_.push_back(ReadState{});
    while (pos_ < data_.size()) {
      const char c = data_[pos_++];
      switch (c) {
        case '{':
          openGroup();
          break;
        case '}':
          closeGroup();
          break;
        case '\\':
          controlSequence();
          break;
        case '\r':
        case '\n':
        // Raw line ends and null bytes are not text in RTF; they also do not use up a pending
        // fallback character.
        case '\0':
          break;
        default:
          textByte(static_cast<unsigned char>(c));
          break;
      }
    }
  }

  const std::vector<Run>& runs() const { return runs_; }
  const QMap<int, QString>& fonts() const { return fonts_; }
  const QList<QColor>& colors() const { return colors_; }
  int defaultFont() const { return defaultFont_; }

 private:
  // Groups nest as deep as a file says, but only this many keep their own
  // state; deeper ones share the innermost.
  static constexpr size_t kMaxDepth = 256;

  ReadState& state() { return stack_.back(); }

  void openGroup() {
    skipPending_ = 0;
    // The base state takes one place, so 255 open groups get their own state. Beyond that only the
    // depth is counted, which lets the matching closing braces leave the stack alone.
    if (stack_.size() >= kMaxDepth) {
      ++overflowDepth_;
      return;
    }
    stack_.push_back(stack_.back());
    ignorableNext_ = false;
  }

  void closeGroup() {
    skipPending_ = 0;
    if (overflowDepth_ > 0) {
      --overflowDepth_;
      return;
    }
    if (stack_.size() > 1) {
      // Stores a name that the file did not end with a semicolon. After a semicolon this does
      // nothing, because the font number has already been reset.
      if (state().destination == Destination::FontTable) finishFontName();
      stack_.pop_back();
    }
  }

  void controlSequence() {
    if (pos_ >= data_.size()) return;
    const char c = data_[pos_];
    if (isLetter(c)) {
      controlWord();
      return;
    }
    ++pos_;
    switch (c) {
      case '\\':
      case '{':
      case '}':
        character(QChar(static_cast<char16_t>(c)));
        break;
      case '\'':
        hexCharacter();
        break;
      case '*':
        // Holds until the next control word, which takes the mark and clears it.
        ignorableNext_ = true;
        break;
      case '~':
        character(QChar(char16_t{0x00A0}));
        break;
      case '_':
        character(QChar(char16_t{0x2011}));
        break;
      case '\r':
      case '\n':
        // A backslash before a line end means a paragraph break. For CR LF the LF is then dropped
        // by parse(), so only one break results.
        character(QLatin1Char('\n'));
        break;
      case '\t':
        character(QLatin1Char('\t'));
        break;
      default:
        // \- (optional hyphen), \| and \: carry no text.
        consumeSkip();
        break;
    }
  }

  static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  void controlWord() {
    QByteArray word;
    while (pos_ < data_.size() && isLetter(data_[pos_])) {
      // Letters past the 32nd are still consumed, so an overlong word cannot leak its tail into
      // the text.
      if (word.size() < 32) word += data_[pos_];
      ++pos_;
    }
    bool hasParameter = false;
    bool negative = false;
    long long parameter = 0;
    // A hyphen counts as a sign only when a digit follows; otherwise it stays in the input as
    // text.
    if (pos_ < data_.size() && data_[pos_] == '-' && pos_ + 1 < data_.size() && isDigit(data_[pos_ + 1])) {
      negative = true;
      ++pos_;
    }
    while (pos_ < data_.size() && isDigit(data_[pos_])) {
      hasParameter = true;
      // Stops accumulating before the value can overflow; it stays below 10^12. Further digits are
      // consumed, and the clamp below brings the result into int range.
      if (parameter < 100000000000LL) parameter = parameter * 10 + (data_[pos_] - '0');
      ++pos_;
    }
    // One space belongs to the control word as its delimiter; a second one is text.
    if (pos_ < data_.size() && data_[pos_] == ' ') ++pos_;
    if (negative) parameter = -parameter;
    parameter = std::clamp<long long>(parameter, INT32_MIN, INT32_MAX);
    const bool ignorable = ignorableNext_;
    ignorableNext_ = false;
    handleWord(word, hasParameter, static_cast<int>(parameter), ignorable);
  }

  void handleWord(const QByteArray& w, bool hasParameter, int n, bool ignorable) {
    // The reference stays valid because nothing called from here pushes to or pops the stack.
    ReadState& s = state();
    // Handled ahead of the skip test, because binary data can also sit in skipped groups, and
    // braces in it would upset the nesting. The count is limited to the bytes left.
    if (w == "bin") {
      // Binary data of n bytes follows: never text.
      const qsizetype skip = std::clamp<qsizetype>(n, 0, data_.size() - pos_);
      pos_ += skip;
      return;
    }
    // Nothing inside a skipped group changes its state; the closing brace restores the parent's
    // destination.
    if (s.destination == Destination::Skip) return;

    // Destinations.
    if (w == "fonttbl") {
      s.destination = Destination::FontTable;
      return;
    }
    if (w == "colortbl") {
      s.destination = Destination::ColorTable;
      colorOpen_ = false;
      return;
    }
    // Tested ahead of the font table branch, so a nested group such as \falt inside a font entry
    // is skipped without disturbing the name being collected.
    static const char* const kSkipped[] = {
        "stylesheet",
        "info",
        "pict",
        "object",
        "header",
        "headerl",
        "headerr",
        "headerf",
        "footer",
        "footerl",
        "footerr",
        "footerf",
        "footnote",
        "fldinst",
        "themedata",
        "colorschememapping",
        "datastore",
        "latentstyles",
        "xmlnstbl",
        "listtable",
        "listoverridetable",
        "rsidtbl",
        "generator",
        "mmathPr",
        "pgdsctbl",
        "filetbl",
        "revtbl",
        "userprops",
        "bkmkstart",
        "bkmkend",
        "template",
        "annotation",
        "atnid",
        "atnauthor",
        "comment",
        "shppict",
        "nonshppict",
        "txe",
        "xe",
        "tc",
        "docvar",
        "blipuid",
        "panose",
        "falt",
        "fname",
        "pn",
        "pntext",
        "pntxta",
        "pntxtb",
        "listtext",
        "passwordhash",
    };
    for (const char* skipped : kSkipped) {
      if (w == skipped) {
        s.destination = Destination::Skip;
        return;
      }
    }

    if (s.destination == Destination::FontTable) {
      if (w == "f") {
        // A new font number also closes the previous entry if it is still open.
        finishFontName();
        fontNumber_ = n;
        fontName_.clear();
      } else if (ignorable) {
        s.destination = Destination::Skip;
      }
      return;
    }
    if (s.destination == Destination::ColorTable) {
      const int component = std::clamp(n, 0, 255);
      if (w == "red") {
        red_ = component;
        colorOpen_ = true;
      } else if (w == "green") {
        green_ = component;
        colorOpen_ = true;
      } else if (w == "blue") {
        blue_ = component;
        colorOpen_ = true;
      }
      return;
    }

    // Text destination.
    if (w == "par" || w == "sect" || w == "page" || w == "row" || w == "nestrow") {
      // Inserting the text later turns this newline into a new block, whereas \line gives a
      // separator that breaks the line within its block.
      character(QLatin1Char('\n'));
    } else if (w == "line") {
      character(QChar(QChar::LineSeparator));
    } else if (w == "tab" || w == "cell" || w == "nestcell") {
      character(QLatin1Char('\t'));
    } else if (w == "u" && hasParameter) {
      // Undoes the signed form: -3913 + 65536 = 61623, which is 0xF0B7.
      const char16_t unit = static_cast<char16_t>(n < 0 ? n + 65536 : n);
      character(QChar(unit));
      skipPending_ = s.unicodeSkip;
      return;  // the \u word itself is not one of the skipped characters
    } else if (w == "uc") {
      // Kept in the group state, so a changed count ends with its group.
      s.unicodeSkip = std::clamp(n, 0, 16);
    } else if (w == "emdash") {
      character(QChar(char16_t{0x2014}));
    } else if (w == "endash") {
      character(QChar(char16_t{0x2013}));
    } else if (w == "lquote") {
      character(QChar(char16_t{0x2018}));
    } else if (w == "rquote") {
      character(QChar(char16_t{0x2019}));
    } else if (w == "ldblquote") {
      character(QChar(char16_t{0x201C}));
    } else if (w == "rdblquote") {
      character(QChar(char16_t{0x201D}));
    } else if (w == "bullet") {
      character(QChar(char16_t{0x2022}));
    } else if (w == "emspace" || w == "enspace" || w == "qmspace") {
      character(QLatin1Char(' '));
    } else if (w == "plain") {
      // Returns to the document's default font and 12 points; the writer relies on this reset
      // before each format.
      s.format = RunFormat{defaultFont_, 24, false, false, false, false, 0};
    } else if (w == "b") {
      // A bare \b switches on, \b0 switches off; the other toggles follow the same rule.
      s.format.bold = !hasParameter || n != 0;
    } else if (w == "i") {
      s.format.italic = !hasParameter || n != 0;
    } else if (w == "ul" || w == "uld" || w == "uldb" || w == "uldash" || w == "uldashd" || w == "uldashdd" ||
               w == "ulth" || w == "ulw" || w == "ulwave" || w == "ulhwave" || w == "ululdbwave" || w == "ulthd" ||
               w == "ulthdash") {
      s.format.underline = !hasParameter || n != 0;
    } else if (w == "ulnone") {
      s.format.underline = false;
    } else if (w == "strike" || w == "striked") {
      s.format.strike = !hasParameter || n != 0;
    } else if (w == "fs" && hasParameter) {
      s.format.halfPoints = std::clamp(n, 2, 2000);
    } else if (w == "f" && hasParameter) {
      s.format.font = n;
    } else if (w == "cf" && hasParameter) {
      // Stored unchecked, since readRtf tests the range against the finished table.
      s.format.color = n;
    } else if (w == "deff" && hasParameter) {
      defaultFont_ = n;
      // Text state that has not chosen a font yet takes the default as soon as it is known.
      if (s.format.font < 0) s.format.font = n;
    } else if (ignorable) {
      // An unknown destination that readers may ignore.
      s.destination = Destination::Skip;
    } else {
      consumeSkip();
    }
  }

  void hexCharacter() {
    int value = 0;
    int digits = 0;
    while (digits < 2 && pos_ < data_.size()) {
      const char c = data_[pos_];
      int d = -1;
      if (c >= '0' && c <= '9') d = c - '0';
      if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      // Stops at the first character that is not a hex digit and leaves it in the input; a single
      // digit is accepted, none at all yields nothing.
      if (d < 0) break;
      value = value * 16 + d;
      ++digits;
      ++pos_;
    }
    if (digits == 0) return;
    if (state().destination == Destination::FontTable) {
      fontName_ += charFromCp1252(static_cast<unsigned char>(value));
      return;
    }
    if (consumeSkip()) return;
    character(charFromCp1252(static_cast<unsigned char>(value)));
  }

  void textByte(unsigned char byte) {
    ReadState& s = state();
    switch (s.destination) {
      case Destination::Skip:
        return;
      case Destination::FontTable:
        if (byte == ';') {
          finishFontName();
        } else {
          fontName_ += charFromCp1252(byte);
        }
        return;
      case Destination::ColorTable:
        if (byte == ';') {
          // An entry without components becomes an invalid colour, meaning automatic. For
          // ";\red255\green0\blue0;" entry 0 is invalid and entry 1 is red, matching \cf1.
          colors_.push_back(colorOpen_ ? QColor(red_, green_, blue_) : QColor());
          red_ = green_ = blue_ = 0;
          colorOpen_ = false;
        }
        return;
      case Destination::Text:
        if (consumeSkip()) return;
        character(charFromCp1252(byte));
        return;
    }
  }

  // After \u the next characters are the fallback for readers without
  // Unicode: skipped. Returns true when this one is skipped.
  bool consumeSkip() {
    if (skipPending_ <= 0) return false;
    --skipPending_;
    return true;
  }

  // Appends to the last run while the format is unchanged, so a run starts only where a character
  // really differs. In the font table the character joins the name; other destinations drop it.
  void character(QChar ch) {
    ReadState& s = state();
    if (s.destination != Destination::Text) {
      if (s.destination == Destination::FontTable) fontName_ += ch;
      return;
    }
    if (runs_.empty() || !(runs_.back().format == s.format)) runs_.push_back(Run{s.format, {}});
    runs_.back().text += ch;
  }

  void finishFontName() {
    if (fontNumber_ == INT32_MIN) return;
    const QString name = fontName_.trimmed();
    // The first definition of a font number wins; empty names are not stored.
    if (!name.isEmpty() && !fonts_.contains(fontNumber_)) fonts_.insert(fontNumber_, name);
    fontNumber_ = INT32_MIN;
    fontName_.clear();
  }

  const QByteArray& data_;
  qsizetype pos_ = 0;
  std::vector<ReadState> stack_;
  size_t overflowDepth_ = 0;
  bool ignorableNext_ = false;
  int skipPending_ = 0;
  int defaultFont_ = 0;
  std::vector<Run> runs_;
  QMap<int, QString> fonts_;
  // INT32_MIN means that no font entry is open.
  int fontNumber_ = INT32_MIN;
  QString fontName_;
  QList<QColor> colors_;
  int red_ = 0;
  int green_ = 0;
  int blue_ = 0;
  // Tells an explicit black entry from an empty one, as both leave the components at 0.
  bool colorOpen_ = false;
};

bool looksLikeRtf(const QByteArray& data) {
  qsizetype i = 0;
  if (data.startsWith("\xEF\xBB\xBF")) i = 3;
  while (i < data.size() && (data[i] == ' ' || data[i] == '\r' || data[i] == '\n' || data[i] == '\t')) {
    ++i;
  }
  // Input shorter than the signature, including empty data, simply fails this comparison.
  return data.mid(i, 5) == "{\\rtf";
}

}  // namespace

QChar charFromCp1252(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) {
    const char16_t u = kCp1252High[byte - 0x80];
    // The five bytes without a character map to the control code of the same value, so 0x81 gives
    // U+0081.
    return QChar(u != 0 ? u : char16_t{byte});
  }
  return QChar(char16_t{byte});
}

int cp1252FromChar(QChar ch) {
  const char16_t u = ch.unicode();
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
  for (int i = 0; i < 32; ++i) {
    // Zero marks a gap in the table and must not match.
    if (kCp1252High[i] != 0 && kCp1252High[i] == u) return 0x80 + i;
  }
  return -1;
}

QByteArray writeRtf(const QTextDocument& document, const QFont& defaultFont) {
  QStringList fonts;
  QList<QRgb> colors;
  QByteArray body;
  body.reserve(document.characterCount() + 256);
  RunFormat current;
  bool haveFormat = false;

  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    // Written between blocks only: three blocks give two \par, and reading them gives three blocks
    // again.
    if (block != document.begin()) body += "\\par\r\n";
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const QTextCharFormat format = fragment.charFormat();
      RunFormat run;
      const QString family = familyOf(format, defaultFont);
      run.font = static_cast<int>(fonts.indexOf(family));
      if (run.font < 0) {
        run.font = static_cast<int>(fonts.size());
        fonts.push_back(family);
      }
      // Rounds to the nearest half-point: 10.25 points gives 20.5 + 0.5 = 21, that is 10.5 points.
      // The limits match those of the reader.
      run.halfPoints = std::clamp(static_cast<int>(pointSizeOf(format, defaultFont) * 2 + 0.5), 2, 2000);
      // Weight is reduced to on or off: heavier weights come back as plain bold, lighter ones such
      // as demi-bold as normal.
      run.bold = format.fontWeight() >= QFont::Bold;
      run.italic = format.fontItalic();
      run.underline = format.fontUnderline();
      run.strike = format.fontStrikeOut();
      if (format.foreground().style() != Qt::NoBrush) {
        const QRgb rgb = format.foreground().color().rgb() | 0xFF000000u;
        qsizetype index = colors.indexOf(rgb);
        if (index < 0) {
          index = colors.size();
          colors.push_back(rgb);
        }
        // Shifted by one because entry 0 of the written table is the empty, automatic one.
        run.color = static_cast<int>(index) + 1;
      }
      if (!haveFormat || !(run == current)) {
        // Starts from \plain, so only attributes that are on need writing. Bold 10-point text in
        // the first font and colour gives "\plain\f0\fs20\b\cf1 ".
        body += "\\plain\\f" + QByteArray::number(run.font) + "\\fs" + QByteArray::number(run.halfPoints);
        if (run.bold) body += "\\b";
        if (run.italic) body += "\\i";
        if (run.underline) body += "\\ul";
        if (run.strike) body += "\\strike";
        // The space keeps text that begins with a digit from joining the number: \cf1 and "5"
        // would read as \cf15.
        body += "\\cf" + QByteArray::number(run.color) + " ";
        current = run;
        haveFormat = true;
      }
      appendEscaped(body, fragment.text());
    }
  }

  // A document without text still gets a font 0, which \deff0 refers to.
  if (fonts.isEmpty()) fonts.push_back(defaultFont.family());
  QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab720{\\fonttbl";
  for (qsizetype i = 0; i < fonts.size(); ++i) {
    out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 " + fontName(fonts[i]) + ";}";
  }
  out += "}\r\n{\\colortbl ;";
  for (const QRgb rgb : colors) {
    out += "\\red" + QByteArray::number(qRed(rgb)) + "\\green" + QByteArray::number(qGreen(rgb)) + "\\blue" +
           QByteArray::number(qBlue(rgb)) + ";";
  }
  out += "}\r\n\\viewkind4\\uc1\\pard ";
  out += body;
  out += "}\r\n";
  return out;
}

bool readRtf(const QByteArray& data, QTextDocument& document, const QFont& defaultFont) {
  document.clear();
  QTextCursor cursor(&document);
  // Groups all insertions into one edit; both return paths must end it.
  cursor.beginEditBlock();
  if (!looksLikeRtf(data)) {
    QString text = QString::fromLatin1(data);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QTextCharFormat format;
    format.setFont(defaultFont);
    cursor.insertText(text, format);
    cursor.endEditBlock();
    return false;
  }
  RtfReader reader(data);
  reader.parse();
  for (const Run& run : reader.runs()) {
    QTextCharFormat format;
    const int fontNumber = run.format.font >= 0 ? run.format.font : reader.defaultFont();
    // A number that the font table does not define falls back to the default family.
    const QString family = reader.fonts().value(fontNumber, defaultFont.family());
    format.setFontFamilies({family});
    format.setFontPointSize(run.format.halfPoints / 2.0);
    format.setFontWeight(run.format.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(run.format.italic);
    format.setFontUnderline(run.format.underline);
    format.setFontStrikeOut(run.format.strike);
    // An index outside the table or an automatic entry leaves the foreground unset, which writeRtf
    // turns into \cf0 again.
    const int color = run.format.color;
    // Entry 0 of a colour table is normally the automatic colour.
    if (color >= 0 && color < reader.colors().size() && reader.colors()[color].isValid()) {
      format.setForeground(reader.colors()[color]);
    }
    cursor.insertText(run.text, format);
  }
  cursor.endEditBlock();
  return true;
}

}  // namespace velkora::views
