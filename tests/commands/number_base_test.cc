// The base command: conversion of every number on the DataStack, in the
// Q-variables and in the registers through several bases and back, texts
// and names untouched, the rebuilt Ten, the refused arguments, and a change
// that runs out of memory at any allocation leaving everything as it was.
#include <string>
#include <vector>

#include "tests/support/engine/gmp_oracle.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/quelbrim_process.h"

namespace quelbrim::testing {
namespace {

class NumberBaseTest : public MachineTest {
 protected:
  int Base() { return m_.engine().Base(); }

  // A Datum's value independent of the base: numbers in decimal (read from
  // their digits by GMP, after checking the record in the current base),
  // everything else in its view form.
  std::string Value(const Datum& d) {
    if (d.Sort != 'a') return DatumView(m_, d);
    EXPECT_TRUE(m_.engine().Check("value", d.Num)) << ConsoleText();
    return "a " + ToMpz(d.Num, Base()).Decimal();
  }

  // Everything the machine holds: the stack top first, Q0..Q9, QA..QP.
  std::vector<std::string> Snapshot() {
    std::vector<std::string> out;
    for (StackNode* n = m_.stack(); n != nullptr; n = n->Next) out.push_back(Value(n->D));
    for (int i = 0; i < 10; ++i) out.push_back("Q" + Value(m_.Qstore(i)));
    for (int i = 0; i < kQregCount; ++i) {
      EXPECT_TRUE(m_.engine().Check("register", m_.Register(static_cast<Qreg>(i)))) << ConsoleText();
      out.push_back("R" + ToMpz(m_.Register(static_cast<Qreg>(i)), Base()).Decimal());
    }
    return out;
  }

  std::string TenValue() { return ToMpz(m_.engine().Ten(), Base()).Decimal(); }

  // Numbers, texts and names in all three places.
  void FillEveryPlace() {
    MustRun("2 3 add 10 -3 sub 12345678901 98765 mul -100 7 div 3 40 pow cls");
    MustRun("/q1 1,000,000,007 def /q2 (text 0123) def /q3 /q4 def /q4 -65,536 def");
    MustRun("/q9 -98,765,432,109,876,543,210,123 def");
    MustRun("(0123) 0 -1 255 123456789012345678901234567890 /q5 -4,096");
  }

