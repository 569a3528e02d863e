// The pane commands' own Qt dialogs, driven offscreen: the file dialog's
// filter and typed extension decide the saved format, the font dialog starts
// from the pane's font, page set-up shows its margins disabled.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <memory>

#include "base/dialog_folders.h"
#include "base/process_state.h"
#include "desktop/qt_platform.h"
#include "platform/headless/headless_platform.h"
#include "views/pane_commands.h"
#include "views/pane_file.h"
#include "views/result_pane.h"

namespace velkora::views {
namespace {

// Runs `steps` on the next modal dialog, then closes it if it is still open.
void onNextModal(std::function<void(QDialog*)> steps) {
  // The timer has no parent and lives on the heap because this function returns before the dialog
  // exists. The caller then makes a blocking dialog call, and the ticks arrive inside that
  // dialog's event loop. So the order in a test is to arm first and open second.
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, steps] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // Ticks that come before a modal QDialog is up leave the timer running, so the wait adapts to
    // a slow start.
    if (!dialog) return;
    // Stopped before the steps run, since they may process events and a further tick would enter
    // the same dialog again. deleteLater is needed because the lambda now executing belongs to the
    // timer's own connection.
    timer->stop();
    timer->deleteLater();
    steps(dialog);
    // A failed ASSERT in the steps returns only from their lambda, so control still reaches this
    // line and the blocked dialog call can return.
    if (dialog->isVisible()) dialog->reject();
  });
  timer->start();
}

class PaneDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Widgets need an application object. A fatal failure here keeps the test body from running.
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    ASSERT_TRUE(dir_.isValid());
    platform::install(&platform_);
  }
  // Uninstalled before the fixture's members are destroyed, so no pointer to platform_ stays
  // behind.
  void TearDown() override { platform::install(nullptr); }

  platform::HeadlessPlatform platform_;
  std::unique_ptr<PaneDialogs> dialogs_ = makeQtPaneDialogs();
  QTemporaryDir dir_;
};

TEST_F(PaneDialogsTest, FilterOrTypedExtensionDecidesTheSavedFormat) {
  struct Case {
    int initialFormat;
    const char* typed;
    int pickedFilter;  // index in the filter list, -1: left as shown
    int format;
    const char* file;
  };
  // A picked filter beats the typed extension, and that beats the format passed in. "f.rtf" with
  // filter 1 is therefore saved as plain text and keeps its name, while "e.rtf" with no pick turns
  // plain text into rich text. A name without an extension gets the one of the final format: "b"
  // with filter 1 becomes "b.txt".
  const Case cases[] = {
      {kPaneFormatRichText, "a.txt", -1, kPaneFormatPlainText, "a.txt"},
      {kPaneFormatRichText, "b", 1, kPaneFormatPlainText, "b.txt"},
      {kPaneFormatRichText, "c", -1, kPaneFormatRichText, "c.rtf"},
      {kPaneFormatPlainText, "d", -1, kPaneFormatPlainText, "d.txt"},
      {kPaneFormatPlainText, "e.rtf", -1, kPaneFormatRichText, "e.rtf"},
      {kPaneFormatRichText, "f.rtf", 1, kPaneFormatPlainText, "f.rtf"},
      {kPaneFormatPlainText, "g", 0, kPaneFormatRichText, "g.rtf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    QStringList filtersShown;
    onNextModal([&](QDialog* dialog) {
      auto* files = qobject_cast<QFileDialog*>(dialog);
      ASSERT_NE(files, nullptr);
      auto* types = files->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(types, nullptr);
      ASSERT_NE(name, nullptr);
      for (int i = 0; i < types->count(); ++i) filtersShown.push_back(types->itemText(i));
      if (c.pickedFilter >= 0) {
        // Setting the index from code does not emit the activated signals, which Qt keeps for a
        // choice by the user.
        types->setCurrentIndex(c.pickedFilter);
        // What a click on the entry sends.
        emit types->activated(c.pickedFilter);
        emit types->textActivated(types->itemText(c.pickedFilter));
      }
      // Typed after the filter is picked, so this exact text stands in the field at accept,
      // whatever the filter change did to it.
      name->setText(QString::fromLatin1(c.typed));
      // accept is protected in QFileDialog, so it is called by name through the meta-object.
      QMetaObject::invokeMethod(files, "accept");
    });
    // Path and format go in as the proposal and come back as the choice. The proposed name has no
    // extension, so it gives no hint of a format.
    QString path = dir_.filePath(QStringLiteral("start"));
    int format = c.initialFormat;
    ASSERT_TRUE(dialogs_->chooseSaveFile(nullptr, path, format));
    EXPECT_EQ(filtersShown,
              (QStringList{QStringLiteral("rich text format (*.rtf)"), QStringLiteral("plane text (*.txt)")}));
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(path, dir_.filePath(QString::fromLatin1(c.file)));
  }
}

// The folder and name a file dialog shows when it opens.
struct Opened {
  QString folder;
  QString name;
};

// `seen` is filled while the dialog runs, so it must outlive the dialog call that follows. With
// `choose` empty the dialog is only looked at and then cancelled.
void lookAtNextFileDialog(Opened& seen, const QString& choose = QString()) {
  onNextModal([&seen, choose](QDialog* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr);
    seen.folder = files->directory().absolutePath();
    auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    seen.name = name->text();
    if (choose.isEmpty()) return;
    files->selectFile(choose);
    QMetaObject::invokeMethod(files, "accept");
  });
}

