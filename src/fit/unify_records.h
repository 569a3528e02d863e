#pragma once
// Unify record definitions: many head units redefine their record message
// whenever a sensor or the GPS comes or goes, so one ride holds a dozen
// record definitions with different fields. The load refuses such a ride as
// incoherent. The unify step rewrites it with one record definition that
// holds the union of the fields of all of them:
//
// - the union lists every record field (and developer field) in the order
//   it first appears; a field met with different sizes takes its largest
//   size (and that definition's base type); the byte order is the first
//   record definition's;
// - every record is written under the unified definition, in file order,
//   with its own header kind (a compressed-timestamp record stays one, with
//   its time offset); a value its own definition lacks is written as the
//   field's invalid value; a value met in the other byte order is turned
//   element by element; a shorter value is padded with invalid elements;
// - every other message is copied byte for byte;
// - the unified definition sits in local type U (the first of 0..3 that no
//   other message's definition uses, else the first record definition's type
//   when it is 0..3, else 0). It is written before the first record and
//   again wherever the source's own definition of U had to be written back
//   (a non-record message of type U after a record).
//
// The result keeps the source's header layout and versions, with a new data
// size and CRCs. No record definition in the source: the records stay as
// they are (the copy is the source's stream).

#include <cstdint>

#include "fit/fit_file.h"

namespace velkora {

struct UnifyResult {
  uint32_t records = 0;            // record messages written
  uint32_t recordDefinitions = 0;  // record definitions of the source
  uint32_t fields = 0;             // fields of the unified definition (developer fields included)
};

// Unifies the data section of `source` (read whole) into `unified` (header,
// data, file CRC). 0, or 4 when the source's stream cannot be walked to its
// end or holds a data message of a local type never defined, the union holds more than 255 fields or 255 developer
// fields, or the result would not fit a FIT data section.
uint32_t UnifyRecordDefinitions(const FitFileBuffer& source, FitFileBuffer& unified, UnifyResult& result);

}  // namespace velkora
