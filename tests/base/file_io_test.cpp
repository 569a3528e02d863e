// The file layer: atomic writes (complete or absent), the shared fault hook,
// small-file reads.

#include "base/file_io.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/temp_dir.h"

namespace velkora {
namespace {

class FileIoTest : public ::testing::Test {
 protected:
  // A fault waits until its step comes round, so one that a test never reached would otherwise
  // strike in the next test.
  void TearDown() override { injectWriteFault(WriteFault::None); }
  test_support::TempDir tmp;
};

// Lets folder listings be compared whatever order entries() gives them in.
std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Gives "<absent>" when the file cannot be read, which keeps a missing file apart from an empty
// one. Content beyond 1 MiB would be cut; the largest file here, dump.csv, has 588,890 bytes.
std::string readText(const std::string& path) {
  std::vector<uint8_t> bytes(1 << 20);
  size_t n = 0;
  if (!readFilePrefix(path, bytes.data(), bytes.size(), n)) return "<absent>";
  return std::string(bytes.begin(), bytes.begin() + static_cast<long>(n));
}

TEST_F(FileIoTest, ManySmallAndSomeLargeWritesMakeOneFile) {
  // Small writes are gathered, large ones pass through: the order must hold
  // across the buffer boundary.
  std::string expected;
  AtomicFile file;
  ASSERT_TRUE(file.open(tmp.file("dump.csv")));
  for (int i = 0; i < 20000; ++i) {
    std::string line = std::to_string(i) + ",row\n";
    if (i % 5000 == 0) line.append(100000, 'x');
    expected += line;
    ASSERT_TRUE(file.write(line));
  }
  EXPECT_EQ(readText(tmp.file("dump.csv")), "<absent>");  // not there before commit
  ASSERT_TRUE(file.commit());
  EXPECT_EQ(readText(tmp.file("dump.csv")), expected);
  EXPECT_EQ(tmp.entries(), std::vector<std::string>{"dump.csv"});
}

TEST_F(FileIoTest, EveryFaultLeavesNothingAndTheOldFileIntact) {
  // The occurrence picks which step of that kind fails. The 700th write falls inside the 1000
  // calls below, after 699 * 11 = 7689 bytes were accepted, so a failure midway is covered as well
  // as one at the start.
  struct Case {
    WriteFault fault;
    int occurrence;
  } cases[] = {{WriteFault::Open, 1},
               {WriteFault::Write, 1},
               {WriteFault::Write, 700},
               {WriteFault::Close, 1},
               {WriteFault::Rename, 1}};
  for (const bool oldFile : {false, true}) {
    for (const Case& c : cases) {
      // The fault times 1000 plus the occurrence gives each case its own label, as the occurrences
      // stay below 1000.
      SCOPED_TRACE(static_cast<int>(c.fault) * 1000 + c.occurrence);
      if (oldFile) {
        // Succeeds although a fault was set in the case before, because a fault strikes once and
        // is then spent.
        ASSERT_TRUE(writeFileAtomically(tmp.file("out"), {ByteRange{"old", 3}}));
      }
      injectWriteFault(c.fault, c.occurrence);
      {
        // The file lives in its own block so that its destructor has removed the temporary before
        // the folder is counted below.
        AtomicFile file;
        bool ok = file.open(tmp.file("out"));
        for (int i = 0; ok && i < 1000; ++i) ok = file.write("some bytes\n", 11);
        // Close and rename faults come up only here, after all the writes have succeeded, so
        // commit() has to be part of the result.
        ok = ok && file.commit();
        EXPECT_FALSE(ok);
      }
      EXPECT_EQ(readText(tmp.file("out")), oldFile ? "old" : "<absent>");
      EXPECT_EQ(tmp.entries().size(), oldFile ? 1u : 0u);
    }
  }
  // The hook is spent: the next write succeeds.
  EXPECT_TRUE(writeFileAtomically(tmp.file("out"), {ByteRange{"new", 3}, ByteRange{"!", 1}}));
  EXPECT_EQ(readText(tmp.file("out")), "new!");
}

TEST_F(FileIoTest, AbandonedFilesAndImpossibleTargets) {
  {
    AtomicFile file;
    ASSERT_TRUE(file.open(tmp.file("half")));
    ASSERT_TRUE(file.write("partial", 7));
  }  // never committed
  EXPECT_TRUE(tmp.entries().empty());
  // One object takes all three refused opens. Afterwards it has no file open, and write() and
  // commit() must report failure and make nothing.
  AtomicFile file;
  EXPECT_FALSE(file.open(tmp.path()));  // a directory is not replaced
  EXPECT_FALSE(file.open(""));
  EXPECT_FALSE(file.open(tmp.file("no/such/dir/x")));
  EXPECT_FALSE(file.write("x", 1));
  EXPECT_FALSE(file.commit());
  EXPECT_TRUE(tmp.entries().empty());
}

TEST_F(FileIoTest, SmallFileReadStopsAtItsCapacity) {
  ASSERT_TRUE(writeFileAtomically(tmp.file("f"), {ByteRange{"abcdef", 6}}));
  uint8_t bytes[4] = {};
  // Starts at a wrong value, so the check for 4 shows that the call sets it.
  size_t n = 99;
  ASSERT_TRUE(readFilePrefix(tmp.file("f"), bytes, sizeof bytes, n));
  // The file has 6 bytes and the buffer 4: a longer file is cut at the capacity and still counts
  // as success.
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(std::string(bytes, bytes + 4), "abcd");
  EXPECT_FALSE(readFilePrefix(tmp.file("missing"), bytes, sizeof bytes, n));
  // A failed read sets the count to 0 and does not leave the 4 from the read before.
  EXPECT_EQ(n, 0u);
}

TEST_F(FileIoTest, ASymbolicLinkIsWrittenThroughAndStays) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(writeFileAtomically(tmp.file("real"), {ByteRange{"old", 3}}));
  fs::create_directory(tmp.file("links"));
  fs::create_symlink("../real", tmp.file("links/one"));        // relative to the link
  fs::create_symlink(tmp.file("links/one"), tmp.file("two"));  // a chain, absolute
  fs::create_symlink("later", tmp.file("dangling"));
  // Both names end at real: two leads to links/one, whose ../real has to be taken from the links
  // folder and not from the folder that two is in.
  for (const char* via : {"links/one", "two"}) {
    SCOPED_TRACE(via);
    const std::string text = std::string("new via ") + via;
    ASSERT_TRUE(writeFileAtomically(tmp.file(via), {ByteRange{text.data(), text.size()}}));
    EXPECT_EQ(readText(tmp.file("real")), text);
    EXPECT_TRUE(fs::is_symlink(tmp.file(via)));
  }
  // A dangling link makes its target.
  ASSERT_TRUE(writeFileAtomically(tmp.file("dangling"), {ByteRange{"made", 4}}));
  EXPECT_TRUE(fs::is_symlink(tmp.file("dangling")));
  EXPECT_EQ(readText(tmp.file("later")), "made");
  EXPECT_EQ(sorted(tmp.entries()), (std::vector<std::string>{"dangling", "later", "links", "real", "two"}));
}

TEST_F(FileIoTest, AReadOnlyFileIsRefusedAndAReplacedFileKeepsItsMode) {
  namespace fs = std::filesystem;
  using fs::perms;
  ASSERT_TRUE(writeFileAtomically(tmp.file("ro"), {ByteRange{"keep", 4}}));
  fs::permissions(tmp.file("ro"), perms::owner_read | perms::group_read | perms::others_read);
  // A rename needs write permission on the folder only, so the system would let a read-only file
  // be replaced. The refusal has to come from the writer itself.
  EXPECT_FALSE(writeFileAtomically(tmp.file("ro"), {ByteRange{"lost", 4}}));
  EXPECT_EQ(readText(tmp.file("ro")), "keep");
  EXPECT_EQ(fs::status(tmp.file("ro")).permissions(), perms::owner_read | perms::group_read | perms::others_read);
  // Also through a link.
  fs::create_symlink("ro", tmp.file("to-ro"));
  EXPECT_FALSE(writeFileAtomically(tmp.file("to-ro"), {ByteRange{"lost", 4}}));
  EXPECT_EQ(readText(tmp.file("ro")), "keep");

  // The file that replaces the old one is new, so the old mode has to be carried over. The second
  // mode, 0646, lets others write, a bit that the common umask 022 takes from new files, so it
  // would not come back by chance.
  for (const perms mode :
       {perms::owner_read | perms::owner_write,
        perms::owner_read | perms::owner_write | perms::group_read | perms::others_read | perms::others_write}) {
    ASSERT_TRUE(writeFileAtomically(tmp.file("mine"), {ByteRange{"a", 1}}));
    fs::permissions(tmp.file("mine"), mode);
    ASSERT_TRUE(writeFileAtomically(tmp.file("mine"), {ByteRange{"b", 1}}));
    EXPECT_EQ(readText(tmp.file("mine")), "b");
    EXPECT_EQ(fs::status(tmp.file("mine")).permissions(), mode);
  }
  EXPECT_EQ(sorted(tmp.entries()), (std::vector<std::string>{"mine", "ro", "to-ro"}));
}

TEST_F(FileIoTest, TemporariesOfKilledWritersAreRemoved) {
  // The id of a process that has ended.
  const pid_t child = ::fork();
  // _exit() ends the child at once, without running the clean-up and output flushing it inherited
  // from the test program.
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  // The id counts as gone only after waitpid(): a child that has ended but was not waited for
  // still exists as a process.
  const std::string gone = std::to_string(child);
  const std::string alive = std::to_string(::getpid());
  // Two forms of temporary name are recognised: .x.tmp-<id>-<number> with a leading dot, and
  // x.tmp<id>-<number> without.
  const std::vector<std::string> stale = {".x.tmp-" + gone + "-3", "x.tmp" + gone + "-0"};
  const std::vector<std::string> kept = {
      ".x.tmp-" + alive + "-7",  // a write in progress
      ".y.tmp-" + gone + "-1",   // another file's
      "x.tmpfile",
      ".x.tmp-" + gone,
      "x.tmp" + gone + "-",
      ".x.tmp-" + gone + "-1a",  // not of that form
  };
  for (const auto& names : {stale, kept}) {
    for (const std::string& n : names) ASSERT_TRUE(writeFileAtomically(tmp.file(n), {ByteRange{"t", 1}}));
  }
  // No clean-up is asked for: saving x itself removes the leftovers that belong to x. The near
  // misses must stay, above all the one with this process's own id.
  ASSERT_TRUE(writeFileAtomically(tmp.file("x"), {ByteRange{"whole", 5}}));
  std::vector<std::string> expected = kept;
  expected.push_back("x");
  EXPECT_EQ(sorted(tmp.entries()), sorted(expected));
  EXPECT_EQ(readText(tmp.file("x")), "whole");
}

}  // namespace
}  // namespace velkora
