/*
 * Finds the rolling and air scale factors by weighted least squares. One pass reduces the rows to
 * a few sums, and everything after that, candidates, residual and standard errors, comes from the
 * sums alone. The robust fit calls the same solver repeatedly and changes only the row weights:
 * first to drop rows no allowed scale explains, then to pull the fit down to a lower envelope, and
 * last to keep the rows near that envelope.
 */
#include "calibration/calibration_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velkora {
namespace {

// Weighted sums of products, where r is rolling, a is air and y is target minus base. w is the
// total weight, while n counts the rows used whatever their weight.
struct Sums {
  double rr = 0, aa = 0, ra = 0, ry = 0, ay = 0, yy = 0, w = 0;
  std::size_t n = 0;
};

Sums sumsOf(const std::vector<FitRow>& rows, const std::vector<double>* weights) {
  Sums s;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const double w = weights != nullptr ? (*weights)[i] : 1.0;
    // Written as a negation so that a NaN weight is skipped along with zero and negative ones.
    if (!(w > 0)) continue;
    const FitRow& r = rows[i];
    const double y = r.target - r.base;
    if (!std::isfinite(y) || !std::isfinite(r.rolling) || !std::isfinite(r.air)) continue;
    s.rr += w * r.rolling * r.rolling;
    s.aa += w * r.air * r.air;
    s.ra += w * r.rolling * r.air;
    s.ry += w * r.rolling * y;
    s.ay += w * r.air * y;
    s.yy += w * y * y;
    s.w += w;
    ++s.n;
  }
  return s;
}

// The weighted sum of (y - kr r - ka a) squared, multiplied out. Rounding can take it slightly
// below 0 for a near-perfect fit, which is why fitScales() clamps it before the square root.
double rss(const Sums& s, double kr, double ka) {
  return s.yy - 2 * kr * s.ry - 2 * ka * s.ay + kr * kr * s.rr + ka * ka * s.aa + 2 * kr * ka * s.ra;
}

}  // namespace

ScaleFit fitScales(const std::vector<FitRow>& rows, const FitBounds& b, const std::vector<double>* weights) {
  ScaleFit fit;
  const Sums s = sumsOf(rows, weights);
  fit.used = s.n;
  // The row minimum keeps the degrees of freedom below at 4 or more, and positive rr and aa keep
  // the edge solutions from dividing by zero.
  if (s.n < kMinFitRows || !(s.rr > 0) || !(s.aa > 0)) return fit;

  // Candidates: the free minimum, then each factor held at a bound with the
  // other at its best value within its bounds; the least residual wins.
  struct Candidate {
    double kr, ka;
    bool rBound, aBound;
  };
  std::vector<Candidate> candidates;
  const double det = s.rr * s.aa - s.ra * s.ra;
  // det is compared with rr * aa, so the test doesn't depend on the size of the powers. If rolling
  // is twice air in every row, rr = 4 aa and ra = 2 aa, so det is 0: the two factors can't be told
  // apart and only the edges are tried.
  if (det > 1e-12 * s.rr * s.aa) {
    const double kr = (s.ry * s.aa - s.ay * s.ra) / det;
    const double ka = (s.ay * s.rr - s.ry * s.ra) / det;
    if (kr >= b.rollingMin && kr <= b.rollingMax && ka >= b.airMin && ka <= b.airMax)
      candidates.push_back({kr, ka, false, false});
  }
  for (const double kr : {b.rollingMin, b.rollingMax}) {
    // With kr fixed the residual is a parabola in ka, so clamping its minimum gives the best point
    // of that edge: a minimum of 2.3 with airMax 2 becomes 2 and is flagged as at the bound.
    const double ka = std::clamp((s.ay - kr * s.ra) / s.aa, b.airMin, b.airMax);
    candidates.push_back({kr, ka, true, ka == b.airMin || ka == b.airMax});
  }
  for (const double ka : {b.airMin, b.airMax}) {
    const double kr = std::clamp((s.ry - ka * s.ra) / s.rr, b.rollingMin, b.rollingMax);
    candidates.push_back({kr, ka, kr == b.rollingMin || kr == b.rollingMax, true});
  }
  double best = std::numeric_limits<double>::infinity();
  for (const Candidate& c : candidates) {
    const double r = rss(s, c.kr, c.ka);
    // A NaN residual never compares as less, so if no candidate is usable best stays infinite and
    // the fit returns with ok false.
    if (r < best) {
      best = r;
      fit.rolling = c.kr;
      fit.air = c.ka;
      fit.rollingAtBound = c.rBound;
      fit.airAtBound = c.aBound;
    }
  }
  if (!std::isfinite(best)) return fit;
  const double dof = static_cast<double>(s.n) - 2.0;
  const double sigma2 = std::max(best, 0.0) / dof;
  // rms divides by the total weight, sigma2 by the degrees of freedom: six rows of weight 1 with a
  // residual sum of 24 give rms 2 and sigma2 6.
  fit.rms = std::sqrt(std::max(best, 0.0) / s.w);
  if (det > 0) {
    fit.rollingSe = std::sqrt(sigma2 * s.aa / det);
    fit.airSe = std::sqrt(sigma2 * s.rr / det);
  }
  // A factor held at its bound is known only as well as the other lets it.
  if (fit.rollingAtBound && !fit.airAtBound) fit.airSe = std::sqrt(sigma2 / s.aa);
  if (fit.airAtBound && !fit.rollingAtBound) fit.rollingSe = std::sqrt(sigma2 / s.rr);
  fit.ok = true;
  return fit;
}

