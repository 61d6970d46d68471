// The record routines' road to the limb kernels (engine/limbs/) above the
// sizes where the schoolbook loops stop paying.
//
// Each Fast* routine packs the operands' digit bytes into limbs, runs the
// kernel and unpacks the result into the working record(s) the caller has
// already made, exactly as the schoolbook loop would have filled them. The
// scratch space (limb arrays and the kernel's own) is reserved against the
// engine heap's budget before any of it is taken, so a line that needs more
// memory than the machine has fails with its " Heap: in ..." text.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/bignum.h"
#include "engine/engine.h"
#include "engine/thresholds.h"

namespace quelbrim::internal {

enum class FastOutcome { kDone, kInterrupted, kNoMemory };

// The longest factor multiplied straight on the digit bytes, and divisor
// divided so (base^8 fits 32 bits, below every limb radix).
inline constexpr int32_t kShortFactorDigits = 8;

// The value of the digits Ar(p)[from..to] (1-based, to < from + 8).
inline uint64_t DigitValue(const BigNum* p, int32_t from, int32_t to, int base) {
  uint64_t v = 0;
  for (int32_t i = to; i >= from; --i) v = v * static_cast<uint64_t>(base) + Ar(p)[i];
  return v;
}

// Whether a record routine takes the limb kernels at these digit counts.
bool UseFastTimes(const RecordThresholds& t, int32_t sa, int32_t sb);
bool UseFastDivide(const RecordThresholds& t, int32_t sa, int32_t sb);
bool UseFastRoot(const RecordThresholds& t, int32_t sa);
bool UseFastConvert(const RecordThresholds& t, int32_t n);

// w's Sz(a) + Sz(b) digit positions := |a| * |b| (leading positions zero).
FastOutcome FastMultiply(Engine& e, const BigNum* a, const BigNum* b, BigNum* w);
// q's Sz positions := |a| div |b|; r (a copy of a with Sz(a) positions) :=
// |a| mod |b|, its upper positions zero. A divisor of at most eight digits
// is divided straight on the digit bytes (no limbs, no scratch).
FastOutcome FastDivide(Engine& e, const BigNum* a, const BigNum* b, BigNum* q, BigNum* r);
// s's Sz positions := floor(sqrt(a)); r (a copy of a) := a - s^2.
FastOutcome FastRoot(Engine& e, const BigNum* a, BigNum* s, BigNum* r);
// converted := the digits (least significant first, no leading zeros) of the
// magnitude of the n digits in base `from`, in the engine's current base.
FastOutcome FastConvert(Engine& e, const uint8_t* digits, int32_t n, int from,
                        std::vector<uint8_t>& converted);

}  // namespace quelbrim::internal
