// The pane commands through scripted dialogs: save, save as, open, fonts,
// clear, page set-up and printing to PDF files.
#include "views/pane_commands.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <csignal>
#include <deque>

#include "platform/headless/headless_platform.h"
#include "views/font_chooser.h"
#include "views/pane_file.h"
#include "views/pane_print.h"
#include "views/result_pane.h"
#include "views/test_application.h"

namespace velkora::views {
namespace {

// Drives the pane commands by number against two result panes and checks what reaches the panes,
// the disk, the recorded messages and the PDF output. A test first queues its answers in the
// scripted dialogs, then calls run() or print(); the commands ask those dialogs instead of a user,
// while the headless platform records message boxes and focus calls. Answers must be in place
// before the command runs, because a dialog without one behaves as if the user had cancelled. The
// fixture builds fresh panes, commands and a temporary folder for each test, so nothing carries
// over between them.
class ScriptedDialogs : public PaneDialogs {
 public:
  struct FileAnswer {
    bool accept;
    QString path;
    int format;
  };
  // The answer is not used up: fontAnswer serves each later font dialog too, unlike the file
  // answers. Without one, chosen stays untouched and the dialog counts as cancelled, but the
  // initial format is still recorded.
  bool chooseFont(QWidget*, const QTextCharFormat& current, const QFont&, QTextCharFormat& chosen) override {
    fontInitial = current;
    ++fontDialogs;
    if (!fontAnswer) return false;
    chosen = *fontAnswer;
    return true;
  }
  bool chooseSaveFile(QWidget*, QString& path, int& format) override {
    return answer(saveAnswers, path, format, saveOffered);
  }
  bool chooseOpenFile(QWidget*, QString& path, int& format) override {
    return answer(openAnswers, path, format, openOffered);
  }
  // An empty printPath means Cancel. Otherwise the output is turned into a PDF file, so no test
  // needs a real printer.
  bool choosePrinter(QWidget*, QPrinter& printer) override {
    ++printDialogs;
    if (printPath.isEmpty()) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(printPath);
    return true;
  }
  // The size goes straight into the caller's printer. Without a pageSize the printer is left as it
  // was and the result is false, as on Cancel.
  bool pageSetup(QWidget*, QPrinter& printer) override {
    ++pageSetups;
    if (pageSize) printer.setPageSize(*pageSize);
    return pageSize.has_value();
  }

  std::optional<QTextCharFormat> fontAnswer;
  QTextCharFormat fontInitial;
  int fontDialogs = 0;
  // Used from front to back, one entry for each dialog. An empty queue means Cancel, so tests of a
  // cancelled dialog simply push nothing.
  std::deque<FileAnswer> saveAnswers;
  std::deque<FileAnswer> openAnswers;
  // The path each dialog was opened with, cancelled dialogs included, so the size also tells how
  // many dialogs appeared.
  std::vector<QString> saveOffered;
  std::vector<QString> openOffered;
  QString printPath;
  int printDialogs = 0;
  std::optional<QPageSize> pageSize;
  int pageSetups = 0;

 private:
  // The offered path must be noted first, since an accepted answer overwrites path. On Cancel both
  // path and format keep the caller's values.
  static bool answer(std::deque<FileAnswer>& answers, QString& path, int& format, std::vector<QString>& offered) {
    offered.push_back(path);
    if (answers.empty()) return false;
    // A copy, not a reference: pop_front() destroys the front element, and its fields are still
    // read afterwards.
    const FileAnswer a = answers.front();
    answers.pop_front();
    if (!a.accept) return false;
    path = a.path;
    format = a.format;
    return true;
  }
};

// A file that can't be opened gives an empty array, the same as an empty file, so a comparison
// with expected bytes fails instead of crashing.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the contents of an existing file. The file is closed when f goes out of scope, so the
// bytes are on disk before the caller runs a command. A failed ASSERT leaves only this helper, not
// the calling test.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

class PaneCommandsTest : public ::testing::Test {
 protected:
  // The order matters: Qt widgets need the application object before they are built, and the
  // commands take plain pointers to both panes and to the dialogs, which must outlive them.
  void SetUp() override {
    testing_support::application();
    platform::install(&platform_);
    upper_ = std::make_unique<ResultPane>();
    lower_ = std::make_unique<ResultPane>();
    commands_ = std::make_unique<PaneCommands>(upper_.get(), lower_.get(), nullptr, &dialogs_);
    ASSERT_TRUE(dir_.isValid());
  }
  // The commands go first, while the panes they point to and the platform still exist. The
  // platform is then uninstalled, so no global pointer to platform_ remains once the fixture is
  // destroyed.
  void TearDown() override {
    commands_.reset();
    platform::install(nullptr);
  }
  QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
  // Joins title and text as "title: text", so a test can compare the whole message history,
  // including its length and order, in one expectation.
  std::vector<std::string> messageTexts() const {
    std::vector<std::string> out;
    for (const auto& m : platform_.messages()) out.push_back(m.title + ": " + m.text);
    return out;
  }

