// The terminal calculator, end to end on a pseudo-terminal: the banner and
// prompt, the stack after every line, Console output and trails as they
// come, Ctrl-C while a line runs and while editing, KEY, history, Ctrl-D.
#include <string>
#include <vector>

#include "tests/support/program_runner.h"

namespace quelbrim::testing {
namespace {

struct Step {
  enum Kind {
    kType,       // type `text`
    kExpect,     // `text` appears next on the screen
    kInterrupt,  // press Ctrl-C until `text` appears
    kPause,      // wait `status` milliseconds
    kExit,       // the program ends with status `status`
  } kind;
  std::string text;
  int status = 0;
};

Step Type(std::string keys) { return {Step::kType, std::move(keys)}; }
Step Expect(std::string text) { return {Step::kExpect, std::move(text)}; }
Step InterruptUntil(std::string text) { return {Step::kInterrupt, std::move(text)}; }
Step Pause(int ms) { return {Step::kPause, "", ms}; }
Step Exit(int status) { return {Step::kExit, "", status}; }

const std::string kCtrlC = "\x03";
const std::string kCtrlD = "\x04";
const std::string kCtrlP = "\x10";  // the previous line of the history
// Keys are typed only once the prompt is out: a Ctrl-D typed ahead while a
// line runs reaches the terminal driver, not the line editor.
const std::string kPrompt = "> ";
const std::string kXyzTrail =
    " Operate: \"xyz\" unknown, fail in\n** 'xyz' **\n**     ^ \n";

struct TerminalCase {
  std::string name;
  std::vector<std::string> args;
  std::vector<Step> steps;
  std::string never;  // a text that must not appear on the screen
};

void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.name; }

std::vector<TerminalCase> Cases() {
  const std::string loop = "1 0 (add) 1 100000000 for";
  return {
      {"BannerThenPrompt",
       {},
       {Expect(std::string("QUELBRIM   Olvek integer RPN calculator    ") + QB_CONTACT +
               " >= 2000-02-18\nUses DORNAX: " + QB_CONTACT +
               " >= 2000-02-18\n compiled with Harbek Quintel.\n"),
        Expect(kPrompt), Type(kCtrlD), Exit(0)},
       ""},
      {"LineShowsTheStack",
       {"--tty"},
       {Expect(kPrompt), Type("1234 -5 0\r"),
        Expect("\n  Stack 3\n  #0 a 0 ;\n  #1 a -5 ;\n  #2 a +1,234 ;\n" + kPrompt),
        Type(kCtrlD), Exit(0)},
       ""},
      {"TallStackShowsItsTop",
       {},
       {Expect(kPrompt), Type("1 2 3 4 5 6 7\r"),
        Expect("  Stack 7\n  #0 a +7 ;\n  #1 a +6 ;\n  #2 a +5 ;\n  #3 a +4 ;\n"
               "  #4 a +3 ;\n  ... 2 more\n" + kPrompt),
        Type(kCtrlD), Exit(0)},
       ""},
      {"ConsoleOutputAppears",
       {},
       {Expect(kPrompt), Type("2 3 add wrt\r"), Expect("\n+5 \n  Stack 0\n" + kPrompt),
        Type(kCtrlD), Exit(0)},
       ""},
      {"FailingLineShowsTrailThenPrompt",
       {},
       {Expect(kPrompt), Type("xyz\r"), Expect("\n" + kXyzTrail + "  Stack 0\n" + kPrompt),
        Type("4\r"), Expect("  Stack 1\n  #0 a +4 ;\n" + kPrompt), Type(kCtrlD), Exit(0)},
       ""},
      {"CtrlCInterruptsRunningLine",
       {},
       {Expect(kPrompt), Type(loop + "\r"), Expect(loop + "\n"), Pause(300),
        InterruptUntil(" Break: interrupted,"), Expect("fail in\n** '" + loop + "' **\n"),
        // The stack as the line left it: the sum so far (and the counter,
        // when the interrupt came between two steps of the loop) above the 1.
        Expect("  Stack "), Expect("  #0 a +"), Expect(" a +1 ;\n" + kPrompt),
        // The calculator goes on with that stack.
        Type("9 wrt\r"), Expect("+9 \n  Stack "), Expect(kPrompt), Type(kCtrlD), Exit(0)},
       ""},
      {"CtrlCWhileEditingDropsTheLine",
       {},
       {Expect(kPrompt), Type("xyz"), Expect("xyz"), Type(kCtrlC), Expect("^C\n" + kPrompt),
        Type("\r"), Expect("  Stack 0\n" + kPrompt), Type(kCtrlD), Exit(0)},
       "unknown"},
      {"CtrlDQuits", {}, {Expect(kPrompt), Type(kCtrlD), Exit(0)}, ""},
      {"HltEndsWithZero",
       {},
       {Expect(kPrompt), Type("hlt 5\r"), Expect("\nRPN hlt executed - HALT.\n"), Exit(0)},
       "Stack 1"},
      {"KeyReadsThroughTheEditor",
       {},
       {Expect(kPrompt), Type("KEY\r"), Expect(" ? "), Type("4 5\r"),
        Expect("  Stack 2\n  #0 a +5 ;\n  #1 a +4 ;\n" + kPrompt), Type(kCtrlD), Exit(0)},
       ""},
      {"CtrlCInKeyInterruptsTheLine",
       {},
       {Expect(kPrompt), Type("KEY 5\r"), Expect(" ? "), Type(kCtrlC),
        Expect(" Break: interrupted, fail in\n** 'KEY 5' **\n"), Expect("  Stack 0\n" + kPrompt),
        Type(kCtrlD), Exit(0)},
       ""},
      {"HistoryRecallsTheLastLine",
       {},
       {Expect(kPrompt), Type("5\r"), Expect("  Stack 1\n"), Type(kCtrlP + "\r"),
        Expect("  Stack 2\n  #0 a +5 ;\n  #1 a +5 ;\n" + kPrompt), Type(kCtrlD), Exit(0)},
       ""},
  };
}

class TerminalTest : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalTest, Session) {
  const TerminalCase& c = GetParam();
  PtyProgram program(c.args);
  ASSERT_TRUE(program.Started());
  for (const Step& step : c.steps) {
    switch (step.kind) {
      case Step::kType:
        program.Type(step.text);
        break;
      case Step::kExpect:
        ASSERT_TRUE(program.Expect(step.text))
            << "expected: " << step.text << "\nafter: " << program.Unconsumed();
        break;
      case Step::kInterrupt: {
        bool seen = false;
        for (int tries = 0; tries < 30 && !seen; ++tries) {
          program.Type(kCtrlC);
          seen = program.Expect(step.text, std::chrono::milliseconds(500));
        }
        ASSERT_TRUE(seen) << "no interrupt: " << program.Unconsumed();
        break;
      }
      case Step::kPause:
        std::this_thread::sleep_for(std::chrono::milliseconds(step.status));
        break;
      case Step::kExit:
        EXPECT_EQ(program.ExitStatus(), step.status) << program.Screen();
        break;
    }
  }
  if (!c.never.empty()) {
    EXPECT_EQ(program.Screen().find(c.never), std::string::npos) << program.Screen();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TerminalTest, ::testing::ValuesIn(Cases()),
                         [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace quelbrim::testing
