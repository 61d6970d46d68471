#include "commands/arithmetic.h"
#include "rpn/routine_support.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace quelbrim {
namespace {

using BinaryOp = bool (Engine::*)(const BigNum*, const BigNum*, BigNum*&);

// x op y into the register, then y popped and x replaced by a copy of the
// register. Nothing is popped when the engine refuses.
template <BinaryOp op>
bool IntoRegister(Machine& m, DataStack& stack, Qreg reg, std::string_view fail_text) {
  Engine& e = m.engine();
  const BigNum* x = NumOf(stack->Next->D);
  const BigNum* y = NumOf(stack->D);
  if (!m.Deposit(reg, [&](BigNum*& out) { return (e.*op)(x, y, out); }) || !m.Pop(stack) ||
      !m.CopyRegister(reg, stack->D.Num)) {
    return Fail(m, fail_text);
  }
  return true;
}

// div and mod: the floored quotient into QD and the remainder into QR, then
// y popped and x replaced by a copy of `shown`.
bool Divide(Machine& m, DataStack& stack, Qreg shown, std::string_view fail_text) {
  Engine& e = m.engine();
  const BigNum* x = NumOf(stack->Next->D);
  const BigNum* y = NumOf(stack->D);
  auto divide = [&](BigNum*& quot, BigNum*& rem) { return e.Divide(x, y, quot, rem); };
  if (!m.Deposit(QD, QR, divide) || !m.Pop(stack) || !m.CopyRegister(shown, stack->D.Num)) {
    return Fail(m, fail_text);
  }
  return true;
}

// min and max: the entry below keeps the number that `keep_lower` selects.
bool Select(Machine& m, DataStack& stack, bool keep_lower, std::string_view fail_text) {
  Datum& x = stack->Next->D;
  Datum& y = stack->D;
  int order = Engine::CmpNum(NumOf(x), NumOf(y));
  if (keep_lower ? order > 0 : order < 0) std::swap(x.Num, y.Num);
  if (!m.Pop(stack)) return Fail(m, fail_text);
  return true;
}

// The sign of x - y for two texts: bytes compared as unsigned codes over the
// common length, the shorter text smaller when it is a prefix of the other.
int CompareTexts(std::string_view x, std::string_view y) {
  std::size_t common = std::min(x.size(), y.size());
  int order = common == 0 ? 0 : std::memcmp(x.data(), y.data(), common);
  if (order == 0) order = x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
  return (order > 0) - (order < 0);
}

// cmp's result for two Datums, or false with the refusal written.
bool CompareDatums(Machine& m, const Datum& x, const Datum& y, int& r) {
  if (x.Sort != y.Sort) return Fail(m, " Fcmp: Sorts differ,");
  switch (x.Sort) {
    case 'a':
      r = Engine::CmpNum(NumOf(x), NumOf(y));
      return true;
    case 'b':
      r = static_cast<int>(x.Flag) - static_cast<int>(y.Flag);
      return true;
    case 't':
      r = CompareTexts(TextOf(x), TextOf(y));
      return true;
    default:
      return Fail(m, " Fcmp: non-comparable Sort,");
  }
}

// Pops y and makes the entry below the canonical number r (-1, 0 or +1).
// The new record is obtained first, so a failure to get it changes nothing.
bool ReplaceBySign(Machine& m, DataStack& stack, int r, std::string_view fail_text) {
  Engine& e = m.engine();
  OwnedNum sign(e);
  if (!e.Garr(sign.handle(), Sfix + 1)) return Fail(m, fail_text);
  BigNum* p = sign.get();
  p->Sg = static_cast<int8_t>(r);
  p->Sz = r != 0 ? 1 : 0;
  Ar(p)[1] = r != 0 ? 1 : 0;
  if (!m.Pop(stack)) return Fail(m, fail_text);
  Datum& x = stack->D;
  if (x.Sort == 't') m.FreeText(x.Txt);
  if (x.Sort == 'a' && !e.Farr(x.Num)) return Fail(m, fail_text);
  x.Sort = 'a';
  x.Num = sign.Release();
  return true;
}

// Pops the shift count; refuses a negative one (the count is already gone).
bool PopCount(Machine& m, DataStack& stack, int32_t& n, std::string_view fail_text,
              std::string_view negative_text) {
  if (!m.PopLI(n, stack)) return Fail(m, fail_text);
  if (n < 0) return Fail(m, negative_text);
  return true;
}

}  // namespace

