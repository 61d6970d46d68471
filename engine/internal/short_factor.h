// Digit bytes times a short factor, sixty-four digits a step where the
// processor has AVX-512, thirty-two where it has AVX2 (the loop body of a factorial by a loop multiplies a
// long number by a counter of a few digits, pass after pass).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/internal/digit_shares.h"

namespace quelbrim::limbs {
class Workers;
}

namespace quelbrim::internal {

// out[0..n) := the low n digits of a * m in `base` (a: n digit bytes; out
// may be a); returns a * m div base^n. The same contract and results as
// limbs::DigitsTimesSmall, which it calls where its own road does not run
// (bases that are powers of two, short operands, factors too large for the
// vector split, processors without AVX-512).
uint64_t TimesSmallWide(const uint8_t* a, std::size_t n, uint64_t m, uint8_t* out, int base);

// The thirty-two-digit road of processors with AVX2 (and FMA) alone, which
// TimesSmallWide takes where AVX-512 is missing; the same contract, and the
// group road where it does not run. Exposed so that it is tested on every
// machine that has it.
uint64_t TimesSmallAvx2(const uint8_t* a, std::size_t n, uint64_t m, uint8_t* out, int base);
bool HasAvx2Road();

// TimesSmallWide with a long a cut into the workers' shares (DigitShares);
// each share's rest is added into the digits of the share above. The same
// results for any thread count.
uint64_t TimesSmallShared(const uint8_t* a, std::size_t n, uint64_t m, uint8_t* out, int base,
                          limbs::Workers* workers);

}  // namespace quelbrim::internal
