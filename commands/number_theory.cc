#include "commands/number_theory.h"

#include <string_view>

#include "commands/native_procedures.h"
#include "commands/number_theory_pieces.h"
#include "commands/procedure_runner.h"

namespace quelbrim {
namespace {

// The pieces of each procedure, in order. Every blank is part of the code.

// The Bailey-Borwein-Plouffe series scaled by S: q0 = S, q1 the sum,
// q2 q4 q8 q9 = 2 4 8 16, q5 = 16^k, q3 the text of one term.
constexpr std::string_view kPiecesPi[] = {
    "(F_pi. ) wrt wln /q0 fed  /q1 0 def",
    "1 dup add dup /q2 fed  dup add dup /q4 fed",
    "  dup add dup /q8 fed  dup add     /q9 fed",
    "/q5 1 def",
    "/q3 (q8 mul inc  dup q0 q4 mul swp div swp  inc inc inc  dup q0 q2 mul swp div swp  inc dup q0 swp div swp  inc     q0 swp div  add add sub  q5 div) def",
    "(q3 exe  q1 add dup /q1 fed wrt wln /q5 q5 q9 mul def)  0 2 oik for",
};

// Gregorian Easter in Tondering's formulation: q0 = year ... q8 = day.
constexpr std::string_view kPiecesGe[] = {
    "/q0 fed",
    "/q1  q0 19 mod  def",
    "/q2  q0 100 div  def",
    "/q3  q2  q2 4 div sub  8 q2 mul 13 add 25 div sub  19 q1 mul  add  15 add  30 mod  def",
    "/q4  q3  q3 28 div  1  q3 28 div  29 q3 inc div  mul nop  21 q1 sub 11 div  mul    sub  mul  sub  def",
    "/q5  q0  q0 4 div  add q4 add  2 add  q2 sub  q2 4 div add  7 mod  def",
    "/q6  q4 q5 sub  def",
    "/q7  3  q6 40 add 44 div  add  def",
    "/q8  q6  28 add  31 q7 4 div mul sub  def",
    " q8  q7",
};

// Gregorian Easter in Richards' formulation: q0 = year ... q8 = day.
constexpr std::string_view kPiecesEg[] = {
    "/q0 fed",
    "/q1  q0 100 div  def",
    "/q2  q1 dup 4 div sub  def",
    "/q3  q0 19 mod  def",
    "/q4 15  19 q3 mul add  q2  add  q1  q1 17 sub 25 div sub  3 div  sub 30 mod  def",
    "/q5  q4  q3 11 q4 mul add 319 div  sub  def",
    "/q6  22 q5 add 140004 q0 sub q0 4 div sub q2 add q5 sub 7 mod  add  def",
    "/q7  3  q6 32 div  add  def",
    "/q8  1  q6 dec 31 mod  add  def",
    " q8  q7",
};

// Store the factors N4 N5 N6 and F9 itself; build F9 as 2^(2^9)+1 in q9.
constexpr std::string_view kF9Group1[] = {
    "(F_f9. Store constants: factors N4 N5 N6, N7=F9: ) wrt ",
    "/q4 2,424,833 def  "
        "/q5 7,455,602,825,647,884,208,337,395,736,200,454,918,783,366,342,657 def  "
        "/q6 741,640,062,627,530,801,524,787,141,901,937,474,059,940,781,097,519,023,905,821,316,144,415,759,504,705,008,092,818,711,693,940,737 def",
    "/q7 13,407,807,929,942,597,099,574,024,998,205,846,127,479,365,820,592,393,377,723,561,443,721,764,030,073,546,976,801,874,298,166,903,427,690,031,858,186,486,050,853,753,882,811,946,569,946,433,649,006,084,097 def  "
        "wln",
    "/q2 1 inc def  q2 inc dup mul pop",
    "(Calculate the Ninth Fermat Number, F9, as 2^(2^9)+1) wrt",
    "wln  /q9 q2 q2 qm pow pow inc wts def wln",
};

// F0..F9 computed one by one; the computed F9 against the stored one.
constexpr std::string_view kF9Group2[] = {
    "(Calculate F0..F9 independently as 2^(2^n)+1) wrt wln",
    "wrs (wts q2 swp pow q2 swp pow inc wrt wln) 0 9 for",
    "(Check Q9=F9 - discrepancy is ) wrt  q9 q7 cmp wrt",
};

// The product of the three factors against F9.
constexpr std::string_view kF9Group3[] = {
    "(Multiply the given factors of F9) wrt wln",
    "/q0  q4 q5 q6 mul mul  wts def wln",
    "(Check Q0=Q9 - discrepancy is ) wrt  q0 q9 cmp wrt",
};

// F9 divided by each factor, then by all three in turn.
constexpr std::string_view kF9Group4[] = {
    "(Divide F9 by each factor:) wrt wln",
    "/q8 ( div wrt wln (Remainder ) wrt qr wrt wln) def",
    "q9 (By N4: ) wrt q4 q8 exe",
    "q9 (By N5: ) wrt q5 q8 exe",
    "q9 (By N6: ) wrt q6 q8 exe",
    "(And by all three in turn:) wrt wln",
    "(F9 ) wrt q9 wts wln",
    "/q8 ( div wts wln (Remainder ) wrt qr wrt wln) def",
    "(By N4: ) wrt q4 q8 exe",
    "(By N5: ) wrt q5 q8 exe",
    "(By N6: ) wrt q6 q8 exe",
    "(Check Ans=1 - discrepancy is ) wrt  1 cmp wrt",
};

// Nine repeated integer square roots of F9 end at 2.
constexpr std::string_view kF9Group5[] = {
    "(Repeated Square Roots of F9 - slow) wrt wln",
    "(F9 ) wrt q9 wts wln  ",
    "(wrt srt wts wln) 1 9 for",
    "(Check Ans=2 - discrepancy is ) wrt 2 cmp wrt",
};

// #f9: the five groups in order, each followed by a checkpoint.
constexpr Pieces kPiecesF9[] = {kF9Group1, kF9Group2, kF9Group3, kF9Group4,
                                kF9Group5};

static_assert(PiecesFit(kPiecesFac) && PiecesFit(kPiecesNcr) &&
              PiecesFit(kPiecesHcf) && PiecesFit(kPiecesFn) &&
              PiecesFit(kPiecesPi) && PiecesFit(kPiecesGe) &&
              PiecesFit(kPiecesEg) && PiecesFit(kF9Group1) &&
              PiecesFit(kF9Group2) && PiecesFit(kF9Group3) &&
              PiecesFit(kF9Group4) && PiecesFit(kF9Group5));

// The identity of the top entry (0 for an empty stack): a new entry made at
// the address of a freed one is another entry all the same.
uint64_t TopIdentity(const StackNode* top) { return top != nullptr ? top->Serial : 0; }

// Each group leaves the DataStack as it found it when the engine works; a
// top entry other than the one #f9 began with marks a fault.
void F9Checkpoint(Machine& m, const StackNode* top, uint64_t start) {
  if (TopIdentity(top) != start) m.Say(" Stack Pointer changed, \a");
  m.console().SeeConsole();
}

}  // namespace

namespace {

// The native routine's outcome, or the pieces when it leaves them the work.
template <typename Pieces>
bool Natively(NativeRun run, Pieces pieces) {
  switch (run) {
    case NativeRun::kSucceeded:
      return true;
    case NativeRun::kFailed:
      return false;
    case NativeRun::kUsePieces:
      break;
  }
  return pieces();
}

// Whether n is 0 and r is 1 or -1: there the factorial code yields
// 0!/(1!*1!) = 1, although no combination of one object exists among none.
bool EmptySetOfOne(const StackNode* top) {
  const BigNum* r = top->D.Num;
  const BigNum* n = top->Next->D.Num;
  return n->Sg == 0 && r->Sz == 1 && Ar(r)[1] == 1;
}

bool NcrWith(Machine& m, DataStack& stack, bool native) {
  const bool empty_choice = EmptySetOfOne(stack);
  auto pieces = [&] { return RunPieces(m, stack, kPiecesNcr, " in Fncr,"); };
  if (!(native ? Natively(NativeNcr(m, stack), pieces) : pieces())) return false;
  if (!empty_choice) return true;
  // The quotient 1 becomes 0 with remainder 1: 1 = 0 * 1 + 1.
  Engine& e = m.engine();
  auto copy_of = [&e](const BigNum* value) {
    return [&e, value](BigNum*& out) { return e.Carr(value, out); };
  };
  if (!m.Deposit(QD, copy_of(Zero())) || !m.Deposit(QR, copy_of(One())) ||
      !e.Carr(Zero(), stack->D.Num)) {
    m.Say(" in Fncr,");
    return false;
  }
  return true;
}

}  // namespace

bool FfacPieces(Machine& m, DataStack& stack) {
  return RunPieces(m, stack, kPiecesFac, " in Ffac,");
}

bool FncrPieces(Machine& m, DataStack& stack) { return NcrWith(m, stack, false); }

bool FhcfPieces(Machine& m, DataStack& stack) {
  return RunPieces(m, stack, kPiecesHcf, " in Fhcf,");
}

bool F_fnPieces(Machine& m, DataStack& stack) { return RunPieces(m, stack, kPiecesFn); }

bool Ffac(Machine& m, DataStack& stack) {
  return Natively(NativeFac(m, stack), [&] { return FfacPieces(m, stack); });
}

bool Fncr(Machine& m, DataStack& stack) { return NcrWith(m, stack, true); }

bool Fhcf(Machine& m, DataStack& stack) {
  return Natively(NativeHcf(m, stack), [&] { return FhcfPieces(m, stack); });
}

bool F_fn(Machine& m, DataStack& stack) {
  return Natively(NativeFn(m, stack), [&] { return F_fnPieces(m, stack); });
}

bool F_pi(Machine& m, DataStack& stack) { return RunPieces(m, stack, kPiecesPi); }

bool F_ge(Machine& m, DataStack& stack) {
  return RunPieces(m, stack, kPiecesGe, " in F_ge,");
}

bool F_eg(Machine& m, DataStack& stack) {
  return RunPieces(m, stack, kPiecesEg, " in F_eg,");
}

bool F_f9(Machine& m, DataStack& stack) {
  const uint64_t start = TopIdentity(stack);
  for (Pieces group : kPiecesF9) {
    if (!RunPieces(m, stack, group)) break;
    F9Checkpoint(m, stack, start);
  }
  return true;
}

}  // namespace quelbrim
