// Number-theory kernels on limb arrays: factorials and products of ranges,
// binomial coefficients, Fibonacci pairs and the Euclidean remainder
// sequence. Conventions as in limbs.h; results are growable limb vectors
// without zero limbs at the top (an empty vector is zero), and every routine
// polls the Context's stop flag and counts its scratch there.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/limbs/limbs.h"

namespace quelbrim::limbs {

using LimbVector = std::vector<Limb>;

// out := n! (1 for n < 2), n < 2^32, from its prime factorisation.
[[nodiscard]] Status Factorial(LimbVector& out, uint64_t n, const Radix& rx, Context& ctx);
// out := a! b! for a, b < 2^32.
[[nodiscard]] Status FactorialProduct(LimbVector& out, uint64_t a, uint64_t b, const Radix& rx,
                                      Context& ctx);
// out := n! / (r! (n - r)!) for 0 <= r <= n < 2^32, from the exponent of
// every prime in it (Legendre's formula).
[[nodiscard]] Status Binomial(LimbVector& out, uint64_t n, uint64_t r, const Radix& rx,
                              Context& ctx);
// before := F(a - 1), at := F(a) for a >= 1, by fast doubling.
[[nodiscard]] Status FibonacciPair(LimbVector& before, LimbVector& at, uint64_t a,
                                   const Radix& rx, Context& ctx);

// Euclid's algorithm on a >= b > 0 with non-negative remainders, as its
// division steps would run it: g := the last non-zero remainder,
// last_quotient := the quotient of the last step (the one whose remainder
// is zero), steps := the number of division steps. By Lehmer's method with
// Knuth's two-sided quotient test, so every quotient is the exact one.
struct EuclidEnd {
  LimbVector g;
  LimbVector last_quotient;
  uint64_t steps = 0;
};
[[nodiscard]] Status EuclidSequence(EuclidEnd& end, LimbVector a, LimbVector b, const Radix& rx,
                                    Context& ctx);

// The number of base-B digits of a normalised limb array.
uint64_t DigitCount(const LimbVector& v, const Radix& rx);

}  // namespace quelbrim::limbs
