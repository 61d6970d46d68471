// The arithmetic and comparison commands: floored division, the register
// deposits, cmp and mag, the shifts, and the failures with their texts.
#include <gmp.h>

#include <string>
#include <vector>

#include "tests/support/engine/gmp_oracle.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/quelbrim_process.h"

namespace quelbrim::testing {
namespace {

// Adds a view of all registers at once, so that a test can show both that a command wrote its own
// registers and that it left the others alone.
class ArithmeticTest : public MachineTest {
 protected:
  // The grouped forms of QA..QP.
  std::vector<std::string> Regs() {
    // Filled by register index, which gives the order that DepositCase::regs spells out; a change
    // of that order must be made in those rows too.
    std::vector<std::string> out;
    for (int i = 0; i < kQregCount; ++i) out.push_back(Reg(i));
    return out;
  }
};

// --- Floored division: every sign combination --------------------------

struct DivCase {
  // The operands are spelled as input, where a plus is not needed and commas may group the digits.
  // The results are spelled as shown by the machine: grouped, with a sign except on zero.
  const char* x;
  const char* y;
  const char* quot;  // floor(x / y)
  const char* rem;   // zero or the divisor's sign
};

// The parameter comes in through WithParamInterface because the fixture is already a
// ::testing::Test; TestWithParam would bring in that base a second time.
class FlooredDivisionTest : public ArithmeticTest,
                            public ::testing::WithParamInterface<DivCase> {};

// Both commands deposit quotient and remainder and differ only in which one they leave on the
// stack. For -7 and 2 the quotient is floor(-3.5) = -4 and the remainder -7 - (-4 * 2) = +1.
TEST_P(FlooredDivisionTest, DivLeavesQuotientModLeavesRemainder) {
  const DivCase& c = GetParam();
  MustRun(std::string(c.x) + " " + c.y + " div");
  EXPECT_EQ(Stack(), std::vector<std::string>{std::string("a ") + c.quot});
  EXPECT_EQ(Reg(QD), c.quot);
  EXPECT_EQ(Reg(QR), c.rem);

  // The quotient of the first run is still on the stack; without cls the exact comparison below
  // would see two entries.
  MustRun(std::string("cls ") + c.x + " " + c.y + " mod");
  EXPECT_EQ(Stack(), std::vector<std::string>{std::string("a ") + c.rem});
  EXPECT_EQ(Reg(QD), c.quot);
  EXPECT_EQ(Reg(QR), c.rem);
}

// The rows cover inexact and exact quotients, a zero dividend and a dividend smaller than the
// divisor. In the last one truncation would give -1,000,000,000,000 with remainder -1; flooring
// lowers the quotient by one and adds the divisor to the remainder, 1,000,000,000 - 1 =
// +999,999,999.
INSTANTIATE_TEST_SUITE_P(
    Signs, FlooredDivisionTest,
    ::testing::Values(DivCase{"7", "2", "+3", "+1"}, DivCase{"7", "-2", "-4", "-1"},
                      DivCase{"-7", "2", "-4", "+1"}, DivCase{"-7", "-2", "+3", "-1"},
                      DivCase{"6", "3", "+2", "0"}, DivCase{"-6", "3", "-2", "0"},
                      DivCase{"6", "-3", "-2", "0"}, DivCase{"-6", "-3", "+2", "0"},
                      DivCase{"0", "5", "0", "0"}, DivCase{"0", "-5", "0", "0"},
                      DivCase{"2", "7", "0", "+2"}, DivCase{"-2", "7", "-1", "+5"},
                      DivCase{"2", "-7", "-1", "-5"}, DivCase{"-2", "-7", "0", "-2"},
                      DivCase{"-1,000,000,000,000,000,000,001", "1,000,000,000",
                              "-1,000,000,000,001", "+999,999,999"}));

// The expected text is built from the GMP value. It serves as input as well, since the machine
// reads grouped digits with a leading sign.
std::string Grouped(mpz_srcptr v) { return ExpectedGroupedForm(v, 10); }

// Large operands of every sign against GMP's floored division.
TEST_F(ArithmeticTest, DivAndModAgreeWithFlooredDivisionOnLargeOperands) {
  gmp_randstate_t rand;
  gmp_randinit_default(rand);
  // A fixed seed gives the same operands on every run, so a failing round can be repeated.
  gmp_randseed_ui(rand, 20240601);
  mpz_t x, y, q, r;
  mpz_inits(x, y, q, r, nullptr);
  for (int round = 0; round < 60; ++round) {
    // The widths grow to at most 359 bits for x and 185 for y in round 59. The values are uniform
    // below the power of two, so they may be shorter, or even zero.
    mpz_urandomb(x, rand, 64 + 5 * round);
    mpz_urandomb(y, rand, 8 + 3 * round);
    // GMP's division stops the program on a zero divisor, so a zero drawn for y is replaced.
    if (mpz_sgn(y) == 0) mpz_set_ui(y, 3);
    // The signs run through a cycle of four rounds: +/+, -/+, +/-, -/-. The 60 rounds give 15 of
    // each.
    if (round % 2 == 1) mpz_neg(x, x);
    if (round % 4 >= 2) mpz_neg(y, y);
    mpz_fdiv_qr(q, r, x, y);
    // One mod is enough to check both results, because it deposits the quotient in QD as well as
    // the remainder in QR.
    MustRun("cls " + Grouped(x) + " " + Grouped(y) + " mod");
    EXPECT_EQ(Reg(QD), Grouped(q)) << Grouped(x) << " / " << Grouped(y);
    EXPECT_EQ(Reg(QR), Grouped(r)) << Grouped(x) << " / " << Grouped(y);
    EXPECT_EQ(StackBottomFirst(), Grouped(r));
  }
  mpz_clears(x, y, q, r, nullptr);
  gmp_randclear(rand);
}

// --- The register deposits ---------------------------------------------

struct DepositCase {
  const char* line;
  const char* top;
  // Every register afterwards, QA QS QM QD QR QP.
  std::vector<std::string> regs;
};

class DepositTest : public ArithmeticTest,
                    public ::testing::WithParamInterface<DepositCase> {};

// Registers not named by a command are expected to be zero, which works because each case starts
// on a new fixture. Comparing the whole list therefore also catches a deposit into a wrong
// register.
TEST_P(DepositTest, ResultGoesToTheStackAndItsRegisters) {
  const DepositCase& c = GetParam();
  MustRun(c.line);
  EXPECT_EQ(Stack(), std::vector<std::string>{std::string("a ") + c.top});
  EXPECT_EQ(Regs(), c.regs);
}

// A square root deposits like a division: 10 srt leaves 3 in QD and 10 - 3 * 3 = 1 in QR. The
// commands min, max, neg and abs write no register.
INSTANTIATE_TEST_SUITE_P(
    EachCommand, DepositTest,
    ::testing::Values(
        DepositCase{"2 3 add", "+5", {"+5", "0", "0", "0", "0", "0"}},
        DepositCase{"2 3 sub", "-1", {"0", "-1", "0", "0", "0", "0"}},
        DepositCase{"-4 5 mul", "-20", {"0", "0", "-20", "0", "0", "0"}},
        DepositCase{"7 -2 div", "-4", {"0", "0", "0", "-4", "-1", "0"}},
        DepositCase{"-7 2 mod", "+1", {"0", "0", "0", "-4", "+1", "0"}},
        DepositCase{"2 10 pow", "+1,024", {"0", "0", "0", "0", "0", "+1,024"}},
        DepositCase{"-3 3 pow", "-27", {"0", "0", "0", "0", "0", "-27"}},
        DepositCase{"0 0 pow", "+1", {"0", "0", "0", "0", "0", "+1"}},
        DepositCase{"10 srt", "+3", {"0", "0", "0", "+3", "+1", "0"}},
        DepositCase{"0 srt", "0", {"0", "0", "0", "0", "0", "0"}},
        DepositCase{"3 5 min", "+3", {"0", "0", "0", "0", "0", "0"}},
        DepositCase{"3 5 max", "+5", {"0", "0", "0", "0", "0", "0"}},
        DepositCase{"5 3 min", "+3", {"0", "0", "0", "0", "0", "0"}},
        DepositCase{"-5 -3 max", "-3", {"0", "0", "0", "0", "0", "0"}},
        DepositCase{"5 neg", "-5", {"0", "0", "0", "0", "0", "0"}},
        DepositCase{"0 neg", "0", {"0", "0", "0", "0", "0", "0"}},
        DepositCase{"-5 abs", "+5", {"0", "0", "0", "0", "0", "0"}},
        DepositCase{"5 abs", "+5", {"0", "0", "0", "0", "0", "0"}}));

// Sums at the edges of the short adder in every base: operands of up to
// fifteen digits and one more, sums that carry out of the top digit, and
// running sums whose records are reused or outgrown. The stack and QA both
// hold the sum.
TEST_F(ArithmeticTest, SumsAtTheShortAddersEdgesInEveryBase) {
  mpz_t x, y, sum, top;
  mpz_inits(x, y, sum, top, nullptr);
  for (int base = 2; base <= 16; ++base) {
    for (unsigned digits : {1U, 2U, 14U, 15U, 16U}) {
      mpz_ui_pow_ui(top, static_cast<unsigned long>(base), digits);
      mpz_sub_ui(x, top, 1);  // the largest of that many digits
      for (int step = 0; step < 3; ++step) {
        if (step == 0) mpz_set_ui(y, 1);
        if (step == 1) mpz_set(y, x);
        if (step == 2) mpz_tdiv_q_ui(y, top, static_cast<unsigned long>(base));
        mpz_add(sum, x, y);
        // The sum added again to y, into the record the first sum left.
        MustRun("cls " + std::to_string(base) + " bas " + Grouped(x) + " " + Grouped(y) +
                " add " + Grouped(y) + " add");
        mpz_add(sum, sum, y);
        const std::string expected = ExpectedGroupedForm(sum, base);
        EXPECT_EQ(Stack(), std::vector<std::string>{"a " + expected})
            << "base " << base << ", " << digits << " digits, step " << step;
        EXPECT_EQ(Reg(QA), expected) << "base " << base << ", " << digits << " digits";
        MustRun("10 bas");
      }
    }
  }
  mpz_clears(x, y, sum, top, nullptr);
}

// The second add overwrites QA while the first sum stays on the stack. If entry and register
// shared one number, the neg below would turn QA into -30.
TEST_F(ArithmeticTest, StackEntryAndRegisterAreSeparateCopies) {
  MustRun("2 3 add 10 20 add");
  EXPECT_EQ(StackBottomFirst(), "+5 +30");
  EXPECT_EQ(Reg(QA), "+30");
  MustRun("neg");  // changes the stack entry in place, not QA
  EXPECT_EQ(StackBottomFirst(), "+5 -30");
  EXPECT_EQ(Reg(QA), "+30");
}

// --- Failures ------------------------------------------------------------

struct FailCase {
  const char* line;
  const char* stack;  // bottom first, afterwards
  const char* text;   // the failure texts, in order
};

class ArithmeticFailureTest : public ArithmeticTest,
                              public ::testing::WithParamInterface<FailCase> {};

TEST_P(ArithmeticFailureTest, FailsWithItsTextAndLeavesTheStack) {
  const FailCase& c = GetParam();
  MustRun("7 2 div");  // QD = 3, QR = 1 must survive a failed division
  // Takes the quotient off the stack but leaves QD and QR as they are, so the stack compared below
  // holds only what the failing line left.
  MustRun("cls");
  EXPECT_FALSE(Run(c.line));
  EXPECT_EQ(StackBottomFirst(), c.stack);
  // Appending " fail in" pins the end of the failure texts: a further "in ..." after the expected
  // ones would not match.
  EXPECT_NE(ConsoleText().find(std::string(c.text) + " fail in"), std::string::npos)
      << ConsoleText();
  EXPECT_EQ(Reg(QD), "+3");
  EXPECT_EQ(Reg(QR), "+1");
}

// What stays on the stack depends on how far the command got. A negative shift count is already
// popped, so 5 -1 shl leaves 5, while a count too large to convert fails in PopLI with both
// entries in place. A zero does not excuse a negative count. The last two rows would each need
// 100,000,000 digits, 1 + 99,999,999 and 2 + 99,999,998, one more than the limit.
INSTANTIATE_TEST_SUITE_P(
    Refusals, ArithmeticFailureTest,
    ::testing::Values(
        FailCase{"5 0 div", "+5 0", " Divide: by 0, in Fdiv,"},
        FailCase{"5 0 mod", "+5 0", " Divide: by 0, in Fmod,"},
        FailCase{"2 -1 pow", "+2 -1", " Power: arg<0, in Fpow,"},
        FailCase{"2 99999999999 pow", "+2 +99,999,999,999", " AtoL: Overflow, in Fpow,"},
        FailCase{"-4 srt", "-4", " Root: of <0 !, in Fsrt,"},
        FailCase{"(a) 1 cmp", "a +1", " Fcmp: Sorts differ,"},
        FailCase{"1 (a) cmp", "+1 a", " Fcmp: Sorts differ,"},
        FailCase{"(a) /q1 cmp", "a q /q1", " Fcmp: Sorts differ,"},
        FailCase{"/q1 /q2 cmp", "q /q1 q /q2", " Fcmp: non-comparable Sort,"},
        FailCase{"5 -1 shl", "+5", " Fshl: negative count,"},
        FailCase{"0 -1 shl", "0", " Fshl: negative count,"},
        FailCase{"5 -1 shr", "+5", " Fshr: negative count,"},
        FailCase{"5 99999999999 shl", "+5 +99,999,999,999",
                 " AtoL: Overflow, in PopLI, in Fshl,"},
        FailCase{"5 99999999999 shr", "+5 +99,999,999,999",
                 " AtoL: Overflow, in PopLI, in Fshr,"},
        FailCase{"1 99999999 shl", "+1", " Fshl: overflow,"},
        FailCase{"12 99999998 shl", "+12", " Fshl: overflow,"}));

// --- cmp and mag ---------------------------------------------------------

struct CompareCase {
  const char* line;
  const char* result;
};

class CompareTest : public ArithmeticTest,
                    public ::testing::WithParamInterface<CompareCase> {};

TEST_P(CompareTest, LeavesACanonicalSign) {
  const CompareCase& c = GetParam();
  MustRun(c.line);
  // Must be an ASSERT: the lines below follow the top of the stack, which has to be there and be a
  // number.
  ASSERT_EQ(Stack(), std::vector<std::string>{std::string("a ") + c.result});
  const BigNum* r = m_.stack()->D.Num;
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(m_.engine().Check("cmp", r)) << ConsoleText();
  EXPECT_EQ(int32_t{r->Sz}, r->Sg == 0 ? 0 : 1);  // copied: the header is packed
  EXPECT_EQ(Regs(), std::vector<std::string>(kQregCount, "0"));  // no register written
}

// Texts are decided by the first differing character, so (b) is above (abc) although shorter; when
// one text is the start of the other, the shorter is below. With mag the signs are dropped first:
// -5 against 3 compares 5 with 3 and gives +1.
INSTANTIATE_TEST_SUITE_P(
    NumbersAndTexts, CompareTest,
    ::testing::Values(
        CompareCase{"3 3 cmp", "0"}, CompareCase{"-5 3 cmp", "-1"},
        CompareCase{"5 3 cmp", "+1"}, CompareCase{"-5 -7 cmp", "+1"},
        CompareCase{"0 0 cmp", "0"},
        CompareCase{"1,000,000,000,000,000,000 999,999,999,999,999,999 cmp", "+1"},
        CompareCase{"(abc) (abd) cmp", "-1"}, CompareCase{"(ab) (abc) cmp", "-1"},
        CompareCase{"(abc) (ab) cmp", "+1"}, CompareCase{"(b) (abc) cmp", "+1"},
        CompareCase{"(abc) (abc) cmp", "0"}, CompareCase{"() () cmp", "0"},
        CompareCase{"() (a) cmp", "-1"},
        // Character codes compare unsigned: 233 is above 'z'.
        CompareCase{"(\xe9) (z) cmp", "+1"}, CompareCase{"(A) (a) cmp", "-1"},
        CompareCase{"-5 3 mag", "+1"}, CompareCase{"-3 3 mag", "0"},
        CompareCase{"2 -7 mag", "-1"}, CompareCase{"0 0 mag", "0"}));

TEST_F(ArithmeticTest, CmpComparesBooleans) {
  const bool flags[][2] = {{false, true}, {true, false}, {true, true}};
  const char* results[] = {"a -1", "a +1", "a 0"};
  for (int i = 0; i < 3; ++i) {
    MustRun("cls");
    for (bool flag : flags[i]) {
      // The entries are built by hand, the first flag pushed first and so the left operand of cmp.
      // A failed push must end the test, or the next lines would change some other entry.
      ASSERT_TRUE(m_.PushEmpty(m_.stack()));
      m_.stack()->D.Sort = 'b';
      m_.stack()->D.Flag = flag;
    }
    MustRun("cmp");
    EXPECT_EQ(Stack(), std::vector<std::string>{results[i]});
  }
}

// --- Shifts --------------------------------------------------------------

struct ShiftCase {
  const char* line;
  const char* result;
};

class ShiftTest : public ArithmeticTest, public ::testing::WithParamInterface<ShiftCase> {};

TEST_P(ShiftTest, MovesDigits) {
  const ShiftCase& c = GetParam();
  MustRun(c.line);
  ASSERT_EQ(Stack(), std::vector<std::string>{std::string("a ") + c.result});
  EXPECT_TRUE(m_.engine().Check("shift", m_.stack()->D.Num)) << ConsoleText();
}

// A shift counts digits of the current base: 255 is FF in base 16 and becomes FF00, and 5 is 101
// in base 2 and becomes 10. Shifting right drops digits without flooring, so -17 1 shr gives -1
// where division by 10 would give -2. Once no digits are left, the result is a zero without a
// sign, however large the count.
INSTANTIATE_TEST_SUITE_P(
    Digitwise, ShiftTest,
    ::testing::Values(
        ShiftCase{"0 5 shl", "0"}, ShiftCase{"123 2 shl", "+12,300"},
        ShiftCase{"123 0 shl", "+123"}, ShiftCase{"-7 3 shl", "-7,000"},
        ShiftCase{"-17 1 shr", "-1"}, ShiftCase{"17 1 shr", "+1"},
        ShiftCase{"5 3 shr", "0"}, ShiftCase{"123 3 shr", "0"},
        ShiftCase{"-123 3 shr", "0"}, ShiftCase{"12345 2 shr", "+123"},
        ShiftCase{"12345 0 shr", "+12,345"}, ShiftCase{"0 3 shr", "0"},
        ShiftCase{"-123 2147483647 shr", "0"},
        ShiftCase{"16 bas 255 2 shl", "+F,F00"}, ShiftCase{"2 bas 5 1 shr", "+10"}));

TEST_F(ArithmeticTest, ShiftLeftUpToTheDigitLimit) {
  // The result has 1 + 99,999,998 = 99,999,999 digits, exactly the limit; one more place is
  // refused, as the failure cases show.
  MustRun("1 99999998 shl");
  const BigNum* p = m_.stack()->D.Num;
  EXPECT_EQ(int32_t{p->Sz}, imax);
  EXPECT_EQ(Ar(p)[imax], 1);
  EXPECT_EQ(Ar(p)[1], 0);
}

// --- Through the executable ---------------------------------------------

class ArithmeticConsoleTest : public ConsoleCaseTest {};

TEST_P(ArithmeticConsoleTest, ConsoleShowsExactly) { ExpectCase(); }

// These cases check what the user sees: the exact output and the exit status, 1 for a failed line.
// In the second row add leaves 5 in QA and mul leaves 20 in QM without touching QA, hence +20 +5
// +20.
INSTANTIATE_TEST_SUITE_P(
    Batch, ArithmeticConsoleTest,
    ::testing::Values(
        ConsoleCase{{"7 -2 div wts qr wts qd wrt"}, 0, "-4 -1 -4 \n"},
        ConsoleCase{{"2 3 add 4 mul wts qa wts qm wrt"}, 0, "+20 +5 +20 \n"},
        ConsoleCase{{"1 0 div"}, 1, TrailAtEnd(" Divide: by 0, in Fdiv,", "1 0 div")},
        ConsoleCase{{"-4 srt"}, 1, TrailAtEnd(" Root: of <0 !, in Fsrt,", "-4 srt")},
        ConsoleCase{{"2 -1 pow"}, 1, TrailAtEnd(" Power: arg<0, in Fpow,", "2 -1 pow")},
        ConsoleCase{{"(a) 1 cmp"}, 1, TrailAtEnd(" Fcmp: Sorts differ,", "(a) 1 cmp")},
        ConsoleCase{{"5 -1 shl"}, 1, TrailAtEnd(" Fshl: negative count,", "5 -1 shl")},
        ConsoleCase{{"5 -2 shr"}, 1, TrailAtEnd(" Fshr: negative count,", "5 -2 shr")},
        ConsoleCase{{"1 99999999 shl"}, 1, TrailAtEnd(" Fshl: overflow,", "1 99999999 shl")},
        // The failing atom in the middle: the caret under its blank.
        ConsoleCase{{"5 0 mod 1"}, 1,
                    " Divide: by 0, in Fmod, fail in\n** '5 0 mod 1' **\n**         ^ \n"}));

}  // namespace
}  // namespace quelbrim::testing
