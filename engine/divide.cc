// Integer division: Divd divides magnitudes by schoolbook long division with
// repeated subtraction; Divide handles zeros, short dividends and signs and
// delivers floored division (the remainder takes the sign of the divisor).
//
// Divide's output handles must not hold its operands: it copies the dividend
// and reads the divisor after it has replaced the outputs. The divide
// commands pass the result registers, which never hold an operand.
#include <algorithm>
#include <cassert>

#include "engine/engine.h"
#include "engine/internal/fast_paths.h"
#include "engine/internal/handover.h"

namespace quelbrim {

using internal::CopyInto;
using internal::Discard;
using internal::SayInterrupted;

namespace {

// The digit of the shifted divisor b * Base^(k-1) at position i (1-based).
inline uint8_t ShiftedDigit(const BigNum* b, int32_t i, int32_t k) {
  int32_t j = i - k + 1;
  return j <= b->Sz ? Ar(b)[j] : 0;
}

// Whether r >= b * Base^(k-1), comparing from position `top` down to k.
bool AtLeastShifted(const BigNum* r, const BigNum* b, int32_t k, int32_t top) {
  const uint8_t* dr = Ar(r);
  for (int32_t i = top; i >= k; --i) {
    uint8_t d = ShiftedDigit(b, i, k);
    if (dr[i] != d) return dr[i] > d;
  }
  return true;
}

// r := r - b * Base^(k-1) over positions k..top, for r >= the shifted divisor.
void SubtractShifted(BigNum* r, const BigNum* b, int32_t k, int32_t top, int base) {
  uint8_t* dr = Ar(r);
  int borrow = 0;
  for (int32_t i = k; i <= top; ++i) {
    int d = dr[i] - borrow - ShiftedDigit(b, i, k);
    borrow = d < 0 ? 1 : 0;
    if (borrow != 0) d += base;
    dr[i] = static_cast<uint8_t>(d);
  }
}

// Counts how often b * Base^(k-1) goes into r (at most Base - 1 times) and
// subtracts it that often. On entry r < b * Base^k, so every digit of r above
// position Sz(b) + k is zero, as is every digit of the shifted divisor there:
// comparing and subtracting stop at that position.
uint8_t QuotientDigit(BigNum* r, const BigNum* b, int32_t k, int base) {
  const int32_t top = std::min(int32_t{r->Sz}, b->Sz + k);
  uint8_t count = 0;
  while (AtLeastShifted(r, b, k, top)) {
    ++count;
    SubtractShifted(r, b, k, top, base);
  }
  return count;
}

// Fills the quotient q from its top position down; r turns into the remainder.
bool LongDivision(const Engine& e, BigNum* r, const BigNum* b, BigNum* q) {
  uint8_t* dq = Ar(q);
  for (int32_t k = q->Sz; k >= 1; --k) {
    if (e.Interrupted()) return false;
    dq[k] = QuotientDigit(r, b, k, e.Base());
  }
  return true;
}

}  // namespace

bool Engine::Divd(const BigNum* a, const BigNum* b, BigNum*& quot, BigNum*& rem) {
  const int32_t k0 = a->Sz - b->Sz + 1;
  BigNum* q = nullptr;
  BigNum* r = nullptr;
  if (!Garr(q, k0 + Sfix) || !Carr(a, r)) {
    Say(" in Divd,");
    Discard(*this, q, " in Divd,");
    return false;
  }
  q->Sz = k0;
  q->Sg = 1;
  bool ok;
  if (internal::UseFastDivide(thresholds_.record, a->Sz, b->Sz)) {
    internal::FastOutcome fast = internal::FastDivide(*this, a, b, q, r);
    ok = fast == internal::FastOutcome::kDone;
    if (fast == internal::FastOutcome::kNoMemory) Say(" Heap: in Divd,");
    if (fast == internal::FastOutcome::kInterrupted) SayInterrupted(*this, "Divd");
  } else {
    ok = LongDivision(*this, r, b, q);
    if (!ok) SayInterrupted(*this, "Divd");
  }
  if (ok) {
    Trim(q);
    Trim(r);
    ok = Check("DivdQ", q) && Check("DivdR", r);
  }
  if (ok && (!Farr(quot) || !Farr(rem))) {
    Say(" in Divd,");
    ok = false;
  }
  if (!ok) {
    Discard(*this, q, " in Divd,");
    Discard(*this, r, " in Divd,");
    return false;
  }
  quot = q;
  rem = r;
  return true;
}

bool Engine::Divide(const BigNum* a, const BigNum* b, BigNum*& quot, BigNum*& rem) {
  constexpr std::string_view kInText = " in Divide,";
  assert(quot != a && quot != b && rem != a && rem != b && "outputs must not hold operands");
  if (b->Sg == 0) {
    Say(" Divide: by 0,");
    return false;
  }
  const int8_t sa = a->Sg;
  const int8_t sb = b->Sg;
  if (sa == 0) {
    return CopyInto(*this, Zero(), quot, kInText) && CopyInto(*this, Zero(), rem, kInText);
  }
  if (CmpMag(a, b) < 0) {
    if (!CopyInto(*this, Zero(), quot, kInText) || !CopyInto(*this, a, rem, kInText)) {
      return false;
    }
  } else if (!Divd(a, b, quot, rem)) {
    Say(kInText);
    return false;
  }
  // quot = |a| div |b|, rem = |a| mod |b| with the sign of a (or zero).
  if (sa == sb) return true;
  // Signs differ: -q when exact, otherwise -q - 1 and |b| - r with b's sign.
  // A zero q briefly becomes the record Sg = -1, Sz = 0 (a is not zero, so
  // the remainder is not zero either and the step below always follows).
  quot->Sg = -1;
  if (rem->Sg == 0) return true;
  if (!Minus(quot, One(), quot)) {
    // A failed adjustment must not leave the sign-only record behind.
    if (quot != nullptr) Trim(quot);
    Say(kInText);
    return false;
  }
  rem->Sg = sb;
  if (!Minus(b, rem, rem)) {
    Say(kInText);
    return false;
  }
  return true;
}

}  // namespace quelbrim
