#pragma once
// Saving a result pane to a file and loading a file into it: rich text
// (.rtf) or plain 8-bit text (.txt).

#include <QByteArray>
#include <QString>

namespace velkora::views {

class ResultPane;

// The filter index of the pane file dialogs.
enum PaneFileFormat : int { kPaneFormatNone = 0, kPaneFormatRichText = 1, kPaneFormatPlainText = 2 };

// The file's bytes for the pane's contents in that format (empty for none).
QByteArray paneFileBytes(const ResultPane& pane, int format);

// Writes the pane into `path`: the file is complete or, on failure, the old
// file (if any) stays as it was. False on failure, with `error` telling why.
bool savePaneFile(const ResultPane& pane, const QString& path, int format, QString* error);

// Replaces the pane's contents by the file; the pane is not modified
// afterwards. False when the file cannot be opened or read (the pane is then
// unchanged).
bool loadPaneFile(ResultPane& pane, const QString& path, int format);

// Plain text as the panes save it: Latin-1, '?' for what it cannot hold.
QByteArray plainTextBytes(const QString& text);

}  // namespace velkora::views
