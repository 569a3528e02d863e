/*
 * Fits one scale for rolling resistance and one for air drag to the rides, turns them into profile
 * inputs and measures the prediction error before and after. Each ride is reduced to rows of mean
 * wheel power, from pedalling blocks or coasting stretches, and the rows of the rides are fitted
 * together. Gradient and samples live in the rides and are overwritten by evaluateAll, so rows and
 * errors belong to the lag evaluated last. This is why the cross-check, with its own lag, is
 * finished before the rides are evaluated again for the final fit. Storing the result is a
 * separate step for the caller.
 */
#include "calibration/rider_calibration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "activity/activity_options.h"
#include "activity/likely_range.h"
#include "base/extension_settings.h"
#include "calibration/calibration_ride.h"
#include "physics/simulation_state.h"

namespace velkora {
namespace {

constexpr double kPedallingSpeed = 10.0 / 3.6;  // m/s
constexpr double kCoastingSpeed = 15.0 / 3.6;   // m/s
// Used twice: for the share of 30 s a block must cover, and for the share of its points that must
// be pedalled.
constexpr double kPedallingShare = 0.9;
constexpr double kMinCoastingSeconds = 8.0;
constexpr double kCoastingTrim = 2.0;  // s cut at either end
constexpr uint32_t kMaxBlockStep = 5;  // s: a longer step ends a block
// A calibration from coasting without a power ride to check it: the spread
// the likely range takes (1 SD, %).
constexpr double kCoastingSpreadPct = 5.1;

enum class Half { All, First, Second };

// Splits by time, not by distance or record count. With the last sample at 3600 s the middle is
// 1800 s, and a sample exactly there belongs to the second half. The samples must not be empty
// unless half is All.
bool inHalf(const CalibrationRide& ride, std::size_t i, Half half) {
  if (half == Half::All) return true;
  const double middle = 0.5 * ride.samples.back().time;
  return (ride.samples[i].time < middle) == (half == Half::First);
}

// Consecutive moving points of one half, cut into blocks of 30 s: each
// block is [begin, end) of sample indices.
struct Block {
  std::size_t begin, end;
};

std::vector<Block> blocksOf(const CalibrationRide& ride, Half half) {
  std::vector<Block> blocks;
  const std::vector<RideSample>& s = ride.samples;
  std::size_t i = 0;
  while (i < s.size()) {
    if (!s[i].moving || !inHalf(ride, i, half)) {
      ++i;
      continue;
    }
    const std::size_t begin = i;
    std::size_t end = i + 1;
    // A block ends at a stop, at the middle of the ride, at a gap of more than 5 s, or before 30 s
    // are reached. With 1 s records it holds the points from 0 to 29 s.
    while (end < s.size() && s[end].moving && inHalf(ride, end, half) &&
           s[end].time - s[end - 1].time <= kMaxBlockStep && s[end].time - s[begin].time < kBlockSeconds) {
      ++end;
    }
    // A block covers (nearly) its whole 30 s.
    const double covered = static_cast<double>(s[end - 1].time - s[begin].time) + 1.0;
    // The added second counts the last record's own duration: points from 0 to 29 s cover 30 s,
    // and 27 s are needed.
    if (covered >= kPedallingShare * kBlockSeconds && end - begin >= 5) blocks.push_back({begin, end});
    // The search goes on at the first point not taken, so blocks never overlap, and a rejected
    // piece is not tried again from a later start.
    i = end;
  }
  return blocks;
}

bool pedalling(const RideSample& s) { return s.measured > 0 && s.speed > kPedallingSpeed; }

std::vector<FitRow> powerRows(const CalibrationRide& ride, Half half) {
  std::vector<FitRow> rows;
  if (!ride.hasPower) return rows;
  for (const Block& b : blocksOf(ride, half)) {
    FitRow r{0, 0, 0, 0};
    std::size_t n = 0;
    for (std::size_t i = b.begin; i < b.end; ++i) {
      const RideSample& s = ride.samples[i];
      // A few points without pedalling may lie in a block; they are left out of the sums and of n,
      // so the means describe pedalling only.
      if (!pedalling(s)) continue;
      r.target += s.measuredWheel;
      r.base += s.base;
      r.rolling += s.rolling;
      r.air += s.air;
      ++n;
    }
    // Of 30 points at least 27 must be pedalled.
    if (static_cast<double>(n) < kPedallingShare * static_cast<double>(b.end - b.begin)) continue;
    const double k = 1.0 / static_cast<double>(n);
    // Rows are means, so a block with fewer points is in the same unit (W) as a full one.
    rows.push_back({r.target * k, r.base * k, r.rolling * k, r.air * k});
  }
  return rows;
}

bool coasting(const CalibrationRide& ride, const RideSample& s) {
  return s.moving && s.speed > kCoastingSpeed && s.cadence == 0 && (!ride.hasPower || s.measured == 0);
}

// Collects stretches without pedalling, drops those that end in a stop, trims the rest and
// averages each into one row. Stops are added to the caller's counter; the fits that pass none do
// not count them.
std::vector<FitRow> coastingRows(const CalibrationRide& ride, Half half, std::size_t* stops = nullptr) {
  std::vector<FitRow> rows;
  if (!ride.hasCadence) return rows;
  const std::vector<RideSample>& s = ride.samples;
  std::size_t i = 0;
  while (i < s.size()) {
    if (!coasting(ride, s[i]) || !inHalf(ride, i, half)) {
      ++i;
      continue;
    }
    const std::size_t begin = i;
    std::size_t end = i + 1;
    while (end < s.size() && coasting(ride, s[end]) && inHalf(ride, end, half) && s[end].time - s[end - 1].time <= 2)
      ++end;
    // Set before the checks below, so that each continue goes on behind this stretch.
    i = end;
    // Rolling out to a stop: the speed falls below the coasting speed with
    // the cranks still: the rider brakes to stop.
    if (end < s.size() && s[end].cadence == 0 && (!ride.hasPower || s[end].measured == 0) &&
        s[end].speed <= kCoastingSpeed) {
      if (stops != nullptr) ++*stops;
      continue;
    }
    // A stretch from 100 to 112 s uses the samples from 102 to 110 s. The minimum of 8 s applies
    // to the length before this cut.
    const double from = s[begin].time + kCoastingTrim;
    const double to = static_cast<double>(s[end - 1].time) - kCoastingTrim;
    if (static_cast<double>(s[end - 1].time - s[begin].time) < kMinCoastingSeconds) continue;
    FitRow r{0, 0, 0, 0};
    std::size_t n = 0;
    for (std::size_t j = begin; j < end; ++j) {
      if (s[j].time < from || s[j].time > to) continue;
      // With no power at the wheel, base + rolling + air has to come to 0, so the scaled rolling
      // and air parts must equal -base. A base of -150 W on a descent gives a target of 150 W. The
      // base of the row is then 0, as it has already moved into the target.
      r.target -= s[j].base;
      r.rolling += s[j].rolling;
      r.air += s[j].air;
      ++n;
    }
    if (n < 3) continue;
    const double k = 1.0 / static_cast<double>(n);
    rows.push_back({r.target * k, 0, r.rolling * k, r.air * k});
  }
  return rows;
}

std::vector<FitRow> rowsOf(const CalibrationRide& ride, CalibrationMethod method, Half half,
                           std::size_t* stops = nullptr) {
  return method == CalibrationMethod::Power ? powerRows(ride, half) : coastingRows(ride, half, stops);
}

ScaleFit fitRows(const std::vector<FitRow>& rows, const FitBounds& bounds, CalibrationMethod method) {
  return method == CalibrationMethod::Power ? fitScales(rows, bounds) : fitScalesRobust(rows, bounds);
}

// Predicted pedalling power of every point with the scales.
std::vector<double> predictedPower(const CalibrationRide& ride, double kr, double ka) {
  const SimulationState keep = simulationState();
  std::vector<double> out(ride.samples.size(), 0.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const RideSample& s = ride.samples[i];
    if (!s.moving || !(s.speed > 0)) continue;
    out[i] = pedallingPowerForWheel(s.speed, s.base + kr * s.rolling + ka * s.air);
  }
  simulationState() = keep;
  return out;
}

// Keeps running sums only, so several rides can be added to one set of figures. A long ride weighs
// more than a short one, as records and blocks count singly.
struct Accumulator {
  std::size_t n = 0, blocks = 0;
  double sm = 0, sp = 0, se2 = 0;
  double bm = 0, bp = 0, bmm = 0, bpp = 0, bmp = 0, be = 0, be2 = 0;

