#pragma once
// The load of the commands beyond the single-ride panes (the season summary,
// the calibration): a ride the load refuses only because its device
// redefined its record messages mid-ride is unified in memory (one record
// definition, fit/unify_records.h) and loaded again. The commands of a
// single ride keep their refusal.

#include <cstdint>

#include "fit/fit_file.h"
#include "ride/activity_model.h"

namespace velkora {

// runActivityLoad(buffer, rule); when that refuses the ride for its record
// definitions alone, buffer becomes the unified image, `unified` is set and
// the load runs again. Returns the code of the last load.
uint32_t runActivityLoadUnifying(FitFileBuffer& buffer, RecordedFieldRule rule, bool& unified);

}  // namespace velkora
