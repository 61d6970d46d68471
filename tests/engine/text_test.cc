// Text and machine-integer conversion: StoA, S10toA, LtoS, LtoA, AtoL and the
// grouped and short forms.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/engine/engine_fixture.h"

namespace quelbrim::testing {
namespace {

using EngineText = EngineTest;

// One text, the base to read it in, and a single expected string, which is compared with the
// grouped form on success and with the console text on failure.
struct StoACase {
  int base;
  const char* text;
  const char* result;  // grouped form, or the failure text
};

void PrintTo(const StoACase& c, std::ostream* os) {
  *os << "base " << c.base << " \"" << c.text << "\"";
}

class EngineStoA : public EngineTest, public ::testing::WithParamInterface<StoACase> {};

TEST_P(EngineStoA, ReadsTextInTheCurrentBase) {
  const StoACase& c = GetParam();
  UseBase(c.base);
  Num out = N("01");  // a failure must leave this record in place
  const BigNum* before = out.get();
  ClearConsole();
  // The outcome is not asserted by itself. A wrong one shows through the expected string, since a
  // grouped number cannot equal a failure text.
  bool ok = engine_.StoA(c.text, out.h());
  if (ok) {
    EXPECT_EQ(G(out), c.result) << c.text;
    EXPECT_EQ(ConsoleText(), "");
  } else {
    EXPECT_EQ(ConsoleText(), c.result) << c.text;
    EXPECT_EQ(out.get(), before);
  }
}

// Commas are skipped wherever they stand, a sign is taken only in front, and a text without digits
// reads as 0. Positions in the messages count from 1 and include leading zeros, so the 2 in 0102
// is at 4. Base 16 letters are read in either case and written in upper case.
INSTANTIATE_TEST_SUITE_P(
    Texts, EngineStoA,
    ::testing::Values(StoACase{10, "0", "0"}, StoACase{10, "", "0"}, StoACase{10, "-", "0"},
                      StoACase{10, ",,", "0"}, StoACase{10, "-0", "0"},
                      StoACase{10, "+000", "0"}, StoACase{10, "1,2,3", "+123"},
                      StoACase{10, "-01234567", "-1,234,567"},
                      StoACase{16, "0ff", "+FF"}, StoACase{16, "-0FfFf", "-F,FFF"},
                      StoACase{2, "01010", "+1,010"},
                      StoACase{10, "12a", " StoA: bad char \"a\" at 3,"},
                      StoACase{10, "1-2", " StoA: bad char \"-\" at 2,"},
                      StoACase{10, "12 ", " StoA: bad char \" \" at 3,"},
                      StoACase{2, "0102", " StoA: bad char \"2\" at 4,"},
                      StoACase{16, "0FG", " StoA: bad char \"G\" at 3,"},
                      StoACase{10, "--1", " StoA: bad char \"-\" at 2,"}));

// This text is longer than the 65,535 digits that fit the 65,546-byte record of a short one, so
// the block must follow the text's length: 70,000 + 11 = 70,011 bytes. Index 70,000 is the most
// significant digit.
TEST_F(EngineText, StoAReadsLongTextsUpToTheirLength) {
  std::string text(70'000, '7');
  Num out = N(text);
  EXPECT_EQ(int32_t{out.get()->Sz}, 70'000);
  EXPECT_EQ(int32_t{out.get()->Bytes}, 70'000 + Sfix);
  EXPECT_EQ(Ar(out.get())[70'000], 7);
}

// The text is one character over the limit, 100,000,000 ones, so the test needs about 100 MB for
// it alone. The refusal must leave no extra block behind and the old output intact.
TEST_F(EngineText, StoARefusesMoreThanImaxDigits) {
  std::string text(static_cast<std::size_t>(imax) + 1, '1');
  Num out = N("5");
  const int64_t live = engine_.heap().LiveBlocks();
  ClearConsole();
  EXPECT_FALSE(engine_.StoA(text, out.h()));
  EXPECT_EQ(ConsoleText(), " StoA: more than 99999999 digits,");
  EXPECT_EQ(engine_.heap().LiveBlocks(), live);
  EXPECT_EQ(G(out), "+5");
}

struct S10Case {
  const char* text;
  const char* result;  // grouped form in base 10, or the failure text
};

void PrintTo(const S10Case& c, std::ostream* os) { *os << "\"" << c.text << "\""; }

class EngineS10toA : public EngineTest, public ::testing::WithParamInterface<S10Case> {};

// A refused text must leave the old record itself in the handle, not an equal copy, hence the
// comparison of addresses.
TEST_P(EngineS10toA, ReadsDecimalText) {
  const S10Case& c = GetParam();
  Num out = N("42");
  const BigNum* before = out.get();
  ClearConsole();
  bool ok = engine_.S10toA(c.text, out.h());
  if (ok) {
    EXPECT_EQ(G(out), c.result) << c.text;
  } else {
    EXPECT_EQ(ConsoleText(), c.result) << c.text;
    EXPECT_EQ(out.get(), before);
  }
}

// 2147483648 is one past the largest int32_t, so the value cannot be collected in a signed 32-bit
// integer on the way. Unlike StoA, the failure text names neither the bad character nor its
// position.
INSTANTIATE_TEST_SUITE_P(
    Texts, EngineS10toA,
    ::testing::Values(S10Case{"1,000", "+1,000"}, S10Case{"-", "0"}, S10Case{"", "0"},
                      S10Case{"-0", "0"}, S10Case{"+7", "+7"}, S10Case{"-0012", "-12"},
                      S10Case{"2147483648", "+2,147,483,648"},
                      S10Case{"12x", " S10toA ?:"}, S10Case{"1-2", " S10toA ?:"},
                      S10Case{"--1", " S10toA ?:"}, S10Case{"1A", " S10toA ?:"}));

// Values are compared rather than texts, because one thousand is written 3E8 in base 16. The
// expected record comes from LtoA, a separate route from a machine integer. The second number lies
// within int32_t, so AtoL can bring it back whole.
TEST_F(EngineText, S10toAGivesTheSameValueInEveryBase) {
  for (int base = 2; base <= 16; ++base) {
    UseBase(base);
    Num thousand = D("1,000");
    Num expected(engine_);
    ASSERT_TRUE(engine_.LtoA(1000, expected.h()));
    EXPECT_EQ(Engine::CmpNum(thousand, expected), 0) << "base " << base;
    Num minus = D("-987654321");
    int32_t n = 0;
    ASSERT_TRUE(engine_.AtoL(minus, n));
    EXPECT_EQ(n, -987'654'321) << "base " << base;
  }
}

// S10toA("7") takes four blocks: the accumulator (a copy of Zero), the
// product by Ten (a copy of Zero again), the digit (LtoA) and the sum (a copy
// of the digit). Failing each names the step by its code.
TEST_F(EngineText, S10toAErrorCodesNameTheFailedStep) {
  // Indexed by nth - 1. Each text starts at the innermost routine and ends with S10toA's own mark.
  // That mark is needed to tell the steps apart, since three of the four fail inside Carr.
  const char* expected[] = {
      " Heap: in Garr, in Carr, in S10toA, ",
      " Heap: in Garr, in Carr, in Times, S10toA *:",
      " Heap: in Garr, in StoA, S10toA #:",
      " Heap: in Garr, in Carr, in Plus, S10toA +:",
  };
  Num out = N("42");
  const int64_t live = engine_.heap().LiveBlocks();
  for (int nth = 1; nth <= 4; ++nth) {
    // The count starts again each round, so round nth lets nth - 1 blocks through before one
    // fails. Blocks taken earlier in the round must be released as well, which the unchanged live
    // count shows.
    engine_.heap().FailAt(nth, false);
    ClearConsole();
    EXPECT_FALSE(engine_.S10toA("7", out.h()));
    EXPECT_EQ(ConsoleText(), expected[nth - 1]);
    EXPECT_EQ(G(out), "+42");
    EXPECT_EQ(engine_.heap().LiveBlocks(), live);
  }
  // Disarms the heap so that no later request in this test is made to fail.
  engine_.heap().StopFailing();
}

TEST_F(EngineText, LtoSWritesTheCurrentBase) {
  EXPECT_EQ(engine_.LtoS(0), "0");
  EXPECT_EQ(engine_.LtoS(-305), "-305");
  // The minimum is written as a subtraction because 2147483648 does not fit a 32-bit int. Its
  // magnitude has no positive int32_t either, so negating the argument in that type would
  // overflow.
  EXPECT_EQ(engine_.LtoS(-2'147'483'647 - 1), "-2147483648");
  UseBase(16);
  EXPECT_EQ(engine_.LtoS(255), "FF");
  EXPECT_EQ(engine_.LtoS(2'147'483'647), "7FFFFFFF");
  UseBase(2);
  std::string min = engine_.LtoS(-2'147'483'647 - 1);
  // 2^31 is a 1 and 31 zeros in binary; with the sign that makes 33 characters, the longest text
  // an int32_t can give.
  EXPECT_EQ(min, "-1" + std::string(31, '0'));
  EXPECT_EQ(min.size(), 33u);
}

// Minus one is a sign and the single digit 1 in each base; nothing of the machine's negative bit
// pattern may reach the record.
TEST_F(EngineText, LtoAOfMinusOneInEveryBase) {
  for (int base = 2; base <= 16; ++base) {
    UseBase(base);
    Num out(engine_);
    ASSERT_TRUE(engine_.LtoA(-1, out.h()));
    EXPECT_EQ(out.get()->Sg, -1);
    EXPECT_EQ(int32_t{out.get()->Sz}, 1);
    EXPECT_EQ(Ar(out.get())[1], 1);
  }
}

struct AtoLCase {
  int base;
  const char* text;  // in the current base
  bool ok;
  // Not looked at when ok is false.
  int32_t value;
};

void PrintTo(const AtoLCase& c, std::ostream* os) {
  *os << "base " << c.base << " " << c.text;
}

class EngineAtoL : public EngineTest, public ::testing::WithParamInterface<AtoLCase> {};

TEST_P(EngineAtoL, FitsTheSignedThirtyTwoBitRange) {
  const AtoLCase& c = GetParam();
  UseBase(c.base);
  Num a = N(c.text);
  // No case expects 12345, so an AtoL that reports success without storing a value is caught.
  int32_t n = 12345;
  ClearConsole();
  EXPECT_EQ(engine_.AtoL(a, n), c.ok) << c.text;
  if (c.ok) {
    EXPECT_EQ(n, c.value) << c.text;
    EXPECT_EQ(ConsoleText(), "");
  } else {
    EXPECT_EQ(ConsoleText(), " AtoL: Overflow,");
  }
}

// The range is lopsided: 2147483648 fits with a minus sign and overflows without one. The longer
// texts would expose silent wrapping: 10,000,000,000 reduced modulo 2^32 is 1,410,065,408, which
// would pass for a valid result.
INSTANTIATE_TEST_SUITE_P(
    Bounds, EngineAtoL,
    ::testing::Values(AtoLCase{10, "0", true, 0}, AtoLCase{10, "02147483647", true, 2'147'483'647},
                      AtoLCase{10, "-2147483648", true, -2'147'483'647 - 1},
                      AtoLCase{10, "02147483648", false, 0},
                      AtoLCase{10, "-2147483649", false, 0},
                      AtoLCase{10, "010000000000", false, 0},
                      AtoLCase{10, "-99999999999", false, 0},
                      AtoLCase{16, "07FFFFFFF", true, 2'147'483'647},
                      AtoLCase{16, "-080000000", true, -2'147'483'647 - 1},
                      AtoLCase{16, "080000000", false, 0},
                      AtoLCase{16, "0FFFFFFFFFFFFFFFFFFFF", false, 0},
                      AtoLCase{2, "-01", true, -1}));

// A sign outside -1 to 1 gets a character of its own instead of being taken for plus or minus.
TEST_F(EngineText, SignLetters) {
  EXPECT_EQ(Engine::SignChar(-1), '-');
  EXPECT_EQ(Engine::SignChar(0), '=');
  EXPECT_EQ(Engine::SignChar(1), '+');
  EXPECT_EQ(Engine::SignChar(2), static_cast<char>(241));
}

// One number, read and written in the same base, with its three expected forms.
struct FormCase {
  int base;
  const char* text;  // in the current base
  const char* grouped;
  const char* short_form;
  const char* plain;  // --plain: no commas, no + sign
};

void PrintTo(const FormCase& c, std::ostream* os) {
  *os << "base " << c.base << " " << c.text;
}

class EngineForms : public EngineTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(EngineForms, GroupedShortAndPlainForms) {
  const FormCase& c = GetParam();
  UseBase(c.base);
  Num a = N(c.text);
  EXPECT_EQ(engine_.GroupedForm(a), c.grouped);
  EXPECT_EQ(engine_.ShortForm(a), c.short_form);
  EXPECT_EQ(engine_.PlainForm(a), c.plain);
}

// The short form keeps two digits and cuts the rest without rounding: 999 gives 9.9e2, not 1.0e3.
// The exponent is the digit count less one, written in decimal even in base 2, where 1010 gives
// 1.0e3. A single digit gets no exponent.
INSTANTIATE_TEST_SUITE_P(
    Numbers, EngineForms,
    ::testing::Values(FormCase{10, "0", "0", "0", "0"}, FormCase{10, "05", "+5", "+5", "5"},
                      FormCase{10, "-012", "-12", "-1.2e1", "-12"},
                      FormCase{10, "050", "+50", "+5.0e1", "50"},
                      FormCase{10, "099", "+99", "+9.9e1", "99"},
                      FormCase{10, "0999", "+999", "+9.9e2", "999"},
                      FormCase{10, "01000", "+1,000", "+1.0e3", "1000"},
                      FormCase{10, "02424833", "+2,424,833", "+2.4e6", "2424833"},
                      FormCase{10, "01234567", "+1,234,567", "+1.2e6", "1234567"},
                      FormCase{10, "-0123456789012", "-123,456,789,012", "-1.2e11",
                               "-123456789012"},
                      FormCase{16, "0FFFF", "+F,FFF", "+F.Fe3", "FFFF"},
                      FormCase{2, "01010", "+1,010", "+1.0e3", "1010"}));

// Check rejects such a record as Sz xor Sg, but the forms must still show it, and the letter o
// keeps it apart from a proper 0.
TEST_F(EngineText, FormsOfRecordsWithASignButNoDigits) {
  Num p = Raw(-1, 0, {}, 12);
  EXPECT_EQ(G(p), "-o");
  EXPECT_EQ(engine_.ShortForm(p), "-o");
  EXPECT_EQ(engine_.PlainForm(p), "-o");
  Num q = Raw(1, 1, {12});  // a digit not below the base shows as '?'
  EXPECT_EQ(G(q), "+?");
}

// The text already on the console must survive, which shows that the writers append. The blank
// follows the last number too, so the expected line ends in one.
TEST_F(EngineText, WritersAppendTheFormAndOneBlank) {
  ClearConsole();
  console_.Append("x:");
  engine_.WriteNum(N("-01234"));
  engine_.WriteShort(N("01234"));
  engine_.WriteNum(Zero());
  EXPECT_EQ(ConsoleText(), "x:-1,234 +1.2e3 0 ");
}

}  // namespace
}  // namespace quelbrim::testing
