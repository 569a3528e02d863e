/*
 * Supplies message walks with a callback that passes their percentage on to the platform.
 */
#include "ride/walk_progress.h"

#include "platform/platform.h"

namespace velkora {
namespace {

void showPercent(void*, int percent) {
  if (platform::installed()) platform::setProgress(percent);
}

}  // namespace

FitProgress walkProgressBar() { return FitProgress{showPercent, nullptr}; }

}  // namespace velkora
