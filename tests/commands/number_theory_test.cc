// The number-theory procedures against GMP, the anonymous Gregorian Easter
// algorithm and known constants; and their Console commentary.
#include <gmp.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/engine/gmp_oracle.h"
#include "tests/support/machine_fixture.h"

namespace quelbrim::testing {
namespace {

// Builds the text Stack() shows for a number: the entry tag "a " and then the signed,
// comma-grouped decimal form. 120 becomes "a +120", while zero has no sign and becomes "a 0".
// Register reads through Reg() lack the tag, so those checks call ExpectedGroupedForm directly.
std::string Num(mpz_srcptr v) { return "a " + ExpectedGroupedForm(v, 10); }
std::string Num(long v) { return Num(Mpz(v)); }

// Writes everything the Console receives into one transcript: appended text
// as it is, a new line as '\n', the "See Console" notice as "{See Console}".
class TranscriptSink : public ConsoleSink {
 public:
  void Appended(std::string_view text) override { transcript.append(text); }
  void LineBegun() override { transcript += '\n'; }
  void Notice(std::string_view text) override {
    transcript += "{" + std::string(text) + "}";
  }
  // Text only ever accumulates here and nothing clears it, so each run to be compared needs a new
  // sink.
  std::string transcript;
};

class NumberTheoryTest : public MachineTest {
 protected:
  // Clears the DataStack before running the line, so the result holds only what the line itself
  // leaves. The vector has the top entry first, which is why expected pairs below list the top
  // value before the one under it.
  std::vector<std::string> StackAfter(const std::string& line) {
    MustRun("cls");
    MustRun(line);
    return Stack();
  }
};

// --- fac, ncr, hcf, #fn ----------------------------------------------------

TEST_F(NumberTheoryTest, FactorialMatchesGmp) {
  // 12! is the last factorial to fit 32 bits, and 21! the first to pass 64 bits. 0 checks the
  // empty product, 1.
  for (unsigned long x : {0UL, 1UL, 2UL, 5UL, 12UL, 21UL, 60UL, 150UL}) {
    Mpz expected;
    mpz_fac_ui(expected, x);
    EXPECT_EQ(StackAfter(std::to_string(x) + " fac"), std::vector<std::string>{Num(expected)})
        << x;
  }
  // Only the register matters here, so the stack is not cleared first. QM holds the product of the
  // last multiplication, 24 * 5 = 120.
  MustRun("5 fac");
  EXPECT_EQ(Reg(QM), "+120");
  // A negative argument is no error: no factor is multiplied in and the starting 1 remains. The
  // last value, minus 10^20, does not fit a 64-bit integer, so the sign must be handled without a
  // machine conversion failing.
  for (const char* x : {"-1", "-3", "-100000000000000000000"}) {
    EXPECT_EQ(StackAfter(std::string(x) + " fac"), std::vector<std::string>{"a +1"}) << x;
  }
}

TEST_F(NumberTheoryTest, BinomialCoefficientsMatchGmp) {
  for (unsigned long n = 0; n <= 14; ++n) {
    // r runs two past n, so the rows include coefficients that are 0. For n = 5, r = 7 the
    // factorials give 120 / 5040, which floors to 0.
    for (unsigned long r = 0; r <= n + 2; ++r) {
      Mpz expected;
      mpz_bin_uiui(expected, n, r);  // 0 when r > n
      EXPECT_EQ(StackAfter(std::to_string(n) + " " + std::to_string(r) + " ncr"),
                std::vector<std::string>{Num(expected)})
          << n << " " << r;
    }
  }
  Mpz big;
  mpz_bin_uiui(big, 100, 37);
  EXPECT_EQ(StackAfter("100 37 ncr"), std::vector<std::string>{Num(big)});
  // ncr ends with a division, so QD keeps the coefficient and QR the remainder. The remainder is 0
  // because r! * (n-r)! divides n! exactly.
  EXPECT_EQ(Reg(QD), ExpectedGroupedForm(big, 10));
  EXPECT_EQ(Reg(QR), "0");
  // With (-1)! taken as 1 this is 5! / (1 * 6!) = 120 / 720, and the floored quotient is 0.
  EXPECT_EQ(StackAfter("5 -1 ncr"), std::vector<std::string>{"a 0"});
  // No way to choose one object (or minus one) from none; the factorial
  // code alone would give 0!/(1!*1!) = 1 here.
  for (const char* line : {"0 1 ncr", "0 -1 ncr"}) {
    EXPECT_EQ(StackAfter(line), std::vector<std::string>{"a 0"}) << line;
    // The registers must agree with the result on the stack: quotient 0 and remainder 1, not the 1
    // and 0 that dividing 1 by 1 would leave.
    EXPECT_EQ(Reg(QD), "0");
    EXPECT_EQ(Reg(QR), "+1");
  }
}

TEST_F(NumberTheoryTest, HighestCommonFactorWithFlooredRemainders) {
  struct Case {
    const char* a;
    const char* b;
    long hcf;
  };
  // The signs are pinned exactly here: a pair with at least one negative member gives a negative
  // factor. A zero member gives the other number, and two zeros give 0. For 1071 and 462 the
  // remainders run 147, 21, 0, so the answer is 21.
  const Case cases[] = {
      {"12", "18", 6}, {"18", "12", 6}, {"7", "0", 7},    {"0", "7", 7},
      {"0", "0", 0},   {"-4", "6", -2}, {"4", "-6", -2},  {"-4", "-6", -2},
      {"17", "5", 1},  {"5", "5", 5},   {"1071", "462", 21},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StackAfter(std::string(c.a) + " " + c.b + " hcf"),
              std::vector<std::string>{Num(c.hcf)})
        << c.a << " " << c.b;
  }
}

TEST_F(NumberTheoryTest, HighestCommonFactorOfLargeNumbersMatchesGmp) {
  RandomNumbers random(TestSeed(5005));
  for (int i = 0; i < 12; ++i) {
    Mpz common = random.Next(10, 30, false);
    Mpz a = random.Next(10, 40, false);
    Mpz b = random.Next(10, 40, false);
    // Two unrelated random numbers mostly share only a tiny factor. Multiplying both by the same
    // number makes the gcd a multiple of it, so the result is large too. It can exceed that number
    // when a and b share more, so the expected value is computed afterwards.
    mpz_mul(a, a, common);
    mpz_mul(b, b, common);
    Mpz expected;
    mpz_gcd(expected, a, b);
    EXPECT_EQ(StackAfter(a.Decimal() + " " + b.Decimal() + " hcf"),
              std::vector<std::string>{Num(expected)})
        << a.Decimal() << " " << b.Decimal();
  }
}

// With either sign the result is the common factor up to its sign.
TEST_F(NumberTheoryTest, HighestCommonFactorOfSignedPairsIsTheGcdUpToSign) {
  std::mt19937 gen(77);
  std::uniform_int_distribution<long> value(-500, 500);
  for (int i = 0; i < 40; ++i) {
    const long a = value(gen), b = value(gen);
    // std::gcd never returns a negative value, so the result is compared with both g and -g. Had
    // both numbers been 0, the two would be the same text.
    const long g = std::gcd(a, b);
    const std::vector<std::string> got =
        StackAfter(std::to_string(a) + " " + std::to_string(b) + " hcf");
    EXPECT_TRUE(got == std::vector<std::string>{Num(g)} ||
                got == std::vector<std::string>{Num(-g)})
        << a << " " << b << " gave " << (got.empty() ? "nothing" : got[0]);
  }
}

TEST_F(NumberTheoryTest, FibonacciPairsMatchGmp) {
  // F(93) is the last Fibonacci number that fits an unsigned 64-bit integer, and F(700) has 146
  // digits, so both machine-sized and long sums are covered.
  for (unsigned long a : {2UL, 3UL, 10UL, 50UL, 93UL, 700UL}) {
    Mpz f, f_before;
    // GMP returns F(a) and F(a-1) together, the same pair #fn leaves with F(a) on top.
    mpz_fib2_ui(f, f_before, a);
    EXPECT_EQ(StackAfter(std::to_string(a) + " #fn"),
              (std::vector<std::string>{Num(f), Num(f_before)}))
        << a;
  }
  // Below 2 no addition is made and the starting pair F(1) = 1 over F(0) = 0 stays. So 0 and
  // negative arguments give the same pair as 1 does.
  for (const char* a : {"1", "0", "-5"}) {
    EXPECT_EQ(StackAfter(std::string(a) + " #fn"), (std::vector<std::string>{"a +1", "a 0"}))
        << a;
  }
}

TEST_F(NumberTheoryTest, QuietProceduresWriteNothing) {
  for (const char* line : {"5 fac", "5 2 ncr", "12 18 hcf", "10 #fn", "2024 #ge", "2024 #eg"}) {
    MustRun("cls");
    // Cleared after cls and just before the line, so the console text can come only from the
    // procedure under test.
    ClearConsole();
    MustRun(line);
    EXPECT_EQ(ConsoleText(), "") << line;
  }
}

TEST_F(NumberTheoryTest, OwnFailureTexts) {
  // A procedure whose piece fails (here through a hidden mul that fails)
  // names itself after the piece's trail.
  MustRun("(mul) (err) () () () INS");
  ClearConsole();
  EXPECT_FALSE(Run("5 fac"));
  const std::vector<std::string> lines(Lines().begin(), Lines().end());
  // The whole line must match, leading space included. A search is needed because the failing
  // piece writes its own trail first, so this line is not at a fixed index.
  EXPECT_NE(std::find(lines.begin(), lines.end(), " in Ffac, fail in"), lines.end())
      << ConsoleText();
  for (const auto& [line, text] : std::vector<std::pair<const char*, const char*>>{
           {"5 2 ncr", " in Fncr, fail in"}}) {
    // Drops the previous trail, so a match can only come from this run.
    ClearConsole();
    EXPECT_FALSE(Run(line));
    const std::vector<std::string> now(Lines().begin(), Lines().end());
    EXPECT_NE(std::find(now.begin(), now.end(), text), now.end()) << ConsoleText();
  }
}

TEST_F(NumberTheoryTest, OwnFailureTextsOfHcfAndEaster) {
  // hcf and both Easter methods take remainders through mod, so hiding this one word makes all
  // three fail.
  MustRun("(mod) (err) () () () INS");
  for (const auto& [line, text] : std::vector<std::pair<const char*, const char*>>{
           {"12 18 hcf", " in Fhcf, fail in"},
           {"2024 #ge", " in F_ge, fail in"},
           {"2024 #eg", " in F_eg, fail in"}}) {
    ClearConsole();
    EXPECT_FALSE(Run(line)) << line;
    const std::vector<std::string> now(Lines().begin(), Lines().end());
    EXPECT_NE(std::find(now.begin(), now.end(), text), now.end()) << ConsoleText();
  }
}

// --- Easter --------------------------------------------------------------

struct DayMonth {
  long day, month;
};

// The anonymous Gregorian algorithm (Meeus, Jones, Butcher), for years >= 1.
DayMonth AnonymousGregorianEaster(long y) {
  const long a = y % 19, b = y / 100, c = y % 100, d = b / 4, e = b % 4;
  const long f = (b + 8) / 25, g = (b - f + 1) / 3;
  const long h = (19 * a + b - d - g + 15) % 30;
  const long i = c / 4, k = c % 4;
  // The 32 keeps the dividend from going negative: h is at most 29 and k at most 3. C++ % would
  // otherwise yield a negative weekday offset.
  const long l = (32 + 2 * e + 2 * i - h - k) % 7;
  // m is 0 or 1, since the dividend is at most 18 + 319 + 132 = 469. When it is 1, the date moves
  // back one week.
  const long m = (a + 11 * h + 22 * l) / 451;
  // h + l - 7m runs from 0 to 34. 0 gives 114 = 3 * 31 + 21, hence 22 March; 34 gives 148 = 4 * 31
  // + 24, hence 25 April.
  const long month = (h + l - 7 * m + 114) / 31;
  const long day = (h + l - 7 * m + 114) % 31 + 1;
  return {day, month};
}

TEST_F(NumberTheoryTest, EasterOfKnownYears) {
  struct Case {
    long year;
    DayMonth easter;
  };
  // 1818 and 2285 have the earliest possible date, 22 March; 1943 and 2038 have the latest, 25
  // April.
  const Case cases[] = {{1818, {22, 3}}, {1943, {25, 4}}, {2000, {23, 4}}, {2011, {24, 4}},
                        {2019, {21, 4}}, {2024, {31, 3}}, {2025, {20, 4}}, {2038, {25, 4}},
                        {2285, {22, 3}}};
  for (const Case& c : cases) {
    const std::vector<std::string> expected{Num(c.easter.month), Num(c.easter.day)};
    EXPECT_EQ(StackAfter(std::to_string(c.year) + " #ge"), expected) << c.year;
    EXPECT_EQ(StackAfter(std::to_string(c.year) + " #eg"), expected) << c.year;
  }
}

TEST_F(NumberTheoryTest, BothEasterMethodsGiveTheGregorianDate) {
  std::vector<long> years;
  // 1583 is the first full year of the Gregorian calendar. The second range checks that the
  // methods still hold for six-digit years.
  for (long y = 1583; y <= 2700; ++y) years.push_back(y);
  for (long y = 100000; y <= 100040; ++y) years.push_back(y);
  for (long y : years) {
    const DayMonth e = AnonymousGregorianEaster(y);
    const std::vector<std::string> expected{Num(e.month), Num(e.day)};
    // ASSERT ends the test at the first wrong year, where EXPECT would report every later one as
    // well.
    ASSERT_EQ(StackAfter(std::to_string(y) + " #ge"), expected) << y;
    ASSERT_EQ(StackAfter(std::to_string(y) + " #eg"), expected) << y;
  }
}

TEST_F(NumberTheoryTest, EasterLeavesItsWorkInTheQvariables) {
  MustRun("2024 #ge");
  EXPECT_EQ(Q(0), "a +2,024");
  // The two methods keep the year's remainder mod 19 in different Qvariables, Q1 for #ge and Q3
  // for #eg. Both put the month in Q7 and the day in Q8.
  EXPECT_EQ(Q(1), "a +10");  // 2024 mod 19
  EXPECT_EQ(Q(7), "a +3");
  EXPECT_EQ(Q(8), "a +31");
  MustRun("cls 2025 #eg");
  EXPECT_EQ(Q(0), "a +2,025");
  EXPECT_EQ(Q(3), "a +11");  // 2025 mod 19
  EXPECT_EQ(Q(7), "a +4");
  EXPECT_EQ(Q(8), "a +20");
}

// --- #pi -------------------------------------------------------------------

TEST_F(NumberTheoryTest, PiCommentaryForTwoTerms) {
  // Terms for S = 1000: k=0 gives 4000 - 500 - 200 - 166 = 3134; k=1 gives
  // (444 - 166 - 76 - 71) div 16 = 8.
  TranscriptSink sink;
  console_.SetSink(&sink);
  // The first argument is the last k, not the number of terms: 1 runs k = 0 and k = 1. The
  // transcript therefore has the label and two running sums, 3134 and 3134 + 8 = 3142.
  MustRun("1 1000 #pi");
  EXPECT_EQ(sink.transcript, "F_pi. \n+3,134 \n+3,142 \n");
  EXPECT_TRUE(Stack().empty());
  EXPECT_EQ(Q(1), "a +3,142");
  EXPECT_EQ(Q(9), "a +16");
  EXPECT_EQ(Q(5), "a +256");
}

TEST_F(NumberTheoryTest, PiSumsApproachPiTimesTheScale) {
  TranscriptSink sink;
  console_.SetSink(&sink);
  const int n = 30;
  // The scale is 10^30, so the sums approach the 31 digits of pi_scaled.
  MustRun(std::to_string(n) + " 1" + std::string(30, '0') + " #pi");
  EXPECT_TRUE(Stack().empty());
  // pi = 3.14159265358979323846264338327950288...
  Mpz pi_scaled;
  mpz_set_str(pi_scaled, "3141592653589793238462643383279", 10);
  // One running sum per term after the label line.
  std::vector<std::string> sums;
  // Starts after the label line. Every sum ends with a new line, so each pass cuts out one
  // complete line.
  std::size_t pos = sink.transcript.find('\n') + 1;
  while (pos < sink.transcript.size()) {
    std::size_t end = sink.transcript.find('\n', pos);
    sums.push_back(sink.transcript.substr(pos, end - pos));
    pos = end + 1;
  }
  ASSERT_EQ(sums.size(), static_cast<std::size_t>(n + 1));
  std::vector<Mpz> errors;
  for (const std::string& line : sums) {
    std::string digits;
    for (char c : line) {
      // Drops the sign, the commas and the trailing space, none of which mpz_set_str would accept
      // as part of this number.
      if (c >= '0' && c <= '9') digits += c;
    }
    Mpz sum, error;
    mpz_set_str(sum, digits.c_str(), 10);
    mpz_sub(error, pi_scaled, sum);
    // Flooring can put a sum on either side of pi, so only the distance counts.
    mpz_abs(error, error);
    errors.push_back(error);
  }
  // While the terms are far above the units lost to flooring, each sum is
  // closer than the one before.
  for (std::size_t k = 1; k <= 15; ++k) {
    EXPECT_LT(mpz_cmp(errors[k], errors[k - 1]), 0) << "term " << k;
  }
  // In the end only the floored divisions, a few units per term, remain.
  EXPECT_LE(mpz_cmp_ui(errors.back().get(), 4 * (n + 1) + 1), 0) << "last sum " << sums.back();
  // The console form ends with a space and has no tag; cutting the space and adding "a " gives the
  // form Q() shows.
  EXPECT_EQ("a " + sums.back().substr(0, sums.back().size() - 1), Q(1));
}

TEST_F(NumberTheoryTest, PiWithNegativeCountRunsNoTerm) {
  ClearConsole();
  // The label is written before the loop starts, and the sum in Q1 is set to 0 rather than left
  // unset.
  MustRun("-1 1000 #pi");
  EXPECT_TRUE(Stack().empty());
  EXPECT_EQ(Q(1), "a 0");
  EXPECT_EQ(ConsoleText(), "F_pi. \n");
}

// --- #f9 -------------------------------------------------------------------

std::string Grouped(mpz_srcptr v) { return ExpectedGroupedForm(v, 10); }

// What #f9 writes, with every number worked out by GMP.
std::string ExpectedF9Transcript() {
  Mpz f9, n4, n5, n6;
  mpz_ui_pow_ui(f9, 2, 512);
  mpz_add_ui(f9, f9, 1);
  mpz_set_ui(n4, 2424833);
  mpz_set_str(n5, "7455602825647884208337395736200454918783366342657", 10);
  mpz_set_str(n6,
              "741640062627530801524787141901937474059940781097519023905821316144415759"
              "504705008092818711693940737",
              10);
  const std::string f9s = Grouped(f9) + " ";
  // The notice comes after a new line has begun, and the text that follows it continues on that
  // line.
  const std::string notice = "\n{See Console}";
  std::string t = "F_f9. Store constants: factors N4 N5 N6, N7=F9: \n";
  t += "Calculate the Ninth Fermat Number, F9, as 2^(2^9)+1\n" + f9s + "\n" + notice;
  t += "Calculate F0..F9 independently as 2^(2^n)+1\n ";
  for (unsigned long n = 0; n <= 9; ++n) {
    Mpz fn;
    // The shift forms the inner power 2^n: n = 0 gives 2^1 + 1 = 3, and n = 9 gives 2^512 + 1, the
    // same number as f9.
    mpz_ui_pow_ui(fn, 2, 1UL << n);
    mpz_add_ui(fn, fn, 1);
    t += Grouped(Mpz(static_cast<long>(n))) + " " + Grouped(fn) + " \n";
  }
  t += "Check Q9=F9 - discrepancy is 0 " + notice;
  t += "Multiply the given factors of F9\n" + f9s + "\n";
  t += "Check Q0=Q9 - discrepancy is 0 " + notice;
  t += "Divide F9 by each factor:\n";
  for (auto [name, factor] : {std::pair{"N4", &n4}, {"N5", &n5}, {"N6", &n6}}) {
    Mpz q;
    // mpz_divexact is correct only when the divisor divides evenly. That holds here because the
    // three factors multiply to F9, and it is also why each remainder line reads 0.
    mpz_divexact(q, f9, *factor);
    t += std::string("By ") + name + ": " + Grouped(q) + " \nRemainder 0 \n";
  }
  t += "And by all three in turn:\nF9 " + f9s + "\n";
  // This quotient carries over from factor to factor, unlike the one above, and ends at 1.
  Mpz q(f9);
  for (auto [name, factor] : {std::pair{"N4", &n4}, {"N5", &n5}, {"N6", &n6}}) {
    mpz_divexact(q, q, *factor);
    t += std::string("By ") + name + ": " + Grouped(q) + " \nRemainder 0 \n";
  }
  t += "Check Ans=1 - discrepancy is 0 " + notice;
  t += "Repeated Square Roots of F9 - slow\nF9 " + f9s + "\n";
  // Each floored root halves the exponent. The first drops the +1 and gives 2^256, and the ninth
  // gives 2^(512 / 2^9) = 2.
  Mpz root(f9);
  for (long k = 1; k <= 9; ++k) {
    mpz_sqrt(root, root);
    t += Grouped(Mpz(k)) + " " + Grouped(root) + " \n";
  }
  t += "Check Ans=2 - discrepancy is 0 " + notice;
  return t;
}

TEST_F(NumberTheoryTest, FermatNinthTranscript) {
  TranscriptSink sink;
  console_.SetSink(&sink);
  // The mark lies below everything #f9 pushes, so finding it alone afterwards shows that the
  // procedure removed its own entries and no others.
  MustRun("(mark) #f9");
  EXPECT_EQ(sink.transcript, ExpectedF9Transcript());
  EXPECT_EQ(Stack(), std::vector<std::string>{"t mark"});
  Mpz f9;
  mpz_ui_pow_ui(f9, 2, 512);
  mpz_add_ui(f9, f9, 1);
  EXPECT_EQ(Q(7), Num(f9));
  EXPECT_EQ(Q(9), Num(f9));
}

TEST_F(NumberTheoryTest, FermatNinthOnAnEmptyStackPausesFiveTimes) {
  MustRun("#f9");
  EXPECT_TRUE(Stack().empty());
  // One notice for each of the five checkpoints in the expected transcript.
  EXPECT_EQ(notices_.notices, 5);
}

// A hidden wrs that changes the top entry from the second group on: each
// later checkpoint says so, with a BEL. A number left behind moves the top;
// a new entry with the same text in place of the top one is another entry,
// even where it sits at the freed entry's address.
TEST_F(NumberTheoryTest, FermatNinthNotesAChangedStackTop) {
  struct Case {
    const char* word;
    const char* line;
    std::vector<std::string> stack;
  };
  const Case cases[] = {{"(wrs) (0) () () () INS", "#f9", {"a 0"}},
                        {"(wrs) (pop (mark)) () () () INS", "(mark) #f9", {"t mark"}}};
  const std::string changed = " Stack Pointer changed, \a\n{See Console}";
  for (const Case& c : cases) {
    MustRun("cls");
    MustRun(c.word);
    TranscriptSink sink;
    console_.SetSink(&sink);
    MustRun(c.line);
    // The fixture's sink goes back before the local one is destroyed, since the next pass runs cls
    // and INS before it sets another.
    console_.SetSink(&notices_);
    std::size_t count = 0;
    for (std::size_t at = sink.transcript.find(changed); at != std::string::npos;
         at = sink.transcript.find(changed, at + 1)) {
      ++count;
    }
    // The first of the five checkpoints still sees the original top, so four report a change.
    EXPECT_EQ(count, 4u) << c.word;
    EXPECT_NE(sink.transcript.find("Check Q9=F9 - discrepancy is 0 " + changed), std::string::npos);
    EXPECT_EQ(Stack(), c.stack) << c.word;
  }
}

// A failing piece ends #f9 early, but #f9 succeeds and the line goes on.
TEST_F(NumberTheoryTest, FermatNinthSucceedsAfterAFailingPiece) {
  MustRun("(srt) (err) () () () INS");
  TranscriptSink sink;
  console_.SetSink(&sink);
  EXPECT_TRUE(Run("#f9 7"));
  // The 7 stands after #f9 on the line, so it reaches the stack only if execution went on.
  EXPECT_EQ(Stack().front(), "a +7");
  EXPECT_NE(sink.transcript.find("Check Ans=1 - discrepancy is 0 \n{See Console}"),
            std::string::npos);
  // The root section fails before its check, and the next line confirms that #f9 adds no failure
  // text of its own.
  EXPECT_EQ(sink.transcript.find("Check Ans=2"), std::string::npos);
  EXPECT_EQ(sink.transcript.find(" in F_f9"), std::string::npos);
}

}  // namespace
}  // namespace quelbrim::testing
