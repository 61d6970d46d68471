// Digit bytes times a short factor, sixty-four digits a step where the
// processor has AVX-512 (the loop body of a factorial by a loop multiplies a
// long number by a counter of a few digits, pass after pass).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quelbrim::internal {

// out[0..n) := the low n digits of a * m in `base` (a: n digit bytes; out
// may be a); returns a * m div base^n. The same contract and results as
// limbs::DigitsTimesSmall, which it calls where its own road does not run
// (bases that are powers of two, short operands, factors too large for the
// vector split, processors without AVX-512).
uint64_t TimesSmallWide(const uint8_t* a, std::size_t n, uint64_t m, uint8_t* out, int base);

}  // namespace quelbrim::internal
