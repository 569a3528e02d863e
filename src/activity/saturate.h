#pragma once
// Analysed values into the integer fields of the FIT summary: truncated
// toward zero and held inside the field's range (a value that is not a
// number gives 0), so an extreme track never wraps a field.

#include <cmath>
#include <limits>

namespace velkora {

template <class T>
T saturate(double value) {
  if (std::isnan(value)) return 0;
  const double t = std::trunc(value);
  if (t <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (t >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(t);
}

}  // namespace velkora
