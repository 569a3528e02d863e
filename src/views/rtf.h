#pragma once
// A small rich-text-format writer and reader for what the result panes hold:
// fonts, sizes, bold, italic, underline, strike-out, colours, tabs, line
// breaks and 8-bit text (Windows-1252; other characters as \u escapes).
// The reader takes the text and those character formats from any RTF file and
// skips everything else; damaged input gives whatever text can be recovered.

#include <QByteArray>
#include <QFont>

class QTextDocument;

namespace velkora::views {

// The whole document as RTF. Character formats that the document leaves
// unset are written as `defaultFont` gives them.
QByteArray writeRtf(const QTextDocument& document, const QFont& defaultFont);

// Replaces the document's contents by the RTF text of `data`. Data that does
// not begin like an RTF file is taken as plain 8-bit text. Returns false when
// the data did not look like RTF.
bool readRtf(const QByteArray& data, QTextDocument& document, const QFont& defaultFont);

// Windows-1252 for the program's 8-bit texts in RTF files.
QChar charFromCp1252(unsigned char byte);
// The byte of a character, or -1 when Windows-1252 has none for it.
int cp1252FromChar(QChar ch);

}  // namespace velkora::views
