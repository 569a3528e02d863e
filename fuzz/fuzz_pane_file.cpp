// fuzz-runs: 2000
// Fuzz target of the pane files: every input is opened into a result pane
// (offscreen Qt, the pane's own text model) as rich text and as plain text,
// the way Open (316, 317) reads it. Checks: the open succeeds (damaged rich
// text gives whatever text it holds), the pane is not modified afterwards,
// and the pane saved as rich text and opened again shows the same text.
//
// With VELKORA_FUZZ_WRITE_SEEDS naming a directory, the target first writes
// its seed files there: a pane with a report saved as rich text and as plain
// text, the same rich text cut off half-way, and text with characters
// outside Windows-1252.

#include <stdlib.h>

#include <QApplication>
#include <QTextCharFormat>
#include <QTextCursor>
#include <cstdint>
#include <cstdio>
#include <string>

#include "stored_file_support.h"
#include "views/pane_file.h"
#include "views/result_pane.h"

// The system's font libraries keep what they load for the whole process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libfreetype.so\n";
}

namespace velkora::fuzz {
namespace {

constexpr const char* kTarget = "fuzz_pane_file";

views::ResultPane* g_pane = nullptr;
views::ResultPane* g_echo = nullptr;

void fillReportPane(views::ResultPane& pane) {
  pane.clearText();
  pane.appendText("\n human build and abilities\n\n\t\thuman height\t\t:  178.0 cm\n");
  QTextCursor cursor(pane.document());
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  bold.setForeground(Qt::red);
  cursor.insertText(QStringLiteral("bold red {braces} \\backslash\n"), bold);
  pane.appendString(QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC\n"));
}

void writeSeeds(const std::string& dir) {
  fillReportPane(*g_pane);
  const QByteArray rtf = views::paneFileBytes(*g_pane, views::kPaneFormatRichText);
  const QByteArray text = views::paneFileBytes(*g_pane, views::kPaneFormatPlainText);
  auto write = [&](const char* name, const QByteArray& bytes) {
    writeWhole(dir + "/" + name, reinterpret_cast<const uint8_t*>(bytes.constData()),
               static_cast<size_t>(bytes.size()));
  };
  write("report.rtf", rtf);
  write("report.txt", text);
  write("cut.rtf", rtf.left(rtf.size() / 2));
  write("groups.rtf", QByteArray("{\\rtf1{{{{{{{{\\b x}}}}}}}}\\u8364?\\'e9\\par}"));
}

int run(const uint8_t* data, size_t size) {
  const std::string path = scratchDirectory() + "input.rtf";
  writeWhole(path, data, size);
  const QString file = QString::fromStdString(path);
  for (const int format : {views::kPaneFormatRichText, views::kPaneFormatPlainText}) {
    if (!views::loadPaneFile(*g_pane, file, format)) fail(kTarget, "an existing file did not open", "");
    if (g_pane->document()->isModified()) fail(kTarget, "the opened pane is marked modified", "");
  }
  // What the pane shows, saved as rich text, opens as the same text.
  views::loadPaneFile(*g_pane, file, views::kPaneFormatRichText);
  const std::string again = scratchDirectory() + "again.rtf";
  const QString againFile = QString::fromStdString(again);
  QString error;
  if (!views::savePaneFile(*g_pane, againFile, views::kPaneFormatRichText, &error))
    fail(kTarget, "the pane could not be saved", error.toStdString());
  if (!views::loadPaneFile(*g_echo, againFile, views::kPaneFormatRichText))
    fail(kTarget, "the saved pane did not open", "");
  if (g_echo->paneText() != g_pane->paneText())
    fail(kTarget, "the saved pane opens with other text",
         g_pane->paneText().toStdString() + "\n---\n" + g_echo->paneText().toStdString());
  return 0;
}

}  // namespace
}  // namespace velkora::fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Lives for the whole run, as do the panes.
  static QApplication* app = new QApplication(*argc, *argv);
  (void)app;
  velkora::fuzz::g_pane = new velkora::views::ResultPane;
  velkora::fuzz::g_echo = new velkora::views::ResultPane;
  if (const char* dir = std::getenv("VELKORA_FUZZ_WRITE_SEEDS")) velkora::fuzz::writeSeeds(dir);
  // A first open loads the fonts and caches Qt keeps for good.
  velkora::fuzz::fillReportPane(*velkora::fuzz::g_pane);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return velkora::fuzz::run(data, size); }
