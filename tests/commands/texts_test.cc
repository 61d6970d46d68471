// The text commands: str and val and their round trip, len, cat at the
// 255-character limit, and the rules of sbs.
#include <string>
#include <vector>

#include "tests/support/machine_fixture.h"
#include "tests/support/quelbrim_process.h"

namespace quelbrim::testing {
namespace {

// Checks the text commands from three sides: short lines with their exact results, generated
// numbers that go through str and back through val, and a few lines run through the executable.
// The TextCase rows share one test body, which compares the stack and, for a failing line, the
// error trail. The round trip builds its expected text independently with Digits and GroupedText.
// Tests of the 255-character limit sit on both sides of it, for str as well as for cat.
struct TextCase {
  const char* line;
  bool ok;
  std::vector<std::string> stack;  // top first, view forms
  const char* text;                // failure texts ("" when it succeeds)
};

class TextCommandTest : public MachineTest,
                        public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextCommandTest, LeavesTheStackAsExpected) {
  const TextCase& c = GetParam();
  EXPECT_EQ(Run(c.line), c.ok) << ConsoleText();
  EXPECT_EQ(Stack(), c.stack);
  // The row's text is joined to " fail in", so it must be the last part of the trail before that
  // phrase. Rows that succeed have no trail to look for.
  if (!c.ok) {
    EXPECT_NE(ConsoleText().find(std::string(c.text) + " fail in"), std::string::npos)
        << ConsoleText();
  }
}

// Plain literals are read as decimal even after bas, while str writes and val reads in the current
// base: 4096 in base 16 becomes +1,000. Groups are three digits wide in every base shown, and zero
// has no sign. A refused val leaves its text on the stack and reports the position of the bad
// character counted from 1.
INSTANTIATE_TEST_SUITE_P(
    StrAndVal, TextCommandTest,
    ::testing::Values(
        TextCase{"123 str", true, {"t +123"}, ""},
        TextCase{"-1234 str", true, {"t -1,234"}, ""},
        TextCase{"0 str", true, {"t 0"}, ""},
        TextCase{"1234567 str", true, {"t +1,234,567"}, ""},
        TextCase{"16 bas 255 str", true, {"t +FF"}, ""},
        TextCase{"16 bas 4096 str", true, {"t +1,000"}, ""},
        TextCase{"2 bas 10 str", true, {"t +1,010"}, ""},
        TextCase{"(+1,234) val", true, {"a +1,234"}, ""},
        TextCase{"(-0012) val", true, {"a -12"}, ""},
        TextCase{"() val", true, {"a 0"}, ""},
        TextCase{"(-0) val", true, {"a 0"}, ""},
        TextCase{"16 bas (ff) val", true, {"a +FF"}, ""},
        TextCase{"(12x) val", false, {"t 12x"}, " StoA: bad char \"x\" at 3, in Fval,"},
        TextCase{"(1-2) val", false, {"t 1-2"}, " StoA: bad char \"-\" at 2, in Fval,"},
        TextCase{"2 bas (102) val", false, {"t 102"}, " StoA: bad char \"2\" at 3, in Fval,"}));

INSTANTIATE_TEST_SUITE_P(
    LenAndCat, TextCommandTest,
    ::testing::Values(TextCase{"(abc) len", true, {"a +3"}, ""},
                      TextCase{"() len", true, {"a 0"}, ""},
                      TextCase{"(a b c) len", true, {"a +5"}, ""},
                      TextCase{"(ab) (cd) cat", true, {"t abcd"}, ""},
                      TextCase{"() (cd) cat", true, {"t cd"}, ""},
                      TextCase{"(ab) () cat", true, {"t ab"}, ""},
                      TextCase{"1 (ab) (cd) cat", true, {"t abcd", "a +1"}, ""}));

// Positions count from 1. A start below 1 is taken as 1 without shortening the count, so -5 2 on
// abc gives ab, not an empty text. The 2147483647 rows guard the end position, since start plus
// count would not fit in 32 bits. The count is popped before the start: an oversized count leaves
// all three arguments, an oversized start has already lost the count.
INSTANTIATE_TEST_SUITE_P(
    Substrings, TextCommandTest,
    ::testing::Values(
        TextCase{"(abcdef) 2 3 sbs", true, {"t bcd"}, ""},
        TextCase{"(abc) 0 2 sbs", true, {"t ab"}, ""},
        TextCase{"(abc) -5 2 sbs", true, {"t ab"}, ""},
        TextCase{"(abc) 3 5 sbs", true, {"t c"}, ""},
        TextCase{"(abc) 4 1 sbs", true, {"t "}, ""},
        TextCase{"(abc) 1 -1 sbs", true, {"t "}, ""},
        TextCase{"(abc) 1 0 sbs", true, {"t "}, ""},
        TextCase{"() 1 1 sbs", true, {"t "}, ""},
        TextCase{"(abc) 1 3 sbs", true, {"t abc"}, ""},
        TextCase{"(abc) 2 2147483647 sbs", true, {"t bc"}, ""},
        TextCase{"(abc) 2147483647 1 sbs", true, {"t "}, ""},
        TextCase{"(abc) -2147483648 2147483647 sbs", true, {"t abc"}, ""},
        TextCase{"(abc) 1 99999999999 sbs", false, {"a +99,999,999,999", "a +1", "t abc"},
                 " AtoL: Overflow, in PopLI, in Fsbs,"},
        TextCase{"(abc) 99999999999 1 sbs", false, {"a +99,999,999,999", "t abc"},
                 " AtoL: Overflow, in PopLI, in Fsbs,"}));

// A number of `digits` digits of the alphabet, zeros included.
std::string Digits(int digits, std::string_view alphabet) {
  std::string out;
  out += alphabet[1 + digits % (alphabet.size() - 1)];  // no leading zero
  // Gives a fixed, repeatable pattern. For four decimal digits the first index is 1 + 4 % 9 = 5
  // and the next ones are 0, 7 and 4, so the result is 5074.
  for (int i = 1; i < digits; ++i) out += alphabet[(i * 7 + 3) % alphabet.size()];
  return out;
}

// The grouped form of a digit string with a sign letter.
std::string GroupedText(char sign, const std::string& digits) {
  std::string out(1, sign);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    out += digits[i];
    // The number of digits still to come decides the comma: in 5074 three follow the 5, giving
    // +5,074. The test for more than zero prevents a comma after the last digit.
    std::size_t below = digits.size() - 1 - i;
    if (below > 0 && below % 3 == 0) out += ',';
  }
  return out;
}

