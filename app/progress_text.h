// What the front ends show of a running line's progress (engine/progress.h):
// ", 45%" after the elapsed time while work of known size runs, else nothing.
#pragma once

#include <string>

#include "engine/progress.h"

namespace quelbrim {

inline std::string ProgressSuffix(const Progress& progress) {
  const double fraction = progress.Fraction();
  if (fraction < 0) return {};
  return ", " + std::to_string(static_cast<int>(fraction * 100)) + "%";
}

}  // namespace quelbrim
