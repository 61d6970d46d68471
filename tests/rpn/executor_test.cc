// The line executor: atoms, literals, ctu, the failure trail and its caret,
// and the guards that abandon a run-away line.
#include <thread>

#include "tests/support/machine_fixture.h"

namespace quelbrim::testing {
namespace {

using ExecutorTest = MachineTest;

// The last `n` Console lines.
std::vector<std::string> Tail(const std::deque<std::string>& lines, std::size_t n) {
  // Clamping to the size keeps the start iterator inside the deque when the Console holds fewer
  // than n lines. The result is then shorter than n, so a caller that indexes it needs that many
  // lines to exist.
  return {lines.end() - static_cast<std::ptrdiff_t>(std::min(n, lines.size())), lines.end()};
}

// A failed line leaves its trail at the end of the Console: the reason, the line in quotes, a
// caret and an empty line. The caret stands one column past the atom that failed: xyz fills
// columns 4 to 6 counted from 0, and the caret is in column 7.
TEST_F(ExecutorTest, WorkedExampleUnknownCommandTrail) {
  EXPECT_FALSE(Run("xyz"));
  EXPECT_EQ(Tail(Lines(), 4),
            (std::vector<std::string>{" Operate: \"xyz\" unknown, fail in",
                                      "** 'xyz' **", "**     ^ ", ""}));
  EXPECT_EQ(notices_.notices, 1);
}

TEST_F(ExecutorTest, WorkedExampleArgumentUnderflow) {
  EXPECT_FALSE(Run("5 add"));
  EXPECT_EQ(Tail(Lines(), 5),
            (std::vector<std::string>{
                " InFail: \"add\" Stack  argument underflow, Stack: top +5 end",
                " in Operate, fail in", "** '5 add' **", "**       ^ ", ""}));
  // The operand count is checked before anything is consumed, so the 5 is still there after the
  // refusal.
  EXPECT_EQ(Stack(), (std::vector<std::string>{"a +5"}));
}

TEST_F(ExecutorTest, WorkedExampleSortMismatch) {
  EXPECT_FALSE(Run("(x) 5 add"));
  // The position after @ counts from the top of the stack: the 5 is at 1 and the text x at 2,
  // which is also the order in which the trail lists them.
  EXPECT_EQ(Tail(Lines(), 6),
            (std::vector<std::string>{
                " InFail: \"add\" Stack type t @ 2 is RPN error, expect a ",
                " Stack: top +5 x end", " in Operate, fail in", "** '(x) 5 add' **",
                "**           ^ ", ""}));
}

struct LiteralCase {
  const char* line;
  std::vector<std::string> stack;  // top first
};

class LiteralTest : public MachineTest,
                    public ::testing::WithParamInterface<LiteralCase> {};

TEST_P(LiteralTest, PushesWhatTheAtomDenotes) {
  MustRun(GetParam().line);
  EXPECT_EQ(Stack(), GetParam().stack);
}

// In each expected entry the Sort letter comes first, then the value. ctu ends its line, so the 3
// after it is never pushed. A tab between blanks separates atoms, whereas 1\t2 without blanks is a
// single bad number in the failure table below.
INSTANTIATE_TEST_SUITE_P(
    Atoms, LiteralTest,
    ::testing::Values(
        LiteralCase{"", {}}, LiteralCase{"   ", {}},
        LiteralCase{"1 2 ctu 3", {"a +2", "a +1"}},
        LiteralCase{"0 -0 +0", {"a 0", "a 0", "a 0"}},
        LiteralCase{"58,655,318,400", {"a +58,655,318,400"}},
        LiteralCase{"007", {"a +7"}},
        LiteralCase{"(a b)", {"t a b"}},
        LiteralCase{"(a (b) c)", {"t a (b) c"}},
        LiteralCase{"()", {"t "}},
        LiteralCase{"(\\dw)", {"t \\dw"}},
        LiteralCase{"1 \t 2", {"a +2", "a +1"}},
        LiteralCase{"/q1 /x1", {"q /x1", "q /q1"}},
        LiteralCase{"q5 qa", {"a 0", "a 0"}}));

TEST_F(ExecutorTest, ParenthesisedGroupEndsTheAtom) {
  // «(a b)c» is the text "a b" and then the command c.
  EXPECT_FALSE(Run("(a b)c"));
  // What ran before the failing atom is not rolled back.
  EXPECT_EQ(Stack(), (std::vector<std::string>{"t a b"}));
  EXPECT_NE(ConsoleText().find(" Operate: \"c\" unknown, fail in"), std::string::npos);
}

struct FailureCase {
  const char* line;
  const char* text;   // what the failing routine wrote before " fail in"
  const char* caret;  // the caret line
};

class FailureTest : public MachineTest,
                    public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, WritesTextAndCaret) {
  EXPECT_FALSE(Run(GetParam().line));
  auto tail = Tail(Lines(), 4);
  // Each row's text keeps its own ending, a comma or a blank, so the Length rows show two blanks
  // before "fail in".
  EXPECT_EQ(tail[0], std::string(GetParam().text) + " fail in");
  EXPECT_EQ(tail[1], "** '" + std::string(GetParam().line) + "' **");
  EXPECT_EQ(tail[2], GetParam().caret);
  EXPECT_EQ(tail[3], "");
}

// Command names are case-sensitive, hence the CTU and ADD rows. An unclosed text puts the caret
// after its last visible character: both "(abc" and "(abc " give column 8.
INSTANTIATE_TEST_SUITE_P(
    Trails, FailureTest,
    ::testing::Values(
        FailureCase{")", " GetAtom: Premature \")\",", "**   ^ "},
        FailureCase{"(abc", " GetAtom: Incomplete String,", "**      ^ "},
        FailureCase{"(abc ", " GetAtom: Incomplete String,", "**      ^ "},
        FailureCase{"CTU", " Operate: \"CTU\" unknown,", "**     ^ "},
        FailureCase{"ADD", " Operate: \"ADD\" unknown,", "**     ^ "},
        FailureCase{"1 xx 2", " Operate: \"xx\" unknown,", "**      ^ "},
        FailureCase{"/q12", " PushQvarName : Length(/q12)<>3 ", "**      ^ "},
        FailureCase{"q10", " PushQvarContent : Length(q10)<>2 ", "**     ^ "},
        FailureCase{"qA", " FetchQvarContent: \"qA\", in PushQvarContent,", "**    ^ "},
        FailureCase{"1\t2", " S10toA ?: in PushDecimalNumber,", "**     ^ "},
        FailureCase{"12a", " S10toA ?: in PushDecimalNumber,", "**     ^ "},
        FailureCase{"0G", " StoA: bad char \"G\" at 2, in PushLiteralNumber,",
                    "**    ^ "}));

TEST_F(ExecutorTest, BackslashStandsForHash) {
  // \xy becomes #xy, which is unknown, so the text names #xy.
  EXPECT_FALSE(Run("\\xy"));
  EXPECT_NE(ConsoleText().find(" Operate: \"#xy\" unknown,"), std::string::npos);
}

TEST_F(ExecutorTest, FullLengthLineRunsToItsLastCharacter) {
  std::string line(253, ' ');
  line += "77";  // the last atom ends at position 255
  MustRun(line);
  EXPECT_EQ(Stack(), (std::vector<std::string>{"a +77"}));
  std::string longer = line + " 5";  // beyond 255: cut away
  MustRun(longer);
  // The blank and the 5 would be characters 256 and 257, so the second run adds just another 77.
  // Were they read, the stack would hold three numbers.
  EXPECT_EQ(Stack().size(), 2u);
}

TEST_F(ExecutorTest, NestingDeeperThan127IsRefused) {
  // 128 is the smallest depth over the limit. Cutting the line to 255 characters drops one closing
  // parenthesis, yet the expected text is the nesting one and not "Incomplete String".
  std::string line(128, '(');
  line += std::string(128, ')');
  EXPECT_FALSE(Run(line.substr(0, 255)));
  EXPECT_NE(ConsoleText().find(" GetAtom: nesting deeper than 127,"), std::string::npos);
  EXPECT_TRUE(Stack().empty());
}

TEST_F(ExecutorTest, RunawayRecursionEndsTheLineWithOneTrail) {
  MustRun("(rec) (rec) () () () INS");
  ClearConsole();
  EXPECT_FALSE(Run("1 rec 2"));
  EXPECT_EQ(Tail(Lines(), 4),
            (std::vector<std::string>{" ExecRPN: too deep, fail in", "** '1 rec 2' **",
                                      "**       ^ ", ""}));
  // The refusal passes back through every nested call of rec, yet it raises a single notice and
  // names only the outermost line.
  EXPECT_EQ(notices_.notices, 1);
  // The state stays usable: the next line runs normally.
  MustRun("3");
  // The 1 pushed before rec survives the failed line, and the 2 after it never ran.
  EXPECT_EQ(Stack(), (std::vector<std::string>{"a +3", "a +1"}));
}

TEST_F(ExecutorTest, DepthGuardHoldsOnASmallThreadStack) {
  MustRun("(rec) (rec) () () () INS");
  // Starts as true so that the final check can pass only if the thread stored a failure.
  bool result = true;
  std::string console;
  // 256 KiB: far less than the depth limit would need without the stack probe.
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  // pthread_create takes a plain function pointer, so the lambda cannot capture; the fixture and
  // the result's address travel through this struct instead.
  struct Job {
    ExecutorTest* test;
    bool* result;
  } job{this, &result};
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* p) -> void* {
                  auto* j = static_cast<Job*>(p);
                  *j->result = j->test->Run("rec");
                  return nullptr;
                },
                &job),
            0);
  // The join must come before result and the Console are read, and before job, which the thread
  // uses by address, goes out of scope.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_FALSE(result);
  EXPECT_NE(ConsoleText().find(" ExecRPN: too deep, fail in"), std::string::npos);
}

TEST_F(ExecutorTest, InterruptAbandonsTheLine) {
  m_.BeginLine();
  // The request has to follow BeginLine, which would clear it, so the test calls ExecRPN itself.
  // It is already pending when the first atom is due, hence the empty stack.
  m_.engine().RequestInterrupt();
  EXPECT_FALSE(m_.ExecRPN("1 2 3", m_.stack()));
  EXPECT_TRUE(Stack().empty());
  EXPECT_NE(ConsoleText().find(" Break: interrupted, fail in"), std::string::npos);
  MustRun("4");  // BeginLine clears the request
  EXPECT_EQ(Stack().size(), 1u);
}

TEST_F(ExecutorTest, StepBudgetEndsALongLine) {
  m_.SetStepBudget(4);  // the run itself and three atoms
  EXPECT_FALSE(Run("1 2 3 4 5"));
  // Atoms 1, 2 and 3 use up the budget, so the 4 is refused while the three numbers stay.
  EXPECT_EQ(Stack().size(), 3u);
  EXPECT_NE(ConsoleText().find(" ExecRPN: step budget spent, fail in"), std::string::npos);
}

}  // namespace
}  // namespace quelbrim::testing
