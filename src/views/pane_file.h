#pragma once
// Saving a result pane to a file and loading a file into it: rich text
// (.rtf) or plain 8-bit text (.txt).

#include <QByteArray>
#include <QString>
#include <string>

namespace velkora::views {

class ResultPane;

// The filter index of the pane file dialogs.
enum PaneFileFormat : int { kPaneFormatNone = 0, kPaneFormatRichText = 1, kPaneFormatPlainText = 2 };

// The file's bytes for the pane's contents in that format (empty for none).
QByteArray paneFileBytes(const ResultPane& pane, int format);

// Writes the pane into `path`: the file is complete or, on failure, the old
// file (if any) stays as it was. False on failure, with `error` telling why.
bool savePaneFile(const ResultPane& pane, const QString& path, int format, QString* error);

// The largest file a pane opens: far above any report, far below what would
// stall the window for long.
constexpr qint64 kLargestPaneFile = 32 * 1024 * 1024;

enum class PaneLoad {
  Loaded,
  PlainInstead,  // rich text was asked for, the file is none: shown as plain text
  Unreadable,    // not a regular file, or it cannot be opened or read
  TooLarge,      // over kLargestPaneFile: refused
};

// Replaces the pane's contents by the file; the pane is not modified
// afterwards. On Unreadable and TooLarge the pane is unchanged. Damaged rich
// text gives whatever text it holds.
PaneLoad openPaneFile(ResultPane& pane, const QString& path, int format);
// The message for an outcome, "" for Loaded.
std::string paneLoadMessage(PaneLoad outcome);
// openPaneFile reduced to: was the file opened into the pane.
bool loadPaneFile(ResultPane& pane, const QString& path, int format);

// Plain text as the panes save it: Latin-1, '?' for what it cannot hold.
QByteArray plainTextBytes(const QString& text);

}  // namespace velkora::views
