// Signed addition and subtraction: the comparisons, the magnitude routines
// Sum and Dif (operands of equal sign only) and the signed entry points Sub,
// Minus and Plus that choose between them.
#include <algorithm>

#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/internal/digit_adder.h"
#include "engine/internal/handover.h"

namespace quelbrim {

using internal::Discard;
using internal::FinishInPlace;
using internal::HandOver;
using internal::RoomFor;

namespace {

// w := |a| + |b| with the spare position for a final carry; sets w's Sz.
// The digits are those of the position-by-position loop with carries; the
// common part runs eight positions at a time.
// Numbers of this many digits or fewer are added one position at a time:
// for them the block adder's set-up costs more than it saves.
constexpr int32_t kShortDigits = 16;

// The position-by-position loop for short operands (hi >= lo).
unsigned AddShort(const uint8_t* da, const uint8_t* db, uint8_t* dw, int32_t hi, int32_t lo,
                  unsigned base) {
  unsigned carry = 0;
  int32_t i = 0;
  for (; i < lo; ++i) {
    unsigned s = da[i] + db[i] + carry;
    carry = s >= base ? 1U : 0U;
    dw[i] = static_cast<uint8_t>(s - carry * base);
  }
  for (; i < hi && carry != 0; ++i) {
    unsigned s = da[i] + 1;
    carry = s >= base ? 1U : 0U;
    dw[i] = static_cast<uint8_t>(s - carry * base);
  }
  if (dw != da) {
    for (; i < hi; ++i) dw[i] = da[i];
  }
  return carry;
}

// The carry rule at every position, for operands whose digits need not all
// be below the base: each position takes the base off once when it reaches
// it, whether or not a carry came in (hi >= lo).
unsigned AddEveryPosition(const uint8_t* da, const uint8_t* db, uint8_t* dw, int32_t hi,
                          int32_t lo, unsigned base) {
  unsigned carry = 0;
  for (int32_t i = 0; i < hi; ++i) {
    unsigned s = da[i] + (i < lo ? db[i] : 0U) + carry;
    carry = s >= base ? 1U : 0U;
    dw[i] = static_cast<uint8_t>(s - carry * base);
  }
  return carry;
}

inline bool AddMagnitudes(const BigNum* a, const BigNum* b, BigNum* w, unsigned base,
                          bool unproven) {
  if (int32_t{a->Sz} < int32_t{b->Sz}) std::swap(a, b);
  const int32_t hi = a->Sz;
  const int32_t lo = b->Sz;
  uint8_t* dw = Digits(w);
  unsigned carry;
  if (unproven) {
    carry = AddEveryPosition(Digits(a), Digits(b), dw, hi, lo, base);
  } else if (hi <= internal::kShortAddDigits) {
    carry = internal::AddShortDigits(Digits(a), Digits(b), dw, hi, lo, base);
  } else if (hi <= kShortDigits) {
    carry = AddShort(Digits(a), Digits(b), dw, hi, lo, base);
  } else {
    carry = internal::AddDigits(Digits(a), Digits(b), dw, lo, 0, base, false);
    carry = internal::AddCarry(Digits(a) + lo, dw + lo, hi - lo, carry, base);
  }
  dw[hi] = static_cast<uint8_t>(carry);
  w->Sz = hi + static_cast<int32_t>(carry);
  return true;
}

// w := |a| - |b| for |a| > |b|, as |a| plus the complement of |b| plus one
// with the last carry dropped; Trim then finds the highest non-zero digit.
// Short operands, and those whose digits need not all be below the base,
// take the position-by-position loop with borrows.
void SubtractMagnitudes(const BigNum* a, const BigNum* b, BigNum* w, unsigned base,
                        bool unproven) {
  const int32_t sa = a->Sz;
  const int32_t sb = b->Sz;
  uint8_t* dw = Digits(w);
  w->Sz = sa;
  if (sa <= kShortDigits || unproven) {
    const uint8_t* da = Digits(a);
    const uint8_t* db = Digits(b);
    int borrow = 0;
    for (int32_t i = 0; i < sa; ++i) {
      int d = da[i] - borrow - (i < sb ? db[i] : 0);
      borrow = d < 0 ? 1 : 0;
      dw[i] = static_cast<uint8_t>(d + borrow * static_cast<int>(base));
    }
    return;
  }
  unsigned carry = internal::AddDigits(Digits(a), Digits(b), dw, sb, 1, base, true);
  (void)internal::AddComplementOfZero(Digits(a) + sb, dw + sb, sa - sb, carry, base);
}

// For operands of different signs: runs op on a copy of b with its sign
// flipped (b itself is never changed), then releases the copy.
template <typename Op>
bool WithNegatedCopy(Engine& e, const BigNum* b, Op op) {
  BigNum* t = nullptr;
  if (!e.Carr(b, t)) return false;
  Engine::Negate(t);
  bool ok = op(t);
  if (!e.Farr(t)) ok = false;
  return ok;
}

}  // namespace

int Engine::CmpMag(const BigNum* a, const BigNum* b) {
  if (a->Sz > b->Sz) return 1;
  if (a->Sz < b->Sz) return -1;
  const uint8_t* da = Ar(a);
  const uint8_t* db = Ar(b);
  for (int32_t i = a->Sz; i >= 1; --i) {
    if (da[i] != db[i]) return da[i] > db[i] ? 1 : -1;
  }
  return 0;
}

int Engine::CmpNum(const BigNum* a, const BigNum* b) {
  if (a->Sg > b->Sg) return 1;
  if (a->Sg < b->Sg) return -1;
  return CmpMag(a, b) * a->Sg;
}

void Engine::Negate(BigNum* h) { h->Sg = static_cast<int8_t>(-h->Sg); }

bool Engine::Sum(const BigNum* a, const BigNum* b, BigNum*& out) {
  return SumOfOneSign(a, b, out);
}

// Sum's body, which Plus takes inline for operands of one sign.
inline bool Engine::SumOfOneSign(const BigNum* a, const BigNum* b, BigNum*& out) {
  if (a->Sg != b->Sg) StopProgram(222, "Sum");
  const int32_t bytes = std::max(int32_t{a->Sz}, int32_t{b->Sz}) + 1 + Sfix;
  if (RoomFor(*this, out, bytes)) {
    // The digits are added position by position, so the output may hold an
    // operand; nothing can fail before the result is complete.
    internal::ReuseAs(*this, out, bytes);
    out->Sg = a->Sg;
    (void)AddMagnitudes(a, b, out, base_, digits_unproven_);
    // A sum of valid operands of one sign is valid by construction (its top
    // position is a's top digit or the carry) except for its length.
    if (!internal::kFullCheckInPlace && !digits_unproven_ && out->Sz <= imax) return true;
    return FinishInPlace(*this, "Sum", out);
  }
  BigNum* work = nullptr;
  if (!Garr(work, bytes)) {
    Say(" in Sum,");
    return false;
  }
  work->Sg = a->Sg;
  if (!AddMagnitudes(a, b, work, base_, digits_unproven_)) {
    Say(" \"Sum\": overflow,");
    Discard(*this, work, " in Sum,");
    return false;
  }
  return HandOver(*this, "Sum", " in Sum,", work, out, true);
}

bool Engine::Dif(const BigNum* a, const BigNum* b, BigNum*& out) {
  if (a->Sg != b->Sg) StopProgram(223, "Dif");
  if (RoomFor(*this, out, a->Sz + Sfix)) {
    internal::ReuseAs(*this, out, a->Sz + Sfix);
    out->Sg = a->Sg;
    SubtractMagnitudes(a, b, out, base_, digits_unproven_);
    return FinishInPlace(*this, "Dif", out);
  }
  BigNum* work = nullptr;
  if (!Garr(work, a->Sz + Sfix)) {
    Say(" in Dif,");
    return false;
  }
  work->Sg = a->Sg;
  SubtractMagnitudes(a, b, work, base_, digits_unproven_);
  return HandOver(*this, "Dif", " in Dif,", work, out, true);
}

bool Engine::Sub(const BigNum* a, const BigNum* b, BigNum*& out) {
  int r = CmpNum(a, b);
  bool ok;
  if (r == 0) {
    ok = Carr(Zero(), out);
  } else if (r == a->Sg) {
    ok = Dif(a, b, out);
  } else {
    ok = Dif(b, a, out);
    if (ok) Negate(out);
  }
  if (!ok) Say(" in Sub,");
  return ok;
}

bool Engine::Minus(const BigNum* a, const BigNum* b, BigNum*& out) {
  bool ok;
  if (b->Sg == 0) {
    ok = Carr(a, out);
  } else if (a->Sg == 0) {
    ok = Carr(b, out);
    if (ok) Negate(out);
  } else if (a->Sg == b->Sg) {
    ok = Sub(a, b, out);
  } else {
    ok = WithNegatedCopy(*this, b, [&](const BigNum* t) { return Sum(a, t, out); });
  }
  if (!ok) Say(" in Minus,");
  return ok;
}

bool Engine::IncrementCarrying(BigNum*& h) {
  const int32_t bytes = h != nullptr ? h->Sz + 1 + Sfix : 0;
  if (h == nullptr || h->Sg <= 0 || !RoomFor(*this, h, bytes)) return Plus(h, One(), h);
  // The sum Plus would build in place: the units digit plus one, the carry
  // running up through the top digits of value base - 1.
  internal::ReuseAs(*this, h, bytes);
  uint8_t* d = Ar(h);
  int32_t i = 1;
  while (i <= h->Sz && d[i] == base_ - 1) d[i++] = 0;
  if (i > h->Sz) {
    h->Sz = i;
    d[i] = 1;
  } else {
    ++d[i];
  }
  if (!internal::kFullCheckInPlace && h->Sz <= imax) return true;
  if (FinishInPlace(*this, "Sum", h)) return true;
  Say(" in Plus,");
  return false;
}

bool Engine::PlusUnproven(const BigNum* a, const BigNum* b, BigNum*& out) {
  struct Unproven {
    explicit Unproven(bool& flag) : flag_(flag) { flag_ = true; }
    ~Unproven() { flag_ = false; }
    Unproven(const Unproven&) = delete;
    Unproven& operator=(const Unproven&) = delete;
    bool& flag_;
  } unproven(digits_unproven_);
  return PlusAny(a, b, out);
}

bool Engine::CheckShortSum(BigNum*& out) {
  if (FinishInPlace(*this, "Sum", out)) return true;
  Say(" in Plus,");
  return false;
}

bool Engine::PlusAny(const BigNum* a, const BigNum* b, BigNum*& out) {
  bool ok;
  if (b->Sg == 0) {
    ok = Carr(a, out);
  } else if (a->Sg == 0) {
    ok = Carr(b, out);
  } else if (a->Sg == b->Sg) {
    ok = SumOfOneSign(a, b, out);
  } else {
    ok = WithNegatedCopy(*this, b, [&](const BigNum* t) { return Sub(a, t, out); });
  }
  if (!ok) Say(" in Plus,");
  return ok;
}

}  // namespace quelbrim
