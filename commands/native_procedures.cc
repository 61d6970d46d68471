#include "commands/native_procedures.h"

#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/command_moves.h"
#include "commands/number_theory_pieces.h"
#include "engine/procedure_values.h"
#include "rpn/routine_support.h"

namespace quelbrim {
namespace {

using limbs::Limb;
using limbs::LimbVector;

// Unwinds a native routine that cannot finish (memory, interrupt, a case it
// leaves to the pieces) before it has changed anything.
struct GiveUp {};

void Need(bool ok) {
  if (!ok) throw GiveUp{};
}

void Need(limbs::Status s) { Need(s == limbs::Status::kOk); }

template <typename Body>
NativeRun Attempt(Body body) {
  try {
    return body();
  } catch (const GiveUp&) {
    return NativeRun::kUsePieces;
  } catch (const std::bad_alloc&) {
    return NativeRun::kUsePieces;
  }
}

bool Ready(Machine& m, std::initializer_list<std::string_view> names, int levels) {
  return !m.engine().Interrupted() && m.RoomToNest(levels) && BuiltinsInCharge(m, names);
}

// The 1-based position one past the `nth` (from 1) occurrence of `atom` in a
// piece, where the executor's trail puts its caret.
std::size_t PositionAfter(std::string_view piece, std::string_view atom, int nth) {
  std::size_t at = 0;
  for (int i = 0; i < nth; ++i) at = piece.find(atom, i == 0 ? 0 : at + 1);
  return at + atom.size() + 1;
}

// A signed number held as limbs.
struct Signed {
  LimbVector mag;
  int8_t sign = 0;
};

Signed SignedOf(const LimbWork& w, const BigNum* p) { return {w.Limbs(p), p->Sg}; }

LimbVector AddMagnitudes(const LimbVector& a, const LimbVector& b, const limbs::Radix& rx) {
  const LimbVector& big = a.size() >= b.size() ? a : b;
  const LimbVector& small = a.size() >= b.size() ? b : a;
  LimbVector r(big.size() + 1, 0);
  r.back() = limbs::Add(r.data(), big.data(), big.size(), small.data(), small.size(), rx);
  r.resize(limbs::Normalized(r.data(), r.size()));
  return r;
}

// a - b for |a| >= |b|.
LimbVector SubMagnitudes(const LimbVector& a, const LimbVector& b, const limbs::Radix& rx) {
  LimbVector r(a.size(), 0);
  (void)limbs::Sub(r.data(), a.data(), a.size(), b.data(), b.size(), rx);
  r.resize(limbs::Normalized(r.data(), r.size()));
  return r;
}

int CompareMagnitudes(const LimbVector& a, const LimbVector& b) {
  return limbs::CompareN(a.data(), a.size(), b.data(), b.size());
}

Signed Difference(const Signed& a, const Signed& b, const limbs::Radix& rx) {
  if (b.sign == 0) return a;
  if (a.sign == 0) return {b.mag, static_cast<int8_t>(-b.sign)};
  if (a.sign != b.sign) return {AddMagnitudes(a.mag, b.mag, rx), a.sign};
  const int order = CompareMagnitudes(a.mag, b.mag);
  if (order == 0) return {};
  if (order > 0) return {SubMagnitudes(a.mag, b.mag, rx), a.sign};
  return {SubMagnitudes(b.mag, a.mag, rx), static_cast<int8_t>(-a.sign)};
}

// Records and entries obtained before the state changes, so that handing
// them over cannot fail; whatever is not handed over is released.
class Fresh {
 public:
  Fresh(Machine& m, LimbWork& w) : m_(m), w_(w) {}
  ~Fresh() {
    for (BigNum*& p : records_) (void)m_.engine().Farr(p);
    for (StackNode* node : nodes_) {
      node->~StackNode();
      m_.heap().Return(node, sizeof(StackNode));
    }
  }
  Fresh(const Fresh&) = delete;
  Fresh& operator=(const Fresh&) = delete;

  BigNum* Record(const LimbVector& v, int8_t sign = 1) {
    BigNum* p = nullptr;
    records_.reserve(records_.size() + 1);
    Need(w_.Record(v, sign, p));
    records_.push_back(p);
    return p;
  }
  BigNum* Record(const Signed& v) { return Record(v.mag, v.sign); }
  // A new DataStack entry that will hold `num` (a record made here).
  StackNode* Entry(BigNum* num) {
    nodes_.reserve(nodes_.size() + 1);
    void* block = m_.heap().Obtain(sizeof(StackNode));
    Need(block != nullptr);
    auto* node = new (block) StackNode();
    node->Serial = m_.NewNodeSerial();
    nodes_.push_back(node);
    node->D.Sort = 'a';
    node->D.Num = num;
    return node;
  }
  // Everything made is about to be handed over. Steps are charged last:
  // when they do not fit the budget the pieces run (and stop where it ends).
  void Commit(int64_t steps) {
    Need(m_.ChargeSteps(steps));
    records_.clear();
    nodes_.clear();
  }

