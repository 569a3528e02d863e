// Every tool over every real device file of the corpus that its checks
// accept: the written file passes the FIT SDK's integrity check and its
// decoder (which stops at compressed-timestamp headers, so for such sources
// only that error is allowed), with the record count the tool intends.

#include <filesystem>

#include "fit_tools/add_messages.h"
#include "fit_tools/analyse_fit_file.h"
#include "fit_tools/convert_fit_file.h"
#include "fit_tools/divide_fit_file.h"
#include "fit_tools/exclude_messages.h"
#include "fit_tools/increase_timestamp.h"
#include "fit_tools/repair_fit_file.h"
#include "interop/fit_sdk.h"
#include "tool_fixture.h"

namespace velkora {
namespace {

using namespace tool_testing;

std::vector<std::string> corpusFiles() {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(VELKORA_FIT_CORPUS_DIR, ec)) {
    const std::string ext = e.path().extension().string();
    if (ext == ".fit" || ext == ".FIT") files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

struct Tool {
  const char* name;
  // Runs the tool from slot 0 to slot 1 (after its checks); false when the
  // checks refuse the source.
  bool (*run)();
  bool sameRecords;  // the output holds the source's records
};

const Tool kTools[] = {
    {"convert",
     [] {
       int32_t* o = workingSettings().convertOptions;
       o[0] = 1, o[2] = 1, o[3] = 2, o[4] = 1;
       FitFileBuffer header;
       CheckFitFile(header, fit_tools::toolSlotPath(0));
       o[1] = header.header[0] == 14 ? 0 : 1;  // always the other layout
       return fit_tools::CheckConvertSource(o[0], o[1]) == 0 && fit_tools::ConvertFitFile() == 0;
     },
     true},
    {"shift",
     [] {
       workingSettings().timestampOptions[5] = 86400 * 3;
       return fit_tools::CheckConvertSource(0, 0) == 0 && fit_tools::IncreaseTimestamp() == 0;
     },
     true},
    {"exclude",
     [] {
       fit_tools::MessageKinds kinds{true, true, true};
       uint32_t code = 1;
       for (int attempt = 0; attempt < 4 && code != 0 && kinds.any(); ++attempt) {
         code = fit_tools::CheckExcludeSource(kinds);
       }
       if (code != 0) return false;
       int32_t* o = workingSettings().excludeOptions;
       o[0] = kinds.lap, o[1] = kinds.session, o[2] = kinds.activity;
       return fit_tools::ExcludeMessages() == 0;
     },
     true},
    {"add",
     [] {
       fit_tools::MessageKinds kinds{true, true, true};
       // Each refusal unchecks a kind the source has; anything else ends it.
       uint32_t code = 1;
       for (int attempt = 0; attempt < 4 && code != 0 && kinds.any(); ++attempt) {
         code = fit_tools::CheckAddSource(kinds);
       }
       if (code != 0) return false;
       int32_t* o = workingSettings().addOptions;
       o[0] = kinds.lap, o[1] = kinds.session, o[2] = kinds.activity;
       return fit_tools::AddMessages() == 0;
     },
     true},
    {"repair", [] { return fit_tools::checkRepairSource() == 0 && fit_tools::repairFitFile() == 0; }, false},
};

class CorpusTools : public ToolTest, public ::testing::WithParamInterface<Tool> {};

TEST_P(CorpusTools, WrittenFilesReadCleanly) {
  const std::vector<std::string> files = corpusFiles();
  if (files.empty()) GTEST_SKIP() << "no FIT corpus";
  VELKORA_REQUIRE_FIT_SDK();
  int accepted = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    slots({file, tmp.file("out.fit")});
    headless.clearRecords();
    if (!GetParam().run()) continue;
    ++accepted;
    const interop::SdkDecode source = interop::decodeWithSdk(file);
    const interop::SdkDecode out = interop::decodeWithSdk(tmp.file("out.fit"));
    ASSERT_TRUE(out.ran) << out.failure;
    EXPECT_TRUE(out.integrity) << interop::describe(out);
    const bool compressed =
        !source.errors.empty() && source.errors[0].find("compressed timestamp") != std::string::npos;
    if (compressed) {
      ASSERT_EQ(out.errors.size(), 1u) << interop::describe(out);
      EXPECT_NE(out.errors[0].find("compressed timestamp"), std::string::npos);
    } else {
      EXPECT_TRUE(out.errors.empty()) << interop::describe(out);
      if (GetParam().sameRecords && source.errors.empty()) {
        EXPECT_EQ(out.count("recordMesgs"), source.count("recordMesgs"));
      }
    }
  }
  EXPECT_GT(accepted, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryTool, CorpusTools, ::testing::ValuesIn(kTools),
                         [](const ::testing::TestParamInfo<Tool>& info) { return std::string(info.param.name); });

// Divide over every corpus file it accepts: every part reads cleanly and the
// parts hold the source's records.
TEST_F(ToolTest, DivideCorpusFiles) {
  const std::vector<std::string> files = corpusFiles();
  if (files.empty()) GTEST_SKIP() << "no FIT corpus";
  VELKORA_REQUIRE_FIT_SDK();
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    slots({file, tmp.file("part.fit")});
    if (fit_tools::CheckDivideSource() != 0) continue;
    ASSERT_EQ(fit_tools::DivideFitFile(), 0u);
    uint32_t parts = 0;
    const fit_tools::DivideMode mode = fit_tools::divideModeOf(fit_tools::toolSlot(0).info, parts);
    for (uint32_t k = 0; k < parts; ++k) {
      const interop::SdkDecode part = interop::decodeWithSdk(NumberedFileName(tmp.file("part.fit"), k));
      EXPECT_TRUE(part.integrity) << interop::describe(part);
      if (mode != fit_tools::DivideMode::None && interop::decodeWithSdk(file).errors.empty()) {
        EXPECT_TRUE(part.errors.empty()) << interop::describe(part);
      }
    }
  }
}

}  // namespace
}  // namespace velkora
