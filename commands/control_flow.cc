#include "commands/control_flow.h"
#include "rpn/routine_support.h"

#include <cstdint>
#include <string_view>

namespace quelbrim {
namespace {

// Takes the text out of the top Datum (which then owns nothing) and pops it.
// The guard owns the text from here on, whatever the pop does.
bool TakeTopText(Machine& m, DataStack& stack, OwnedText& text) {
  text.handle() = stack->D.Txt;
  stack->D.Txt = nullptr;
  return m.Pop(stack);
}

// The same for the top Datum's number.
bool TakeTopNum(Machine& m, DataStack& stack, OwnedNum& num) {
  num.handle() = stack->D.Num;
  stack->D.Num = nullptr;
  return m.Pop(stack);
}

// A loop whose text does nothing never reaches the executor's own check.
bool Interrupted(Machine& m) {
  if (!m.engine().Interrupted()) return false;
  m.Say(Engine::kInterruptText);
  return true;
}

// The value of a record as a machine integer when its magnitude is below
// 2^62 (so that counting one up cannot overflow); false otherwise.
bool MachineValue(const BigNum* p, unsigned base, int64_t& value) {
  constexpr int64_t kLimit = int64_t{1} << 62;
  int64_t magnitude = 0;
  for (int32_t i = p->Sz; i >= 1; --i) {
    if (magnitude > (kLimit - Ar(p)[i]) / static_cast<int64_t>(base)) return false;
    magnitude = magnitude * static_cast<int64_t>(base) + Ar(p)[i];
  }
  value = p->Sg < 0 ? -magnitude : magnitude;
  return true;
}

// for's test z <= y. While both are machine integers and the base stays
// the one they were read in, the test compares the integers, which count
// up with the counter's record; otherwise it compares the records.
class LoopTest {
 public:
  LoopTest(Engine& e, const BigNum* counter, const BigNum* upper)
      : engine_(e), base_(e.Base()) {
    counted_ = MachineValue(counter, base_, z_) && MachineValue(upper, base_, y_);
  }
  bool GoesOn(const BigNum* counter, const BigNum* upper) {
    if (counted_ && engine_.Base() == base_) return z_ <= y_;
    counted_ = false;
    return Engine::CmpNum(counter, upper) <= 0;
  }
  void CountedUp() { ++z_; }

 private:
  Engine& engine_;
  uint8_t base_;
  bool counted_ = false;
  int64_t z_ = 0;
  int64_t y_ = 0;
};

// for's counter, counted up by one a pass. The record is the loop's own:
// between passes only the loop reads it. Once a count has left it a positive
// number in a block of the size a fresh sum would have, only its units digit
// decides whether the next count stays in place (Increment's own test), so
// that test alone is made until a count takes the long road again.
// `bas` does not convert the counter: after the body changed the base, its
// digits are those of the base it was last counted in, perhaps digits the
// new base does not have, so that count is an unproven sum with the full
// Check.
class LoopCounter {
 public:
  explicit LoopCounter(const Engine& e) : digits_base_(e.Base()) {}
  bool CountUp(Engine& e, BigNum*& h) {
    if (e.Base() != digits_base_) return CountUpInNewBase(e, h);
    if (in_place_ && Ar(h)[1] + 1U < e.Base()) {
      ++Ar(h)[1];
      return true;
    }
    if (!e.Increment(h)) return false;
    in_place_ = e.CountsUpInPlace(h);
    return true;
  }

 private:
  bool CountUpInNewBase(Engine& e, BigNum*& h) {
    in_place_ = false;
    if (!e.PlusUnproven(h, One(), h)) return false;
    digits_base_ = e.Base();
    return true;
  }

  bool in_place_ = false;
  unsigned digits_base_;  // the base the counter's digits were made in
};

// The six conditionals: run the text when (sign of a == wanted_sign) equals
// `when`. Both operands are popped before the text runs.
bool Fiftf(Machine& m, DataStack& stack, int wanted_sign, bool when, bool& ran_ok) {
  OwnedText code(m);
  if (!TakeTopText(m, stack, code)) return Fail(m, " in Fiftf,");
  bool matches = NumOf(stack->D.Num)->Sg == wanted_sign;
  if (!m.Pop(stack)) return Fail(m, " in Fiftf,");
  ran_ok = matches != when || m.ExecRPN(code.View(), stack);
  return true;
}

bool Conditional(Machine& m, DataStack& stack, int wanted_sign, bool when,
                 std::string_view failure) {
  bool ran_ok = false;
  if (!Fiftf(m, stack, wanted_sign, when, ran_ok) || !ran_ok) return Fail(m, failure);
  return true;
}

}  // namespace

bool Fexe(Machine& m, DataStack& stack) {
  OwnedText code(m);
  if (!TakeTopText(m, stack, code) || !m.ExecRPN(code.View(), stack)) {
    return Fail(m, " in Fexe,");
  }
  return true;
}

bool Ffor(Machine& m, DataStack& stack) {
  Engine& e = m.engine();
  OwnedNum upper(e);
  OwnedNum counter(e);
  OwnedText code(m);
  if (!TakeTopNum(m, stack, upper) || !TakeTopNum(m, stack, counter) ||
      !TakeTopText(m, stack, code)) {
    return Fail(m, " in Ffor,");
  }
  if (counter.get() == nullptr && !e.Carr(Zero(), counter.handle())) {
    return Fail(m, " in Ffor,");
  }
  Machine::RepeatedText body(m, code.View());
  Machine::PackingLoop packing(m, body);
  LoopTest test(e, counter.get(), NumOf(upper.get()));
  LoopCounter count(e);
  while (test.GoesOn(counter.get(), NumOf(upper.get()))) {
    if (Interrupted(m) || !m.PushCopy(stack, counter.get()) || !body.Run(stack) ||
        !count.CountUp(e, counter.handle())) {
      return Fail(m, " in Ffor,");
    }
    test.CountedUp();
  }
  return true;
}

bool Fwhl(Machine& m, DataStack& stack) {
  OwnedText code(m);
  if (!TakeTopText(m, stack, code)) return Fail(m, " in Fwhl,");
  Machine::RepeatedText body(m, code.View());
  Machine::PackingLoop packing(m, body);
  for (;;) {
    if (stack == nullptr || stack->D.Sort != 'a') {
      return Fail(m, kWhlNoNumberText);
    }
    if (NumOf(stack->D.Num)->Sg == 0) return true;
    if (Interrupted(m) || !body.Run(stack)) {
      return Fail(m, " in Fwhl,");
    }
  }
}

bool Fif0(Machine& m, DataStack& stack) { return Conditional(m, stack, 0, true, " in Fif0,"); }
bool Fno0(Machine& m, DataStack& stack) { return Conditional(m, stack, 0, false, " in Fno0,"); }
bool FifL(Machine& m, DataStack& stack) { return Conditional(m, stack, -1, true, " in FifL,"); }
bool FnoL(Machine& m, DataStack& stack) { return Conditional(m, stack, -1, false, " in FnoL,"); }
bool FifG(Machine& m, DataStack& stack) { return Conditional(m, stack, 1, true, " in FifG,"); }
bool FnoG(Machine& m, DataStack& stack) { return Conditional(m, stack, 1, false, " in FnoG,"); }

bool Ftry(Machine& m, DataStack& stack) {
  if (!m.ExecRPN("", stack)) return Fail(m, " in Ftry,");
  return true;
}

}  // namespace quelbrim
