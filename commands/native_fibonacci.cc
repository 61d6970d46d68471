// #fn computed natively (commands/native_procedures.h): the pair by fast
// doubling, or the pass whose addition would pass imax digits.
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

// Atoms the executor counts for the piece and for each pass.
constexpr int64_t kFnSteps = 8, kFnPassSteps = 6;
// The most the pieces hold at once, in bytes a digit of F(a): the pair, the
// copy, the sum's record and the register's old and new records.
constexpr unsigned kFnBytesPerDigit = 8;

// ---- #fn ----

NativeRun Fn(Machine& m, DataStack& stack) {
  const int64_t a = CappedValue(NumOf(stack->D), m.engine().Base());
  LimbWork w(m.engine(),
             FibonacciDigits(limbs::Radix::ForBase(m.engine().Base()),
                             a > 0 ? static_cast<uint64_t>(a) : 0),
             kFnBytesPerDigit);
  Need(w.reserved());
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
  w.EndReservation();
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

}  // namespace

NativeRun NativeFn(Machine& m, DataStack& stack) {
  if (!Ready(m, {"oik", "for", "pop", "dup", "add"}, 2)) return NativeRun::kUsePieces;
  return Attempt([&] { return Fn(m, stack); });
}

}  // namespace quelbrim