 private:
  Machine& m_;
  LimbWork& w_;
  std::vector<BigNum*> records_;
  std::vector<StackNode*> nodes_;
};

void Push(DataStack& stack, StackNode* node) {
  node->Next = stack;
  stack = node;
}

void PopArguments(Machine& m, DataStack& stack, int count) {
  for (int i = 0; i < count; ++i) (void)m.Pop(stack);
}

// Atoms the executor counts for each piece: the run itself and its atoms.
constexpr int64_t kFacSteps = 7, kFacPassSteps = 2;
constexpr int64_t kNcrSteps = 16;
constexpr int64_t kHcfSteps = 13, kHcfSwapSteps = 2, kHcfPassSteps = 5;
constexpr int64_t kFnSteps = 8, kFnPassSteps = 6;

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

LimbVector Small(uint64_t v) { return v == 0 ? LimbVector{} : LimbVector{v}; }

// ---- fac ----

NativeRun Fac(Machine& m, DataStack& stack) {
  LimbWork w(m.engine());
  const int64_t x = CappedValue(NumOf(stack->D), m.engine().Base());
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

// ---- #fn ----

NativeRun Fn(Machine& m, DataStack& stack) {
  LimbWork w(m.engine());
  const int64_t a = CappedValue(NumOf(stack->D), m.engine().Base());
  LoopEnd end;
  if (a <= 1) {
    end.value.assign(1, 1);
  } else {
    Need(FibonacciUpTo(w, static_cast<uint64_t>(a), end));
  }
  Fresh fresh(m, w);
  StackNode* below = fresh.Entry(fresh.Record(end.before));
  StackNode* top = fresh.Entry(fresh.Record(end.value));
  BigNum* qa = end.passes > 0 ? fresh.Record(end.value) : nullptr;
  CommandMoves moves(m);
  moves.Call("oik");
  const std::size_t loop = moves.Enter("for");
  moves.Repeat(end.passes, [&] {
    for (std::string_view name : {"pop", "dup", "oik", "add"}) moves.Call(name);
  });
  StackNode* counter = end.fails ? fresh.Entry(fresh.Record(Small(end.passes + 2))) : nullptr;
  fresh.Commit(kFnSteps + kFnPassSteps * static_cast<int64_t>(end.passes));
  PopArguments(m, stack, 1);
  Push(stack, below);
  Push(stack, top);
  if (qa != nullptr) m.PutRegister(QA, qa);
  if (!end.fails) {
    moves.Leave(loop);
    moves.Apply(m);
    return NativeRun::kSucceeded;
  }
  // The addition of this pass passes imax digits: run it as the loop would.
  moves.Apply(m);
  Push(stack, counter);
  (void)m.ExecRPN(kFnPass, stack);
  m.Say(" in Ffor,");
  CommandMoves after(m);
  after.Leave(loop);
  after.Apply(m);
  m.FailTrail(kPiecesFn[0], PositionAfter(kPiecesFn[0], "for", 1));
  return NativeRun::kFailed;
}

// ---- ncr ----

int64_t CappedSigned(const Signed& v) {
  constexpr int64_t kCapped = int64_t{1} << 40;
  int64_t mag = v.mag.empty() ? 0 : kCapped;
  if (v.mag.size() == 1 && v.mag[0] < static_cast<Limb>(kCapped)) {
    mag = static_cast<int64_t>(v.mag[0]);
  }
  return v.sign < 0 ? -mag : mag;
}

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

NativeRun Ncr(Machine& m, DataStack& stack) {
  LimbWork w(m.engine());
  const int base = m.engine().Base();
  const BigNum* n = NumOf(stack->Next->D);
  const BigNum* r = NumOf(stack->D);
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
  LimbWork w(m.engine());
  const BigNum* a = NumOf(stack->Next->D);
  const BigNum* b = NumOf(stack->D);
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

NativeRun NativeHcf(Machine& m, DataStack& stack) {
  if (!Ready(m, {"dup", "oik", "sub", "nol", "swp", "whl", "kio", "mod", "pop"}, 2)) {
    return NativeRun::kUsePieces;
  }
  return Attempt([&] { return Hcf(m, stack); });
}

NativeRun NativeFn(Machine& m, DataStack& stack) {
  if (!Ready(m, {"oik", "for", "pop", "dup", "add"}, 2)) return NativeRun::kUsePieces;
  return Attempt([&] { return Fn(m, stack); });
}

}  // namespace quelbrim
