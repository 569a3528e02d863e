/*
 * Spreads rides over consecutive UTC days, runs the two averages along those days, then folds
 * rides and days into weeks. Rides may come in any order: a first pass finds the day range, which
 * sizes the vectors so that later passes can index them by subtraction. Every pass skips start
 * time 0, because such a ride did not count towards that range.
 */
#include "activity/training_load.h"

#include <algorithm>
#include <limits>

namespace velkora {
namespace {
constexpr int64_t kFitEpochDays = 7304;  // 1989-12-31 in days since 1970-01-01

// The Monday on or before a day (1970-01-01 was a Thursday).
int64_t mondayOf(int64_t day) {
  // Adding 7 before the second remainder keeps days before 1970 in 0..6. Day 0 gives weekday 3, so
  // its Monday is -3.
  const int64_t weekday = ((day + 3) % 7 + 7) % 7;  // Monday 0
  return day - weekday;
}
}  // namespace

int64_t UtcDayOfFitTime(uint32_t fitTimestamp) { return kFitEpochDays + fitTimestamp / 86400; }

TrainingLoad trainingLoad(std::span<const RideSummary> rows) {
  TrainingLoad load;
  int64_t first = std::numeric_limits<int64_t>::max();
  int64_t last = std::numeric_limits<int64_t>::min();
  for (const RideSummary& r : rows) {
    if (r.startTimestamp == 0) continue;
    const int64_t day = UtcDayOfFitTime(r.startTimestamp);
    first = std::min(first, day);
    last = std::max(last, day);
  }
  if (first > last) return load;
  load.days.resize(static_cast<size_t>(last - first + 1));
  for (size_t i = 0; i < load.days.size(); ++i) load.days[i].day = first + static_cast<int64_t>(i);
  for (const RideSummary& r : rows) {
    if (r.startTimestamp == 0) continue;
    TrainingDay& d = load.days[static_cast<size_t>(UtcDayOfFitTime(r.startTimestamp) - first)];
    d.tss += r.tss.value_or(0.0);
    d.distanceKm += r.distanceKm.value_or(0.0);
  }
  double fitness = 0, fatigue = 0;
  // Days without a ride count too: their zero TSS lets both averages decay. From 0, a day of 42
  // TSS gives fitness 1, fatigue 6 and form -5.
  for (TrainingDay& d : load.days) {
    fitness += (d.tss - fitness) / kFitnessDays;
    fatigue += (d.tss - fatigue) / kFatigueDays;
    d.fitness = fitness;
    d.fatigue = fatigue;
    d.form = fitness - fatigue;
  }
  for (int64_t monday = mondayOf(first); monday <= last; monday += 7) {
    TrainingWeek w;
    w.monday = monday;
    load.weeks.push_back(w);
  }
  for (const RideSummary& r : rows) {
    if (r.startTimestamp == 0) continue;
    TrainingWeek& w =
        load.weeks[static_cast<size_t>((mondayOf(UtcDayOfFitTime(r.startTimestamp)) - mondayOf(first)) / 7)];
    w.distanceKm += r.distanceKm.value_or(0.0);
    w.tss += r.tss.value_or(0.0);
    ++w.rides;
  }
  for (TrainingWeek& w : load.weeks) {
    // The last week may end after the season, so its curves are then read at the last day.
    const int64_t end = std::min(w.monday + 6, last);
    const TrainingDay& d = load.days[static_cast<size_t>(end - first)];
    w.fitness = d.fitness;
    w.fatigue = d.fatigue;
    w.form = d.form;
  }
  return load;
}

}  // namespace velkora
