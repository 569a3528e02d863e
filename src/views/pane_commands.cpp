/*
 * Carries out the commands on the two result panes and shows the dialogs they need. run() turns a
 * command id into a call for pane 0 or 1 and ends with the focus rule. The operations behind the
 * ids call settle() first, ask through PaneDialogs where a choice is needed, then change the pane
 * or hand it to the file and print functions. QtPaneDialogs answers those questions with Qt
 * dialogs. Both panes share one printer and the last chosen file name, while each keeps a name and
 * format of its own.
 */
#include "views/pane_commands.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>
#include <QtGlobal>
#include <cstdio>

#include "base/dialog_folders.h"
#include "base/printable_text.h"
#include "logic/main_window.h"
#include "platform/platform.h"
#include "views/font_chooser.h"
#include "views/pane_file.h"
#include "views/pane_print.h"
#include "views/result_pane.h"

namespace velkora::views {
namespace {

using platform::MessageButtons;

void errorBox(const std::string& text) { platform::current().messageBox(text, "error", MessageButtons::Ok); }

const char* suffixFor(int format) { return format == kPaneFormatPlainText ? "txt" : "rtf"; }

// A filter that is not in the list gives index -1 and so counts as rich text.
int formatOfFilter(const QString& filter) {
  const qsizetype index = paneFileFilters().indexOf(filter);
  return index == 1 ? kPaneFormatPlainText : kPaneFormatRichText;
}

// Path and format go in as the offer and come out as the choice. A format other than plain text,
// such as the 0 of a pane without a file, is offered as rich text. The filter list is indexed by
// format - 1, so plain text (2) selects entry 1.
bool runFileDialog(QWidget* owner, QString& path, int& format, bool save) {
  QFileDialog dialog(owner, save ? QStringLiteral("save file as ...") : QStringLiteral("open file selected"));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setNameFilters(paneFileFilters());
  const int initial = format == kPaneFormatPlainText ? kPaneFormatPlainText : kPaneFormatRichText;
  dialog.selectNameFilter(paneFileFilters()[initial - 1]);
  dialog.setDefaultSuffix(QString::fromLatin1(suffixFor(initial)));
  // Whether the user picked a filter in this dialog: then it decides the
  // format, else the extension typed decides.
  bool filterChosen = false;
  // The default suffix follows the filter, so a name typed without an extension gets the one of
  // the format now shown.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &filterChosen](const QString& filter) {
    filterChosen = true;
    dialog.setDefaultSuffix(QString::fromLatin1(suffixFor(formatOfFilter(filter))));
  });
  if (save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  // The folder last used for pane files, at first the user's home.
  const QString start = QString::fromStdString(
      dialogStartPath(platform::FileKind::Pane, path.toStdString(), QDir::homePath().toStdString()));
  const QFileInfo startInfo(start);
  // A start path ending in '/' is a folder alone. Otherwise its last part is a file name, which is
  // preselected inside its folder.
  dialog.setDirectory(start.endsWith(QLatin1Char('/')) ? start : startInfo.absolutePath());
  if (!start.endsWith(QLatin1Char('/'))) dialog.selectFile(startInfo.fileName());
  // Cancelling leaves here before path, format or the remembered folder are touched.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  path = dialog.selectedFiles().front();
  rememberDialogChoice(platform::FileKind::Pane, path.toStdString());
  const int filterFormat = formatOfFilter(dialog.selectedNameFilter());
  // A filter that differs from the initial one also counts as picked, even if the signal did not
  // report it.
  format = paneFormatForChoice(path, filterFormat, filterChosen || filterFormat != initial);
  return true;
}

// A Qt message handler is a plain function without captures, so the handler to pass messages on to
// is kept here.
QtMessageHandler g_previousHandler = nullptr;

// Drops the one message recognised by its text and passes everything else to the earlier handler,
// or to standard error when there is none.
void dropNonNativePrinterWarning(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.contains(QLatin1String("Cannot be used on non-native printers"))) return;
  if (g_previousHandler) {
    g_previousHandler(type, context, text);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(text));
  }
}

