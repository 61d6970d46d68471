// The values that the number-theory procedures compute, natively, up to the
// point where their pieces would fail: a factorial or a Fibonacci number is
// carried on pass by pass only while it has at most imax digits in the
// current base, as the pieces' multiplications and additions would carry it.
//
// Each routine returns false when the kernels give up (memory, interrupt):
// the caller then runs the pieces.
#pragma once

#include <cstdint>

#include "engine/limb_records.h"

namespace quelbrim {

// x! (for x >= 1) as the loop "for k = 1..x: acc := acc * k" reaches it.
// When some pass k would make more than imax digits, `fails` is set, `value`
// is the accumulator before that pass ((k-1)!) and `passes` is k - 1, the
// passes done; otherwise `value` is x! and `passes` is x.
struct LoopEnd {
  limbs::LimbVector value;
  limbs::LimbVector before;  // Fibonacci only: the number below `value`
  uint64_t passes = 0;
  bool fails = false;
};
[[nodiscard]] bool FactorialUpTo(LimbWork& w, uint64_t x, LoopEnd& end);

// Whether x! surely has at most imax digits (no pass of its loop fails).
bool FactorialSurelyFits(const limbs::Radix& rx, uint64_t x);

// The pair F(a-1), F(a) (in `before`, `value`) for a >= 1, as the loop
// "for k = 2..a: (p, q) := (q, p + q)" reaches it from (0, 1). When the
// addition of pass k would make more than imax digits, `fails` is set, the
// pair is (F(k-2), F(k-1)) and `passes` is k - 2; otherwise `passes` is a - 1.
[[nodiscard]] bool FibonacciUpTo(LimbWork& w, uint64_t a, LoopEnd& end);

// Upper estimates of the digits of x! and F(a) in the base (at most a little
// over imax: the loops stop there).
uint64_t FactorialDigits(const limbs::Radix& rx, uint64_t x);
uint64_t FibonacciDigits(const limbs::Radix& rx, uint64_t a);

// A record's value as a signed integer, its magnitude capped at 2^40 (far
// beyond every index whose loop ends before imax digits).
int64_t CappedValue(const BigNum* p, int base);

}  // namespace quelbrim
