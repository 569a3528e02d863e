// One copy of the program at a time.
#include "desktop/single_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <optional>

#include "desktop/desktop_program.h"
#include "views/test_application.h"

namespace velkora::platform::qt {
namespace {

// Checks the single-instance lock, the socket by which a second start reaches the running copy,
// and the program itself as a child process. In the program, the lock decides who runs, and the
// copy that is refused ends quietly. The first tests use these parts inside the test process with
// paths in scratch folders; the later ones start the built program and are skipped if it does not
// exist.
TEST(SingleInstance, SecondHolderIsRefusedUntilTheFirstLetsGo) {
  testing_support::application();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath(QStringLiteral("Velkora.lock")).toStdString();
  SingleInstance first(path);
  SingleInstance second(path);
  EXPECT_TRUE(first.acquire());
  // Acquiring again by the present holder succeeds and changes nothing.
  EXPECT_TRUE(first.acquire());
  EXPECT_FALSE(second.acquire());
  first.release();
  EXPECT_TRUE(second.acquire());
  // The former holder gets no preference: while the second has the lock, the first is refused like
  // anyone else.
  EXPECT_FALSE(first.acquire());
}

TEST(SingleInstance, SecondStartKnocksAndTheRunningCopyComesToTheFront) {
  testing_support::application();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString socket = InstanceBeacon::socketPathFor(dir.filePath(QStringLiteral("Velkora.lock")).toStdString());
  EXPECT_EQ(socket, dir.filePath(QStringLiteral("Velkora.sock")));
  EXPECT_FALSE(InstanceBeacon::knock(socket, QString(), 200));  // nobody runs

  // A socket file left behind by a copy that crashed does not block.
  QFile stale(socket);
  // An ordinary empty file at the socket's path stands in for the leftover; listen must still
  // succeed.
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();

  QWidget window;
  window.show();
  // Minimised on purpose, so that bringToFront has a state to undo.
  window.showMinimized();
  int knocks = 0;
  QStringList handed;
  InstanceBeacon beacon;
  ASSERT_TRUE(beacon.listen(socket, [&](const QString& file) {
    ++knocks;
    handed.push_back(file);
    bringToFront(window);
  }));
  // The knock carries no file, so the handler receives an empty string, the first entry of handed.
  // The loop below processes events until the handler has run or five seconds are over.
  EXPECT_TRUE(InstanceBeacon::knock(socket));
  QElapsedTimer timer;
  timer.start();
  while (knocks == 0 && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(knocks, 1);
  EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);
  EXPECT_TRUE(window.isVisible());

  // A second start with a file hands it over.
  const QString ride = dir.filePath(QStringLiteral("my ride \u00e9.fit"));
  EXPECT_TRUE(InstanceBeacon::knock(socket, ride));
  timer.restart();
  while (knocks < 2 && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(handed, (QStringList{QString(), ride}));
}

TEST(SingleInstance, KnockMessagesCarryOneAbsolutePathOrNothing) {
  EXPECT_EQ(knockMessage(QString()), QByteArray("raise\n"));
  EXPECT_EQ(fileOfKnock(knockMessage(QStringLiteral("/home/r/a.fit"))), QStringLiteral("/home/r/a.fit"));
  // An empty result means that there is no file to open. It also answers relative paths, more than
  // one line, a missing path and unknown text.
  EXPECT_EQ(fileOfKnock(QByteArray("raise\n")), QString());
  EXPECT_EQ(fileOfKnock(QByteArray("open\nrelative.fit")), QString());
  EXPECT_EQ(fileOfKnock(QByteArray("open\n/a\n/b")), QString());
  EXPECT_EQ(fileOfKnock(QByteArray("open\n")), QString());
  EXPECT_EQ(fileOfKnock(QByteArray("something else")), QString());
  const QString longPath = QLatin1Char('/') + QString(10000, QLatin1Char('a'));
  // The path has 10001 characters. One that is too long is cut to the limit, not dropped.
  EXPECT_EQ(fileOfKnock(knockMessage(longPath)).size(), InstanceBeacon::kLongestHandedPath);
}

TEST(SingleInstance, LockFileInAMissingFolderIsRefused) {
  SingleInstance lock("/nonexistent-velkora-dir/Velkora.lock");
  EXPECT_FALSE(lock.acquire());
}

TEST(SingleInstance, SecondStartOfTheProgramEndsAtOnceAndSilently) {
  testing_support::application();
  const QString program = QStringLiteral(VELKORA_BINARY_DIR "/src/velkora");
  if (!QFile::exists(program)) GTEST_SKIP() << "program not built";
  QTemporaryDir runtime;
  ASSERT_TRUE(runtime.isValid());
  ::chmod(runtime.path().toLocal8Bit().constData(), 0700);
  const QString parameterFile = QStringLiteral(VELKORA_BINARY_DIR "/src/Velkora.par");
  // Noted before the program starts, so that the clean-up removes the file only if this run
  // created it.
  const bool hadParameterFile = QFile::exists(parameterFile);

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Both copies get the same private runtime folder, so they compete for one lock and do not meet
  // a copy running on the desktop.
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QProcess first;
  first.setProcessEnvironment(env);
  first.start(program, {});
  ASSERT_TRUE(first.waitForStarted(5000));

  // The first copy holds the lock once it runs.
  const std::string lockPath = (runtime.path() + QStringLiteral("/Velkora.lock")).toStdString();
  QElapsedTimer timer;
  timer.start();
  bool held = false;
  while (!held && timer.elapsed() < 10000) {
    SingleInstance probe(lockPath);
    // The probe tries for the lock only once the file exists. A refusal then means that the first
    // copy holds it.
    held = QFile::exists(QString::fromStdString(lockPath)) && !probe.acquire();
    // Serves as a pause of 20 ms that ends early if the first copy exits.
    if (!held) first.waitForFinished(20);
  }
  ASSERT_TRUE(held) << "the first copy did not take the lock";

  QProcess second;
  second.setProcessEnvironment(env);
  second.start(program, {});
  ASSERT_TRUE(second.waitForFinished(5000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
  EXPECT_TRUE(second.readAllStandardError().isEmpty());
  // The second start must not have ended the first.
  EXPECT_EQ(first.state(), QProcess::Running);

  // The first copy would run on until closed, so it is killed, and waited for before its parameter
  // file is removed.
  first.kill();
  first.waitForFinished(5000);
  if (!hadParameterFile) QFile::remove(parameterFile);
}

TEST(DesktopProgram, HelpAndVersionAnswerOnStandardOutputWithoutAWindow) {
  testing_support::application();
  const QString program = QStringLiteral(VELKORA_BINARY_DIR "/src/velkora");
  if (!QFile::exists(program)) GTEST_SKIP() << "program not built";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // No display at all: the answers need none.
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  struct Case {
    QStringList arguments;
    int exitCode;
    QString outputStart;
  };
  const Case cases[] = {
      {{QStringLiteral("--version")}, 0, QStringLiteral("velkora 0.1.0\n")},
      {{QStringLiteral("--help")}, 0, QStringLiteral("usage: velkora [FILE]\n")},
      {{QStringLiteral("-h")}, 0, QStringLiteral("usage: velkora [FILE]\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(program, c.arguments);
    ASSERT_TRUE(run.waitForFinished(5000));
    EXPECT_EQ(run.exitCode(), c.exitCode);
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    // Only the start is compared, so the help may go on after its usage line.
    EXPECT_TRUE(out.startsWith(c.outputStart)) << out.toStdString();
    EXPECT_TRUE(run.readAllStandardError().isEmpty());
  }
  // The in-process answer is the same.
  char name[] = "velkora";
  char version[] = "--version";
  char* argv[] = {name, version, nullptr};
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(answerInformationOption(2, argv, out), std::optional<int>(0));
  // The stream was just written, so it has to be repositioned before it can be read.
  std::rewind(out);
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
  EXPECT_STREQ(line, "velkora 0.1.0\n");
  std::fclose(out);
  char* plain[] = {name, nullptr};
  // Without an option there is no exit code, which tells the caller to go on with the normal
  // start.
  EXPECT_EQ(answerInformationOption(1, plain, stdout), std::nullopt);
}

}  // namespace
}  // namespace velkora::platform::qt