// The alphabet must have exactly as many characters as the base, with capital letters, because the
// expected text is built from it and compared with what str writes.
struct BaseCase {
  int base;
  const char* alphabet;
};

class StrValRoundTripTest : public MachineTest,
                            public ::testing::WithParamInterface<BaseCase> {};

// Every length up to 191 digits survives str then val; the text is the
// grouped form, at most 255 characters.
TEST_P(StrValRoundTripTest, UpTo191DigitsSurvive) {
  const BaseCase& c = GetParam();
  // The base is set once and stays in force for every later line of the test; cls empties the
  // stack but does not reset it.
  MustRun(std::to_string(c.base) + " bas");
  // 191 is the largest length that fits: 191 digits, 63 commas and a sign make 255 characters.
  for (int n = 1; n <= 191; ++n) {
    for (char sign : {'+', '-'}) {
      std::string digits = Digits(n, c.alphabet);
      std::string grouped = GroupedText(sign, digits);
      // A leading 0 makes the literal one of the current base.
      MustRun(std::string("cls 0") + digits + (sign == '-' ? " neg" : "") + " str");
      // An assertion that stops the test, so one bad length does not produce a failure for each
      // length after it.
      ASSERT_EQ(Stack(), std::vector<std::string>{"t " + grouped}) << n;
      MustRun("val");
      ASSERT_EQ(Stack(), std::vector<std::string>{"a " + grouped}) << n;
    }
  }
}

