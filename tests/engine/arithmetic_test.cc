// Addition, subtraction, multiplication, division, root and power on small
// operands whose results are known, their failure texts, output handles that
// are also operands, and interruption of the long loops.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "engine/errors.h"
#include "tests/support/engine/engine_fixture.h"

namespace quelbrim::testing {
namespace {

using EngineArithmetic = EngineTest;

// Operands and results in decimal; each case runs in bases 10, 2 and 16.
struct AddCase {
  // a and b go through D as decimal text, and the results are given as a + b and a - b, so one row
  // serves every base in the suite.
  const char* a;
  const char* b;
  const char* sum;
  const char* difference;
};

void PrintTo(const AddCase& c, std::ostream* os) { *os << c.a << " and " << c.b; }

class EngineAddSub : public EngineTest,
                    public ::testing::WithParamInterface<std::tuple<AddCase, int>> {};

TEST_P(EngineAddSub, PlusAndMinus) {
  const auto& [c, base] = GetParam();
  // The base is set before the first D call, because a record holds the digits of the base in
  // force when it is built.
  UseBase(base);
  Num a = D(c.a), b = D(c.b), sum = Empty(), difference = Empty();
  ASSERT_TRUE(engine_.Plus(a, b, sum.h())) << ConsoleText();
  ASSERT_TRUE(engine_.Minus(a, b, difference.h())) << ConsoleText();
  // The values are compared as records, not as text: the expected sum is decimal while G prints in
  // the current base, so 1000 would show as 3E8 in base 16.
  EXPECT_EQ(Engine::CmpNum(sum, D(c.sum)), 0) << c.a << " + " << c.b << " = " << G(sum);
  EXPECT_EQ(Engine::CmpNum(difference, D(c.difference)), 0)
      << c.a << " - " << c.b << " = " << G(difference);
  // Equal value is not enough; Check also looks at the form of the record that came back.
  EXPECT_TRUE(engine_.Check("Plus", sum));
  EXPECT_TRUE(engine_.Check("Minus", difference));
}

// Thirteen pairs in three bases give 39 tests. The last pair stresses borrowing: in base 16, 65536
// is 10000 and 65535 is FFFF, so their sum borrows through four places and leaves the single digit
// of -1.
INSTANTIATE_TEST_SUITE_P(
    Signs, EngineAddSub,
    ::testing::Combine(
        ::testing::Values(AddCase{"999", "1", "1000", "998"}, AddCase{"1", "1", "2", "0"},
                          AddCase{"0", "0", "0", "0"}, AddCase{"0", "5", "5", "-5"},
                          AddCase{"5", "0", "5", "5"}, AddCase{"1000", "1", "1001", "999"},
                          AddCase{"1", "1000", "1001", "-999"}, AddCase{"-7", "3", "-4", "-10"},
                          AddCase{"7", "-3", "4", "10"}, AddCase{"-7", "-3", "-10", "-4"},
                          AddCase{"-3", "-7", "-10", "4"}, AddCase{"12345", "-12345", "0", "24690"},
                          AddCase{"-65536", "65535", "-1", "-131071"}),
        ::testing::Values(10, 2, 16)));

// Sz has to follow the true length of the result: 999 + 1 grows to four digits, and 1000 - 1
// shrinks to three instead of keeping a leading zero.
TEST_F(EngineArithmetic, CarriesAndBorrowsSetTheDigitCount) {
  Num out = Empty();
  ASSERT_TRUE(engine_.Plus(N("0999"), N("01"), out.h()));
  EXPECT_EQ(int32_t{out.get()->Sz}, 4);
  ASSERT_TRUE(engine_.Minus(N("01000"), N("01"), out.h()));
  EXPECT_EQ(int32_t{out.get()->Sz}, 3);
  // The second operand has the larger magnitude here, so the digits come from 1000 - 1 and the
  // sign turns negative.
  ASSERT_TRUE(engine_.Minus(N("01"), N("01000"), out.h()));
  EXPECT_EQ(G(out), "-999");
  // Opposite numbers cancel to zero, whose record has sign 0 and no digits; a leftover sign or a
  // stored zero digit would fail here.
  ASSERT_TRUE(engine_.Plus(N("05"), N("-05"), out.h()));
  EXPECT_EQ(out.get()->Sg, 0);
  EXPECT_EQ(int32_t{out.get()->Sz}, 0);
  UseBase(2);
  // The carry is taken at the base, not at ten: 1 + 1 in base 2 is written 10.
  ASSERT_TRUE(engine_.Plus(N("01"), N("01"), out.h()));
  EXPECT_EQ(G(out), "+10");
}

// CmpNum orders by signed value and CmpMag by size alone, so -5 is below -3 for the first while it
// is above 3 for the second. Both give -1, 0 or 1.
TEST_F(EngineArithmetic, Comparisons) {
  EXPECT_EQ(Engine::CmpNum(N("-5"), N("-3")), -1);
  EXPECT_EQ(Engine::CmpNum(N("0"), N("-1")), 1);
  EXPECT_EQ(Engine::CmpNum(N("0"), Zero()), 0);
  EXPECT_EQ(Engine::CmpNum(N("-12"), N("-12")), 0);
  // The digit count decides before the digits do: 99 starts with the greater digit, yet it has two
  // digits against three and is smaller.
  EXPECT_EQ(Engine::CmpNum(N("099"), N("0100")), -1);
  EXPECT_EQ(Engine::CmpMag(N("-5"), N("03")), 1);
  EXPECT_EQ(Engine::CmpMag(N("-05"), N("05")), 0);
  // With equal lengths the first difference decides, and here it is in the last digit.
  EXPECT_EQ(Engine::CmpMag(N("0123"), N("0124")), -1);
}

TEST_F(EngineArithmetic, NegateFlipsTheSignInPlace) {
  Num a = N("07");
  Engine::Negate(a.get());
  EXPECT_EQ(G(a), "-7");
  Num z = N("0");
  // Zero has no negative form, so its sign must still be 0 after the flip.
  Engine::Negate(z.get());
  EXPECT_EQ(z.get()->Sg, 0);
}

TEST_F(EngineArithmetic, RoutinesAcceptTheSignOnlyRecord) {
  // The record Sg = -1, Sz = 0 that Divide makes for a moment.
  Num minus_nothing = Raw(-1, 0, {}, 11);
  // A sign of -1 with no digits has to count as zero: taking 1 from it gives -1, and adding -2
  // gives -2. A routine that tested Sg alone for zero would go on to work with digits that are not
  // there.
  Num out = Empty();
  ASSERT_TRUE(engine_.Minus(minus_nothing, One(), out.h()));
  EXPECT_EQ(G(out), "-1");
  ASSERT_TRUE(engine_.Plus(minus_nothing, N("-02"), out.h()));
  EXPECT_EQ(G(out), "-2");
}

// The same record is read as an operand and replaced as the result, so a routine must finish
// reading before it lets the old record go. The values form a chain: 123 doubles to 246, less 1000
// is -754, its square is 568,516, that squared is 323,210,442,256, and the root leads back to
// 568,516 with nothing left over.
TEST_F(EngineArithmetic, OutputHandleMayHoldAnOperand) {
  Num a = N("0123");
  ASSERT_TRUE(engine_.Plus(a, a, a.h()));
  EXPECT_EQ(G(a), "+246");
  ASSERT_TRUE(engine_.Minus(a, N("01000"), a.h()));
  EXPECT_EQ(G(a), "-754");
  ASSERT_TRUE(engine_.Times(a, a, a.h()));
  EXPECT_EQ(G(a), "+568,516");
  ASSERT_TRUE(engine_.Power(a, 2, a.h()));
  EXPECT_EQ(G(a), "+323,210,442,256");
  Num rem = Empty();
  ASSERT_TRUE(engine_.Root(a, a.h(), rem.h()));
  EXPECT_EQ(G(a), "+568,516");
  EXPECT_EQ(rem.get()->Sg, 0);
  Num b = N("-0999");
  // Both operands and the output are one record here, and the result is the zero record with no
  // sign or digits.
  ASSERT_TRUE(engine_.Minus(b, b, b.h()));
  EXPECT_EQ(b.get()->Sg, 0);
  EXPECT_EQ(int32_t{b.get()->Sz}, 0);
}

// Adding or subtracting zero leaves the value as it was, but the result must not share the
// operand's record: a later change in place, such as Negate, would then alter both.
TEST_F(EngineArithmetic, AResultEqualToAnOperandIsASeparateRecord) {
  Num a = N("05"), out = Empty();
  ASSERT_TRUE(engine_.Minus(a, Zero(), out.h()));
  EXPECT_NE(out.get(), a.get());
  ASSERT_TRUE(engine_.Plus(Zero(), a, out.h()));
  EXPECT_NE(out.get(), a.get());
  EXPECT_EQ(G(out), "+5");
}

// Sum and Dif work on operands of one sign; choosing between them by sign is left to the caller. A
// mixed pair such as 5 and -3 is a programming error, so it raises ProgramStop instead of
// returning false with a console text.
TEST_F(EngineArithmetic, OperandsOfDifferentSignsStopSumAndDif) {
  Num plus = N("05"), minus = N("-03"), out = Empty();
  auto message_of = [](auto operation) -> std::string {
    try {
      operation();
    } catch (const ProgramStop& stop) {
      // The text is copied into a std::string here, since the caught exception ends with the
      // handler.
      return stop.what();
    }
    return "no stop";
  };
  EXPECT_EQ(message_of([&] { (void)engine_.Sum(plus, minus, out.h()); }),
            "Runtime error 222 in Sum");
  EXPECT_EQ(message_of([&] { (void)engine_.Dif(plus, minus, out.h()); }),
            "Runtime error 223 in Dif");
  // The output was empty before both calls, and a stop must not leave a half-made result in it.
  EXPECT_EQ(out.get(), nullptr);
}

struct TimesCase {
  int base;
  const char* a;  // in the base
  const char* b;
  const char* product;  // grouped form
  // Digits expected in the product. Factors of m and n digits give m + n or one fewer: 99 times 99
  // is 9801 with four, 10 times 10 is 100 with three. A zero product has none.
  int32_t sz;
};

void PrintTo(const TimesCase& c, std::ostream* os) {
  *os << "base " << c.base << " " << c.a << " times " << c.b;
}

class EngineTimes : public EngineTest, public ::testing::WithParamInterface<TimesCase> {};

TEST_P(EngineTimes, LongMultiplication) {
  const TimesCase& c = GetParam();
  // The base comes first because the texts of the case are digits in that base.
  UseBase(c.base);
  Num out = Empty();
  ASSERT_TRUE(engine_.Times(N(c.a), N(c.b), out.h()));
  EXPECT_EQ(G(out), c.product);
  EXPECT_EQ(int32_t{out.get()->Sz}, c.sz);
}

// The largest digits give the largest carries: FFFF squared is FFFE0001, which fills all eight
// places. Zero is tried on either side with a negative partner, where a sign multiplied without
// care would give a negative zero.
INSTANTIATE_TEST_SUITE_P(
    Products, EngineTimes,
    ::testing::Values(TimesCase{10, "099", "099", "+9,801", 4}, TimesCase{10, "010", "010", "+100", 3},
                      TimesCase{10, "-03", "04", "-12", 2}, TimesCase{10, "-03", "-04", "+12", 2},
                      TimesCase{10, "0", "-04", "0", 0}, TimesCase{10, "-04", "0", "0", 0},
                      TimesCase{10, "0101", "0909", "+91,809", 5},
                      TimesCase{16, "0F", "0F", "+E1", 2}, TimesCase{16, "0FFFF", "0FFFF", "+FF,FE0,001", 8},
                      TimesCase{2, "011", "011", "+1,001", 4}));

// A record header claiming `sz` digits, for the size test that must not
// touch the digits.
Num Header(Engine& e, int32_t sz) {
  Num p(e);
  // Space is taken for one digit at most, whatever sz claims, so a size of 50,000,001 costs almost
  // nothing. Code that reads the digits of such a record would run past its block.
  EXPECT_TRUE(e.Garr(p.h(), Sfix + 1));
  p.get()->Sg = 1;
  p.get()->Sz = sz;
  return p;
}

// The expected pair satisfies a = quotient * b + remainder, with the remainder either zero or of
// the sign of b and smaller than b in magnitude.
struct DivideCase {
  int base;
  const char* a;  // in the base
  const char* b;
  const char* quotient;  // grouped forms
  const char* remainder;
};

void PrintTo(const DivideCase& c, std::ostream* os) {
  *os << "base " << c.base << " " << c.a << " by " << c.b;
}

class EngineDivide : public EngineTest, public ::testing::WithParamInterface<DivideCase> {};

TEST_P(EngineDivide, FlooredDivision) {
  const DivideCase& c = GetParam();
  UseBase(c.base);
  // Both outputs start with a record holding 1, so the call has to replace old results and not
  // just fill empty handles.
  Num a = N(c.a), b = N(c.b), q = N("01"), r = N("01");
  ASSERT_TRUE(engine_.Divide(a, b, q.h(), r.h())) << ConsoleText();
  EXPECT_EQ(G(q), c.quotient) << c.a << " div " << c.b;
  EXPECT_EQ(G(r), c.remainder) << c.a << " mod " << c.b;
  EXPECT_TRUE(engine_.Check("DivdQ", q));
  EXPECT_TRUE(engine_.Check("DivdR", r));
  // When a is smaller than b and the signs agree, the remainder equals a, as in 3 by 7. It must
  // still be a record of its own.
  EXPECT_NE(r.get(), a.get());
}

// Flooring rounds the quotient down, not toward zero: -7 by 2 gives -4 and +1, since -4 * 2 + 1 =
// -7, where truncation would give -3 and -1. With a smaller dividend, -3 by 7 gives -1 and +4 but
// -3 by -7 gives 0 and -3.
INSTANTIATE_TEST_SUITE_P(
    Signs, EngineDivide,
    ::testing::Values(DivideCase{10, "07", "02", "+3", "+1"}, DivideCase{10, "-07", "02", "-4", "+1"},
                      DivideCase{10, "07", "-02", "-4", "-1"}, DivideCase{10, "-07", "-02", "+3", "-1"},
                      DivideCase{10, "06", "-03", "-2", "0"}, DivideCase{10, "-06", "03", "-2", "0"},
                      DivideCase{10, "03", "07", "0", "+3"}, DivideCase{10, "-03", "07", "-1", "+4"},
                      DivideCase{10, "03", "-07", "-1", "-4"}, DivideCase{10, "-03", "-07", "0", "-3"},
                      DivideCase{10, "0", "05", "0", "0"}, DivideCase{10, "0", "-05", "0", "0"},
                      DivideCase{10, "0100", "010", "+10", "0"}, DivideCase{10, "012", "0123", "0", "+12"},
                      DivideCase{10, "0123456789", "0123456789", "+1", "0"},
                      DivideCase{10, "01000000000000", "07", "+142,857,142,857", "+1"},
                      DivideCase{16, "0FF", "0F", "+11", "0"}, DivideCase{2, "0111", "010", "+11", "+1"},
                      DivideCase{2, "-0111", "010", "-100", "+1"}));

// The fields are read directly: 100 by 10 leaves nothing, and that must be sign 0 with a count of
// 0, not a run of stored zero digits.
TEST_F(EngineArithmetic, ZeroRemainderIsTheZeroRecord) {
  Num q = Empty(), r = Empty();
  ASSERT_TRUE(engine_.Divide(N("0100"), N("010"), q.h(), r.h()));
  EXPECT_EQ(r.get()->Sg, 0);
  EXPECT_EQ(int32_t{r.get()->Sz}, 0);
}

// The root is rounded down, so a = root * root + remainder, and the remainder lies between 0 and
// twice the root.
struct RootCase {
  int base;
  const char* a;  // in the base
  const char* root;
  const char* remainder;
};

void PrintTo(const RootCase& c, std::ostream* os) { *os << "base " << c.base << " " << c.a; }

class EngineRoot : public EngineTest, public ::testing::WithParamInterface<RootCase> {};

TEST_P(EngineRoot, RootAndRemainder) {
  const RootCase& c = GetParam();
  UseBase(c.base);
  // The handles hold 1 beforehand, so a root or remainder that was not written would show up as +1
  // in most cases.
  Num root = N("01"), rem = N("01");
  ASSERT_TRUE(engine_.Root(N(c.a), root.h(), rem.h())) << ConsoleText();
  EXPECT_EQ(G(root), c.root) << c.a;
  EXPECT_EQ(G(rem), c.remainder) << c.a;
}

// Numbers just below a square give the largest remainder: 99 is 9 * 9 + 18, and 9,999,999,999 is
// 99,999 squared plus 199,998. In base 2, 1000 is eight, with root 10 and remainder 100, that is
// two and four.
INSTANTIATE_TEST_SUITE_P(
    Roots, EngineRoot,
    ::testing::Values(RootCase{10, "0", "0", "0"}, RootCase{10, "01", "+1", "0"},
                      RootCase{10, "02", "+1", "+1"}, RootCase{10, "099", "+9", "+18"},
                      RootCase{10, "0100", "+10", "0"}, RootCase{10, "09801", "+99", "0"},
                      RootCase{10, "012345", "+111", "+24"},
                      RootCase{10, "09999999999", "+99,999", "+199,998"},
                      RootCase{16, "0FF", "+F", "+1E"}, RootCase{2, "01000", "+10", "+100"},
                      RootCase{2, "011", "+1", "+10"}));

struct PowerCase {
  int base;
  const char* a;  // in the base
  // The exponent is a plain integer and does not depend on the base.
  int32_t n;
  const char* power;
};

void PrintTo(const PowerCase& c, std::ostream* os) {
  *os << "base " << c.base << " " << c.a << " to " << c.n;
}

class EnginePower : public EngineTest, public ::testing::WithParamInterface<PowerCase> {};

TEST_P(EnginePower, SquareAndMultiply) {
  const PowerCase& c = GetParam();
  UseBase(c.base);
  Num out = N("01");
  ASSERT_TRUE(engine_.Power(N(c.a), c.n, out.h())) << ConsoleText();
  EXPECT_EQ(G(out), c.power) << c.a << "^" << c.n;
}

// An exponent of 0 gives 1 even for 0. The power of -1 to 2,147,483,647 needs about 31 squarings,
// while multiplying step by step would take two billion rounds; the odd exponent keeps the sign
// negative.
INSTANTIATE_TEST_SUITE_P(
    Powers, EnginePower,
    ::testing::Values(PowerCase{10, "0123", 0, "+1"}, PowerCase{10, "0", 0, "+1"},
                      PowerCase{10, "0", 7, "0"}, PowerCase{10, "-02", 3, "-8"},
                      PowerCase{10, "-02", 2, "+4"}, PowerCase{10, "02", 10, "+1,024"},
                      PowerCase{10, "-01", 2'147'483'647, "-1"},
                      PowerCase{10, "03", 40, "+12,157,665,459,056,928,801"},
                      PowerCase{2, "010", 10, "+10,000,000,000"}, PowerCase{16, "0F", 2, "+E1"}));

// Every refusal of an arithmetic routine: its text, no block kept, and both
// output handles still holding their records; a refusal that comes before
// any memory is needed takes none.
using Maker = Num (*)(Engine&);
using Operation = bool (*)(Engine&, const BigNum*, const BigNum*, BigNum*&, BigNum*&);

// The table is built before there is an engine, so it holds functions that make the operands
// later, inside the test. The lambdas capture nothing, which lets them convert to these plain
// function pointers.
struct Refusal {
  const char* name;
  Maker a;
  Maker b;
  Operation op;
  const char* text;
  // True where the refusal must come from signs, sizes or the exponent alone; false leaves the
  // allocation count unchecked.
  bool before_any_memory;
};

Num Small(Engine& e, const char* text) {
  Num n(e);
  EXPECT_TRUE(e.StoA(text, n.h()));
  return n;
}

// A record of sz digits `digit`.
Num Repeated(Engine& e, int32_t sz, uint8_t digit) {
  Num n(e);
  EXPECT_TRUE(e.Garr(n.h(), sz + Sfix));
  n.get()->Sg = 1;
  n.get()->Sz = sz;
  // The digits are really written, unlike those of Header, because the multiplication by 9 has to
  // run through them to find the final carry.
  std::memset(Digits(n.get()), digit, static_cast<std::size_t>(sz));
  return n;
}

// The first row claims 100,000,001 digits in total and must be refused from the sizes alone, as
// its operands have no digits to read. Rows whose operation ignores b supply an empty Num for it.
const Refusal kRefusals[] = {
    {"TimesOverSize", [](Engine& e) { return Header(e, 50'000'001); },
     [](Engine& e) { return Header(e, 50'000'000); },
     [](Engine& e, const BigNum* a, const BigNum* b, BigNum*& o, BigNum*&) { return e.Times(a, b, o); },
     " Times: OverSize,", true},
    // imax nines times 9: the digit counts add up to imax + 1 and the
    // product needs that last digit.
    {"TimesOverCarry", [](Engine& e) { return Repeated(e, imax, 9); },
     [](Engine& e) { return Small(e, "09"); },
     [](Engine& e, const BigNum* a, const BigNum* b, BigNum*& o, BigNum*&) { return e.Times(a, b, o); },
     " Times: OverCarry,", false},
    {"DivisionByZero", [](Engine& e) { return Small(e, "05"); }, [](Engine& e) { return Num(e); },
     [](Engine& e, const BigNum* a, const BigNum*, BigNum*& q, BigNum*& r) {
       // The divisor is the engine's zero record, not b.
       return e.Divide(a, Zero(), q, r);
     },
     " Divide: by 0,", true},
    {"RootOfANegativeNumber", [](Engine& e) { return Small(e, "-04"); },
     [](Engine& e) { return Num(e); },
     [](Engine& e, const BigNum* a, const BigNum*, BigNum*& s, BigNum*& r) { return e.Root(a, s, r); },
     " Root: of <0 !,", true},
    {"PowerWithNegativeExponent", [](Engine& e) { return Small(e, "02"); },
     [](Engine& e) { return Num(e); },
     [](Engine& e, const BigNum* a, const BigNum*, BigNum*& o, BigNum*&) { return e.Power(a, -1, o); },
     " Power: arg<0,", true},
    // a has 50,000,001 digits: a^2 cannot fit, and the squaring says so
    // before it takes memory for the product.
    {"PowerBeyondImaxDigits", [](Engine& e) { return Repeated(e, 50'000'001, 1); },
     [](Engine& e) { return Num(e); },
     [](Engine& e, const BigNum* a, const BigNum*, BigNum*& o, BigNum*&) { return e.Power(a, 2, o); },
     " Times: OverSize, in Power,", false},
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class EngineRefusal : public EngineTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(EngineRefusal, KeepsTheOutputs) {
  const Refusal& c = GetParam();
  // The operands and both outputs are made before the counters are read, so their own blocks do
  // not disturb the comparison.
  Num a = c.a(engine_), b = c.b(engine_);
  Num first = N("07"), second = N("02");
  const BigNum* first_before = first.get();
  const BigNum* second_before = second.get();
  const int64_t live = engine_.heap().LiveBlocks();
  const int64_t allocations = engine_.heap().Allocations();
  ClearConsole();
  EXPECT_FALSE(c.op(engine_, a, b, first.h(), second.h()));
  // The routine that fails writes its name and reason, and a caller passing the failure on adds
  // its own name, as in " Times: OverSize, in Power,".
  EXPECT_EQ(ConsoleText(), c.text);
  EXPECT_EQ(engine_.heap().LiveBlocks(), live);
  if (c.before_any_memory) {
    // Equal live blocks would also result from taking a block and giving it back; the running
    // count of allocations tells the two apart.
    EXPECT_EQ(engine_.heap().Allocations(), allocations);
  }
  // An unchanged pointer shows that the handle was not redirected, and the text below shows that
  // the record was not overwritten in place.
  EXPECT_EQ(first.get(), first_before);
  EXPECT_EQ(second.get(), second_before);
  EXPECT_EQ(G(first), "+7");
  EXPECT_EQ(G(second), "+2");
}

INSTANTIATE_TEST_SUITE_P(Refusals, EngineRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& param_info) {
                           // The row's name becomes part of the test name, so it must be unique
                           // and made of letters and digits.
                           return std::string(param_info.param.name);
                         });

// A request to interrupt makes the long loops stop with the interruption
// text; nothing leaks and the outputs keep their records.
TEST_F(EngineArithmetic, InterruptionStopsTheLongLoops) {
  // Operands of 18 and 9 digits are enough, as the request is already pending when a loop starts.
  Num a = N("0123456789123456789"), b = N("0987654321");
  Num out = N("01"), other = N("02");
  const int64_t live = engine_.heap().LiveBlocks();
  // The trail lists the routines from the inside out: Divide works through Divd, and Power through
  // Times.
  struct Run {
    const char* trail;
    bool (*call)(Engine&, const BigNum*, const BigNum*, BigNum*&, BigNum*&);
  };
  const Run runs[] = {
      {" Break: interrupted, in Times,",
       [](Engine& e, const BigNum* x, const BigNum* y, BigNum*& o, BigNum*&) { return e.Times(x, y, o); }},
      {" Break: interrupted, in Divd, in Divide,",
       [](Engine& e, const BigNum* x, const BigNum* y, BigNum*& o, BigNum*& p) {
         return e.Divide(x, y, o, p);
       }},
      {" Break: interrupted, in Root,",
       [](Engine& e, const BigNum* x, const BigNum*, BigNum*& o, BigNum*& p) { return e.Root(x, o, p); }},
      {" Break: interrupted, in Times, in Power,",
       [](Engine& e, const BigNum* x, const BigNum*, BigNum*& o, BigNum*&) { return e.Power(x, 3, o); }},
  };
  for (const Run& run : runs) {
    engine_.RequestInterrupt();
    ClearConsole();
    EXPECT_FALSE(run.call(engine_, a, b, out.h(), other.h()));
    // The request is withdrawn before the checks and the next round, so that neither runs with an
    // interruption pending.
    engine_.ClearInterrupt();
    EXPECT_EQ(ConsoleText(), run.trail);
    EXPECT_EQ(engine_.heap().LiveBlocks(), live);
    EXPECT_EQ(G(out), "+1");
    EXPECT_EQ(G(other), "+2");
  }
}

}  // namespace
}  // namespace quelbrim::testing
