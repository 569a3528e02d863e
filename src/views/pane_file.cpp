/*
 * Converts a result pane to file bytes and back. Saving builds all bytes in memory and passes them
 * to an atomic writer. Loading checks and reads the whole file before it touches the pane, then
 * fills the document through the RTF reader or as Latin-1 text and marks it unmodified. Failures
 * are returned as values, and showing them is left to the caller.
 */
#include "views/pane_file.h"

#include <QFile>
#include <QFileInfo>
#include <QTextDocument>
#include <cerrno>
#include <cstring>

#include "base/file_io.h"
#include "views/result_pane.h"
#include "views/rtf.h"

namespace velkora::views {

// Works on UTF-16 units: U+00E9 becomes the byte E9, the euro sign becomes '?', and a character
// stored as a surrogate pair becomes two of them.
QByteArray plainTextBytes(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  for (const QChar ch : text) {
    const char16_t u = ch.unicode();
    out += u <= 0xFF ? static_cast<char>(u) : '?';
  }
  return out;
}

QByteArray paneFileBytes(const ResultPane& pane, int format) {
  if (format == kPaneFormatRichText) return writeRtf(*pane.document(), pane.baseFont());
  if (format == kPaneFormatPlainText) return plainTextBytes(pane.paneText());
  return {};
}

bool savePaneFile(const ResultPane& pane, const QString& path, int format, QString* error) {
  if (format != kPaneFormatRichText && format != kPaneFormatPlainText) return true;
  const QByteArray bytes = paneFileBytes(pane, format);
  // The program's one atomic writer: complete or absent, through symbolic
  // links, never over a read-only file, mode and owner kept.
  AtomicFile file;
  // Cleared so that an old error code is not reported as the reason; if it is still 0 after a
  // failure, the general text is used.
  errno = 0;
  // The chain stops at the first step that fails, so commit() runs only after a complete write.
  const bool written = file.open(QFile::encodeName(path).toStdString()) &&
                       file.write(bytes.constData(), static_cast<size_t>(bytes.size())) && file.commit();
  if (!written && error != nullptr) {
    *error = errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("the file cannot be written");
  }
  return written;
}

PaneLoad openPaneFile(ResultPane& pane, const QString& path, int format) {
  // Only a regular file: a pipe or a device would make the window wait.
  const QFileInfo info(path);
  if (!info.isFile()) return PaneLoad::Unreadable;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return PaneLoad::Unreadable;
  if (format != kPaneFormatRichText && format != kPaneFormatPlainText) return PaneLoad::Loaded;
  if (file.size() > kLargestPaneFile) return PaneLoad::TooLarge;
  // One byte more than the limit is requested, so a file that grew after the size check shows
  // itself by its length.
  const QByteArray data = file.read(kLargestPaneFile + 1);
  if (file.error() != QFileDevice::NoError) return PaneLoad::Unreadable;
  if (data.size() > kLargestPaneFile) return PaneLoad::TooLarge;  // grew while read
  QTextDocument* doc = pane.document();
  // Switching undo off also empties the undo history, so undo cannot bring back the contents from
  // before the load.
  doc->setUndoRedoEnabled(false);
  bool rich = true;
  if (format == kPaneFormatRichText) {
    rich = readRtf(data, *doc, pane.baseFont());
  } else {
    pane.clearText();
    QString text = QString::fromLatin1(data);
    // Windows line ends become single newlines, so no carriage returns reach the pane.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    pane.appendString(text);
  }
  doc->setUndoRedoEnabled(true);
  // Filling the document marks it as modified, so the marks are reset last.
  doc->setModified(false);
  pane.markEditsSaved();
  // An empty file is no valid rich text either, but nothing is lost by that, so it counts as
  // loaded.
  return rich || data.isEmpty() ? PaneLoad::Loaded : PaneLoad::PlainInstead;
}

std::string paneLoadMessage(PaneLoad outcome) {
  switch (outcome) {
    case PaneLoad::Loaded:
      return std::string();
    case PaneLoad::PlainInstead:
      return "the file is not rich text; it is shown as plain text";
    case PaneLoad::Unreadable:
      return "invalid file handle for open rich text";
    case PaneLoad::TooLarge:
      return "the file is too large to open in a pane (more than 32 MB)";
  }
  // Reached only for a value outside the enumeration.
  return std::string();
}

bool loadPaneFile(ResultPane& pane, const QString& path, int format) {
  const PaneLoad outcome = openPaneFile(pane, path, format);
  return outcome == PaneLoad::Loaded || outcome == PaneLoad::PlainInstead;
}

}  // namespace velkora::views
