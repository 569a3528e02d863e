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
  bool ok = false;                  // enough rows and a solvable system
  double rolling = 1, air = 1;      // kR, kA
  double rollingSe = 0, airSe = 0;  // standard errors
  bool rollingAtBound = false, airAtBound = false;
  double rms = 0;            // W, residual of the rows used
  std::size_t used = 0;      // rows used (coasting: after the rejection)
  std::size_t rejected = 0;  // coasting rows taken for braking
};

inline constexpr std::size_t kMinFitRows = 6;

// Bounded least squares of target - base = kR rolling + kA air over the rows
// (every row with weight 1, or with the given weights; 0 leaves a row out).
ScaleFit fitScales(const std::vector<FitRow>& rows, const FitBounds& bounds,
                   const std::vector<double>* weights = nullptr);

// Share of the coasting segments the lower envelope leaves above it.
inline constexpr double kEnvelopeQuantile = 0.25;

// The coasting fit, robust to braking: a segment that decelerates more than
// drag and slope can explain had the brakes on. Segments beyond what the
// largest scales of the bounds explain are left out at once; of the others
// the residuals of braking segments lie above the fit and those of free ones
// scatter about it. The fit is the lower envelope: the kEnvelopeQuantile quantile regression
// (iteratively reweighted least squares, 30 rounds), then the least squares
// over the segments whose residual from the envelope lies within 2 robust
// deviations (1.4826 x the median absolute residual of the segments under
// the envelope); the others are the ones left out as braking.
ScaleFit fitScalesRobust(const std::vector<FitRow>& rows, const FitBounds& bounds);

}  // namespace velkora
