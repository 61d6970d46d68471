// The engine's size thresholds, in one place: the digit counts from which
// the record routines hand their work to the limb kernels (below them the
// schoolbook loops are as fast: they touch fewer bytes). The kernels' own
// crossovers, in limbs, are in engine/limbs/thresholds.h. An Engine starts
// with these values; tests move them through Engine::SetThresholds to reach
// a road at sizes where it would not run.
#pragma once

#include <cstdint>

#include "engine/limbs/thresholds.h"

namespace quelbrim {

struct RecordThresholds {
  int32_t times_min_operand = 24;   // the shorter factor's digits
  int32_t times_long_operand = 64;  // or the longer one's, for a short factor
  int32_t divide_divisor = 12;      // the divisor's digits
  int32_t divide_quotient = 12;     // the quotient's digits
  int32_t root_digits = 40;         // the radicand's digits
  int32_t convert_digits = 200;     // a base change of one number
  int32_t twin_lookup_digits = 64;  // bas looks for an equal number converted already
};

inline constexpr RecordThresholds kDefaultRecordThresholds{};

// Everything an Engine decides by size: the record routines' thresholds and
// the kernels' (null: the values of engine/limbs/thresholds.h).
struct EngineThresholds {
  RecordThresholds record = kDefaultRecordThresholds;
  const limbs::Thresholds* binary_limbs = nullptr;
  const limbs::Thresholds* radix_limbs = nullptr;
};

}  // namespace quelbrim
