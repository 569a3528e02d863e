#include "views/pane_file.h"

#include <QFile>
#include <QSaveFile>
#include <QTextDocument>

#include "views/result_pane.h"
#include "views/rtf.h"

namespace velkora::views {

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
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    if (error) *error = file.errorString();
    return false;
  }
  if (file.write(bytes) != bytes.size()) {
    if (error) *error = file.errorString();
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

bool loadPaneFile(ResultPane& pane, const QString& path, int format) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  if (format != kPaneFormatRichText && format != kPaneFormatPlainText) return true;
  const QByteArray data = file.readAll();
  if (file.error() != QFileDevice::NoError) return false;
  QTextDocument* doc = pane.document();
  doc->setUndoRedoEnabled(false);
  if (format == kPaneFormatRichText) {
    readRtf(data, *doc, pane.baseFont());
  } else {
    pane.clearText();
    QString text = QString::fromLatin1(data);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    pane.appendString(text);
  }
  doc->setUndoRedoEnabled(true);
  doc->setModified(false);
  pane.markEditsSaved();
  return true;
}

}  // namespace velkora::views
