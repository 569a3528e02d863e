#include "calibration/calibration_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velkora {
namespace {

struct Sums {
  double rr = 0, aa = 0, ra = 0, ry = 0, ay = 0, yy = 0;
  std::size_t n = 0;
};

Sums sumsOf(const std::vector<FitRow>& rows, const std::vector<bool>* use) {
  Sums s;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (use != nullptr && !(*use)[i]) continue;
    const FitRow& r = rows[i];
    const double y = r.target - r.base;
    if (!std::isfinite(y) || !std::isfinite(r.rolling) || !std::isfinite(r.air)) continue;
    s.rr += r.rolling * r.rolling;
    s.aa += r.air * r.air;
    s.ra += r.rolling * r.air;
    s.ry += r.rolling * y;
    s.ay += r.air * y;
    s.yy += y * y;
    ++s.n;
  }
  return s;
}

double rss(const Sums& s, double kr, double ka) {
  return s.yy - 2 * kr * s.ry - 2 * ka * s.ay + kr * kr * s.rr + ka * ka * s.aa + 2 * kr * ka * s.ra;
}

}  // namespace

ScaleFit fitScales(const std::vector<FitRow>& rows, const FitBounds& b, const std::vector<bool>* use) {
  ScaleFit fit;
  const Sums s = sumsOf(rows, use);
  fit.used = s.n;
  if (s.n < kMinFitRows || !(s.rr > 0) || !(s.aa > 0)) return fit;

  // Candidates: the free minimum, then each factor held at a bound with the
  // other at its best value within its bounds; the least residual wins.
  struct Candidate {
    double kr, ka;
    bool rBound, aBound;
  };
  std::vector<Candidate> candidates;
  const double det = s.rr * s.aa - s.ra * s.ra;
  if (det > 1e-12 * s.rr * s.aa) {
    const double kr = (s.ry * s.aa - s.ay * s.ra) / det;
    const double ka = (s.ay * s.rr - s.ry * s.ra) / det;
    if (kr >= b.rollingMin && kr <= b.rollingMax && ka >= b.airMin && ka <= b.airMax)
      candidates.push_back({kr, ka, false, false});
  }
  for (const double kr : {b.rollingMin, b.rollingMax}) {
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
  fit.rms = std::sqrt(std::max(best, 0.0) / static_cast<double>(s.n));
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
  std::vector<bool> use(rows.size(), true);
  ScaleFit fit = fitScales(rows, bounds, &use);
  for (int round = 0; round < 20 && fit.ok; ++round) {
    std::vector<double> residual(rows.size());
    std::vector<double> absolute;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const FitRow& r = rows[i];
      residual[i] = r.target - r.base - fit.rolling * r.rolling - fit.air * r.air;
      if (use[i]) absolute.push_back(std::fabs(residual[i]));
    }
    std::nth_element(absolute.begin(), absolute.begin() + absolute.size() / 2, absolute.end());
    const double scale = std::max(1.4826 * absolute[absolute.size() / 2], 1e-6);
    std::vector<bool> next(rows.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      next[i] = residual[i] <= 2.0 * scale && residual[i] >= -4.0 * scale;
      kept += next[i] ? 1 : 0;
    }
    if (kept * 2 < rows.size() || kept < kMinFitRows || next == use) break;
    use = next;
    fit = fitScales(rows, bounds, &use);
  }
  std::size_t kept = 0;
  for (const bool u : use) kept += u ? 1 : 0;
  fit.rejected = rows.size() - kept;
  return fit;
}

}  // namespace velkora