  // Declared ahead of the panes and commands. Members are destroyed in reverse order, so the
  // platform and the dialogs outlast everything that uses them.
  platform::HeadlessPlatform platform_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<ResultPane> upper_;
  std::unique_ptr<ResultPane> lower_;
  std::unique_ptr<PaneCommands> commands_;
  QTemporaryDir dir_;
};

TEST_F(PaneCommandsTest, SaveBeforeAnyFileOpensSaveAsAndCancelWritesNothing) {
  upper_->appendText("report\n");
  // No answer is queued, so the save dialog that appears is cancelled; the pane must stay modified
  // and the folder empty.
  commands_->run(312);
  EXPECT_EQ(dialogs_.saveOffered.size(), 1u);
  EXPECT_TRUE(upper_->document()->isModified());
  EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files).isEmpty());
  // Focus returns to the pane even when the command was cancelled.
  EXPECT_EQ(platform_.calls().back(), "focusPane 0");
}

TEST_F(PaneCommandsTest, SaveAsPlainTextAndLaterSaves) {
  lower_->appendText("\tspeed\t:  40.0 kph\ncaf\xe9\n");
  dialogs_.saveAnswers.push_back({true, path("out.txt"), kPaneFormatPlainText});
  commands_->run(315);
  // The accented letter is the single byte E9 both going in and coming out. Saving as UTF-8 would
  // write two bytes here and fail the comparison.
  EXPECT_EQ(readAll(path("out.txt")), QByteArray("\tspeed\t:  40.0 kph\ncaf\xe9\n"));
  EXPECT_FALSE(lower_->document()->isModified());
  EXPECT_EQ(commands_->fileName(1), path("out.txt"));
  EXPECT_EQ(commands_->fileFormat(1), kPaneFormatPlainText);
  EXPECT_EQ(platform_.calls().back(), "focusPane 1");

  // Save of the same pane writes plain text to the same file, without asking.
  lower_->appendText("more\n");
  commands_->run(313);
  // Still one dialog in total, the one from Save As: the second save took the name and format
  // remembered for this pane.
  EXPECT_EQ(dialogs_.saveOffered.size(), 1u);
  EXPECT_EQ(readAll(path("out.txt")), QByteArray("\tspeed\t:  40.0 kph\ncaf\xe9\nmore\n"));

  // The other pane keeps its own file: its Save asks for one.
  upper_->appendText("upper\n");
  // The answer queue is empty by now, so this dialog is cancelled and out.txt must keep the lower
  // pane's text.
  commands_->run(312);
  EXPECT_EQ(dialogs_.saveOffered.size(), 2u);
  EXPECT_EQ(readAll(path("out.txt")), QByteArray("\tspeed\t:  40.0 kph\ncaf\xe9\nmore\n"));
}

TEST_F(PaneCommandsTest, SaveAsOffersTheLastName) {
  upper_->appendText("x");
  dialogs_.saveAnswers.push_back({true, path("a.rtf"), kPaneFormatRichText});
  // Only this first call finds an answer. The next two dialogs are cancelled, yet the path they
  // were offered is recorded all the same.
  commands_->run(314);
  commands_->run(314);
  ASSERT_EQ(dialogs_.saveOffered.size(), 2u);
  EXPECT_EQ(dialogs_.saveOffered[0], QString());
  EXPECT_EQ(dialogs_.saveOffered[1], path("a.rtf"));
  // The other pane, without a name of its own, is offered the last one too.
  commands_->run(315);
  ASSERT_EQ(dialogs_.saveOffered.size(), 3u);
  EXPECT_EQ(dialogs_.saveOffered[2], path("a.rtf"));
}

