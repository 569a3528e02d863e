/*
 * Turns the power, speed and duration of a run into training figures, keeps them in one shared
 * record and prints them to the lower pane. The functions with explicit inputs do the work; their
 * short overloads gather those inputs from the run's state, the physiology group and the profile,
 * and use the shared record. For a table run the bins are opened, fed once per integration step
 * and reduced to a normalized power, which must be in the record before the factors are computed.
 * Reports print what the record holds, so computing comes first.
 */
#include "simulation/training.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/process_state.h"
#include "base/profile_record.h"
#include "base/settings_record.h"
#include "physics/profile_derivation.h"
#include "physics/simulation_state.h"
#include "platform/platform.h"
#include "simulation/report_format.h"

namespace velkora {
namespace {

TrainingFactors g_factors;
const ProcessStateSlot kTrainingFactorsSlot(resetTrainingFactors);

struct Level {
  const char* name;
  // Seconds. The 0 of the first level is not printed, because the report shows a limit only above
  // level 1.
  int timeLimit;
};
constexpr Level kLevels[7] = {
    {"recovery", 0},
    {"endurance", 18000},
    {"tempo", 10800},
    {"lactate threshold", 1800},
    {"vo2max", 480},
    {"anaerobic work capacity", 180},
    {"neuromuscular power", 30},
};

// Integer part of a non-negative real, kept inside an int.
int wholeSeconds(double t) {
  // Written as a negated test so that NaN also gives 0 instead of reaching the cast.
  if (!(t > 0)) return 0;
  if (t >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(t);
}

// Bounds the memory of the two arrays. It takes effect above 30,000,000 s; from there the bins
// grow wider than 30 s.
constexpr int kMaxPowerBins = 1'000'000;

}  // namespace

TrainingFactors& trainingFactors() { return g_factors; }
void resetTrainingFactors() { g_factors = TrainingFactors{}; }

const char* trainingLevelName(int level) { return level >= 1 && level <= 7 ? kLevels[level - 1].name : ""; }

// Climbs until the first floor above the power, so the floors must ascend. With an FTP of 200 W,
// 190 W passes 112, 152 and 182 and stops at 212: level 4, 1800 s, interval flag 1.
void classifyTrainingLevel(double power, const double floors[7], TrainingFactors& out) {
  int level = 1;
  for (int i = 1; i <= 6; ++i) {
    if (floors[i] > power) break;
    level = i + 1;
  }
  out.trainingLevel = level;
  out.trainingTimeLimit = kLevels[level - 1].timeLimit;
  out.trainingIntervalFlag = level >= 4 ? 1 : 0;
}

// Kind 0 needs options and the FTP switch needs floors; neither pointer is tested. Although in is
// const, the array behind options is written.
void computeTrainingFactors(const TrainingInputs& in, TrainingFactors& out) {
  const double p = std::max(in.power, 0.0);
  double t = 0;  // s
  if (in.kind == 0) {
    out.normalizedPower = p;
    int* o = in.options;
    if (o[0] == 1) {
      // Distance case: the time the ride takes at this velocity. Without
      // motion no time can be given for the distance, so it is 0.
      const double metres = o[2] * 1000.0 + o[4];
      t = in.velocity > 0 ? metres / in.velocity : 0.0;
      // Only the shown minutes and seconds are cut to whole numbers; t keeps its fraction for the
      // energy. 40 km at 10 m/s gives 4000 s, stored as 66 min 40 s.
      const int whole = wholeSeconds(t);
      o[1] = whole / 60;
      o[3] = whole % 60;
    } else {
      // Time case: the distance covered in that time.
      t = o[1] * 60.0 + o[3];
      // 30 min at 7.5 m/s covers 13500 m, stored as 13 km and 500 m.
      const double covered = std::trunc(std::max(in.velocity, 0.0) * t);
      const int d =
          covered >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(covered);
      o[2] = d / 1000;
      o[4] = d % 1000;
    }
  } else {
    t = in.sectorTime;
  }
  out.variabilityIndex = p > 0 ? out.normalizedPower / p : 0.0;
  // With the switch off, level, intensity and stress score keep their former values; the report
  // leaves them out under the same switch.
  if (in.useFtp) {
    classifyTrainingLevel(p, in.floors, out);
    if (in.ftp > 0) {
      out.intensityFactor = out.normalizedPower / in.ftp;
      // One hour at FTP scores 100. 200 W for 3600 s with an FTP of 250 W has intensity 0.8 and
      // scores 64.
      out.trainingStressScore = out.normalizedPower * t * out.intensityFactor / (in.ftp * 3600.0) * 100.0;
    } else {
      out.intensityFactor = 0;
      out.trainingStressScore = 0;
    }
  }
  // 200 W for 3600 s is 720 kJ or about 172 kcal of work; at an efficiency of 0.25 the food needed
  // is about 688 kcal.
  out.energyKilojoule = t * p / 1000.0;
  out.energyKilocalorie = out.energyKilojoule * 0.238846;
  out.foodKilocalorie = in.energyEfficiency > 0 ? out.energyKilocalorie / in.energyEfficiency : 0.0;
}

void reportTrainingFactors(const TrainingReportInputs& in, const TrainingFactors& f) {
  using platform::appendLine;
  using platform::appendToPane;
  using platform::kLowerPane;
  if (in.useFtp) {
    appendToPane(kLowerPane, "\n");
    if (f.trainingLevel > 1) {
      const std::string limit = formatDuration(f.trainingTimeLimit);
      if (f.trainingIntervalFlag)
        appendLine(kLowerPane, "\tupper limit of traning time is %s as one interval\n", limit.c_str());
      else
        appendLine(kLowerPane, "\tupper limit of traning time is %s\n", limit.c_str());
    }
    appendLine(kLowerPane, "\t%s\t:  Lv%d, %s for ftp %5.1lfW\n", "power traning level", f.trainingLevel,
               trainingLevelName(f.trainingLevel), in.ftp);
    appendLine(kLowerPane, "\t%s\t\t:%9.3lf\n", "intensity factor", f.intensityFactor);
  }
  appendToPane(kLowerPane, "\n");
  if (in.kind == 0) {
    appendLine(kLowerPane, "\tphysiological factors in case of %s as follows:\n",
               formatDistancePerTime(in.options).c_str());
  } else if (in.kind == 1) {
    appendLine(kLowerPane, "\tphysiological factors in case of %5.3lfm per %5.3lfsec as follows:\n", in.distance,
               in.sectorTime);
  }
  appendLine(kLowerPane, "\t%s\t\t:%9.3lf W\n", "normalized power", f.normalizedPower);
  appendLine(kLowerPane, "\t%s\t\t:%9.3lf\n", "variability index", f.variabilityIndex);
  if (in.useFtp) appendLine(kLowerPane, "\t%s\t:%9.3lf\n", "traning stress score", f.trainingStressScore);
  appendLine(kLowerPane, "\t%s\t\t:%9.3lf kJ\n", "energy kilo joule", f.energyKilojoule);
  appendLine(kLowerPane, "\t%s\t:%9.3lf kcal\n", "energy kilo calorie", f.energyKilocalorie);
  appendLine(kLowerPane, "\t%s\t:%9.3lf kcal except daily basal metabolism\n", "required food calorie",
             f.foodKilocalorie);
}

void computeTrainingFactors(int kind) {
  const SimulationState& s = simulationState();
  // Not const, because the completed distance or time is written back into the group's options,
  // where the report reads it.
  PhysiologyGroup& group = physiologyGroup();
  TrainingInputs in;
  in.kind = kind;
  in.power = kind == 0 ? s.pedalingPower : s.meanPedalingPower;
  in.velocity = s.velocity;
  in.sectorTime = s.sectorTime;
  in.useFtp = group.useFtpForTraining != 0;
  in.ftp = profileRecord().ftp;
  in.energyEfficiency = group.energyEfficiency;
  in.floors = trainingLevelFloor().data();
  in.options = group.powerVelocityOptions;
  computeTrainingFactors(in, g_factors);
}

void classifyTrainingLevel(double power) { classifyTrainingLevel(power, trainingLevelFloor().data(), g_factors); }

void reportTrainingFactors() {
  const SimulationState& s = simulationState();
  const PhysiologyGroup& group = physiologyGroup();
  TrainingReportInputs in;
  // Must be the kind the factors were computed with, or the heading will not fit the figures.
  in.kind = workingSettings().simulationKind;
  in.useFtp = group.useFtpForTraining != 0;
  in.ftp = profileRecord().ftp;
  in.options = group.powerVelocityOptions;
  in.distance = s.distance;
  in.sectorTime = s.sectorTime;
  reportTrainingFactors(in, g_factors);
}

void openPowerBins(PowerBins& bins, double sectorTime) {
  bins = PowerBins{};
  if (!(sectorTime > 0) || !std::isfinite(sectorTime)) return;
  // Rounding up keeps bins at 30 s or less below the cap: 100 s gives 4 bins of 25 s.
  const double n = std::ceil(sectorTime / 30.0);
  bins.count = static_cast<int>(std::min(n, static_cast<double>(kMaxPowerBins)));
  bins.width = sectorTime / bins.count;
  bins.time.assign(static_cast<size_t>(bins.count), 0.0);
  bins.energy.assign(static_cast<size_t>(bins.count), 0.0);
}

void accumulatePowerBins(PowerBins& bins, double step, double pedalingPower) {
  // The bin advances before the step is added, so a step crossing a border counts whole in the old
  // bin. With 25 s bins and 10 s steps over 100 s, the bins receive 30, 30, 30 and 10 s.
  if (bins.index < bins.count && bins.time[bins.index] >= bins.width) ++bins.index;
  // Drops steps that come after the last bin is full, and every step when there are no bins.
  if (bins.index >= bins.count) return;
  bins.time[bins.index] += step;
  // Time without positive power was still counted above, so coasting lowers the bin's mean.
  if (pedalingPower > 0) bins.energy[bins.index] += pedalingPower * step;
}

double normalizedPower(const PowerBins& bins) {
  if (bins.count <= 0) return 0.0;
  double sum = 0;
  for (int i = 0; i < bins.count; ++i) {
    if (!(bins.time[i] > 0)) continue;
    const double mean = bins.energy[i] / bins.time[i];
    // The fourth power favours hard stretches: two bins at 100 W and 300 W give about 253 W, not
    // 200 W.
    sum += mean * mean * mean * mean;
  }
  return std::pow(sum / bins.count, 0.25);
}

}  // namespace velkora
