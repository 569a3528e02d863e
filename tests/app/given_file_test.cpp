// Which command a file given by name goes to.

#include "logic/given_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/temp_dir.h"

namespace velkora {
namespace {

// Checks that a .fit or .pro extension in either case decides first, then the leading bytes of the
// file, with Ride as the answer when neither settles it.
TEST(GivenFile, KindByNameThenByTheFirstBytes) {
  test_support::TempDir tmp;
  std::vector<uint8_t> profile(876, 0);
  profile[0] = 2;
  std::vector<uint8_t> fit(40, 0);
  fit[0] = 14;
  fit[8] = '.', fit[9] = 'F', fit[10] = 'I', fit[11] = 'T';
  test_support::writeBytes(tmp.file("rider"), profile);
  test_support::writeBytes(tmp.file("ride"), fit);
  // Begins with 2 like the profile but has three bytes instead of 876, so the first byte alone
  // must not yield Profile.
  test_support::writeBytes(tmp.file("short"), {2, 0, 0});
  struct Case {
    std::string path;
    GivenFileKind kind;
  };
  // Apart from rider, ride and short, none of these paths exists on disk.
  const Case cases[] = {
      {tmp.file("a.fit"), GivenFileKind::Ride},
      {tmp.file("a.FIT"), GivenFileKind::Ride},
      {tmp.file("a.pro"), GivenFileKind::Profile},
      {tmp.file("A.PRO"), GivenFileKind::Profile},
      {tmp.file("rider"), GivenFileKind::Profile},  // no extension: a profile's header
      {tmp.file("ride"), GivenFileKind::Ride},
      {tmp.file("short"), GivenFileKind::Ride},  // the ride load refuses it
      {tmp.file("missing"), GivenFileKind::Ride},
      {tmp.file("notes.txt"), GivenFileKind::Ride},
  };
  for (const Case& c : cases) EXPECT_EQ(givenFileKind(c.path), c.kind) << c.path;
}

}  // namespace
}  // namespace velkora
