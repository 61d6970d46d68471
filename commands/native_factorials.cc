// fac and ncr computed natively (commands/native_procedures.h): fac's loop
// up to the pass where the accumulator would pass imax digits, and ncr's
// three calls of fac, its product and its quotient.
#include "commands/native_procedures.h"

#include <algorithm>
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

// Atoms the executor counts for each piece: the run itself and its atoms.
constexpr int64_t kFacSteps = 7, kFacPassSteps = 2;
constexpr int64_t kNcrSteps = 16;
// The most the pieces hold at once, in bytes a digit of the largest number:
// fac's accumulator, its product and the register's copies; ncr's three
// factorials, their product and the division's copies and scratch.
constexpr unsigned kFacBytesPerDigit = 6;
constexpr unsigned kNcrBytesPerDigit = 24;

uint64_t FacPasses(int64_t x) { return x > 0 ? static_cast<uint64_t>(x) : 0; }

int64_t FacSteps(uint64_t passes) {
  return kFacSteps + kFacPassSteps * static_cast<int64_t>(passes);
}

// The moves of fac's piece: oik, then for with `passes` calls of mul.
void FacPieceMoves(CommandMoves& moves, uint64_t passes) {
  moves.Call("oik");
  const std::size_t loop = moves.Enter("for");
  moves.Repeat(passes, [&] { moves.Call("mul"); });
  moves.Leave(loop);
}

// fac as called by a piece: Operate's search, the piece, the transposition.
void FacCallMoves(CommandMoves& moves, uint64_t passes) {
  const std::size_t fac = moves.Enter("fac");
  FacPieceMoves(moves, passes);
  moves.Leave(fac);
}

// The value of fac's loop for x, ending where a pass would fail.
LoopEnd FacLoop(LimbWork& w, int64_t x) {
  LoopEnd end;
  if (x <= 0) {
    end.value.assign(1, 1);
    return end;
  }
  Need(FactorialUpTo(w, static_cast<uint64_t>(x), end));
  return end;
}

// The failing pass of fac's loop and everything after it, on a stack that
// already holds the accumulator: the moves made so far are written back, the
// counter is pushed and the pass's text runs (its multiplication fails with
// the specified text); then the loop and the piece report as they would, and
// the nodes in `leave` (for's, then those of the calls around it) take their
// transpositions.
void FailFacPass(Machine& m, DataStack& stack, StackNode* counter, const CommandMoves& moves,
                 std::initializer_list<std::size_t> leave) {
  moves.Apply(m);
  Push(stack, counter);
  (void)m.ExecRPN(kFacPass, stack);
  m.Say(" in Ffor,");
  CommandMoves after(m);
  for (std::size_t node : leave) after.Leave(node);
  after.Apply(m);
  m.FailTrail(kPiecesFac[0], PositionAfter(kPiecesFac[0], "for", 1));
  m.Say(" in Ffac,");
}

// ---- fac ----

NativeRun Fac(Machine& m, DataStack& stack) {
  const int64_t x = CappedValue(NumOf(stack->D), m.engine().Base());
  LimbWork w(m.engine(),
             FactorialDigits(limbs::Radix::ForBase(m.engine().Base()),
                             x > 0 ? static_cast<uint64_t>(x) : 0),
             kFacBytesPerDigit);
  Need(w.reserved());
  const LoopEnd end = FacLoop(w, x);
  Fresh fresh(m, w);
  StackNode* acc = fresh.Entry(fresh.Record(end.value));
  BigNum* qm = end.passes > 0 ? fresh.Record(end.value) : nullptr;
  CommandMoves moves(m);
  if (end.fails) {
    StackNode* counter = fresh.Entry(fresh.Record(Small(end.passes + 1)));
    moves.Call("oik");
    const std::size_t loop = moves.Enter("for");
    moves.Repeat(end.passes, [&] { moves.Call("mul"); });
    fresh.Commit(FacSteps(end.passes));
    PopArguments(m, stack, 1);
    Push(stack, acc);
    m.PutRegister(QM, qm);
    w.EndReservation();
    FailFacPass(m, stack, counter, moves, {loop});
    return NativeRun::kFailed;
  }
  FacPieceMoves(moves, end.passes);
  fresh.Commit(FacSteps(end.passes));
  PopArguments(m, stack, 1);
  Push(stack, acc);
  if (qm != nullptr) m.PutRegister(QM, qm);
  moves.Apply(m);
  return NativeRun::kSucceeded;
}

