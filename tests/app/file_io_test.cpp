// The file layer: atomic writes (complete or absent), the shared fault hook,
// small-file reads.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/file_io.h"
#include "common/temp_dir.h"

namespace velkora {
namespace {

// Drives AtomicFile and its one-call form in a fresh temporary folder and reads the results back
// through readFilePrefix. Data goes through open, then the writes, then commit, and the target
// name appears or changes at commit alone; without a commit the file object cleans up when it goes
// out of scope. The write fault is shared by the process, so TearDown disarms it before the next
// test.
class FileIoTest : public ::testing::Test {
 protected:
  void TearDown() override { injectWriteFault(WriteFault::None); }
  test_support::TempDir tmp;
};

std::string readText(const std::string& path) {
  // Content past 1 MiB would be cut without notice. The longest file here has 588890 bytes: 88890
  // digits, 20000 times ",row\n" and four runs of 100000.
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
  struct Case {
    WriteFault fault;
    int occurrence;
  } cases[] = {{WriteFault::Open, 1},  {WriteFault::Write, 1}, {WriteFault::Write, 700},
               {WriteFault::Close, 1}, {WriteFault::Rename, 1}};
  // The round without an old file must come first, as the other round leaves "out" in the folder.
  for (const bool oldFile : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(static_cast<int>(c.fault) * 1000 + c.occurrence);
      if (oldFile) {
        ASSERT_TRUE(writeFileAtomically(tmp.file("out"), {ByteRange{"old", 3}}));
      }
      // Armed after the old file is written, since writeFileAtomically would otherwise meet the
      // fault.
      injectWriteFault(c.fault, c.occurrence);
      {
        // The inner scope ends the file object before the folder is counted, so its unfinished
        // output must be gone by then.
        AtomicFile file;
        bool ok = file.open(tmp.file("out"));
        for (int i = 0; ok && i < 1000; ++i) ok = file.write("some bytes\n", 11);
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
  // Neither this 99 nor the 4 of the good read may survive: a failed read sets the count to 0.
  size_t n = 99;
  ASSERT_TRUE(readFilePrefix(tmp.file("f"), bytes, sizeof bytes, n));
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(std::string(bytes, bytes + 4), "abcd");
  EXPECT_FALSE(readFilePrefix(tmp.file("missing"), bytes, sizeof bytes, n));
  EXPECT_EQ(n, 0u);
}

}  // namespace
}  // namespace velkora