class QtPaneDialogs : public PaneDialogs {
 public:
  bool chooseFont(QWidget* owner, const QTextCharFormat& current, const QFont& paneFont,
                  QTextCharFormat& chosen) override {
    return chooseFontWithColor(owner, current, paneFont, chosen);
  }
  bool chooseSaveFile(QWidget* owner, QString& path, int& format) override {
    return runFileDialog(owner, path, format, true);
  }
  bool chooseOpenFile(QWidget* owner, QString& path, int& format) override {
    return runFileDialog(owner, path, format, false);
  }
  // The dialog works on the caller's printer, so the settings accepted here are those the
  // following print job uses.
  bool choosePrinter(QWidget* owner, QPrinter& printer) override {
    QPrintDialog dialog(&printer, owner);
    dialog.setMinMax(1, 65535);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    return dialog.exec() == QDialog::Accepted;
  }
  bool pageSetup(QWidget* owner, QPrinter& printer) override {
    // The dialog shows the margins printing uses: one inch on every side.
    printer.setPageMargins(QMarginsF(25.4, 25.4, 25.4, 25.4), QPageLayout::Millimeter);
    // Qt warns on standard error when the printer is a PDF file (no system
    // printer); the dialog serves it all the same, so the warning is dropped.
    g_previousHandler = qInstallMessageHandler(dropNonNativePrinterWarning);
    // The filter is installed just for the construction of the dialog. The earlier handler is back
    // before exec(), so messages raised while the dialog is open are not filtered.
    QPageSetupDialog dialog(&printer, owner);
    qInstallMessageHandler(g_previousHandler);
    // Printing keeps its one-inch margins: the margin fields are shown
    // disabled.
    for (QDoubleSpinBox* field : dialog.findChildren<QDoubleSpinBox*>()) {
      // The margin fields are recognised by their object names; other spin boxes stay usable.
      if (field->objectName().contains(QLatin1String("Margin"), Qt::CaseInsensitive)) {
        field->setEnabled(false);
      }
    }
    return dialog.exec() == QDialog::Accepted;
  }
};

}  // namespace

// The order is part of the contract: position + 1 is the format number, which formatOfFilter() and
// runFileDialog() rely on.
const QStringList& paneFileFilters() {
  // The dialog shows each description whole and matches by the pattern in
  // its last parentheses.
  static const QStringList filters = {
      QStringLiteral("rich text format (*.rtf)"),
      QStringLiteral("plane text (*.txt)"),
  };
  return filters;
}

// With the rich text filter (1) untouched, "a.TXT" gives plain text (2), as the suffix is compared
// in lower case; with that filter picked on purpose the same name gives 1. A name such as "a.log"
// follows the filter in both cases.
int paneFormatForChoice(const QString& path, int filterFormat, bool filterChosen) {
  if (!filterChosen) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("txt")) return kPaneFormatPlainText;
    if (suffix == QLatin1String("rtf")) return kPaneFormatRichText;
  }
  return filterFormat == kPaneFormatPlainText ? kPaneFormatPlainText : kPaneFormatRichText;
}

std::unique_ptr<PaneDialogs> makeQtPaneDialogs() { return std::make_unique<QtPaneDialogs>(); }

// The panes, the main window and the dialogs are kept as plain pointers and not owned, so they
// must outlive this object.
PaneCommands::PaneCommands(ResultPane* upper, ResultPane* lower, QWidget* mainWindow, PaneDialogs* dialogs)
    : panes_{upper, lower}, mainWindow_(mainWindow), dialogs_(dialogs) {}

// Defined here, where QPrinter is a complete type; the header only declares it, and destroying
// printer_ needs the full definition.
PaneCommands::~PaneCommands() = default;