// ---- ncr ----

// x! for x >= 2, 1 otherwise: what fac leaves for every x that fits.
LimbVector FacValue(LimbWork& w, int64_t x) {
  LimbVector v;
  Need(limbs::Factorial(v, x > 1 ? static_cast<uint64_t>(x) : 0, w.radix(), w.context()));
  return v;
}

// r! (n-r)! (a factor 1 for an argument below 2).
LimbVector FacProduct(LimbWork& w, int64_t r, int64_t d) {
  LimbVector v;
  Need(limbs::FactorialProduct(v, r > 1 ? static_cast<uint64_t>(r) : 0,
                               d > 1 ? static_cast<uint64_t>(d) : 0, w.radix(), w.context()));
  return v;
}

// ncr's three arguments of fac, in the order the piece calls it.
struct NcrArguments {
  int64_t x[3];
  Signed difference;  // n - r, exactly
};

// The piece's moves up to and including its calls of fac before the `nth`.
void NcrMovesBefore(CommandMoves& moves, int nth, const NcrArguments& args) {
  moves.Call("swp");
  moves.Call("dup");
  if (nth == 0) return;
  FacCallMoves(moves, FacPasses(args.x[0]));
  moves.Call("oik");
  moves.Call("dup");
  if (nth == 1) return;
  FacCallMoves(moves, FacPasses(args.x[1]));
  moves.Call("oik");
  moves.Call("oik");
  moves.Call("sub");
}

int64_t NcrStepsBefore(int nth, const NcrArguments& args) {
  constexpr int64_t kAtomsThroughFac[3] = {3, 7, 13};
  int64_t steps = 1 + kAtomsThroughFac[nth];
  for (int i = 0; i < nth; ++i) steps += FacSteps(FacPasses(args.x[i]));
  return steps;
}

// The state where the `nth` fac fails at a pass of its loop (`end`), built
// from the results of the earlier ones, then that pass run.
NativeRun NcrFails(Machine& m, DataStack& stack, LimbWork& w, int nth, const NcrArguments& args,
                   const LoopEnd& end) {
  Fresh fresh(m, w);
  StackNode* earlier[2] = {nullptr, nullptr};
  for (int i = 0; i < nth; ++i) earlier[i] = fresh.Entry(fresh.Record(FacValue(w, args.x[i])));
  StackNode* acc = fresh.Entry(fresh.Record(end.value));
  StackNode* counter = fresh.Entry(fresh.Record(Small(end.passes + 1)));
  BigNum* qm = fresh.Record(end.value);
  BigNum* qs = nth == 2 ? fresh.Record(args.difference) : nullptr;
  CommandMoves moves(m);
  NcrMovesBefore(moves, nth, args);
  const std::size_t fac = moves.Enter("fac");
  moves.Call("oik");
  const std::size_t loop = moves.Enter("for");
  moves.Repeat(end.passes, [&] { moves.Call("mul"); });
  fresh.Commit(NcrStepsBefore(nth, args) + FacSteps(end.passes));
  StackNode* r = stack;
  StackNode* n = stack->Next;
  DataStack below = n->Next;
  if (nth == 2) {
    PopArguments(m, stack, 2);
  } else {
    // The piece keeps the arguments' entries: r below n (swp), or n below
    // n! below r once n! is made.
    stack = below;
    Push(stack, nth == 0 ? r : n);
    if (nth == 1) Push(stack, earlier[0]);
    Push(stack, nth == 0 ? n : r);
  }
  if (nth == 2) {
    Push(stack, earlier[0]);
    Push(stack, earlier[1]);
    m.PutRegister(QS, qs);
  }
  Push(stack, acc);
  m.PutRegister(QM, qm);
  w.EndReservation();
  FailFacPass(m, stack, counter, moves, {loop, fac});
  m.FailTrail(kPiecesNcr[0], PositionAfter(kPiecesNcr[0], "fac", nth + 1));
  m.Say(" in Fncr,");
  return NativeRun::kFailed;
}

