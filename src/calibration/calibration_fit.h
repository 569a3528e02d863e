#pragma once
// The fits of a rider calibration, on figures alone (no ride, no profile).
//
// The model's power at the wheel is linear in two scale factors of the
// profile in use: kR on the rolling resistance, kA on the air drag,
//   P = base + kR rolling + kA air        (W)
// with base the climbing and accelerating power and rolling and air the
// profile's own rolling and air drag powers. A row is one 30 s block (power
// fit: the measured power at the wheel is the target) or one coasting
// segment (coasting fit: the target is 0 W at the wheel, so the slope and
// deceleration power -base is what rolling and air drag take).

#include <cstddef>
#include <vector>

namespace velkora {

struct FitRow {
  double target;   // W: measured wheel power, or -base for a coasting segment
  double base;     // W (0 for coasting rows, their base is in the target)
  double rolling;  // W
  double air;      // W
};

struct FitBounds {
  double rollingMin, rollingMax;  // of kR
  double airMin, airMax;          // of kA
};

struct ScaleFit {
  bool ok = false;                // enough rows and a solvable system
  double rolling = 1, air = 1;    // kR, kA
  double rollingSe = 0, airSe = 0;  // standard errors
  bool rollingAtBound = false, airAtBound = false;
  double rms = 0;                 // W, residual of the rows used
  std::size_t used = 0;           // rows used (coasting: after the rejection)
  std::size_t rejected = 0;       // coasting rows taken for braking
};

inline constexpr std::size_t kMinFitRows = 6;

// Bounded least squares of target - base = kR rolling + kA air over the rows
// (every row, or those marked in `use`).
ScaleFit fitScales(const std::vector<FitRow>& rows, const FitBounds& bounds,
                   const std::vector<bool>* use = nullptr);

// The coasting fit, robust to braking: a segment that decelerates more than
// drag and slope can explain had the brakes on. The least-squares fit is
// repeated, each time leaving out the segments whose residual lies more than
// 2 robust deviations (1.4826 x the median absolute residual) above the fit
// or 4 below it, until the set stays the same (at most 20 rounds); at least
// half of the segments are kept.
ScaleFit fitScalesRobust(const std::vector<FitRow>& rows, const FitBounds& bounds);

}  // namespace velkora