TEST_F(PaneDialogsTest, FileDialogsOpenInTheFolderLastUsedForTheirKindAtFirstHome) {
  // The first expectation below is the home folder, which holds only if no folder is remembered
  // from an earlier test in this process.
  resetProcessState();
  const QByteArray oldHome = qgetenv("HOME");
  ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("home")));
  ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("rides")));
  const QString home = dir_.filePath(QStringLiteral("home"));
  qputenv("HOME", home.toLocal8Bit());
  {
    // A pane's Save As: at first home, with the name offered.
    Opened first;
    // Accepting a file in "rides" is what makes that folder the last one used for panes.
    lookAtNextFileDialog(first, dir_.filePath(QStringLiteral("rides/pane.rtf")));
    QString path = QStringLiteral("report.rtf");
    int format = kPaneFormatRichText;
    ASSERT_TRUE(dialogs_->chooseSaveFile(nullptr, path, format));
    EXPECT_EQ(first.folder, home);
    EXPECT_EQ(first.name, QStringLiteral("report.rtf"));
    // Then in the folder chosen there.
    Opened second;
    lookAtNextFileDialog(second);
    // Emptied so that the folder shown next cannot come from the path of the first dialog.
    path.clear();
    EXPECT_FALSE(dialogs_->chooseOpenFile(nullptr, path, format));
    EXPECT_EQ(second.folder, dir_.filePath(QStringLiteral("rides")));

    // The window system's FIT dialog: rides have a folder of their own.
    platform::qt::QtPlatform qtPlatform;
    platform::FileDialogSpec spec;
    spec.title = "open file selected";
    spec.kind = platform::FileKind::Ride;
    spec.filters = {{"fit file(*.fit)", "*.fit"}};
    Opened ride;
    lookAtNextFileDialog(ride);
    std::string offered;
    EXPECT_FALSE(qtPlatform.openFileDialog(spec, offered));
    // The pane dialogs have moved on to "rides" by now, so seeing home here proves that the two
    // kinds do not share a folder.
    EXPECT_EQ(ride.folder, home);
    EXPECT_NE(ride.folder, QCoreApplication::applicationDirPath());
  }
  qputenv("HOME", oldHome);
  // Drops the folders remembered here, which lie in a temporary directory that goes away with the
  // fixture.
  resetProcessState();
}