// Created at first use and then kept, so that what page set-up changes is still in force for later
// printing and for the line width of the panes.
QPrinter& PaneCommands::printer() {
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

void PaneCommands::run(CommandId id) {
  switch (id) {
    case 304:
      fontSelection(0);
      break;
    case 305:
      fontAll(0);
      break;
    case 306:
      fontSelection(1);
      break;
    case 307:
      fontAll(1);
      break;
    case 308:
      clear(0);
      break;
    case 309:
      clear(1);
      break;
    case 310:
      print(0);
      break;
    case 311:
      print(1);
      break;
    case 312:
      save(0);
      break;
    case 313:
      save(1);
      break;
    case 314:
      saveAs(0);
      break;
    case 315:
      saveAs(1);
      break;
    case 316:
      open(0);
      break;
    case 317:
      open(1);
      break;
    case 318:
      pageSetup();
      break;
    // An unknown id returns without applying the focus rule.
    default:
      return;
  }
  applyFocusRule(id);
}

namespace {

// The format the font dialog starts from: the first selected character's, or
// the one at the caret.
QTextCharFormat formatAtSelection(const ResultPane& pane) {
  // Works on a copy of the pane's cursor, so the visible selection stays. charFormat() describes
  // the character before the position, hence start + 1: for a selection from 4 to 9 the position
  // becomes 5, which yields the format of character 4.
  QTextCursor cursor = pane.textCursor();
  if (cursor.hasSelection()) {
    const int start = cursor.selectionStart();
    cursor.clearSelection();
    cursor.setPosition(start + 1);
  }
  return cursor.charFormat();
}

}  // namespace

// With a selection the chosen format is merged into that text. Without one it becomes the format
// of what is typed next at the caret.
void PaneCommands::fontSelection(int p) {
  settle();
  ResultPane* target = pane(p);
  QTextCharFormat chosen;
  if (!dialogs_->chooseFont(target, formatAtSelection(*target), target->baseFont(), chosen)) {
    return;
  }
  QTextCursor cursor = target->textCursor();
  if (cursor.hasSelection()) {
    cursor.mergeCharFormat(chosen);
  } else {
    target->mergeCurrentCharFormat(chosen);
  }
}

void PaneCommands::fontAll(int p) {
  settle();
  ResultPane* target = pane(p);
  QTextCharFormat chosen;
  if (!dialogs_->chooseFont(target, target->textCursor().charFormat(), target->baseFont(), chosen)) {
    return;
  }
  // A cursor of its own covers the whole document, so the user's caret and selection are not
  // moved. The base format and the caret's format are set as well, since merging into existing
  // text alone would not reach them.
  QTextCursor cursor(target->document());
  cursor.select(QTextCursor::Document);
  cursor.mergeCharFormat(chosen);
  target->setBaseFormat(chosen);
  target->mergeCurrentCharFormat(chosen);
}

// Settling first matters here: pending report text is brought in and cleared with the rest instead
// of turning up in the emptied pane afterwards.
void PaneCommands::clear(int p) {
  settle();
  pane(p)->clearText();
}

int PaneCommands::print(int p) {
  settle();
  QPrinter& job = printer();
  if (!dialogs_->choosePrinter(mainWindow_, job)) return 0;
  // The printout is laid out on a copy for the printer's line width; the
  // pane keeps its own layout.
  const int pages = printPaneDocument(*pane(p)->document(), job);
  // A negative count means that painting could not begin on the printer. Zero, for example for an
  // empty pane, is passed on without a message.
  if (pages < 0) {
    errorBox("failed to start printing");
    return 0;
  }
  return pages;
}

// Works in tandem with saveAs(): a pane without a name is sent there, and saveAs() stores the
// chosen name and calls back to write the file.
void PaneCommands::save(int p) {
  settle();
  PaneFile& file = files_[index(p)];
  if (file.name.isEmpty()) {
    saveAs(p);
    return;
  }
  QString why;
  if (!savePaneFile(*pane(p), file.name, file.format, &why)) {
    errorBox("failed to save a file '" + printableText(file.name.toStdString()) + "'");
    return;
  }
  // Reached after a successful write only. After a failure the pane still counts as modified, so
  // open() goes on asking about it.
  pane(p)->document()->setModified(false);
  pane(p)->markEditsSaved();
}

void PaneCommands::saveAs(int p) {
  settle();
  PaneFile& file = files_[index(p)];
  // The pane's own last name, else the last one chosen for either pane.
  QString path = file.name.isEmpty() ? lastName_ : file.name;
  // Name and format are taken from the same source, so the offered filter belongs to the offered
  // name.
  int format = file.name.isEmpty() ? lastFormat_ : file.format;
  if (!dialogs_->chooseSaveFile(pane(p), path, format)) return;
  file.name = lastName_ = path;
  file.format = lastFormat_ = format;
  save(p);
}

void PaneCommands::open(int p) {
  settle();
  ResultPane* target = pane(p);
  // The question comes before the file dialog, while the old contents and their file name still
  // belong together.
  if (target->document()->isModified()) {
    const platform::MessageAnswer answer =
        platform::current().messageBox("contents has been exchanged.\nsave it?", "attention", MessageButtons::OkCancel);
    if (answer == platform::MessageAnswer::Ok) save(p);
    platform::current().focusPane(p);
  }
  PaneFile& file = files_[index(p)];
  QString path = file.name.isEmpty() ? lastName_ : file.name;
  int format = file.name.isEmpty() ? lastFormat_ : file.format;
  if (!dialogs_->chooseOpenFile(target, path, format)) return;
  file.name = lastName_ = path;
  file.format = lastFormat_ = format;
  const PaneLoad outcome = openPaneFile(*target, path, format);
  // Here the pane does hold the file's text, so this is a warning; the remaining outcomes are
  // errors.
  if (outcome == PaneLoad::PlainInstead) {
    platform::current().messageBox(paneLoadMessage(outcome), "warning", MessageButtons::Ok);
  } else if (outcome != PaneLoad::Loaded) {
    errorBox(paneLoadMessage(outcome));
  }
}

// Both panes are laid out again because they share the printer. This happens after a cancelled
// dialog too, as its result is not used.
void PaneCommands::pageSetup() {
  settle();
  dialogs_->pageSetup(mainWindow_, printer());
  setTargetDevice(0);
  setTargetDevice(1);
}

// The width is the paper width less two inches of margin, in screen pixels: paper 8.5 inches wide
// at 96 dots per inch gives 6.5 * 96 = 624. Paper of two inches or less leaves no line, and the
// pane then keeps its present wrap width.
void PaneCommands::setTargetDevice(int p) {
  ResultPane* target = pane(p);
  const int width = printedLineWidth(printer(), target->logicalDpiX());
  if (width <= 0) {
    errorBox("failed to set width for rich text format.");
    return;
  }
  target->setWrapWidth(width);
}

}  // namespace velkora::views
