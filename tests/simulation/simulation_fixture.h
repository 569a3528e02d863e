#pragma once
// Fixture of the simulation tests: the first-run settings and profile,
// derived, with the gear table; every process-wide slot is reset before and
// after each test; reports go to a headless sink.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/process_state.h"
#include "base/profile_record.h"
#include "base/settings.h"
#include "base/settings_record.h"
#include "common/first_run.h"
#include "physics/gear_table.h"
#include "physics/profile_derivation.h"
#include "physics/simulation_state.h"
#include "platform/headless/headless_platform.h"
#include "profile/profile_file.h"
#include "simulation/graph_store.h"
#include "simulation/simulation_executor.h"
#include "simulation/simulation_kinds.h"
#include "simulation/training.h"

namespace velkora::testing {

// printf into a string, for expected report lines.
inline std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline std::string format(const char* fmt, ...) {
  char line[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  return line;
}

class SimulationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProcessState();
    test_support::setFirstRunSettings();
    applyProfile();
    platform::install(&sink);
  }
  void TearDown() override {
    platform::install(nullptr);
    resetProcessState();
  }

  // The working profile and condition into the record, derived.
  static void applyProfile() {
    applyProfileFromSettings(workingSettings());
    applyConditionFromSettings(workingSettings());
    deriveProfileValues();
    buildGearTable();
  }

  std::string pane() const { return sink.paneText(platform::kLowerPane); }
  std::string status() const { return sink.statusText(); }
  static SettingsRecord& settings() { return workingSettings(); }
  static ProfileRecord& profile() { return profileRecord(); }
  static SimulationState& state() { return simulationState(); }

  // Rear wheel circumference of the first-run profile (28 inch, 23 mm), mm.
  static double rearCircumference() { return (622.0 + 2 * 23.0) * 3.14159265358979323846; }

  platform::HeadlessPlatform sink;
};

inline bool containsNonFinite(const std::string& text) {
  return text.find("nan") != std::string::npos || text.find("inf") != std::string::npos;
}

}  // namespace velkora::testing
