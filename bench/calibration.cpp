// The rider calibration on a 3-hour ride at 1 s (10,800 records) generated
// from the model, with the robust gradient: reading and analysing the ride,
// the altitude lag searched over -5..10 s, the fit, the cross-check and the
// figures before and after. Goal: under 1 s.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "../tests/calibration/model_ride.h"
#include "../tests/common/first_run.h"
#include "activity/activity_options.h"
#include "base/extension_settings.h"
#include "base/process_state.h"
#include "calibration/rider_calibration.h"
#include "physics/gear_table.h"
#include "physics/profile_derivation.h"
#include "platform/headless/headless_platform.h"

namespace {

using namespace velkora;

constexpr std::size_t kThreeHours = 10800;

void BM_CalibrateThreeHourRide(benchmark::State& state) {
  resetProcessState();
  platform::HeadlessPlatform headless;
  platform::install(&headless);
  test_support::setFirstRunSettings();
  test_support::setFirstRunProfile(workingSettings());
  deriveProfileValues();
  buildGearTable();
  keepActivityOptions();
  setExtensionValue(kRobustGradientKey, state.range(0) != 0 ? "1" : "0");
  model_ride::ModelRideSpec spec;
  spec.seconds = kThreeHours;
  const std::string path = (std::filesystem::temp_directory_path() / "velkora-bench-calibration.fit").string();
  ride_fixture::buildRide(model_ride::generateRide(profileRecord(), spec)).write(path);
  for (auto _ : state) {
    const CalibrationOutcome outcome = calibrateRider({path}, CalibrationMethod::Power);
    if (outcome.status != 0) state.SkipWithError(outcome.why.c_str());
    benchmark::DoNotOptimize(outcome.fit.air);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kThreeHours));
  std::filesystem::remove(path);
  resetProcessState();
  platform::install(nullptr);
}
BENCHMARK(BM_CalibrateThreeHourRide)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
