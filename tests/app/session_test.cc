// The calculator session that front ends run lines through: the outcomes of
// a line (done, failed, abandoned, halted), the 255-character cut, interrupts,
// the stack summary.
#include "app/session.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "tests/support/fakes.h"

namespace quelbrim {
namespace {

// Runs lines through a Session whose KEY answers come from a scripted keyboard, so a test can make
// KEY return text, throw, or ask for an interrupt in the middle of a line.
class SessionTest : public ::testing::Test {
 protected:
  SessionTest() {
    keyboard_.repeat = "";
    session_.machine().SetKeyboard(keyboard_);
  }

  LineOutcome::Kind Run(std::string_view line) { return session_.RunLine(line).kind; }

  Console console_;
  // Declared below console_ because members are built in order and destroyed in reverse: the
  // Console handed in here exists before the session and outlives it.
  Session session_{console_};
  testing::ScriptedKeyboard keyboard_;
};

struct OutcomeCase {
  std::string name;
  std::string line;
  LineOutcome::Kind kind;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name
// instead of the struct's bytes.
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class SessionOutcomeTest : public SessionTest,
                           public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(SessionOutcomeTest, LineOutcome) {
  EXPECT_EQ(Run(GetParam().line), GetParam().kind);
}

// The last two cases sit on either side of the cut. 255 blanks use up the whole limit, so xyz in
// columns 256 to 258 is dropped and a blank line runs: done. With 252 blanks xyz ends exactly at
// column 255, stays whole and fails as an unknown command.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionOutcomeTest,
    ::testing::ValuesIn(std::vector<OutcomeCase>{
        {"Empty", "", LineOutcome::kDone},
        {"Numbers", "1 2 add", LineOutcome::kDone},
        {"Unknown", "xyz", LineOutcome::kFailed},
        {"Halt", "hlt", LineOutcome::kHalted},
        {"HaltInNestedCode", "(hlt) exe", LineOutcome::kHalted},
        {"CutBefore256th", std::string(255, ' ') + "xyz", LineOutcome::kDone},
        {"Full255Runs", std::string(252, ' ') + "xyz", LineOutcome::kFailed},
    }),
    [](const auto& param_info) { return param_info.param.name; });

TEST_F(SessionTest, IoErrorAbandonsWithCodeAndText) {
  keyboard_.read = []() -> std::string { throw IoError(" stdin gone", 5); };
  LineOutcome out = session_.RunLine("1 KEY 2");
  EXPECT_EQ(out.kind, LineOutcome::kAbandoned);
  // The thrown text brings its own leading blank, so the message needs only a colon between the
  // code and the text.
  EXPECT_EQ(out.error, "I/O error 5: stdin gone");
  // What ran before the error stays done.
  EXPECT_EQ(session_.StackSummary(5), (std::vector<std::string>{"Stack 1", "#0 a +1 ;"}));
}

TEST_F(SessionTest, OtherExceptionsAbandonTheLineToo) {
  keyboard_.read = []() -> std::string { throw std::length_error("too long"); };
  LineOutcome out = session_.RunLine("KEY");
  EXPECT_EQ(out.kind, LineOutcome::kAbandoned);
  EXPECT_EQ(out.error, "internal error: too long");
  // An abandoned line leaves the session usable: the next one runs as usual.
  EXPECT_EQ(Run("1"), LineOutcome::kDone);
}

TEST_F(SessionTest, InterruptDuringLineFailsItWithTrail) {
  // Ctrl-C while KEY waits: the terminal requests the interrupt and hands
  // back a line with an atom, before which the executor stops.
  keyboard_.read = [this] {
    session_.RequestInterrupt();
    return std::string("nop");
  };
  EXPECT_EQ(Run("KEY 5"), LineOutcome::kFailed);
  // The trail is the last four Console lines. Its caret is at index 7, under the blank after KEY:
  // the four characters of "** '" and the three of KEY come before it. The empty last entry is the
  // open line that later text extends.
  std::vector<std::string> tail(console_.Lines().end() - 4, console_.Lines().end());
  EXPECT_EQ(tail, (std::vector<std::string>{" Break: interrupted, fail in", "** 'KEY 5' **",
                                            "**     ^ ", ""}));
  // The 5 after KEY never ran, so nothing was pushed.
  EXPECT_EQ(session_.StackSummary(5), (std::vector<std::string>{"Stack 0"}));
}

// The start of a line clears a request made while none was running, so a late Ctrl-C does not fail
// the next line.
TEST_F(SessionTest, InterruptBeforeLineIsForgotten) {
  session_.RequestInterrupt();
  EXPECT_EQ(Run("1 2"), LineOutcome::kDone);
}

TEST_F(SessionTest, SummaryShowsDepthAndTopFirst) {
  ASSERT_EQ(Run("1234 -5 0 (abc) /q1"), LineOutcome::kDone);
  EXPECT_EQ(session_.StackSummary(10),
            (std::vector<std::string>{"Stack 5", "#0 q /q1", "#1 t abc", "#2 a 0 ;",
                                      "#3 a -5 ;", "#4 a +1,234 ;"}));
  // The limit counts Datums and leaves out the heading: 2 of 5 are shown, so the last line reports
  // 5 - 2 = 3 more.
  EXPECT_EQ(session_.StackSummary(2),
            (std::vector<std::string>{"Stack 5", "#0 q /q1", "#1 t abc", "... 3 more"}));
}

TEST_F(SessionTest, SummaryOfEmptyStack) {
  EXPECT_EQ(session_.StackSummary(5), (std::vector<std::string>{"Stack 0"}));
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct CompactCase {
  std::string name;
  std::string line;  // leaves the Datum to summarise on top
  std::string compact;
};

void PrintTo(const CompactCase& c, std::ostream* os) { *os << c.name; }

class CompactTest : public SessionTest, public ::testing::WithParamInterface<CompactCase> {};

TEST_P(CompactTest, TopDatum) {
  // The line must succeed first, or the top Datum read below would not be the one the case
  // describes.
  ASSERT_EQ(Run(GetParam().line), LineOutcome::kDone);
  EXPECT_EQ(session_.CompactDatum(session_.machine().stack()->D), GetParam().compact);
}

// The base 16 case has 101 digits because 2^400 is 16^100, a 1 and a hundred zeros; the sign is
// not counted, and the 400 typed after bas is still read as decimal.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompactTest,
    ::testing::ValuesIn(std::vector<CompactCase>{
        // 10^59 has 60 digits: still whole.
        {"SixtyDigitsWhole", "10 59 pow", "a +100" + Repeat(",000", 19) + " ;"},
        // 2^200 has 61 digits: its first and last twenty and the count.
        {"LongNumberCompact", "2 200 pow",
         "a +16069380442589902755...02993782792835301376 ; (61 digits)"},
        {"LongNegativeInBase16", "16 bas 2 400 pow neg",
         "a -10000000000000000000...00000000000000000000 ; (101 digits)"},
        {"ControlCharactersShown", "(a\tb\x7f)", "t a^Ib^?"},
        {"LongTextCut", "(" + std::string(70, 'x') + ")",
         "t " + std::string(60, 'x') + "... (70 characters)"},
        {"EmptyText", "()", "t "},
    }),
    [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace quelbrim
