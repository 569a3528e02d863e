#include <gtest/gtest.h>

#include <string>

#include "fit/fit_result.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"
#include "ride/fit_status.h"

namespace velkora {
namespace {

// A report line longer than the line buffer reaches the pane whole, with its
// line break, so that it does not run into the next line.
TEST(ReportLine, ALineLongerThanTheBufferIsNotCut) {
  platform::HeadlessPlatform headless;
  platform::install(&headless);
  platform::appendLine(platform::kLowerPane, "\t%s\t\t:%9.3lf W\n", "normalized power", 1e300);
  platform::appendLine(platform::kLowerPane, "\t%s\t\t:%9.3lf\n", "variability index", 1.0);
  const std::string text = headless.paneText(platform::kLowerPane);
  const size_t first = text.find('\n');
  ASSERT_NE(first, std::string::npos);
  EXPECT_GT(first, 260u);
  EXPECT_EQ(text.substr(first - 2), " W\n\tvariability index\t\t:    1.000\n");
  platform::install(nullptr);
}

// A name as long as the system allows (255 bytes) in a report line and a
// status text: both whole.
TEST(ReportLine, ALongFileNameIsNotCut) {
  platform::HeadlessPlatform headless;
  platform::install(&headless);
  const std::string name = std::string(251, 'r') + ".fit";
  ReportFitStatus(("/rides/" + name).c_str(), ResultFitIncoherent | ResultFitIncoherentRecords);
  EXPECT_EQ(headless.paneText(platform::kLowerPane)
                .rfind("\n\tdetected lack coherence about record fields in '" + name + "'\n\t", 0),
            0u);
  EXPECT_EQ(platform::formatText("status : success to load current profile from '%s'", name.c_str()),
            "status : success to load current profile from '" + name + "'");
  platform::install(nullptr);
}

}  // namespace
}  // namespace velkora