  void point(double m, double p) {
    ++n;
    sm += m;
    sp += p;
    se2 += (p - m) * (p - m);
  }
  void block(double m, double p) {
    ++blocks;
    bm += m;
    bp += p;
    bmm += m * m;
    bpp += p * p;
    bmp += m * p;
    be += p - m;
    be2 += (p - m) * (p - m);
  }
  ErrorFigures figures() const {
    ErrorFigures f;
    f.points = n;
    f.blocks = blocks;
    if (n == 0) return f;
    const double k = 1.0 / static_cast<double>(n);
    f.measuredMean = sm * k;
    f.predictedMean = sp * k;
    // Without measured power there is nothing to relate the error to, so the percentage is 0.
    f.biasPct = sm > 0 ? (sp - sm) / sm * 100.0 : 0.0;
    f.rms1 = std::sqrt(se2 * k);
    // One block has no spread to correlate, so the 30 s figures stay 0 below two blocks.
    if (blocks > 1) {
      const double b = static_cast<double>(blocks);
      f.bias30 = be / b;
      f.rms30 = std::sqrt(be2 / b);
      // Sums of squares and products about the means; the missing division by b cancels in the
      // ratio. Measured blocks of 100 and 200 W give cm = 50000 - 90000 / 2 = 5000. A constant
      // series gives 0, and r30 is then 0.
      const double cm = bmm - bm * bm / b, cp = bpp - bp * bp / b, cmp = bmp - bm * bp / b;
      f.r30 = cm > 0 && cp > 0 ? cmp / std::sqrt(cm * cp) : 0.0;
    }
    return f;
  }
};

// The errors of the predicted power over the rides with power, as a
// prediction of the whole ride (or half) gives them: every record (0 W
// predicted where it does not move), and the means of 30 s of clock time
// from the start of the ride (windows holding at least half their records).
// The gradient bands take the moving records.
void addErrors(const CalibrationRide& ride, const std::vector<double>& predicted, Half half, Accumulator& total,
               std::array<Accumulator, kGradientBands>* bands) {
  if (!ride.hasPower || ride.samples.empty()) return;
  const std::vector<RideSample>& s = ride.samples;
  uint32_t interval = ride.samples.size() > 1 ? 0 : 1;
  // The smallest positive step is taken as the recording interval. The search stops at 1 s, since
  // no whole-second step can be smaller.
  for (std::size_t i = 1; i < s.size() && interval != 1; ++i) {
    const uint32_t step = s[i].time - s[i - 1].time;
    if (step > 0 && (interval == 0 || step < interval)) interval = step;
  }
  // A window needs 15 records at 1 s and 3 records at 5 s.
  const double needed = 0.5 * kBlockSeconds / std::max<uint32_t>(interval, 1);
  double m = 0, p = 0;
  std::size_t n = 0;
  uint32_t window = 0;
  // Adds the window's mean only when enough records fell into it, but clears the sums either way
  // so that nothing carries over into the next window.
  auto close = [&] {
    if (n > 0 && static_cast<double>(n) >= needed) total.block(m / n, p / n);
    m = p = 0;
    n = 0;
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!inHalf(ride, i, half)) continue;
    total.point(s[i].measured, predicted[i]);
    if (bands != nullptr && s[i].moving) (*bands)[gradientBandOf(s[i].inclination)].point(s[i].measured, predicted[i]);
    // Windows count from the start of the ride, also for the second half: 59 s is in window 1 and
    // 60 s in window 2. If the half begins in a later window, the first close finds no records and
    // adds nothing.
    const uint32_t w = static_cast<uint32_t>(s[i].time / kBlockSeconds);
    if (w != window) {
      close();
      window = w;
    }
    m += s[i].measured;
    p += predicted[i];
    ++n;
  }
  // The last window has no following record to close it.
  close();
}

// Replaces the gradient and samples of every ride; rows taken earlier keep the values of the
// earlier lag.
void evaluateAll(std::vector<CalibrationRide>& rides, bool robust, double lag) {
  for (CalibrationRide& ride : rides) {
    setRideGradient(ride, robust, lag);
    evaluateRide(ride);
  }
}

std::vector<FitRow> allRows(const std::vector<CalibrationRide>& rides, CalibrationMethod method, Half half) {
  std::vector<FitRow> rows;
  for (const CalibrationRide& ride : rides) {
    const std::vector<FitRow> r = rowsOf(ride, method, half);
    rows.insert(rows.end(), r.begin(), r.end());
  }
  return rows;
}

const char* methodRows(CalibrationMethod method) {
  return method == CalibrationMethod::Power ? "blocks of 30 s" : "coasting segments";
}

}  // namespace