ScaleFit fitScalesRobust(const std::vector<FitRow>& rows, const FitBounds& bounds) {
  const std::size_t n = rows.size();
  // A positive residual means more deceleration than the scales explain, a negative one less.
  auto residuals = [&](const ScaleFit& f) {
    std::vector<double> r(n);
    for (std::size_t i = 0; i < n; ++i)
      r[i] = rows[i].target - rows[i].base - f.rolling * rows[i].rolling - f.air * rows[i].air;
    return r;
  };
  // More deceleration than the largest drag and rolling resistance explain:
  // the brakes were on.
  std::vector<double> weights(n, 1.0);
  std::size_t possible = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const FitRow& row = rows[i];
    // With maxima of 2 and 1.5, a row of 40 W rolling and 60 W air explains up to 170 W, so one
    // that needs 200 W gets weight 0.
    const bool explained = row.target - row.base <= bounds.rollingMax * row.rolling + bounds.airMax * row.air;
    weights[i] = explained ? 1.0 : 0.0;
    possible += explained ? 1 : 0;
  }
  // Kept apart because weights is rewritten each round; multiplying by this copy keeps the
  // excluded rows out.
  const std::vector<double> possibleRows = weights;
  ScaleFit fit = fitScales(rows, bounds, &possibleRows);
  if (!fit.ok) {
    fit.rejected = n - possible;
    return fit;
  }
  // The lower envelope: weights |tau - [r < 0]| / |r| make the weighted least
  // squares minimise the quantile loss.
  for (int round = 0; round < 30; ++round) {
    const std::vector<double> r = residuals(fit);
    double scale = 0;
    for (const double v : r) scale += std::fabs(v);
    // Limits the 1/|r| weight of rows lying almost on the fit: a mean absolute residual of 5 W
    // gives a floor of 0.005 W.
    const double floor = std::max(1e-6, 1e-3 * scale / static_cast<double>(n));
    for (std::size_t i = 0; i < n; ++i) {
      // At 2 W off the fit, a row below it weighs 0.75 / 2 = 0.375 and one above it 0.125, so the
      // fit settles low among the rows.
      const double share = r[i] < 0 ? 1.0 - kEnvelopeQuantile : kEnvelopeQuantile;
      weights[i] = possibleRows[i] * share / std::max(std::fabs(r[i]), floor);
    }
    const ScaleFit next = fitScales(rows, bounds, &weights);
    if (!next.ok) break;
    const bool settled = std::fabs(next.rolling - fit.rolling) < 1e-6 && std::fabs(next.air - fit.air) < 1e-6;
    fit = next;
    if (settled) break;
  }
  // The free segments scatter about the envelope; those far above braked.
  const std::vector<double> r = residuals(fit);
  std::vector<double> below;
  // Only the lower side measures the scatter, since braking rows above the fit would widen it.
  for (std::size_t i = 0; i < n; ++i)
    if (possibleRows[i] > 0 && r[i] <= 0) below.push_back(-r[i]);
  double spread = 0;
  if (!below.empty()) {
    std::nth_element(below.begin(), below.begin() + below.size() / 2, below.end());
    // Distances 1, 2, 4 and 5 give the element at index 2, which is 4, so spread is 5.93 and rows
    // within 11.86 W are kept.
    spread = 1.4826 * below[below.size() / 2];
  }
  std::vector<double> keep(n, 0.0);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (possibleRows[i] > 0 && std::fabs(r[i]) <= 2.0 * spread) {
      keep[i] = 1.0;
      ++kept;
    }
  }
  ScaleFit trimmed = kept >= kMinFitRows ? fitScales(rows, bounds, &keep) : fit;
  if (!trimmed.ok) trimmed = fit;
  trimmed.used = kept >= kMinFitRows ? kept : possible;
  // Counts both the rows dropped at the start and those trimmed here.
  trimmed.rejected = n - trimmed.used;
  return trimmed;
}

}  // namespace velkora
