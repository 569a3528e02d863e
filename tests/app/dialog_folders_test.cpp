// The folder a file dialog opens in: the one last used for its kind of file,
// at first the home folder, never the program's own.

#include "base/dialog_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/process_state.h"
#include "common/temp_dir.h"

namespace velkora {
namespace {

class DialogFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProcessState();
    std::filesystem::create_directories(tmp.file("home"));
    std::filesystem::create_directories(tmp.file("rides"));
    std::filesystem::create_directories(tmp.file("out"));
  }
  void TearDown() override { resetProcessState(); }

  test_support::TempDir tmp;
};

TEST_F(DialogFoldersTest, StartPathFromTheOfferedPathTheKindsFolderOrHome) {
  const std::string home = tmp.file("home");
  rememberDialogChoice(FileKind::Ride, tmp.file("rides/morning.fit"));
  struct Case {
    FileKind kind;
    std::string offered;
    std::string start;
  };
  const Case cases[] = {
      // Before any choice of its kind: the home folder, with the offered name.
      {FileKind::FitOutput, "", home + "/"},
      {FileKind::FitOutput, "analysed.fit", home + "/analysed.fit"},
      {FileKind::Profile, "default.pro", home + "/default.pro"},
      // The kind's last folder.
      {FileKind::Ride, "", tmp.file("rides/")},
      {FileKind::Ride, "evening.fit", tmp.file("rides/evening.fit")},
      // An absolute path whose folder exists stays; one whose folder is gone
      // keeps its name in the kind's folder.
      {FileKind::Ride, tmp.file("out/x.fit"), tmp.file("out/x.fit")},
      {FileKind::Ride, tmp.file("gone/x.fit"), tmp.file("rides/x.fit")},
      // A relative path is not taken relative to where the program runs.
      {FileKind::Ride, "sub/x.fit", tmp.file("rides/x.fit")},
      {FileKind::Other, "x.fit", home + "/x.fit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offered);
    EXPECT_EQ(dialogStartPath(c.kind, c.offered, home), c.start);
  }
}

TEST_F(DialogFoldersTest, EachKindKeepsItsOwnLastFolderUntilTheReset) {
  rememberDialogChoice(FileKind::Ride, tmp.file("rides/a.fit"));
  rememberDialogChoice(FileKind::FitOutput, tmp.file("out/b.fit"));
  rememberDialogChoice(FileKind::Ride, tmp.file("out/c.fit"));
  rememberDialogChoice(FileKind::Pane, "relative.rtf");  // not a folder to keep
  EXPECT_EQ(lastDialogFolder(FileKind::Ride), tmp.file("out"));
  EXPECT_EQ(lastDialogFolder(FileKind::FitOutput), tmp.file("out"));
  EXPECT_EQ(lastDialogFolder(FileKind::Pane), "");
  EXPECT_EQ(lastDialogFolder(FileKind::Profile), "");
  // A remembered folder that has gone: home again.
  std::filesystem::remove_all(tmp.file("out"));
  EXPECT_EQ(dialogStartPath(FileKind::Ride, "", tmp.file("home")), tmp.file("home/"));
  resetProcessState();
  EXPECT_EQ(lastDialogFolder(FileKind::Ride), "");
}

}  // namespace
}  // namespace velkora
