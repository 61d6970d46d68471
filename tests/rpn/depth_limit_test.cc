// The depth limit is the same on every thread: the outermost level of a line
// runs on the machine's own line thread, so a run-away recursion is refused
// at one fixed depth whether the line is run from the main thread or from a
// thread with a small stack, run after run. Each run uses a fresh calculator
// and compares the whole Console and the depth counted in Q1.
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "tests/support/fakes.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/small_stack.h"

namespace quelbrim::testing {
namespace {

constexpr int kRuns = 20;

struct DeepLine {
  const char* name;
  const char* setup;
  const char* line;
  const char* depth;  // Q1 when the limit refuses
};

// What one run leaves: the Console, the depth reached and the DataStack's size.
struct Outcome {
  std::string console;
  std::string depth;
  std::size_t stack_size = 0;
  bool operator==(const Outcome&) const = default;
};

Outcome RunDeep(const DeepLine& c) {
  Console console;
  NoticeCounter notices;
  console.SetSink(&notices);
  console.AddLine("");
  Machine m(console, CommandTable());
  ScriptedKeyboard keyboard;
  keyboard.repeat = "/q1 inc KEY";
  m.SetKeyboard(keyboard);
  m.BeginLine();
  EXPECT_TRUE(m.ExecRPN(c.setup, m.stack()));
  m.BeginLine();
  EXPECT_FALSE(m.ExecRPN(c.line, m.stack()));
  Outcome out;
  for (const std::string& line : console.Lines()) out.console += line + "\n";
  out.depth = m.engine().GroupedForm(m.Qstore(1).Num);
  for (StackNode* n = m.stack(); n != nullptr; n = n->Next) ++out.stack_size;
  return out;
}

class DepthLimitTest : public ::testing::TestWithParam<DeepLine> {};

TEST_P(DepthLimitTest, RefusesAtTheSameDepthOnEveryThreadAndRun) {
  const DeepLine& c = GetParam();
  const Outcome first = RunDeep(c);
  EXPECT_EQ(first.depth, c.depth);
  EXPECT_NE(first.console.find(" ExecRPN: too deep, fail in"), std::string::npos)
      << first.console;
  for (int run = 0; run < kRuns; ++run) {
    EXPECT_EQ(RunDeep(c), first) << "main thread, run " << run;
    Outcome small;
    OnThreadWithStack(kSmallStack, [&] { small = RunDeep(c); });
    EXPECT_EQ(small, first) << "small stack, run " << run;
  }
}

INSTANTIATE_TEST_SUITE_P(
    DeepLines, DepthLimitTest,
    ::testing::Values(
        DeepLine{"WordThatCallsItself", "(rec) (/q1 inc rec) () () () INS", "rec", "+19,999"},
        DeepLine{"WordThatGrowsTheStack", "(gro) (/q1 inc 1 gro) () () () INS", "gro",
                 "+19,999"},
        DeepLine{"TextThatRunsItself", "", "(/q1 inc dup exe) dup exe", "+19,999"},
        DeepLine{"ConditionalThatRunsItself", "", "(/q1 inc dup 1 swp ifg) dup 1 swp ifg",
                 "+19,999"},
        DeepLine{"KeyboardLineThatRunsKey", "", "KEY", "+19,999"}),
    [](const ::testing::TestParamInfo<DeepLine>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace quelbrim::testing
