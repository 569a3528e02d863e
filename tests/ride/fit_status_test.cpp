// ReportFitStatus: every code's pane and status texts.

#include "ride/fit_status.h"

#include <gtest/gtest.h>

#include "fit/fit_test_support.h"

namespace velkora {
namespace {

// Checks how a file path and a result code become text on the headless platform: a report in pane
// 1 and a line in the status bar. The codes fall into groups by effect: failures replace the pane,
// successes leave it alone, coherence codes add to it, and other values touch nothing. The table
// tests seed pane 1, call ReportFitStatus for every row and compare the texts left behind. The
// platform keeps its texts from one call to the next, so the loops clear or seed what they
// compare.
class ReportFitStatusTest : public fixture::WithPlatform {};

TEST_F(ReportFitStatusTest, FailureCodesReplaceThePaneAndSetTheStatus) {
  struct Case {
    // Each failure code is a single bit, from 1 to 2048. The pane and status share their wording:
    // the pane puts a line break and a tab before it, the status puts "status : ".
    uint32_t code;
    const char* pane;
    const char* status;
  } cases[] = {
      {1, "\n\tfound an invalid file extension 'ride.fit' not supported",
       "status : found an invalid file extension 'ride.fit' not supported"},
      {2, "\n\tfailed to open the file 'ride.fit'", "status : failed to open the file 'ride.fit'"},
      {4, "\n\tfailed to read the file 'ride.fit' might be an invalid structure",
       "status : failed to read the file 'ride.fit' might be an invalid structure"},
      {8, "\n\tfound invalid CRC. the file 'ride.fit' might be broken",
       "status : found invalid CRC. the file 'ride.fit' might be broken"},
      {16, "\n\tcould not express messages cause a fit file had not be loaded",
       "status : could not express messages cause a fit file had not be loaded"},
      {32, "\n\tno effective sector. please try to set the threshold speed to be more shorter",
       "status : no effective sector. please try to set the threshold speed to be more shorter"},
      {64, "\n\tfailed to create a fit file", "status : failed to create a fit file"},
      {128, "\n\tfailed to save the data to a fit file 'ride.fit'",
       "status : failed to save the data to a fit file 'ride.fit'"},
      {256, "\n\tfailed to combine fit files to 'ride.fit'", "status : failed to combine fit files to 'ride.fit'"},
      {512, "\n\tfailed to convert a fit file 'ride.fit'", "status : failed to convert a fit file 'ride.fit'"},
      {1024, "\n\tfailed to add messages to a fit file 'ride.fit'",
       "status : failed to add messages to a fit file 'ride.fit'"},
      {2048, "\n\tfailed to divide a fit file 'ride.fit'", "status : failed to divide a fit file 'ride.fit'"},
  };
  for (const Case& c : cases) {
    headless.clearPane(1);
    // The exact comparison below holds only if this text is gone, which tells replacing from
    // appending.
    headless.appendToPane(1, "old report");
    // The code must come back unchanged. The directories must not: only "ride.fit", the part after
    // the last '/', appears in the texts.
    EXPECT_EQ(ReportFitStatus("/home/rider/rides/ride.fit", c.code), c.code);
    EXPECT_EQ(headless.paneText(1), c.pane) << c.code;
    EXPECT_EQ(headless.statusText(), c.status) << c.code;
  }
}

TEST_F(ReportFitStatusTest, SuccessCodesSetOnlyTheStatus) {
  struct Case {
    uint32_t code;
    const char* status;
  } cases[] = {
      {0, ""},
      {32752, "status : success to load GPS data from 'ride.fit'"},
      {32753, "status : express remarkable fields data of 'ride.fit'"},
      {32754, "status : saved a fit file with prediction data as 'ride.fit'"},
      {32755, "status : success to combine source fit files to 'ride.fit'"},
      {32756, "status : success to convert a fit file to 'ride.fit'"},
      {32757, "status : success to add messages to 'ride.fit'"},
  };
  for (const Case& c : cases) {
    headless.clearPane(1);
    headless.appendToPane(1, "report");
    // Code 0 has an empty status, so this seed shows that 0 really clears the line instead of
    // leaving it untouched.
    headless.setStatusText("before");
    EXPECT_EQ(ReportFitStatus("/r/ride.fit", c.code), c.code);
    EXPECT_EQ(headless.paneText(1), "report");
    EXPECT_EQ(headless.statusText(), c.status) << c.code;
  }
  // The divide text is the list of written files, shown as given.
  ReportFitStatus("/r/a_001.fit, /r/a_002.fit", 32758);
  // Cutting at the last '/', as the other codes do, would leave only a_002.fit.
  EXPECT_EQ(headless.statusText(), "status : success to divide a fit file to '/r/a_001.fit, /r/a_002.fit'");
  // A path without '/' is its own file name.
  ReportFitStatus("ride.fit", 2);
  EXPECT_EQ(headless.statusText(), "status : failed to open the file 'ride.fit'");
}

TEST_F(ReportFitStatusTest, CoherenceCodesAppendTwoLines) {
  const char* advice = "\tit's recommended to divide the fit file for analysis and prediction.\n";
  struct Case {
    // The codes are 32768 plus 1 for sessions, 2 for laps and 4 for record fields. So 32773 is 1 +
    // 4 and 32774 is 2 + 4, which share one text.
    uint32_t code;
    const char* first;
  } cases[] = {
      {32769, "\n\tdetected lack coherence about sport types of multiple sessions in 'r.fit'\n"},
      {32770, "\n\tdetected lack coherence about sport types of multiple laps in 'r.fit'\n"},
      {32772, "\n\tdetected lack coherence about record fields in 'r.fit'\n"},
      {32773, "\n\tdetected lack coherence about sport types and record fields in 'r.fit'\n"},
      {32774, "\n\tdetected lack coherence about sport types and record fields in 'r.fit'\n"},
  };
  for (const Case& c : cases) {
    headless.clearPane(1);
    headless.appendToPane(1, "summary");
    EXPECT_EQ(ReportFitStatus("/x/r.fit", c.code), c.code);
    // The seed has no line end, so the first line's own line break separates the two. The
    // std::string is needed because two char pointers cannot be added.
    EXPECT_EQ(headless.paneText(1), std::string("summary") + c.first + advice) << c.code;
    EXPECT_EQ(headless.statusText(), "status : detected lack coherence, please divide the fit file for analysis");
  }
}

TEST_F(ReportFitStatusTest, OtherCodesChangeNothing) {
  // 3 is 1 + 2 and 5 is 1 + 4: codes are matched whole, not bit by bit. The others lie beside or
  // between the known groups, such as 32759 just after the divide code.
  for (uint32_t code : {3u, 5u, 4096u, 32759u, 32768u, 32771u, 32775u, 0xFFFFFFFFu}) {
    headless.clearRecords();
    EXPECT_EQ(ReportFitStatus("/r/ride.fit", code), code);
    EXPECT_TRUE(headless.calls().empty()) << code;
  }
}

TEST_F(ReportFitStatusTest, LongNamesAreNotCutAtTheLineLength) {
  // A line longer than the line buffer keeps its whole name and its end.
  const std::string name = std::string(400, 'n') + ".fit";
  // Code 4 is used because its text goes on after the name, so a cut at either place would show.
  ReportFitStatus(("/r/" + name).c_str(), 4);
  const std::string pane = headless.paneText(1);
  EXPECT_GT(pane.size(), 400u);
  EXPECT_NE(pane.find("'" + name + "' might be an invalid structure"), std::string::npos) << pane;
}

}  // namespace
}  // namespace velkora
