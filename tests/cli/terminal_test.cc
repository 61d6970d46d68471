// The terminal calculator, end to end on a pseudo-terminal: the banner and
// prompt, the stack after every line, Console output and trails as they
// come, Ctrl-C while a line runs and while editing, KEY, history, Ctrl-D,
// quit and exit, "?" and "? NAME", Tab completion, -i, the history kept
// across runs (also on a full disk) and the running-line indicator.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include <string>
#include <vector>

#include "app/reference_text.h"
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
const std::string kTab = "\t";
// Keys are typed only once the prompt is out: a Ctrl-D typed ahead while a
// line runs reaches the terminal driver, not the line editor.
const std::string kPrompt = "> ";
const std::string kXyzTrail =
    " Operate: \"xyz\" unknown, fail in\n** 'xyz' **\n**     ^ \n";

struct TerminalCase {
  std::string name;
  std::vector<std::string> args;  // "@f" stands for the path of file f
  std::vector<Step> steps;
  std::string never;  // a text that must not appear on the screen
  std::vector<std::pair<std::string, std::string>> files = {};  // name, content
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
      {"QuitEnds", {}, {Expect(kPrompt), Type("5\r"), Expect("  Stack 1\n  #0 a +5 ;\n" + kPrompt), Type("quit\r"),
        Exit(0)},
       "PushQvarContent"},
      {"ExitEnds", {}, {Expect(kPrompt), Type("exit\r"), Exit(0)}, "unknown"},
      {"QuitInsideALineIsALineAtom",
       {},
       {Expect(kPrompt), Type("1 quit\r"), Expect(" PushQvarContent : Length(quit)<>2 "),
        Expect(kPrompt), Type(kCtrlD), Exit(0)},
       ""},
      {"QuestionMarkListsTheCommands",
       {},
       {Expect(kPrompt), Type("?\r"), Expect(CommandListText()), Expect("? NAME explains"),
        Expect(kPrompt), Type(kCtrlD), Exit(0)},
       "unknown"},
      {"QuestionMarkNameExplainsOne",
       {},
       {Expect(kPrompt), Type("? whl\r"), Expect(CommandHelp("whl")), Expect(kPrompt),
        Type("?  xyz \r"), Expect("No command is named 'xyz'; ? lists them.\n"),
        Expect(kPrompt), Type("(sqr) (dup mul) (a) (SQuaRe) (x sqr x) INS\r"),
        Expect("Stack 0\n" + kPrompt), Type("? sqr\r"),
        Expect("sqr  usage: x sqr x   arguments (top first): a\n  \"SQuaRe\"\n"
               "  A user word (INS); its code: dup mul\n" + kPrompt),
        Type(kCtrlD), Exit(0)},
       "Operate"},
      {"TabCompletesACommand",
       {},
       {Expect(kPrompt), Type("2 3 ad"), Expect("ad"), Type(kTab), Expect("add "),
        Type("wrt\r"), Expect("\n+5 \n  Stack 0\n" + kPrompt), Type(kCtrlD), Exit(0)},
       "unknown"},
      {"TabListsTheCellsAndNames",
       {},
       {Expect(kPrompt), Type("q" + kTab),
        Expect("\nq0  q1  q2  q3  q4  q5  q6  q7  q8  q9  qa  qd  qm  qp  qr  qs  \n"),
        // The list is followed by the line drawn again after a prompt: the
        // next keys wait for the prompt of the new line, which comes after
        // the "^C" (keys typed before the editor has set the terminal up
        // again may be dropped), and a little more.
        Type(kCtrlC), Expect("^C\n" + kPrompt), Pause(200), Type("/q" + kTab),
        Expect("/q0  /q1  /q2  /q3  /q4  /q5  /q6  /q7  /q8  /q9  \n"), Type(kCtrlC),
        Expect("^C\n" + kPrompt), Pause(200), Type("#d" + kTab),
        Expect("#dd  #ds  #dt  #dw  #dy  \n"), Type(kCtrlC), Expect("^C\n" + kPrompt),
        Pause(200), Type(kCtrlD), Exit(0)},
       ""},
      {"TabCompletesUserWordsAndInsideTexts",
       {},
       {Expect(kPrompt), Type("(sqr) (dup mul) (a) (SQuaRe) (x sqr x) INS\r"),
        Expect("Stack 0\n" + kPrompt), Type("7 (sq" + kTab), Expect("sqr "),
        Type(") exe wrt\r"), Expect("+49 \n  Stack 0\n" + kPrompt), Type(kCtrlD), Exit(0)},
       ""},
      {"InteractiveRunsLinesAndFilesFirst",
       {"-i", "-e", "/q1 42 def", "@f"},
       {Expect("Stack 1\n  #0 a +43 ;\n" + kPrompt), Type("q1 wrt\r"),
        Expect("+42 \n  Stack 1\n  #0 a +43 ;\n" + kPrompt), Type(kCtrlD), Exit(0)},
       "",
       {{"f", "q1 1 add\n"}}},
      {"InteractiveNotesAFailingLineAndStays",
       {"-i", "-e", "xyz", "-e", "5"},
       {Expect(kXyzTrail), Expect("quelbrim: -e 1: the line failed\n"),
        Expect("  Stack 0\n" + kPrompt), Type("6\r"), Expect("  Stack 1\n  #0 a +6 ;\n" + kPrompt), Type(kCtrlD),
        Exit(0)},
       "+5"},
      {"InteractiveHltEnds",
       {"-i", "-e", "hlt"},
       {Expect("RPN hlt executed - HALT.\n"), Exit(0)},
       kPrompt},
      {"InteractivePlainNumbers",
       {"-i", "--plain", "-e", "-1234 wrt"},
       {Expect("-1234 \n"), Expect(kPrompt), Type("1234567 wrt\r"),
        Expect("1234567 \n  Stack 0\n" + kPrompt), Type(kCtrlD), Exit(0)},
       "1,234"},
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
  std::string folder = MakeTempFolder();
  for (const auto& [name, content] : c.files) WriteFile(folder + "/" + name, content);
  std::vector<std::string> args = c.args;
  for (std::string& a : args) {
    if (a.size() > 1 && a[0] == '@') a = folder + "/" + a.substr(1);
  }
  PtyProgram program(args);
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

// A run of the calculator that types `lines` and ends with Ctrl-D, its
// history in `state`.
void TypeLines(const std::string& state, const std::vector<std::string>& lines,
               void (*in_child)() = nullptr) {
  PtyProgram program({}, {{"XDG_STATE_HOME", state}}, in_child);
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(program.Expect(kPrompt)) << program.Unconsumed();
  for (const std::string& line : lines) {
    program.Type(line + "\r");
    // The prompt after the stack: a line being edited is drawn after a
    // prompt too.
    ASSERT_TRUE(program.Expect("  Stack ")) << program.Unconsumed();
  }
  ASSERT_TRUE(program.Expect(kPrompt)) << program.Unconsumed();
  program.Type(kCtrlD);
  EXPECT_EQ(program.ExitStatus(), 0) << program.Screen();
}

// Files may grow to a few bytes only, and going beyond fails the write
// (EFBIG) instead of ending the program: a disk that is full.
void SmallFilesOnly() {
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit {4, 4};
  setrlimit(RLIMIT_FSIZE, &limit);
}

TEST(TerminalHistoryTest, KeptAcrossRunsAndWholeOnAFullDisk) {
  std::string state = MakeTempFolder();
  const std::string file = state + "/quelbrim/history";
  TypeLines(state, {"5", "6 7"});
  EXPECT_EQ(ReadFile(file), "5\n6 7\n");
  {
    // The next run walks the lines of the last one.
    PtyProgram program({}, {{"XDG_STATE_HOME", state}});
    ASSERT_TRUE(program.Expect(kPrompt));
    program.Type(kCtrlP + "\r");
    ASSERT_TRUE(program.Expect("  Stack 2\n  #0 a +7 ;\n  #1 a +6 ;\n" + kPrompt))
        << program.Unconsumed();
    program.Type(kCtrlD);
    EXPECT_EQ(program.ExitStatus(), 0);
  }
  EXPECT_EQ(ReadFile(file), "5\n6 7\n6 7\n");
  {
    PtyProgram program({}, {{"XDG_STATE_HOME", state}}, &SmallFilesOnly);
    ASSERT_TRUE(program.Expect(kPrompt));
    program.Type("8\r");
    ASSERT_TRUE(program.Expect("quelbrim: cannot save the history in " + file +
                               ": File too large\n"))
        << program.Unconsumed();
    ASSERT_TRUE(program.Expect(kPrompt));
    program.Type("9\r");
    ASSERT_TRUE(program.Expect("  Stack 2\n"));
    ASSERT_TRUE(program.Expect("  #1 a +8 ;\n" + kPrompt)) << program.Unconsumed();
    program.Type(kCtrlD);
    EXPECT_EQ(program.ExitStatus(), 0);
    // Reported once, not after every line.
    EXPECT_EQ(program.Screen().find("cannot save", program.Screen().find("cannot save") + 1),
              std::string::npos);
  }
  EXPECT_EQ(ReadFile(file), "5\n6 7\n6 7\n");
  // And the new file that could not be written is gone.
  DIR* folder = opendir((state + "/quelbrim").c_str());
  ASSERT_NE(folder, nullptr);
  std::vector<std::string> names;
  while (dirent* entry = readdir(folder)) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  closedir(folder);
  EXPECT_EQ(names, std::vector<std::string>{"history"});
}

TEST(TerminalHistoryTest, KeepsTheNewestThousandLines) {
  std::string state = MakeTempFolder();
  std::string old;
  for (int i = 0; i < 1005; ++i) old += std::to_string(i) + "\n";
  std::string file = state + "/quelbrim/history";
  mkdir((state + "/quelbrim").c_str(), 0700);
  WriteFile(file, old);
  TypeLines(state, {"pop"});
  std::string kept = ReadFile(file);
  EXPECT_EQ(kept.rfind("6\n7\n", 0), 0u) << kept.substr(0, 20);
  EXPECT_EQ(kept.substr(kept.size() - 9), "1004\npop\n");
  EXPECT_EQ(std::count(kept.begin(), kept.end(), '\n'), 1000);
}

// Standard output into the file that QB_TEST_STDOUT names.
void StdoutToFile() {
  int fd = open(std::getenv("QB_TEST_STDOUT"), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(fd, 1);
  close(fd);
}

// Waits until the file holds `text`.
bool FileShows(const std::string& path, const std::string& text) {
  for (int tries = 0; tries < 500; ++tries) {
    if (ReadFile(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(TerminalIndicatorTest, NeverWhenStandardOutputIsNoTerminal) {
  std::string out = MakeTempFolder() + "/stdout";
  PtyProgram program({"--tty"}, {{"QB_TEST_STDOUT", out}}, &StdoutToFile);
  ASSERT_TRUE(program.Started());
  // The line editor shows no prompt when standard output is no terminal.
  ASSERT_TRUE(FileShows(out, "? lists the commands.\n")) << ReadFile(out);
  // A line of 1.5 seconds by the clock.
  program.Type("mls 1500 add /q1 fed 1 (pop q1 mls sub 0 max) whl wrt\r");
  ASSERT_TRUE(FileShows(out, "0 \n  Stack 0\n")) << ReadFile(out);
  program.Type("quit\r");
  EXPECT_EQ(program.ExitStatus(), 0);
  EXPECT_EQ(ReadFile(out).find("running"), std::string::npos) << ReadFile(out);
}

TEST(TerminalIndicatorTest, ShownAfterASecondAndErasedAtTheEnd) {
  PtyProgram program({});
  ASSERT_TRUE(program.Expect(kPrompt));
  const std::string loop = "1 0 (add) 1 1000000000 for";
  program.Type(loop + "\r");
  ASSERT_TRUE(program.Expect(loop + "\n"));
  ASSERT_TRUE(program.Expect("[running 1 s]", std::chrono::milliseconds(5000)))
      << program.Unconsumed();
  // Erased by as many backspaces, blanks and backspaces before the trail.
  const std::string erase =
      std::string(13, '\b') + std::string(13, ' ') + std::string(13, '\b');
  bool seen = false;
  for (int tries = 0; tries < 30 && !seen; ++tries) {
    program.Type(kCtrlC);
    seen = program.Expect(erase + " Break: interrupted,", std::chrono::milliseconds(500));
  }
  ASSERT_TRUE(seen) << program.Unconsumed();
  ASSERT_TRUE(program.Expect(kPrompt));
  program.Type(kCtrlD);
  EXPECT_EQ(program.ExitStatus(), 0);
}

}  // namespace
}  // namespace quelbrim::testing
