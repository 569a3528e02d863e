/*
 * Loads a ride and, on one particular refusal, replaces its buffer and loads it once more.
 */
#include "ride/unifying_load.h"

#include <utility>

#include "fit/fit_result.h"
#include "fit/unify_records.h"

namespace velkora {

uint32_t runActivityLoadUnifying(FitFileBuffer& buffer, RecordedFieldRule rule, bool& unified) {
  unified = false;
  uint32_t code = runActivityLoad(buffer, rule);
  if (code != (ResultFitIncoherent | ResultFitIncoherentRecords)) return code;
  FitFileBuffer image;
  UnifyResult result;
  // If unifying fails, `unified` stays false and the first load's refusal is returned.
  if (UnifyRecordDefinitions(buffer, image, result) != ResultFitOk) return code;
  buffer = std::move(image);
  unified = true;
  return runActivityLoad(buffer, rule);
}

}  // namespace velkora