TEST_F(PaneCommandsTest, RichTextSavedAndOpenedAgain) {
  upper_->appendText("\n\t\tcurrent profile   : default.pro\n");
  QTextCursor cursor(upper_->document());
  // Position 0 is the newline and 1 and 2 are tabs, so "current" starts at 3. The selection from 4
  // to 11 covers "urrent " and leaves the first letter in the old format.
  cursor.setPosition(4);
  cursor.setPosition(11, QTextCursor::KeepAnchor);
  upper_->setTextCursor(cursor);
  dialogs_.fontAnswer = fontChangeFormat(QFont(QStringLiteral("Arial"), 14, QFont::Bold), Qt::red);
  commands_->run(304);
  const QString text = upper_->paneText();

  dialogs_.saveAnswers.push_back({true, path("pane.rtf"), kPaneFormatRichText});
  commands_->run(314);
  ASSERT_TRUE(readAll(path("pane.rtf")).startsWith("{\\rtf1"));

  // Emptying the pane first makes sure that the text and formats checked below come from the file.
  commands_->run(308);
  EXPECT_EQ(upper_->paneText(), QString());
  dialogs_.openAnswers.push_back({true, path("pane.rtf"), kPaneFormatRichText});
  commands_->run(316);
  EXPECT_EQ(upper_->paneText(), text);
  EXPECT_FALSE(upper_->document()->isModified());
  const QTextCharFormat bold = upper_->document()->findBlockByNumber(1).begin().fragment().charFormat();
  QTextCursor probe(upper_->document());
  // A cursor reports the format of the character before it. Position 6 therefore reads the
  // character at 5, inside the selection, and position 13 reads the one at 12, in "profile" and
  // outside it.
  probe.setPosition(6);
  EXPECT_EQ(probe.charFormat().fontWeight(), QFont::Bold);
  EXPECT_EQ(probe.charFormat().fontPointSize(), 14.0);
  EXPECT_EQ(probe.charFormat().foreground().color(), QColor(Qt::red));
  probe.setPosition(13);
  EXPECT_EQ(probe.charFormat().fontWeight(), QFont::Normal);
  (void)bold;
}

TEST_F(PaneCommandsTest, OpenOfAModifiedPaneAsksFirst) {
  writeFile(path("in.txt"), "loaded\r\ntext\n");
  // Not modified: no question.
  dialogs_.openAnswers.push_back({true, path("in.txt"), kPaneFormatPlainText});
  commands_->run(317);
  EXPECT_TRUE(platform_.messages().empty());
  // The carriage return of the CRLF line end is dropped on loading; the pane holds bare newlines.
  EXPECT_EQ(lower_->paneText(), QStringLiteral("loaded\ntext\n"));

  // Modified, answered Cancel: the open dialog still comes and loads.
  lower_->appendText("typed");
  platform_.messageAnswers.push_back(platform::MessageAnswer::Cancel);
  dialogs_.openAnswers.push_back({true, path("in.txt"), kPaneFormatPlainText});
  commands_->run(317);
  ASSERT_EQ(platform_.messages().size(), 1u);
  EXPECT_EQ(platform_.messages()[0].text, "contents has been exchanged.\nsave it?");
  EXPECT_EQ(platform_.messages()[0].title, "attention");
  EXPECT_EQ(platform_.messages()[0].buttons, platform::MessageButtons::OkCancel);
  // The typed text is gone, so Cancel declines only the saving, not the opening. The CRLF still in
  // the file shows that nothing was written back.
  EXPECT_EQ(lower_->paneText(), QStringLiteral("loaded\ntext\n"));
  EXPECT_EQ(readAll(path("in.txt")), QByteArray("loaded\r\ntext\n"));

  // Modified, answered OK: saved first (into the pane's file), then opened.
  lower_->appendText("typed");
  platform_.messageAnswers.push_back(platform::MessageAnswer::Ok);
  writeFile(path("other.txt"), "other");
  dialogs_.openAnswers.push_back({true, path("other.txt"), kPaneFormatPlainText});
  commands_->run(317);
  // No save dialog is needed, because opening in.txt made it the pane's file. The CRLF has become
  // a bare newline, since the file is rewritten from the pane's text.
  EXPECT_EQ(readAll(path("in.txt")), QByteArray("loaded\ntext\ntyped"));
  EXPECT_EQ(lower_->paneText(), QStringLiteral("other"));

  // A cancelled open dialog leaves the pane alone.
  commands_->run(317);
  EXPECT_EQ(lower_->paneText(), QStringLiteral("other"));
}