// n! div (r! (n-r)!) and its remainder, for arguments whose factorials fit:
// the binomial coefficient for 0 <= r <= n; otherwise n! and the product are
// equal or n! is the smaller.
void NcrQuotient(LimbWork& w, const NcrArguments& args, const LimbVector& product,
                 LimbVector& quotient, LimbVector& remainder) {
  const int64_t n = args.x[0], r = args.x[1];
  if (0 <= r && r <= n) {
    Need(limbs::Binomial(quotient, static_cast<uint64_t>(n), static_cast<uint64_t>(r),
                         w.radix(), w.context()));
    remainder.clear();
    return;
  }
  LimbVector whole = FacValue(w, n);
  const int order = CompareMagnitudes(whole, product);
  Need(order <= 0);
  quotient = order == 0 ? LimbVector{1} : LimbVector{};
  remainder = order == 0 ? LimbVector{} : std::move(whole);
}

// The digits of the largest number ncr's pieces hold: the largest of its
// factorials (their product is never longer: r! (n-r)! <= n! for
// 0 <= r <= n, and one factor is 1 otherwise).
uint64_t NcrDigits(int base, int64_t largest) {
  return FactorialDigits(limbs::Radix::ForBase(base),
                         largest > 0 ? static_cast<uint64_t>(largest) : 0);
}

// The bytes a digit ncr's pieces hold at once: those of a fac that fails,
// or those of the whole piece with its division.
unsigned NcrBytesPerDigit(int base, int64_t largest) {
  const bool fails = largest > 0 && !FactorialSurelyFits(limbs::Radix::ForBase(base),
                                                          static_cast<uint64_t>(largest));
  return fails ? kFacBytesPerDigit : kNcrBytesPerDigit;
}

NativeRun Ncr(Machine& m, DataStack& stack) {
  const int base = m.engine().Base();
  const BigNum* n = NumOf(stack->Next->D);
  const BigNum* r = NumOf(stack->D);
  const int64_t nv = CappedValue(n, base), rv = CappedValue(r, base);
  const int64_t largest = std::max({nv, rv, nv - rv});
  LimbWork w(m.engine(), NcrDigits(base, largest), NcrBytesPerDigit(base, largest));
  Need(w.reserved());
  NcrArguments args{{CappedValue(n, base), CappedValue(r, base), 0},
                    Difference(SignedOf(w, n), SignedOf(w, r), w.radix())};
  args.x[2] = CappedSigned(args.difference);
  for (int i = 0; i < 3; ++i) {
    if (args.x[i] <= 0 || FactorialSurelyFits(w.radix(), static_cast<uint64_t>(args.x[i]))) {
      continue;
    }
    const LoopEnd end = FacLoop(w, args.x[i]);
    if (end.fails) return NcrFails(m, stack, w, i, args, end);
  }
  const LimbVector product = FacProduct(w, args.x[1], args.x[2]);
  LimbVector quotient, remainder;
  NcrQuotient(w, args, product, quotient, remainder);
  Fresh fresh(m, w);
  BigNum* qs = fresh.Record(args.difference);
  BigNum* qm = fresh.Record(product);
  BigNum* qd = fresh.Record(quotient);
  BigNum* qr = fresh.Record(remainder);
  StackNode* top = fresh.Entry(fresh.Record(quotient));
  CommandMoves moves(m);
  NcrMovesBefore(moves, 2, args);
  FacCallMoves(moves, FacPasses(args.x[2]));
  moves.Call("mul");
  moves.Call("div");
  int64_t steps = kNcrSteps;
  for (int64_t x : args.x) steps += FacSteps(FacPasses(x));
  fresh.Commit(steps);
  PopArguments(m, stack, 2);
  Push(stack, top);
  m.PutRegister(QS, qs);
  m.PutRegister(QM, qm);
  m.PutRegister(QD, qd);
  m.PutRegister(QR, qr);
  moves.Apply(m);
  return NativeRun::kSucceeded;
}

}  // namespace

NativeRun NativeFac(Machine& m, DataStack& stack) {
  if (!Ready(m, {"oik", "for", "mul"}, 2)) return NativeRun::kUsePieces;
  return Attempt([&] { return Fac(m, stack); });
}

NativeRun NativeNcr(Machine& m, DataStack& stack) {
  if (!Ready(m, {"swp", "dup", "fac", "oik", "sub", "mul", "div", "for"}, 3)) {
    return NativeRun::kUsePieces;
  }
  return Attempt([&] { return Ncr(m, stack); });
}

}  // namespace quelbrim
