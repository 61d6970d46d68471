// Multiplication by long multiplication in the current base, one digit per
// byte. Times is the one routine that holds a computed result to imax digits.
#include <cstring>

#include "engine/engine.h"
#include "engine/internal/fast_paths.h"
#include "engine/internal/handover.h"

namespace quelbrim {

using internal::CopyInto;
using internal::DigitSplit;
using internal::Discard;
using internal::HandOver;
using internal::kDigitSplits;
using internal::SayInterrupted;

namespace {

enum class RowsOutcome { kComplete, kOverCarry, kInterrupted };

// w[0..n-1] += a[0..n-1] * d; returns the carry out of the top position.
// x = digit * digit + digit + carry never exceeds Base^2 - 1 <= 255.
uint8_t AddMulRow(uint8_t* w, const uint8_t* a, int32_t n, uint8_t d,
                  const DigitSplit& split) {
  uint8_t carry = 0;
  for (int32_t i = 0; i < n; ++i) {
    unsigned x = a[i] * d + w[i] + carry;
    w[i] = split.rem[x];
    carry = split.quot[x];
  }
  return carry;
}

// Runs the carry of a row upward from position k + 1 (1-based). False when it
// would pass position imax: the product needs more than imax digits.
bool PropagateCarry(uint8_t* wd, int32_t k, uint8_t carry, const DigitSplit& split) {
  while (carry > 0) {
    if (k >= imax) return false;
    ++k;
    unsigned x = wd[k] + carry;
    wd[k] = split.rem[x];
    carry = split.quot[x];
  }
  return true;
}

// Adds the rows a * Ar(b)[j] * Base^(j-1) into the zeroed working record w.
RowsOutcome SchoolbookRows(const Engine& e, const BigNum* a, const BigNum* b, BigNum* w) {
  const DigitSplit& split = kDigitSplits[e.Base()];
  const uint8_t* da = Digits(a);
  const uint8_t* db = Ar(b);
  uint8_t* wd = Ar(w);
  for (int32_t j = 1; j <= b->Sz; ++j) {
    if (e.Interrupted()) return RowsOutcome::kInterrupted;
    uint8_t d = db[j];
    if (d == 0) continue;  // zero digits of the second operand cost nothing
    uint8_t carry = AddMulRow(wd + j, da, a->Sz, d, split);
    if (!PropagateCarry(wd, a->Sz + j - 1, carry, split)) return RowsOutcome::kOverCarry;
  }
  return RowsOutcome::kComplete;
}

}  // namespace

bool Engine::Times(const BigNum* a, const BigNum* b, BigNum*& out) {
  if (a->Sg == 0 || b->Sg == 0) return CopyInto(*this, Zero(), out, " in Times,");
  if (int64_t{a->Sz} + b->Sz - 1 > imax) {
    Say(" Times: OverSize,");
    return false;
  }
  BigNum* work = nullptr;
  if (!Garr(work, a->Sz + b->Sz + Sfix)) {
    Say(" in Times,");
    return false;
  }
  work->Sz = a->Sz + b->Sz;
  work->Sg = static_cast<int8_t>(a->Sg * b->Sg);
  RowsOutcome outcome;
  if (internal::UseFastTimes(thresholds_.record, a->Sz, b->Sz)) {
    internal::FastOutcome fast = internal::FastMultiply(*this, a, b, work);
    if (fast == internal::FastOutcome::kNoMemory) {
      Say(" Heap: in Times,");
      Discard(*this, work, " in Times,");
      return false;
    }
    outcome = fast == internal::FastOutcome::kInterrupted ? RowsOutcome::kInterrupted
              : work->Sz > imax && Ar(work)[work->Sz] != 0 ? RowsOutcome::kOverCarry
                                                           : RowsOutcome::kComplete;
  } else {
    std::memset(Digits(work), 0, static_cast<std::size_t>(work->Sz));
    outcome = SchoolbookRows(*this, a, b, work);
  }
  if (outcome != RowsOutcome::kComplete) {
    if (outcome == RowsOutcome::kOverCarry) {
      Say(" Times: OverCarry,");
    } else {
      SayInterrupted(*this, "Times");
    }
    Discard(*this, work, " in Times,");
    return false;
  }
  return HandOver(*this, "Times", " in Times,", work, out, true);
}

}  // namespace quelbrim
