// Thresholds moved away from the defaults, for tests and fuzzers that reach
// an algorithm at sizes where it would not run: every record routine sent
// to the kernels or kept off them, and the kernels' crossovers moved down
// to a few limbs.
#pragma once

#include <cstdint>
#include <limits>

#include "engine/thresholds.h"

namespace quelbrim::testing {

inline constexpr int32_t kNeverDigits = std::numeric_limits<int32_t>::max();

constexpr RecordThresholds AllRecords(int32_t digits) {
  return {digits, digits, digits, digits, digits, digits, digits};
}

inline constexpr limbs::Thresholds kTinyLimbs{
    .karatsuba_mul = 3, .karatsuba_sqr = 4, .ntt_mul = 9,
    .ntt_sqr = 12,      .div_newton = 4,    .convert_dc = 2,
};

}  // namespace quelbrim::testing