// One digit more gives 192 digits, 63 commas and a sign, 256 characters. The refused number must
// stay on the stack unchanged.
TEST_P(StrValRoundTripTest, A192DigitNumberIsTooLong) {
  const BaseCase& c = GetParam();
  MustRun(std::to_string(c.base) + " bas");
  std::string digits = Digits(192, c.alphabet);
  EXPECT_FALSE(Run("0" + digits + " str"));
  EXPECT_EQ(Stack(), std::vector<std::string>{"a " + GroupedText('+', digits)});
  EXPECT_NE(ConsoleText().find(" Fstr: too long, fail in"), std::string::npos)
      << ConsoleText();
}

INSTANTIATE_TEST_SUITE_P(Bases, StrValRoundTripTest,
                         ::testing::Values(BaseCase{10, "0123456789"},
                                           BaseCase{16, "0123456789ABCDEF"},
                                           BaseCase{2, "01"}, BaseCase{7, "0123456"}));

class CatLimitTest : public MachineTest {
 protected:
  void PushText(const std::string& text) { MustRun("(" + text + ")"); }
};

// 200 and 55 characters land exactly on the limit, which is still accepted. len then confirms the
// count separately from the content.
TEST_F(CatLimitTest, JoinsUpTo255Characters) {
  PushText(std::string(200, 'a'));
  PushText(std::string(55, 'b'));
  MustRun("cat");
  EXPECT_EQ(Stack(), std::vector<std::string>{"t " + std::string(200, 'a') +
                                              std::string(55, 'b')});
  MustRun("len");
  EXPECT_EQ(Stack(), std::vector<std::string>{"a +255"});
}

// The failure is not free of effects: the lower text has already taken the 55 characters that
// fitted, 255 less 200, and the upper text is still there whole.
TEST_F(CatLimitTest, RefusesALongerJoinAndKeepsTheFirst255Characters) {
  PushText(std::string(200, 'a'));
  PushText(std::string(200, 'b'));
  EXPECT_FALSE(Run("cat"));
  EXPECT_NE(ConsoleText().find(" Fcat: length, fail in"), std::string::npos)
      << ConsoleText();
  EXPECT_EQ(Stack(), (std::vector<std::string>{
                         "t " + std::string(200, 'b'),
                         "t " + std::string(200, 'a') + std::string(55, 'b')}));
}

// --- Through the executable ---------------------------------------------

class TextsConsoleTest : public ConsoleCaseTest {};

TEST_P(TextsConsoleTest, ConsoleShowsExactly) { ExpectCase(); }

// wrt puts a space after a number but none after a text, so -1,234 and 0 written as texts run
// together as -1,2340, while the numbers +1,234 and +3 stay apart. The number in each row is 0 for
// lines that succeed and 1 for lines that fail.
INSTANTIATE_TEST_SUITE_P(
    Batch, TextsConsoleTest,
    ::testing::Values(
        ConsoleCase{{"-1234 str wrt 0 str wrt"}, 0, "-1,2340\n"},
        ConsoleCase{{"(+1,234) val wrt (abc) len wrt"}, 0, "+1,234 +3 \n"},
        ConsoleCase{{"(abcdef) 2 3 sbs (<) swp cat (>) cat wrt"}, 0, "<bcd>\n"},
        ConsoleCase{{"(12x) val"}, 1,
                    TrailAtEnd(" StoA: bad char \"x\" at 3, in Fval,", "(12x) val")},
        ConsoleCase{{"(abc) 1 99999999999 sbs"}, 1,
                    TrailAtEnd(" AtoL: Overflow, in PopLI, in Fsbs,",
                               "(abc) 1 99999999999 sbs")},
        ConsoleCase{{"0" + std::string(192, '7') + " str"}, 1,
                    TrailAtEnd(" Fstr: too long,", "0" + std::string(192, '7') + " str")}));

}  // namespace
}  // namespace quelbrim::testing
