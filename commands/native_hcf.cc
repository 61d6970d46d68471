// hcf computed natively (commands/native_procedures.h): where the piece's
// loop of floored remainders ends, from the non-negative remainder sequence
// of the magnitudes.
#include "commands/native_procedures.h"

#include <string_view>
#include <utility>

#include "commands/command_moves.h"
#include "commands/native_support.h"
#include "commands/number_theory_pieces.h"
#include "engine/procedure_values.h"
#include "rpn/routine_support.h"

namespace quelbrim {
namespace {

using namespace native;  // NOLINT: the shared helpers of the native routines

// Atoms the executor counts for the piece, its swap and each pass.
constexpr int64_t kHcfSteps = 13, kHcfSwapSteps = 2, kHcfPassSteps = 5;
// The most the pieces hold at once, in bytes a digit of the larger
// argument: the arguments and their copies, the difference, and mod's
// quotient, remainder and scratch.
constexpr unsigned kHcfBytesPerDigit = 40;

// ---- hcf ----

// Where the piece's loop of floored remainders ends for p >= q (signed):
// the last non-zero value, the last quotient, and the number of passes.
struct HcfEnd {
  Signed g;
  Signed last_quotient;
  uint64_t passes = 0;
};

limbs::EuclidEnd Euclid(LimbWork& w, LimbVector a, LimbVector b) {
  limbs::EuclidEnd end;
  Need(limbs::EuclidSequence(end, std::move(a), std::move(b), w.radix(), w.context()));
  return end;
}

// Once the divisor is negative every remainder is <= 0, and the remainders
// are those of the non-negative sequence of the magnitudes, negated (the
// quotients, of two negative numbers, are those of the magnitudes).
HcfEnd NegativeTail(LimbWork& w, LimbVector big, LimbVector small, uint64_t passes_before) {
  limbs::EuclidEnd e = Euclid(w, std::move(big), std::move(small));
  return {{std::move(e.g), -1}, {std::move(e.last_quotient), 1}, passes_before + e.steps};
}

HcfEnd HcfLoop(LimbWork& w, const Signed& p, const Signed& q) {
  if (q.sign == 0) return {p, {}, 0};
  if (q.sign > 0) {
    limbs::EuclidEnd e = Euclid(w, p.mag, q.mag);
    return {{std::move(e.g), 1}, {std::move(e.last_quotient), 1}, e.steps};
  }
  if (p.sign < 0) {
    // q <= p < 0: the first pass gives quotient 1 (p = q) or 0 (remainder p).
    if (CompareMagnitudes(p.mag, q.mag) == 0) return {q, {{1}, 1}, 1};
    return NegativeTail(w, q.mag, p.mag, 1);
  }
  if (p.sign == 0) return {q, {}, 1};
  // q < 0 < p: p = q * (-(d + 1)) + (m - |q|) with d, m those of p and |q|.
  LimbVector d, rest;
  if (CompareMagnitudes(p.mag, q.mag) < 0) {
    rest = p.mag;
  } else {
    d.assign(p.mag.size() - q.mag.size() + 1, 0);
    rest.assign(q.mag.size(), 0);
    Need(limbs::DivRem(d.data(), rest.data(), p.mag.data(), p.mag.size(), q.mag.data(),
                       q.mag.size(), w.radix(), w.context()));
    d.resize(limbs::Normalized(d.data(), d.size()));
    rest.resize(limbs::Normalized(rest.data(), rest.size()));
  }
  if (rest.empty()) return {q, {std::move(d), -1}, 1};
  return NegativeTail(w, q.mag, SubMagnitudes(q.mag, rest, w.radix()), 1);
}

NativeRun Hcf(Machine& m, DataStack& stack) {
  const BigNum* a = NumOf(stack->Next->D);
  const BigNum* b = NumOf(stack->D);
  LimbWork w(m.engine(), static_cast<uint64_t>(a->Sz > b->Sz ? a->Sz : b->Sz) + 1,
             kHcfBytesPerDigit);
  Need(w.reserved());
  const Signed sa = SignedOf(w, a), sb = SignedOf(w, b);
  const Signed difference = Difference(sa, sb, w.radix());
  // The piece's sub fails when a - b passes imax digits: the pieces say how.
  Need(w.DigitCount(difference.mag) <= static_cast<uint64_t>(imax));
  const bool a_first = difference.sign >= 0;  // a >= b: nol runs swp
  const HcfEnd end = a_first ? HcfLoop(w, sa, sb) : HcfLoop(w, sb, sa);
  // With no pass and a >= b the result stays in a's own entry.
  const bool keeps_a = end.passes == 0 && a_first;
  Fresh fresh(m, w);
  BigNum* qs = fresh.Record(difference);
  StackNode* top = keeps_a ? nullptr : fresh.Entry(fresh.Record(end.g));
  BigNum* qd = end.passes > 0 ? fresh.Record(end.last_quotient) : nullptr;
  BigNum* qr = end.passes > 0 ? fresh.Record(LimbVector{}) : nullptr;
  CommandMoves moves(m);
  for (std::string_view name : {"dup", "oik", "dup", "oik", "sub"}) moves.Call(name);
  const std::size_t nol = moves.Enter("nol");
  if (a_first) moves.Call("swp");
  moves.Leave(nol);
  const std::size_t whl = moves.Enter("whl");
  moves.Repeat(end.passes, [&] {
    for (std::string_view name : {"dup", "kio", "mod"}) moves.Call(name);
  });
  moves.Leave(whl);
  moves.Call("pop");
  fresh.Commit(kHcfSteps + (a_first ? kHcfSwapSteps : 0) +
               kHcfPassSteps * static_cast<int64_t>(end.passes));
  PopArguments(m, stack, keeps_a ? 1 : 2);
  if (top != nullptr) Push(stack, top);
  m.PutRegister(QS, qs);
  if (qd != nullptr) {
    m.PutRegister(QD, qd);
    m.PutRegister(QR, qr);
  }
  moves.Apply(m);
  return NativeRun::kSucceeded;
}

}  // namespace

NativeRun NativeHcf(Machine& m, DataStack& stack) {
  if (!Ready(m, {"dup", "oik", "sub", "nol", "swp", "whl", "kio", "mod", "pop"}, 2)) {
    return NativeRun::kUsePieces;
  }
  return Attempt([&] { return Hcf(m, stack); });
}

}  // namespace quelbrim
