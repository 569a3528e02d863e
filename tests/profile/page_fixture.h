#pragma once
// Shared set-up of the page tests: a headless platform, both settings
// records as on a first run, and the page-level state reset.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/process_state.h"
#include "base/settings_record.h"
#include "common/first_run.h"
#include "platform/headless/dialog_driver.h"
#include "platform/headless/headless_platform.h"
#include "profile/pages_common.h"

namespace velkora::profile::testing {

class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProcessState();
    platform::install(&platform_);
    test_support::setFirstRunSettings();
  }
  void TearDown() override {
    resetProcessState();
    platform::install(nullptr);
  }

  // Texts of the warnings shown, in order; every one must be titled "warning".
  std::vector<std::string> warnings() const {
    std::vector<std::string> out;
    for (const auto& m : platform_.messages()) {
      EXPECT_EQ(m.title, "warning") << m.text;
      out.push_back(m.text);
    }
    return out;
  }

  SettingsRecord& working() { return workingSettings(); }

  platform::HeadlessPlatform platform_;
};

}  // namespace velkora::profile::testing
