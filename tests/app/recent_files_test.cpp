// The rides and profiles opened last, and the dialogs' folders, kept for the
// next run in the extension settings file.

#include "app/recent_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/dialog_folders.h"
#include "base/extension_settings.h"
#include "base/parameter_file.h"
#include "base/process_state.h"
#include "common/temp_dir.h"

namespace velkora {
namespace {

// The lists, folders and settings under test are process-wide, so every test resets them at both
// ends; otherwise one test's rides would show up in the next.
class RecentFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProcessState();
    // saveRecentState() takes no path: with this parameter file it writes Velkora.opt into the
    // scratch folder, where the last test looks for it.
    setParameterFilePath(tmp.file("Velkora.par"));
  }
  void TearDown() override { resetProcessState(); }

  // Makes a real file, because recentFiles() leaves out paths that no longer exist. Only its
  // presence counts, not its three bytes.
  std::string ride(const std::string& name) {
    const std::string path = tmp.file(name);
    test_support::writeBytes(path, {1, 2, 3});
    return path;
  }

  test_support::TempDir tmp;
};

TEST_F(RecentFilesTest, NewestFirstWithoutRepeatsAndAtMostSix) {
  EXPECT_TRUE(recentFiles(RecentKind::Ride).empty());
  std::vector<std::string> paths;
  for (int i = 0; i < 8; ++i) paths.push_back(ride("r" + std::to_string(i) + ".fit"));
  // After r0 to r7 the newest six are r7, r6, r5, r4, r3, r2. Remembering r4 again lifts it from
  // fourth place to the front: r4, r7, r6, r5, r3, r2.
  for (const std::string& p : paths) rememberRecentFile(RecentKind::Ride, p);
  rememberRecentFile(RecentKind::Ride, paths[4]);  // again: moves to the front
  EXPECT_EQ(recentFiles(RecentKind::Ride),
            (std::vector<std::string>{paths[4], paths[7], paths[6], paths[5], paths[3], paths[2]}));
  EXPECT_TRUE(recentFiles(RecentKind::Profile).empty());  // a list of its own
  // Refused: what the list could not hold or give back.
  rememberRecentFile(RecentKind::Profile, "relative.pro");
  // In a stored list '|' parts the entries and a line break ends the line, so either would damage
  // the list on reading.
  rememberRecentFile(RecentKind::Profile, tmp.file("a|b.pro"));
  rememberRecentFile(RecentKind::Profile, tmp.file("line\nbreak.pro"));
  // Asks the stored list, since recentFiles() would drop these three anyway: none of the files was
  // made.
  EXPECT_TRUE(extensionList("recent.profiles").empty());
}

TEST_F(RecentFilesTest, FilesThatAreGoneAreDropped) {
  const std::string a = ride("a.fit");
  const std::string b = ride("b.fit");
  rememberRecentFile(RecentKind::Ride, a);
  rememberRecentFile(RecentKind::Ride, b);
  std::filesystem::remove(a);
  EXPECT_EQ(recentFiles(RecentKind::Ride), std::vector<std::string>{b});
  // The recentFiles() call above also took a out of the stored list, not just out of its own
  // answer.
  EXPECT_EQ(extensionList("recent.rides"), std::vector<std::string>{b});
}

TEST_F(RecentFilesTest, ListsAndFoldersLastIntoTheNextRun) {
  const std::string a = ride("a.fit");
  const std::string profile = ride("rider.pro");
  std::filesystem::create_directories(tmp.file("out"));
  EXPECT_FALSE(recentStateChanged());
  EXPECT_TRUE(saveRecentState());  // nothing changed: nothing written
  EXPECT_FALSE(std::filesystem::exists(tmp.file("Velkora.opt")));
  rememberRecentFile(RecentKind::Ride, a);
  rememberRecentFile(RecentKind::Profile, profile);
  rememberDialogChoice(FileKind::FitOutput, tmp.file("out/analysed.fit"));
  EXPECT_TRUE(recentStateChanged());
  ASSERT_TRUE(saveRecentState());
  EXPECT_FALSE(recentStateChanged());
  ASSERT_TRUE(std::filesystem::exists(tmp.file("Velkora.opt")));

  // The next run.
  resetProcessState();
  EXPECT_TRUE(recentFiles(RecentKind::Ride).empty());
  ASSERT_TRUE(loadExtensionSettings(tmp.file("Velkora.opt")));
  EXPECT_TRUE(extensionSettingsWarnings().empty());
  EXPECT_EQ(recentFiles(RecentKind::Ride), std::vector<std::string>{a});
  EXPECT_EQ(recentFiles(RecentKind::Profile), std::vector<std::string>{profile});
  // Only the folder of out/analysed.fit is kept. It then wins over /home, and the suggested name
  // x.fit is joined to it.
  EXPECT_EQ(lastDialogFolder(FileKind::FitOutput), tmp.file("out"));
  EXPECT_EQ(dialogStartPath(FileKind::FitOutput, "x.fit", "/home"), tmp.file("out/x.fit"));
}

}  // namespace
}  // namespace velkora