bool Fadd(Machine& m, DataStack& stack) {
  // A loop's commonest add: two short numbers whose sum QA's record has room
  // for. The same steps as IntoRegister, with the sum's copy known short.
  if constexpr (!kFullCheckOfProvenResults) {
    Engine& e = m.engine();
    const BigNum* x = NumOf(stack->Next->D);
    const BigNum* y = NumOf(stack->D);
    if (m.Deposit(QA, [&](BigNum*& out) { return e.ShortPlus(x, y, out); })) {
      if (!m.Pop(stack) || !m.CopyShortSum(QA, stack->D.Num)) return Fail(m, " in Fadd,");
      return true;
    }
  }
  return IntoRegister<&Engine::PlusKeepingPacked>(m, stack, QA, " in Fadd,");
}

bool Fsub(Machine& m, DataStack& stack) {
  return IntoRegister<&Engine::Minus>(m, stack, QS, " in Fsub,");
}

bool Fmul(Machine& m, DataStack& stack) {
  return IntoRegister<&Engine::TimesKeepingPacked>(m, stack, QM, " in Fmul,");
}

bool Fdiv(Machine& m, DataStack& stack) { return Divide(m, stack, QD, " in Fdiv,"); }

bool Fmod(Machine& m, DataStack& stack) { return Divide(m, stack, QR, " in Fmod,"); }

bool Fpow(Machine& m, DataStack& stack) {
  Engine& e = m.engine();
  int32_t n = 0;
  const BigNum* x = NumOf(stack->Next->D);
  if (!e.AtoL(NumOf(stack->D), n) ||
      !m.Deposit(QP, [&](BigNum*& out) { return e.Power(x, n, out); }) || !m.Pop(stack) ||
      !m.CopyRegister(QP, stack->D.Num)) {
    return Fail(m, " in Fpow,");
  }
  return true;
}

bool Fsrt(Machine& m, DataStack& stack) {
  Engine& e = m.engine();
  const BigNum* x = NumOf(stack->D);
  auto root = [&](BigNum*& r, BigNum*& rem) { return e.Root(x, r, rem); };
  if (!m.Deposit(QD, QR, root) || !m.CopyRegister(QD, stack->D.Num)) {
    return Fail(m, " in Fsrt,");
  }
  return true;
}

bool Fneg(Machine&, DataStack& stack) {
  if (stack->D.Num != nullptr) Engine::Negate(stack->D.Num);
  return true;
}

bool Fabs(Machine&, DataStack& stack) {
  BigNum* p = stack->D.Num;
  if (p != nullptr && p->Sg < 0) p->Sg = 1;
  return true;
}

bool Fmin(Machine& m, DataStack& stack) { return Select(m, stack, true, " in Fmin,"); }

bool Fmax(Machine& m, DataStack& stack) { return Select(m, stack, false, " in Fmax,"); }

bool Fcmp(Machine& m, DataStack& stack) {
  int r = 0;
  if (!CompareDatums(m, stack->Next->D, stack->D, r)) return false;
  return ReplaceBySign(m, stack, r, " in Fcmp,");
}

bool Fmag(Machine& m, DataStack& stack) {
  int r = Engine::CmpMag(NumOf(stack->Next->D), NumOf(stack->D));
  return ReplaceBySign(m, stack, r, " in Fmag,");
}

bool Fshl(Machine& m, DataStack& stack) {
  int32_t n = 0;
  if (!PopCount(m, stack, n, " in Fshl,", " Fshl: negative count,")) return false;
  BigNum*& x = stack->D.Num;
  if (x == nullptr || x->Sg == 0 || n == 0) return true;
  if (static_cast<int64_t>(x->Sz) + n > imax) return Fail(m, " Fshl: overflow,");
  Engine& e = m.engine();
  OwnedNum shifted(e);
  if (!e.Garr(shifted.handle(), Sfix + x->Sz + n)) return Fail(m, " in Fshl,");
  BigNum* p = shifted.get();
  p->Sg = x->Sg;
  p->Sz = x->Sz + n;
  std::memset(Digits(p), 0, static_cast<std::size_t>(n));
  std::memcpy(Digits(p) + n, Digits(x), static_cast<std::size_t>(x->Sz));
  if (!e.Farr(x)) return Fail(m, " in Fshl,");
  x = shifted.Release();
  return true;
}

bool Fshr(Machine& m, DataStack& stack) {
  int32_t n = 0;
  if (!PopCount(m, stack, n, " in Fshr,", " Fshr: negative count,")) return false;
  BigNum* x = stack->D.Num;
  if (x == nullptr || n == 0) return true;
  if (x->Sz <= n) {
    x->Sz = 0;
  } else {
    std::memmove(Digits(x), Digits(x) + n, static_cast<std::size_t>(x->Sz - n));
    x->Sz -= n;
  }
  if (x->Sz == 0) x->Sg = 0;
  return true;
}

}  // namespace quelbrim
