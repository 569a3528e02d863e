#pragma once
// The progress bar as the sink of a message walk.

#include "fit/fit_walk.h"

namespace velkora {

// Sets the progress bar of the installed platform to each percentage a walk
// reports (nothing without a platform).
FitProgress walkProgressBar();

}  // namespace velkora