  const std::vector<std::string> kFilled = {
      "a -4096", "q /q5", "a 123456789012345678901234567890", "a 255", "a -1", "a 0",
      "t 0123",
      "Qa 0", "Qa 1000000007", "Qt text 0123", "Qq /q4", "Qa -65536", "Qa 0", "Qa 0",
      "Qa 0", "Qa 0", "Qa -98765432109876543210123",
      "R5", "R13", "R1219320976657265", "R-15", "R5", "R12157665459056928801"};
};

TEST_F(NumberBaseTest, ConvertsEveryPlaceThroughSeveralBasesAndBack) {
  FillEveryPlace();
  ASSERT_EQ(Snapshot(), kFilled);
  for (int base : {16, 2, 7, 3, 16, 13, 10, 2, 10}) {
    MustRun(std::to_string(base) + " bas");
    EXPECT_EQ(Base(), base);
    EXPECT_EQ(Snapshot(), kFilled) << "base " << base;
    EXPECT_EQ(TenValue(), "10") << "base " << base;
  }
}

TEST_F(NumberBaseTest, DigitsFollowTheBase) {
  MustRun("255 -5 5 16 bas");
  EXPECT_EQ(Stack(), (std::vector<std::string>{"a +5", "a -5", "a +FF"}));
  MustRun("2 bas");
  EXPECT_EQ(Stack(), (std::vector<std::string>{"a +101", "a -101", "a +11,111,111"}));
  MustRun("10 bas");
  EXPECT_EQ(Stack(), (std::vector<std::string>{"a +5", "a -5", "a +255"}));
}

TEST_F(NumberBaseTest, LiteralsAfterAChange) {
  // Decimal literals keep their values through the rebuilt Ten; literals
  // with a leading 0 are read in the new base.
  MustRun("16 bas 1,000 0FF 255 -16 010");
  EXPECT_EQ(Stack(), (std::vector<std::string>{"a +10", "a -10", "a +FF", "a +FF",
                                               "a +3E8"}));
  MustRun("cls 2 bas 13 0101");
  EXPECT_EQ(Stack(), (std::vector<std::string>{"a +101", "a +1,101"}));
}

TEST_F(NumberBaseTest, SameBaseChangesNothing) {
  FillEveryPlace();
  MustRun("10 bas");
  EXPECT_EQ(Snapshot(), kFilled);
  MustRun("16 bas 16 bas");
  EXPECT_EQ(Snapshot(), kFilled);
}

TEST_F(NumberBaseTest, LargeNumbersConvertExactly) {
  Mpz expected;
  mpz_ui_pow_ui(expected, 7, 3000);
  Mpz negative;
  mpz_neg(negative, expected);
  MustRun("7 3000 pow dup neg");
  for (int base : {16, 3, 2, 11, 10}) {
    MustRun(std::to_string(base) + " bas");
    ASSERT_EQ(Stack().size(), 2u);
    EXPECT_EQ(ToMpz(m_.stack()->D.Num, base).Decimal(), negative.Decimal()) << base;
    EXPECT_EQ(ToMpz(m_.stack()->Next->D.Num, base).Decimal(), expected.Decimal()) << base;
    EXPECT_EQ(ToMpz(m_.Register(QP), base).Decimal(), expected.Decimal()) << base;
    // Equal numbers are converted once, but each place keeps a record of its own.
    EXPECT_NE(m_.stack()->Next->D.Num, m_.Register(QP));
  }
}

struct RefusalCase {
  const char* line;
  const char* text;
};

class BaseRefusalTest : public NumberBaseTest,
                        public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(BaseRefusalTest, KeepsTheBaseAndPopsTheArgument) {
  const RefusalCase& c = GetParam();
  FillEveryPlace();
  MustRun("16 bas");
  EXPECT_FALSE(Run(c.line));
  EXPECT_NE(ConsoleText().find(std::string(c.text) + " fail in"), std::string::npos)
      << ConsoleText();
  EXPECT_EQ(Base(), 16);
  EXPECT_EQ(Snapshot(), kFilled);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, BaseRefusalTest,
    ::testing::Values(RefusalCase{"17 bas", " Fbas arg 17 : "},
                      RefusalCase{"1 bas", " Fbas arg 1 : "},
                      RefusalCase{"0 bas", " Fbas arg 0 : "},
                      RefusalCase{"-16 bas", " Fbas arg -16 : "},
                      // The value's text is cut to ten characters.
                      RefusalCase{"-2147483648 bas", " Fbas arg -214748364 : "},
                      RefusalCase{"2147483647 bas", " Fbas arg 2147483647 : "}));

TEST_F(NumberBaseTest, AnArgumentBeyondAMachineIntegerStays) {
  MustRun("7");
  EXPECT_FALSE(Run("99999999999 bas"));
  EXPECT_NE(ConsoleText().find(" AtoL: Overflow, in Fbas, fail in"), std::string::npos)
      << ConsoleText();
  EXPECT_EQ(Stack(), (std::vector<std::string>{"a +99,999,999,999", "a +7"}));
  EXPECT_EQ(Base(), 10);
}

// Runs out of memory at each allocation of a change in turn (once, or from
// then on): every failure leaves the old base, Ten and every number as they
// were, with nothing leaked, until the change succeeds.
class BaseChangeOutOfMemoryTest : public NumberBaseTest,
                                  public ::testing::WithParamInterface<bool> {};

TEST_P(BaseChangeOutOfMemoryTest, FailsWholeOrSucceedsWhole) {
  const bool persistent = GetParam();
  FillEveryPlace();
  MustRun("7 1500 pow");  // a number cut in parts, of many chunks each
  const std::vector<std::string> before = Snapshot();
  Heap& heap = m_.heap();
  int failures = 0;
  for (int nth = 1;; ++nth) {
    ClearConsole();
    MustRun("16");
    const int64_t live = heap.LiveBlocks();
    heap.FailAt(nth, persistent);
    const bool ok = Run("bas");
    const bool injected = heap.InjectedFailureHappened();
    heap.StopFailing();
    if (ok) {
      EXPECT_FALSE(injected) << nth;
      break;
    }
    ++failures;
    ASSERT_TRUE(injected) << nth << "\n" << ConsoleText();
    EXPECT_NE(ConsoleText().find(" in Fbas, fail in"), std::string::npos)
        << nth << "\n" << ConsoleText();
    EXPECT_EQ(Base(), 10) << nth;
    EXPECT_EQ(TenValue(), "10") << nth;
    EXPECT_EQ(int32_t{m_.engine().Ten()->Sz}, 2) << nth;
    EXPECT_TRUE(m_.engine().InDigitSet('9')) << nth;
    EXPECT_FALSE(m_.engine().InDigitSet('A')) << nth;
    ASSERT_EQ(Snapshot(), before) << nth;
    // The argument is popped: its node and its record are released.
    EXPECT_EQ(heap.LiveBlocks(), live - 2) << nth;
  }
  EXPECT_GT(failures, 20);
  EXPECT_EQ(Base(), 16);
  EXPECT_EQ(Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(OnceAndFromThenOn, BaseChangeOutOfMemoryTest,
                         ::testing::Bool());

// --- Through the executable ---------------------------------------------

class NumberBaseConsoleTest : public ConsoleCaseTest {};

TEST_P(NumberBaseConsoleTest, ConsoleShowsExactly) { ExpectCase(); }

INSTANTIATE_TEST_SUITE_P(
    Batch, NumberBaseConsoleTest,
    ::testing::Values(
        ConsoleCase{{"255 16 bas dup str wrt wts", "10 bas wts"}, 0, "+FF+FF +255 \n"},
        ConsoleCase{{"/q1 -5 def 16 bas 1,000 q1 wts pop wts 2 bas var"}, 0,
                    "-5 +3E8  q[0..9] : 0 -1.0e2 0 0 0 0 0 0 0 0 \r\n"
                    " q asmdrp: 0 0 0 0 0 0 \n"},
        ConsoleCase{{"17 bas"}, 1, TrailAtEnd(" Fbas arg 17 : ", "17 bas")},
        ConsoleCase{{"1 bas"}, 1, TrailAtEnd(" Fbas arg 1 : ", "1 bas")},
        ConsoleCase{{"99999999999 bas"}, 1,
                    TrailAtEnd(" AtoL: Overflow, in Fbas,", "99999999999 bas")}));

}  // namespace
}  // namespace quelbrim::testing