const char* gradientBandName(std::size_t band) {
  static const char* const kNames[kGradientBands] = {"below -4 %", "-4 .. -1 %", "-1 .. 1 %", "1 .. 4 %", "above 4 %"};
  return band < kGradientBands ? kNames[band] : "";
}

// The edges lean towards the flat band: -4 and 4 belong to the gentle slopes, -1 and 1 to the flat
// one.
std::size_t gradientBandOf(double g) {
  if (g < -4) return 0;
  if (g < -1) return 1;
  if (g <= 1) return 2;
  if (g <= 4) return 3;
  return 4;
}

namespace {

// The working values a prediction leaves in the profile record (load shares,
// combined coefficients) and the simulation state go back as they were.
class KeepProgramState {
 public:
  KeepProgramState() : profile_(profileRecord()), state_(simulationState()) {}
  ~KeepProgramState() {
    profileRecord() = profile_;
    simulationState() = state_;
  }
  KeepProgramState(const KeepProgramState&) = delete;
  KeepProgramState& operator=(const KeepProgramState&) = delete;

 private:
  ProfileRecord profile_;
  SimulationState state_;
};

}  // namespace

CalibrationOutcome calibrateRider(const std::vector<std::string>& paths, CalibrationMethod method) {
  // Taken before anything else, so its destructor puts profile and simulation state back on every
  // return below.
  const KeepProgramState keep;
  CalibrationOutcome out;
  out.method = method;
  out.before = profileRecord();
  out.after = out.before;
  out.robust = robustGradientEnabled();
  out.lag = out.robust ? altitudeLagSeconds() : 0.0;
  out.experimental = method == CalibrationMethod::Coasting;
  out.bounds = calibrationBounds(out.before);

  std::vector<CalibrationRide> rides;
  for (const std::string& path : paths) {
    RideUse use;
    CalibrationRide ride;
    use.code = readCalibrationRide(path, ride);
    use.name = ride.name;
    use.records = ride.records;
    use.hasPower = ride.hasPower;
    use.hasCadence = ride.hasCadence;
    if (use.code != 0) {
      char text[80];
      std::snprintf(text, sizeof text, "cannot be analysed (FIT result %u)", use.code);
      use.note = text;
    } else if (method == CalibrationMethod::Power && !ride.hasPower) {
      use.note = "no power recorded";
    } else if (method == CalibrationMethod::Coasting && !ride.hasCadence) {
      use.note = "no cadence recorded";
    }
    out.rides.push_back(use);
    // Only rides that could be read go on, so this list can be shorter than out.rides. Rides
    // without rows for the method stay in it, as they may still have power to compare with.
    if (use.code == 0) rides.push_back(std::move(ride));
  }

  // The lag: searched with the robust gradient on, by the least residual;
  // the cross-check searches its own on the first halves.
  double bestAll = std::numeric_limits<double>::infinity();
  double bestFirst = bestAll;
  out.crossLag = out.lag;
  // A coasting calibration does not search; it uses the lag from the settings.
  const bool search = out.robust && method == CalibrationMethod::Power && !rides.empty();
  if (search) {
    // Each lag changes the gradient and with it the base part of each row, so all rides are
    // evaluated again for every whole second. On equal residuals the smaller lag stays, as only a
    // lower one replaces it.
    for (int lag = kAltitudeLagMin; lag <= kAltitudeLagMax; ++lag) {
      evaluateAll(rides, true, lag);
      const ScaleFit all = fitRows(allRows(rides, method, Half::All), out.bounds, method);
      const ScaleFit first = fitRows(allRows(rides, method, Half::First), out.bounds, method);
      if (all.ok && all.rms < bestAll) {
        bestAll = all.rms;
        out.lag = lag;
      }
      if (first.ok && first.rms < bestFirst) {
        bestFirst = first.rms;
        out.crossLag = lag;
      }
    }
    // The residual is still infinite when no lag gave a usable fit.
    out.lagFound = std::isfinite(bestAll);
    if (!out.lagFound) out.lag = altitudeLagSeconds();
  }

  // The cross-check first (its lag may differ), then the whole fit.
  evaluateAll(rides, out.robust, out.crossLag);
  std::vector<FitRow> firstRows = allRows(rides, method, Half::First);
  out.crossFit = fitRows(firstRows, out.bounds, method);
  // The scales fitted on the first halves predict the second halves, which had no part in that
  // fit. These are the scales of the fit itself, not those of a proposal.
  if (out.crossFit.ok) {
    Accumulator cross;
    for (const CalibrationRide& ride : rides)
      addErrors(ride, predictedPower(ride, out.crossFit.rolling, out.crossFit.air), Half::Second, cross, nullptr);
    out.cross = cross.figures();
    out.crossChecked = out.cross.points > 0 && out.cross.measuredMean > 0;
  }
  // Counts through the rides that were read, while the loop runs over all of them; skipping on the
  // same code keeps the two lists in step.
  std::size_t r = 0;
  for (RideUse& use : out.rides) {
    if (use.code != 0) continue;
    use.firstHalfRows = rowsOf(rides[r++], method, Half::First).size();
  }

  // The samples still belong to the cross-check's lag, so they are computed again for the lag of
  // the whole fit.
  evaluateAll(rides, out.robust, out.lag);
  std::vector<FitRow> rows;
  std::size_t best = 0;
  r = 0;
  for (RideUse& use : out.rides) {
    if (use.code != 0) continue;
    use.gradient = rides[r].gradient;
    const std::vector<FitRow> own = rowsOf(rides[r++], method, Half::All, &use.stops);
    use.rows = own.size();
    best = std::max(best, own.size());
    if (own.size() < kMinFitRows && use.note.empty()) {
      char text[96];
      std::snprintf(text, sizeof text, "%zu %s (%zu needed)", own.size(), methodRows(method), kMinFitRows);
      use.note = text;
    }
    rows.insert(rows.end(), own.begin(), own.end());
  }
  // At least one ride must reach the minimum alone: two rides with kMinFitRows - 1 rows each are
  // refused, although together they have more. Once one ride does, the rows of the shorter rides
  // count in the fit too.
  if (best < kMinFitRows) {
    out.status = 1;
    out.why = std::string("no ride gives ") + std::to_string(kMinFitRows) + " " + methodRows(method);
    // Each ride has a note by now, since every one that was read fell short and got one above.
    for (const RideUse& use : out.rides) out.why += "; '" + use.name + "': " + use.note;
    return out;
  }
  out.fit = fitRows(rows, out.bounds, method);
  if (!out.fit.ok) {
    out.status = 1;
    out.why = std::string("the ") + methodRows(method) + " do not tell drag and rolling resistance apart";
    return out;
  }
  out.status = 0;
  out.proposal = proposeInputs(out.before, out.fit.rolling, out.fit.air);
  out.after = withInputs(out.before, out.proposal.inputs);
  out.dragAreaBefore = effectiveDragArea(out.before);
  out.dragAreaAfter = effectiveDragArea(out.after);
  // The fit's error is that of a scale, so it is multiplied by the value before: 0.3200 m2 with
  // 0.02 gives 0.0064 m2.
  out.dragAreaSe = out.dragAreaBefore * out.fit.airSe;
  out.rollingBefore = effectiveRollingCoefficient(out.before);
  out.rollingAfter = effectiveRollingCoefficient(out.after);
  out.rollingSe = out.rollingBefore * out.fit.rollingSe;

  Accumulator before, after;
  std::array<Accumulator, kGradientBands> bandsBefore{}, bandsAfter{};
  for (const CalibrationRide& ride : rides) {
    // A coasting calibration gets these figures too when one of its rides recorded power.
    if (!ride.hasPower) continue;
    out.hasPowerFigures = true;
    // Scales of 1 give the prediction of the unchanged profile. The second call takes the scales
    // of the proposal rather than of the fit, so the errors are those of the inputs actually
    // proposed.
    addErrors(ride, predictedPower(ride, 1.0, 1.0), Half::All, before, &bandsBefore);
    addErrors(ride, predictedPower(ride, out.proposal.rollingScale, out.proposal.airScale), Half::All, after,
              &bandsAfter);
  }
  out.errorBefore = before.figures();
  out.errorAfter = after.figures();
  for (std::size_t b = 0; b < kGradientBands; ++b) {
    out.bandBefore[b] = bandsBefore[b].figures();
    out.bandAfter[b] = bandsAfter[b].figures();
  }
  // The two spreads are taken as independent and added as squares: a bias of 3 % with a conditions
  // spread of 4 % would give 5 %. The sign of the bias is lost here.
  out.spreadPct = out.crossChecked
                      ? std::sqrt(out.cross.biasPct * out.cross.biasPct + kConditionsSpreadPct * kConditionsSpreadPct)
                      : kCoastingSpreadPct;
  return out;
}

void storeCalibration(const CalibrationOutcome& outcome, const ProfileRecord& calibrated) {
  // A failed calibration leaves the values stored earlier untouched.
  if (outcome.status != 0) return;
  char number[32];
  // Without a cross-check the stored bias is 0.00.
  std::snprintf(number, sizeof number, "%.2f", outcome.crossChecked ? outcome.cross.biasPct : 0.0);
  storeExtensionValue(kCalibrationBiasKey, number);
  std::snprintf(number, sizeof number, "%.2f", std::min(outcome.spreadPct, 100.0));
  storeExtensionValue(kCalibrationSpreadKey, number);
  storeExtensionValue(kCalibrationProfileKey, calibrationFingerprint(calibrated));
  // A lag that was not searched is not written, so the one in the settings stays.
  if (outcome.lagFound) {
    std::snprintf(number, sizeof number, "%.0f", outcome.lag);
    storeExtensionValue(kAltitudeLagKey, number);
  }
}

}  // namespace velkora
