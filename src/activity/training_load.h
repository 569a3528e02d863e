#pragma once
// Training load over a season: every ride's TSS goes to the UTC day it
// started; fitness is the 42-day and fatigue the 7-day exponentially
// weighted average of the daily TSS, form their difference:
//
//   fitness(d) = fitness(d-1) + (tss(d) - fitness(d-1)) / 42
//   fatigue(d) = fatigue(d-1) + (tss(d) - fatigue(d-1)) / 7
//   form(d)    = fitness(d) - fatigue(d)
//
// starting at 0 the day of the first ride and running to the day of the
// last. Weeks run Monday to Sunday; a week holds the distance and TSS of its
// rides and the three curves at its last day in the season.

#include <cstdint>
#include <span>
#include <vector>

#include "activity/ride_summary.h"

namespace velkora {

inline constexpr double kFitnessDays = 42.0;
inline constexpr double kFatigueDays = 7.0;

struct TrainingDay {
  int64_t day = 0;  // days since 1970-01-01 (UTC)
  double tss = 0;
  double distanceKm = 0;
  double fitness = 0, fatigue = 0, form = 0;
};

struct TrainingWeek {
  int64_t monday = 0;  // days since 1970-01-01 of its Monday
  double distanceKm = 0;
  double tss = 0;
  uint32_t rides = 0;
  double fitness = 0, fatigue = 0, form = 0;
};

struct TrainingLoad {
  std::vector<TrainingDay> days;  // every day from the first ride to the last
  std::vector<TrainingWeek> weeks;
};

// Rides without a start time (refused before their records were read) are
// left out; a ride without TSS adds its distance only.
TrainingLoad trainingLoad(std::span<const RideSummary> rows);

// Days since 1970-01-01 (UTC) of a FIT time.
int64_t UtcDayOfFitTime(uint32_t fitTimestamp);

}  // namespace velkora
