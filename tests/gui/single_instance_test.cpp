// One copy of the program at a time.
#include "desktop/single_instance.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include "desktop/desktop_program.h"
#include "views/test_application.h"

namespace velkora::platform::qt {
namespace {

TEST(SingleInstance, SecondHolderIsRefusedUntilTheFirstLetsGo) {
  testing_support::application();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath(QStringLiteral("Velkora.lock")).toStdString();
  SingleInstance first(path);
  SingleInstance second(path);
  EXPECT_TRUE(first.acquire());
  EXPECT_TRUE(first.acquire());
  EXPECT_FALSE(second.acquire());
  first.release();
  EXPECT_TRUE(second.acquire());
  EXPECT_FALSE(first.acquire());
}

TEST(SingleInstance, SecondStartKnocksAndTheRunningCopyComesToTheFront) {
  testing_support::application();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString socket = InstanceBeacon::socketPathFor(dir.filePath(QStringLiteral("Velkora.lock")).toStdString());
  EXPECT_EQ(socket, dir.filePath(QStringLiteral("Velkora.sock")));
  EXPECT_FALSE(InstanceBeacon::knock(socket, 200));  // nobody runs

  // A socket file left behind by a copy that crashed does not block.
  QFile stale(socket);
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();

  QWidget window;
  window.show();
  window.showMinimized();
  int knocks = 0;
  InstanceBeacon beacon;
  ASSERT_TRUE(beacon.listen(socket, [&] {
    ++knocks;
    bringToFront(window);
  }));
  EXPECT_TRUE(InstanceBeacon::knock(socket));
  QElapsedTimer timer;
  timer.start();
  while (knocks == 0 && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(knocks, 1);
  EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);
  EXPECT_TRUE(window.isVisible());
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
  const bool hadParameterFile = QFile::exists(parameterFile);

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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
    held = QFile::exists(QString::fromStdString(lockPath)) && !probe.acquire();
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
  EXPECT_EQ(first.state(), QProcess::Running);

  first.kill();
  first.waitForFinished(5000);
  if (!hadParameterFile) QFile::remove(parameterFile);
}

}  // namespace
}  // namespace velkora::platform::qt