TEST_F(PaneDialogsTest, FontDialogStartsFromTheFontOfTheSelectionOrOfThePane) {
  ResultPane upper;
  ResultPane lower;
  PaneCommands commands(&upper, &lower, nullptr, dialogs_.get());
  upper.appendText("plain and bold\n");
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  bold.setFontPointSize(14);
  QTextCursor cursor(upper.document());
  // In "plain and bold" the last word takes characters 10 to 13, so the selection runs from
  // position 10 to 14.
  cursor.setPosition(10);
  cursor.setPosition(14, QTextCursor::KeepAnchor);
  cursor.mergeCharFormat(bold);
  // The family the system really uses for the pane's font, which may be a substitute where the
  // named face is not installed. The dialog's font is compared with this one.
  const QString paneFamily = QFontInfo(ResultPane::defaultPaneFont()).family();

  struct Seen {
    QString family;
    double size = 0;
    bool bold = false;
  };
  // Only arms the look, so it has to come before the command that opens the dialog. Without
  // `accept` the dialog is cancelled and the text keeps its format.
  const auto look = [](Seen& seen, bool accept) {
    onNextModal([&seen, accept](QDialog* dialog) {
      // The font dialog is embedded in an outer dialog. The search covers descendants, and
      // accepting or cancelling goes to the outer one.
      auto* fonts = dialog->findChild<QFontDialog*>();
      ASSERT_NE(fonts, nullptr);
      const QFont f = fonts->currentFont();
      seen = {f.family(), f.pointSizeF(), f.bold()};
      if (accept) dialog->accept();
    });
  };

  // Caret in plain text, dialog confirmed unchanged: the pane keeps its face.
  Seen atCaret;
  cursor.setPosition(2);
  upper.setTextCursor(cursor);
  look(atCaret, true);
  commands.fontSelection(0);
  EXPECT_EQ(atCaret.family, paneFamily);
  EXPECT_DOUBLE_EQ(atCaret.size, 10.0);
  EXPECT_FALSE(atCaret.bold);

  Seen selection;
  cursor.setPosition(10);
  cursor.setPosition(14, QTextCursor::KeepAnchor);
  upper.setTextCursor(cursor);
  look(selection, false);
  commands.fontSelection(0);
  EXPECT_EQ(selection.family, paneFamily);
  EXPECT_DOUBLE_EQ(selection.size, 14.0);
  EXPECT_TRUE(selection.bold);

  Seen all;
  look(all, false);
  commands.fontAll(1);
  EXPECT_EQ(all.family, paneFamily);
  EXPECT_DOUBLE_EQ(all.size, 10.0);
  // The confirmed unchanged choice wrote the pane's own face name back.
  QTextCursor first(upper.document());
  // A cursor reports the format of the character before it, so position 1 reads the first letter.
  // The stored name is checked here, not the family resolved from it.
  first.setPosition(1);
  EXPECT_EQ(first.charFormat().fontFamilies().toStringList().value(0), QStringLiteral("Courier New"));
}

TEST_F(PaneDialogsTest, EscapeInTheFontDialogCancelsAndClosesIt) {
  ResultPane upper;
  ResultPane lower;
  PaneCommands commands(&upper, &lower, nullptr, dialogs_.get());
  upper.appendText("text\n");
  const QString before = upper.document()->toHtml();
  struct Seen {
    // Starts as true so that the test also fails if the steps never get as far as the key press.
    bool outerOpen = true;
  } seen;
  onNextModal([&seen](QDialog* dialog) {
    auto* fonts = dialog->findChild<QFontDialog*>();
    ASSERT_NE(fonts, nullptr);
    // Escape where the user types: in the size field of the font part.
    QLineEdit* field = fonts->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    // Read here because onNextModal rejects a dialog that is still open, which would hide an
    // Escape that closed only the inner part.
    seen.outerOpen = dialog->isVisible();
  });
  commands.fontSelection(0);
  EXPECT_FALSE(seen.outerOpen);
  EXPECT_EQ(upper.document()->toHtml(), before);
}

TEST_F(PaneDialogsTest, PageSetupShowsItsMarginsDisabled) {
  QPrinter printer(QPrinter::HighResolution);
  // PDF output to a file lets the test run without a real printer.
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir_.filePath(QStringLiteral("setup.pdf")));
  // Static because a message handler is a plain function pointer: its lambda can capture nothing,
  // but it can reach a static.
  static QString warnings;
  warnings.clear();
  const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings += text + QLatin1Char('\n'); });
  int margins = 0;
  int enabled = 0;
  QStringList shown;
  QStringList units;
  onNextModal([&](QDialog* dialog) {
    for (QDoubleSpinBox* field : dialog->findChildren<QDoubleSpinBox*>()) {
      if (!field->objectName().contains(QLatin1String("Margin"), Qt::CaseInsensitive)) continue;
      ++margins;
      if (field->isEnabled()) ++enabled;
      shown.push_back(field->text());
    }
    for (QComboBox* box : dialog->findChildren<QComboBox*>()) {
      if (box->objectName().contains(QLatin1String("unit"), Qt::CaseInsensitive)) units.push_back(box->currentText());
    }
  });
  EXPECT_FALSE(dialogs_->pageSetup(nullptr, printer));
  // Restored before the checks, so later messages go to the usual handler again.
  qInstallMessageHandler(previous);
  EXPECT_EQ(margins, 4);
  EXPECT_EQ(enabled, 0);
  // The one inch printing keeps, in the unit the dialog shows.
  ASSERT_EQ(units.size(), 1);
  // The unit can differ between systems, so the same inch is expected as 25.40 mm or 1.00 in.
  const QString inch =
      units.front().contains(QLatin1String("mm")) ? QStringLiteral("25.40mm") : QStringLiteral("1.00in");
  EXPECT_EQ(shown, QStringList(4, inch)) << units.front().toStdString();
  // And says nothing on standard error about the printer it is given.
  EXPECT_FALSE(warnings.contains(QLatin1String("non-native")));
}

}  // namespace
}  // namespace velkora::views
