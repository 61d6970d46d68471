// Adding digit arrays eight digits at a time.
//
// Digits are bytes below the base (at most 16), so the bytewise sum of two
// digits and a carry never overflows a byte. AddDigits resolves the carries
// of eight positions at once with one machine addition on their generate and
// propagate bits, which makes long sums several times faster than a loop that
// carries digit by digit; it gives exactly the digits of that loop.
#pragma once

#include <cstdint>

#include "engine/internal/short_adder.h"

namespace quelbrim::internal {

// out[0..n) := a[0..n) + b[0..n) + carry_in in base `base`, least significant
// first; returns the carry out (0 or 1). When `complement_b`, each digit d of
// b is read as base-1-d (so a - b = AddDigits(a, b, 1, complemented) with the
// carry out dropped). `out` may be `a` or `b`.
unsigned AddDigits(const uint8_t* a, const uint8_t* b, uint8_t* out, int64_t n,
                   unsigned carry_in, unsigned base, bool complement_b);

// out[0..n) := a[0..n) + carry_in (a single carry rippling up); stops copying
// work as soon as the carry is spent. Returns the carry out.
unsigned AddCarry(const uint8_t* a, uint8_t* out, int64_t n, unsigned carry_in,
                  unsigned base);

// out[0..n) := a[0..n) + (base-1) each + carry_in: the tail of a subtraction
// whose subtrahend has ended (its complement digits are all base-1).
unsigned AddComplementOfZero(const uint8_t* a, uint8_t* out, int64_t n,
                             unsigned carry_in, unsigned base);

// The largest digit of p[0..n), 0 for n = 0.
uint8_t MaxDigit(const uint8_t* p, int64_t n);

// Whether some byte of p[0..n) is at least `limit` (1..128), eight at a time.
bool AnyAtLeast(const uint8_t* p, int64_t n, unsigned limit);

}  // namespace quelbrim::internal