TEST_F(PaneCommandsTest, OpenOfAMissingFileSaysSo) {
  upper_->appendText("kept");
  // Clearing the flag keeps the save question away, which would otherwise add a second message to
  // the list.
  upper_->document()->setModified(false);
  dialogs_.openAnswers.push_back({true, path("missing.rtf"), kPaneFormatRichText});
  commands_->run(316);
  EXPECT_EQ(messageTexts(), std::vector<std::string>{"error: invalid file handle for open rich text"});
  EXPECT_EQ(upper_->paneText(), QStringLiteral("kept"));
}

TEST_F(PaneCommandsTest, DamagedHugeAndBinaryFilesAreRefusedOrRecoveredWithAMessage) {
  // Bytes 0..255 repeated: NULs, controls, braces and backslashes.
  QByteArray binary;
  // 7 is odd, so i * 7 modulo 256 passes through each byte value once in 256 steps: 0, 7, 14 and
  // so on. 4096 steps make 16 full rounds.
  for (int i = 0; i < 4096; ++i) binary.append(static_cast<char>(i * 7));
  writeFile(path("binary.bin"), binary);
  // The text stops inside a group, with two closing braces missing. What was read up to there must
  // still be shown, with \par turned into a newline.
  writeFile(path("cut.rtf"), QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Courier New;}}\\f0 kept text\\par {\\b bold"));
  // 200000 nested groups would exhaust the stack of a reader that calls itself for each brace.
  writeFile(path("deep.rtf"), QByteArray("{\\rtf1 ") + QByteArray(200000, '{') + "deep" + QByteArray(200000, '}'));
  {
    QFile huge(path("huge.rtf"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(100 * 1024 * 1024));  // 100 MB, sparse
  }
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here. The
  // command has to turn it down without waiting.
  ASSERT_EQ(::mkfifo(path("pipe.rtf").toLocal8Bit().constData(), 0600), 0);
  QDir(dir_.path()).mkdir(QStringLiteral("folder.rtf"));

  // One file opened in one format. The same file can appear twice, because the chosen format
  // decides whether a fallback message is expected.
  struct Case {
    const char* file;
    int format;
    const char* message;   // "" = none
    const char* contains;  // text the pane then shows; nullptr = the pane is unchanged
  };
  const Case cases[] = {
      {"cut.rtf", kPaneFormatRichText, "", "kept text\nbold"},
      {"deep.rtf", kPaneFormatRichText, "", "deep"},
      {"binary.bin", kPaneFormatRichText, "warning: the file is not rich text; it is shown as plain text", "\x07"},
      {"binary.bin", kPaneFormatPlainText, "", "\x07"},
      {"huge.rtf", kPaneFormatRichText, "error: the file is too large to open in a pane (more than 32 MB)", nullptr},
      {"huge.rtf", kPaneFormatPlainText, "error: the file is too large to open in a pane (more than 32 MB)", nullptr},
      {"pipe.rtf", kPaneFormatRichText, "error: invalid file handle for open rich text", nullptr},
      {"folder.rtf", kPaneFormatPlainText, "error: invalid file handle for open rich text", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " as " + std::to_string(c.format));
    // Each case starts with no messages and a known, unmodified text. A modified pane would bring
    // up the save question and spoil the comparison of messages.
    platform_.clearRecords();
    upper_->clearText();
    upper_->appendText("before");
    upper_->document()->setModified(false);
    dialogs_.openAnswers.push_back({true, path(c.file), c.format});
    QElapsedTimer timer;
    timer.start();
    commands_->run(316);
    // A generous limit that catches reading time growing out of proportion on the damaged files,
    // not a measure of normal speed.
    EXPECT_LT(timer.elapsed(), 20000);
    const std::vector<std::string> expected =
        *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{};
    EXPECT_EQ(messageTexts(), expected);
    if (c.contains == nullptr) {
      EXPECT_EQ(upper_->paneText(), QStringLiteral("before"));
    } else {
      EXPECT_TRUE(upper_->paneText().contains(QString::fromLatin1(c.contains))) << upper_->paneText().toStdString();
      EXPECT_FALSE(upper_->document()->isModified());
    }
  }
}

TEST_F(PaneCommandsTest, FailedSaveKeepsTheOldFile) {
  writeFile(path("keep.txt"), "old contents");
  dialogs_.saveAnswers.push_back({true, path("keep.txt"), kPaneFormatPlainText});
  // 64 kB of text against the 1 kB limit set below, so the write is certain to hit the limit.
  lower_->appendText(std::string(64 * 1024, 'x'));

  // Files may grow to 1 kB only: the write fails half-way.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again afterwards.
  small.rlim_cur = 1024;
  // Exceeding the limit raises SIGXFSZ, which by default ends the process. While it is ignored,
  // the write returns an error that the save can report.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  commands_->run(315);
  // Restored before the first check, because the limit holds for the whole process and would also
  // hit files written by the test runner.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);

  EXPECT_EQ(readAll(path("keep.txt")), QByteArray("old contents"));
  ASSERT_EQ(platform_.messages().size(), 1u);
  EXPECT_EQ(platform_.messages()[0].title, "error");
  EXPECT_TRUE(lower_->document()->isModified());
  // The old file is the only one left, so a failed save may not leave a partial or temporary file
  // behind.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"keep.txt"});
}

TEST_F(PaneCommandsTest, SaveWritesThroughALinkAndRefusesAReadOnlyFile) {
  writeFile(path("real.txt"), "old");
  ASSERT_TRUE(QFile::link(path("real.txt"), path("link.txt")));
  lower_->appendText("new contents");
  dialogs_.saveAnswers.push_back({true, path("link.txt"), kPaneFormatPlainText});
  commands_->run(315);
  EXPECT_TRUE(platform_.messages().empty());
  // The text arrives in the target and the link is still a link. Replacing link.txt by a new file
  // would break both checks.
  EXPECT_EQ(readAll(path("real.txt")), QByteArray("new contents"));
  EXPECT_TRUE(QFileInfo(path("link.txt")).isSymLink());

  writeFile(path("ro.txt"), "kept");
  QFile::setPermissions(path("ro.txt"), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
  dialogs_.saveAnswers.push_back({true, path("ro.txt"), kPaneFormatPlainText});
  commands_->run(315);
  // Exactly one message in total, since the save through the link above recorded none.
  ASSERT_EQ(platform_.messages().size(), 1u);
  EXPECT_EQ(platform_.messages()[0].title, "error");
  EXPECT_EQ(readAll(path("ro.txt")), QByteArray("kept"));
  // Qt also reports what the current user may do, in separate flags. The mask keeps only owner,
  // group and other, so the comparison doesn't depend on who runs the test.
  const QFileDevice::Permissions kept =
      QFile::permissions(path("ro.txt")) & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                            QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
  EXPECT_EQ(kept, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
}

TEST_F(PaneCommandsTest, SaveIntoAMissingFolderSaysSo) {
  upper_->appendText("text");
  dialogs_.saveAnswers.push_back({true, path("no/such/folder/x.rtf"), kPaneFormatRichText});
  commands_->run(314);
  ASSERT_EQ(platform_.messages().size(), 1u);
  EXPECT_EQ(platform_.messages()[0].title, "error");
  // The pane stays modified after the failure, so a later Open still asks before replacing the
  // text.
  EXPECT_TRUE(upper_->document()->isModified());
}

TEST_F(PaneCommandsTest, FontOfTheSelectionOnly) {
  upper_->appendText("abcdef");
  QTextCursor cursor(upper_->document());
  cursor.setPosition(2);
  cursor.setPosition(4, QTextCursor::KeepAnchor);
  upper_->setTextCursor(cursor);
  dialogs_.fontAnswer = fontChangeFormat(QFont(QStringLiteral("Arial"), 12), Qt::blue);
  commands_->run(304);
  for (int i = 0; i < 6; ++i) {
    QTextCursor probe(upper_->document());
    // Position i + 1 reads the format of character i. The selection from 2 to 4 covers "cd", so
    // only i = 2 and 3 have 12 points and the others keep the default 10.
    probe.setPosition(i + 1);
    const bool inside = i >= 2 && i < 4;
    EXPECT_EQ(probe.charFormat().fontPointSize(), inside ? 12.0 : 10.0) << i;
  }
  // The dialog opened with the format of the selection.
  EXPECT_EQ(dialogs_.fontInitial.fontPointSize(), 10.0);
  EXPECT_EQ(platform_.calls().back(), "focusPane 0");
}

TEST_F(PaneCommandsTest, FontOfAllTextAlsoForLaterReports) {
  lower_->appendText("first\n");
  dialogs_.fontAnswer = fontChangeFormat(QFont(QStringLiteral("Liberation Serif"), 9), QColor(0x80, 0, 0));
  commands_->run(307);
  // Clearing removes the text but not the chosen format; the next report must appear in it without
  // a new font command.
  lower_->clearText();
  lower_->appendText("second report\n");
  QTextCursor probe(lower_->document());
  probe.setPosition(3);
  EXPECT_EQ(probe.charFormat().fontPointSize(), 9.0);
  EXPECT_EQ(probe.charFormat().foreground().color(), QColor(0x80, 0, 0));
  EXPECT_EQ(platform_.calls().back(), "focusPane 1");
}

TEST_F(PaneCommandsTest, CancelledFontDialogChangesNothing) {
  upper_->appendText("abc");
  upper_->document()->setModified(false);
  commands_->run(305);
  // Shows that the dialog really came up, so the unchanged pane is due to the Cancel and not to a
  // command that did nothing.
  EXPECT_EQ(dialogs_.fontDialogs, 1);
  EXPECT_FALSE(upper_->document()->isModified());
  EXPECT_EQ(platform_.calls().back(), "focusPane 0");
}

TEST_F(PaneCommandsTest, FontSizeGoesInTenthsOfAPoint) {
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(10.54);
  font.setWeight(QFont::DemiBold);
  const QTextCharFormat f = fontChangeFormat(font, QColor());
  // 10.54 points are 105.4 tenths, which become 105 and so 10.5.
  EXPECT_DOUBLE_EQ(f.fontPointSize(), 10.5);
  EXPECT_EQ(f.fontWeight(), QFont::Normal);  // bold from a weight of 700 only
  // An invalid colour, as passed here, comes out as black.
  EXPECT_EQ(f.foreground().color(), QColor(Qt::black));
}

TEST_F(PaneCommandsTest, ClearEmptiesThePane) {
  lower_->appendText("x\ny\n");
  commands_->run(309);
  EXPECT_EQ(lower_->paneText(), QString());
  EXPECT_FALSE(lower_->document()->isModified());
  EXPECT_EQ(platform_.calls().back(), "focusPane 1");
}

TEST_F(PaneCommandsTest, PageSetupMakesThePanesWrapAtThePrintedWidth) {
  dialogs_.pageSize = QPageSize(QPageSize::A4);
  commands_->run(318);
  EXPECT_EQ(dialogs_.pageSetups, 1);
  // The paper width less one inch of margin on each side. For A4 at 96 dpi that is (8.27 - 2.0) *
  // 96, about 601 pixels.
  const int expected =
      static_cast<int>((QPageSize(QPageSize::A4).size(QPageSize::Inch).width() - 2.0) * upper_->logicalDpiX());
  EXPECT_NEAR(upper_->wrapWidth(), expected, 2);
  EXPECT_NEAR(lower_->wrapWidth(), expected, 2);
  EXPECT_EQ(upper_->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  // Page set-up does not move the focus.
  EXPECT_EQ(platform_.focusCount(), 0);

  // A page narrower than the margins cannot be laid out.
  dialogs_.pageSize = QPageSize(QSizeF(1.5, 4), QPageSize::Inch);
  commands_->run(318);
  EXPECT_EQ(messageTexts(), (std::vector<std::string>{"error: failed to set width for rich text format.",
                                                      "error: failed to set width for rich text format."}));
}

// Counts the page objects in the raw PDF. The [^s] leaves out the /Pages node that groups them,
// and Latin-1 maps each byte to one character, so binary parts of the file do no harm to the
// search.
int pdfPageCount(const QByteArray& pdf) {
  static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
  int count = 0;
  auto it = page.globalMatch(QString::fromLatin1(pdf));
  while (it.hasNext()) {
    it.next();
    ++count;
  }
  return count;
}

TEST_F(PaneCommandsTest, PrintingAnEmptyPaneMakesNoPages) {
  dialogs_.printPath = path("empty.pdf");
  // print() returns the number of pages. Zero can also mean a cancelled dialog, so the dialog
  // count is checked as well.
  EXPECT_EQ(commands_->print(0), 0);
  EXPECT_EQ(dialogs_.printDialogs, 1);
  EXPECT_EQ(pdfPageCount(readAll(path("empty.pdf"))), 0);
}

TEST_F(PaneCommandsTest, CancelledPrintDialogPrintsNothing) {
  upper_->appendText("text\n");
  EXPECT_EQ(commands_->print(0), 0);
  EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(PaneCommandsTest, PrintingLeavesThePaneAsItWasAndPutsFootersBelowTheText) {
  std::string report;
  for (int i = 0; i < 120; ++i) report += "\tline " + std::to_string(i) + "\t:  12.5 kph\n";
  upper_->appendText(report);
  upper_->resize(900, 300);
  // Taken after the resize, so a difference later can only come from printing.
  const QRect viewportBefore = upper_->viewport()->geometry();
  dialogs_.printPath = path("kept.pdf");
  EXPECT_GE(commands_->print(0), 2);
  // Width 0 together with NoWrap is the state before printing; a wrap width left over from the
  // page layout would show here.
  EXPECT_EQ(upper_->wrapWidth(), 0);
  EXPECT_EQ(upper_->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(upper_->viewport()->geometry(), viewportBefore);  // no band kept free on the right

  // Prints the same document directly, because only printPaneDocument() hands back the footer
  // boxes.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path("footers.pdf"));
  printer.setPageSize(QPageSize(QPageSize::A4));
  QStringList footers;
  std::vector<QRect> boxes;
  const int pages = printPaneDocument(*upper_->document(), printer, &footers, &boxes);
  ASSERT_GE(pages, 2);
  ASSERT_EQ(boxes.size(), static_cast<size_t>(pages));
  const QRect page = printer.paperRect(QPrinter::DevicePixel).toRect();
  // The text area ends one inch above the paper's lower edge, and logicalDpiY() is one inch in
  // device pixels. Each footer box must lie wholly below that line and still on the paper.
  const int textBottom = page.height() - printer.logicalDpiY();
  for (const QRect& box : boxes) {
    EXPECT_GT(box.top(), textBottom);  // in the bottom margin
    EXPECT_LT(box.bottom(), page.height());
    EXPECT_NEAR(box.center().x(), page.width() / 2, page.width() / 20);
  }
}

TEST_F(PaneCommandsTest, LongPanePrintsSeveralPagesWithFooters) {
  std::string report;
  for (int i = 0; i < 300; ++i) report += "\tline " + std::to_string(i) + "\t:  12.5 kph\n";
  lower_->appendText(report);
  dialogs_.printPath = path("long.pdf");
  dialogs_.pageSize = QPageSize(QPageSize::A4);
  // Page set-up comes first, so that the print below uses A4 and its page count can be compared
  // with the direct print further down.
  commands_->run(318);
  commands_->run(311);
  const QByteArray pdf = readAll(path("long.pdf"));
  const int pages = pdfPageCount(pdf);
  // 300 lines of 10 pt with one inch margins: 5 or 6 A4 pages.
  EXPECT_GE(pages, 5);
  EXPECT_LE(pages, 7);
  EXPECT_EQ(platform_.calls().back(), "focusPane 1");

  QStringList footers;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path("again.pdf"));
  printer.setPageSize(QPageSize(QPageSize::A4));
  // The command and the direct call must split the text into the same number of pages, with one
  // footer for each.
  EXPECT_EQ(printPaneDocument(*lower_->document(), printer, &footers), pages);
  ASSERT_EQ(footers.size(), pages);
  EXPECT_EQ(footers.front(), QStringLiteral("-- 1 --"));
  EXPECT_EQ(footers.back(), QStringLiteral("-- %1 --").arg(pages));

  const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  // Skipping ends the test here; the page count and the footers have already been checked without
  // the tool.
  if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext not installed: printed text not checked";
  QProcess extract;
  extract.start(pdftotext, {QStringLiteral("-layout"), path("long.pdf"), QStringLiteral("-")});
  ASSERT_TRUE(extract.waitForFinished(10000));
  const QString text = QString::fromUtf8(extract.readAllStandardOutput());
  for (int n = 1; n <= pages; ++n) EXPECT_TRUE(text.contains(QStringLiteral("-- %1 --").arg(n))) << n;
  EXPECT_TRUE(text.contains(QStringLiteral("line 0")));
  EXPECT_TRUE(text.contains(QStringLiteral("line 299")));
  // The pages are split by form feeds; every line is printed once.
  EXPECT_EQ(text.count(QStringLiteral("12.5 kph")), 300);
  // pdftotext ends each page with a form feed, the last one included, so the count equals the
  // number of pages.
  EXPECT_EQ(text.count(QChar('\f')), pages);
}

}  // namespace
}  // namespace velkora::views
