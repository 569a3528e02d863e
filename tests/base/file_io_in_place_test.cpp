// The atomic writer and destinations that are not regular files: a named
// pipe, a terminal, the process's own descriptors. They are written in
// place, never replaced, and nothing is made beside them. Every node here
// lives in a scratch folder or is a pseudo-terminal the test opened.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/file_io.h"
#include "common/fifo_reader.h"
#include "common/temp_dir.h"

namespace velkora {
namespace {

namespace fs = std::filesystem;
using test_support::FifoReader;

class InPlaceTest : public ::testing::Test {
 protected:
  void TearDown() override { injectWriteFault(WriteFault::None); }
  test_support::TempDir tmp;
};

bool writeText(const std::string& path, const std::string& text) {
  return writeFileAtomically(path, {ByteRange{text.data(), text.size()}});
}

TEST_F(InPlaceTest, ANamedPipeIsWrittenInPlaceAlsoThroughALink) {
  FifoReader pipe(tmp.file("p.svg"));
  ASSERT_TRUE(pipe.ready());
  fs::create_symlink("p.svg", tmp.file("link.svg"));
  EXPECT_TRUE(isSpecialFile(tmp.file("p.svg")));
  EXPECT_TRUE(isSpecialFile(tmp.file("link.svg")));

  ASSERT_TRUE(writeText(tmp.file("p.svg"), "<svg/>"));
  EXPECT_EQ(pipe.drain(), "<svg/>");
  ASSERT_TRUE(writeText(tmp.file("link.svg"), "via link"));
  EXPECT_EQ(pipe.drain(), "via link");
  // Large writes pass the buffer in order.
  const std::string big(200 * 1024, 'x');
  std::atomic<bool> running{true};
  std::string got;
  std::thread reader([&] { got = pipe.collect(running); });
  EXPECT_TRUE(writeText(tmp.file("p.svg"), big));
  running = false;
  reader.join();
  EXPECT_EQ(got.size(), big.size());

  EXPECT_TRUE(fs::is_fifo(tmp.file("p.svg")));
  EXPECT_TRUE(fs::is_symlink(tmp.file("link.svg")));
  std::vector<std::string> entries = tmp.entries();
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"link.svg", "p.svg"}));
}

TEST_F(InPlaceTest, AFailedInPlaceWriteIsReportedAndThePipeStays) {
  FifoReader pipe(tmp.file("p"));
  ASSERT_TRUE(pipe.ready());
  for (const WriteFault fault : {WriteFault::Open, WriteFault::Write, WriteFault::Close}) {
    SCOPED_TRACE(static_cast<int>(fault));
    injectWriteFault(fault);
    EXPECT_FALSE(writeText(tmp.file("p"), "text"));
    pipe.drain();
    EXPECT_TRUE(fs::is_fifo(tmp.file("p")));
  }
  EXPECT_EQ(tmp.entries(), std::vector<std::string>{"p"});
  // A pipe nobody may write is refused (also when root runs the test).
  ASSERT_EQ(::chmod(tmp.file("p").c_str(), 0444), 0);
  EXPECT_FALSE(writeText(tmp.file("p"), "text"));
  EXPECT_EQ(pipe.drain(), "");
}

TEST_F(InPlaceTest, ATerminalIsWrittenInPlace) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string terminal = ::ptsname(master);
  // Raw, so the bytes come back as written.
  const int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios raw{};
  ASSERT_EQ(::tcgetattr(slave, &raw), 0);
  ::cfmakeraw(&raw);
  ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);

  // Named through a link in the scratch folder, as an output file.
  fs::create_symlink(terminal, tmp.file("graph.svg"));
  EXPECT_TRUE(isSpecialFile(tmp.file("graph.svg")));
  ASSERT_TRUE(writeText(tmp.file("graph.svg"), "to the terminal\n"));
  char buffer[64] = {};
  const ssize_t n = ::read(master, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "to the terminal\n");
  struct stat st;
  ASSERT_EQ(::stat(terminal.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_TRUE(fs::is_symlink(tmp.file("graph.svg")));
  EXPECT_EQ(tmp.entries(), std::vector<std::string>{"graph.svg"});
  ::close(slave);
  ::close(master);
}

TEST_F(InPlaceTest, TheProcesssOwnDescriptorsAreWrittenThroughThemselves) {
  // A descriptor open on a regular file: written at its offset, the file is
  // not replaced (the descriptor would go on writing to a removed file).
  const std::string target = tmp.file("redirected.txt");
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "before;", 7), 7);
  struct stat before;
  ASSERT_EQ(::stat(target.c_str(), &before), 0);
  for (const std::string& name : {"/dev/fd/" + std::to_string(fd), "/proc/self/fd/" + std::to_string(fd)}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(isSpecialFile(name));
    ASSERT_TRUE(writeText(name, "dump;"));
  }
  ASSERT_EQ(::write(fd, "after", 5), 5);
  ::close(fd);
  struct stat after;
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  std::vector<uint8_t> bytes(64);
  size_t n = 0;
  ASSERT_TRUE(readFilePrefix(target, bytes.data(), bytes.size(), n));
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<long>(n)), "before;dump;dump;after");
  EXPECT_EQ(tmp.entries(), std::vector<std::string>{"redirected.txt"});

  // A descriptor that is not open is refused; regular files and missing
  // names are not special.
  EXPECT_FALSE(writeText("/dev/fd/987654", "x"));
  EXPECT_FALSE(isSpecialFile(target));
  EXPECT_FALSE(isSpecialFile(tmp.file("missing")));
  EXPECT_FALSE(isSpecialFile(tmp.path()));
  EXPECT_FALSE(isSpecialFile("/dev/fd/x"));
}

TEST_F(InPlaceTest, LongNamesSaveAndTheirTemporariesAreCleanedUp) {
  // Every length up to the 255-byte limit, also in UTF-8 (two bytes a letter).
  for (const size_t length : {200u, 228u, 229u, 245u, 250u, 254u, 255u}) {
    SCOPED_TRACE(length);
    const std::string name(length, 'n');
    ASSERT_TRUE(writeText(tmp.file(name), "saved"));
    EXPECT_TRUE(fs::is_regular_file(tmp.file(name)));
    ASSERT_TRUE(writeText(tmp.file(name), "again"));
    fs::remove(tmp.file(name));
  }
  std::string utf8;
  while (utf8.size() + 2 <= 255) utf8 += "\xc3\xa9";
  utf8 += "e";
  ASSERT_EQ(utf8.size(), 255u);
  ASSERT_TRUE(writeText(tmp.file(utf8), "saved"));
  fs::remove(tmp.file(utf8));
  EXPECT_TRUE(tmp.entries().empty());

  // The temporary a killed writer left for a long name is found again.
  const pid_t child = ::fork();
  if (child == 0) {
    AtomicFile file;
    if (file.open(tmp.file(std::string(250, 'k'))) && file.write("half", 4)) ::_exit(0);  // no clean-up
    ::_exit(1);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(tmp.entries().size(), 1u);
  EXPECT_LE(tmp.entries()[0].size(), 255u);
  EXPECT_TRUE(tmp.entries()[0].starts_with("." + std::string(200, 'k')));
  removeStaleTemporaries(tmp.file(std::string(250, 'k')));
  EXPECT_TRUE(tmp.entries().empty());
}

}  // namespace
}  // namespace velkora
