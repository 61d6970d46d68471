// Script and keyboard input: every kind of line end, Ctrl-Z, long lines,
// nested and failing scripts, files that cannot be read, and KEY on a fake
// keyboard and on the process's standard input.
#include <dirent.h>
#include <stdlib.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>

#include "commands/scripts.h"
#include "engine/errors.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/fakes.h"

namespace quelbrim::testing {
namespace {

using Texts = std::vector<std::string>;

// The number of file descriptors the process has open.
int OpenFiles() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  while (readdir(dir) != nullptr) ++count;
  closedir(dir);
  return count;
}

// Each test gets a temporary folder of its own for its script files.
class ScriptTest : public MachineTest {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "qb-scr-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ClearConsole();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Writes a script with exactly these bytes and yields its path.
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string RunScriptLine(const std::string& path) { return "(" + path + ") SCR"; }

  std::string dir_;
};

struct LineEndCase {
  const char* name;
  std::string bytes;
  Texts stack;  // top first
};

class ScriptLineEndTest : public ScriptTest,
                          public ::testing::WithParamInterface<LineEndCase> {};

TEST_P(ScriptLineEndTest, RunsEachLine) {
  std::string path = Write("s.rpn", GetParam().bytes);
  MustRun(RunScriptLine(path));
  EXPECT_EQ(Stack(), GetParam().stack);
  EXPECT_EQ(LastLines(3), (Texts{path + " found", " SCR done", ""}));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ScriptLineEndTest,
    ::testing::Values(
        LineEndCase{"Lf", "1\n2 3\n4\n", {"a +4", "a +3", "a +2", "a +1"}},
        LineEndCase{"CrLf", "1\r\n2 3\r\n4\r\n", {"a +4", "a +3", "a +2", "a +1"}},
        LineEndCase{"Cr", "1\r2 3\r4\r", {"a +4", "a +3", "a +2", "a +1"}},
        LineEndCase{"Mixed", "1\n2\r\n3\r4\n\r5", {"a +5", "a +4", "a +3", "a +2", "a +1"}},
        LineEndCase{"NoFinalNewline", "1\n2", {"a +2", "a +1"}},
        LineEndCase{"Empty", "", {}},
        LineEndCase{"BlankLines", "\n\n1\r\n\r\n\n2\n\n", {"a +2", "a +1"}},
        // Ctrl-Z ends the file: the part of its line before it still runs.
        LineEndCase{"CtrlZMidLine", "1\n2\x1a" "3\n4\n", {"a +2", "a +1"}},
        LineEndCase{"CtrlZAtLineStart", "1\r\n\x1a" "2\r\n", {"a +1"}},
        LineEndCase{"CtrlZAfterCr", "1\r\x1a\n2", {"a +1"}},
        // Only the first 255 characters of a line run; the line after it is read.
        LineEndCase{"LongLine", std::string(254, ' ') + "123 4\n5\n", {"a +5", "a +1"}},
        // ctu ends its own line only.
        LineEndCase{"Ctu", "1 ctu 2\n3", {"a +3", "a +1"}}),
    [](const ::testing::TestParamInfo<LineEndCase>& param_info) {
      return param_info.param.name;
    });

TEST_F(ScriptTest, LineOfThreeHundredCharactersRunsItsFirst255) {
  std::string line;
  for (int i = 0; i < 150; ++i) line += "1 ";  // 300 characters
  std::string path = Write("long.rpn", line + "\n7\n");
  MustRun(RunScriptLine(path));
  Texts stack = Stack();
  ASSERT_EQ(stack.size(), 129u);  // the ones at positions 1, 3, ..., 255, then 7
  EXPECT_EQ(stack.front(), "a +7");
}

TEST_F(ScriptTest, OutputLandsBetweenFoundAndDone) {
  std::string path = Write("w.rpn", "1 wrt\n2 wrt\n");
  MustRun(RunScriptLine(path));
  EXPECT_EQ(LastLines(3), (Texts{path + " found", "+1 +2  SCR done", ""}));
}

TEST_F(ScriptTest, NestedScriptRunsToItsEndFirst) {
  std::string inner = Write("inner.rpn", "2\n");
  std::string outer = Write("outer.rpn", "1\n" + RunScriptLine(inner) + "\n3\n");
  MustRun(RunScriptLine(outer));
  EXPECT_EQ(Stack(), (Texts{"a +3", "a +2", "a +1"}));
  EXPECT_EQ(LastLines(5),
            (Texts{outer + " found", inner + " found", " SCR done", " SCR done", ""}));
}

TEST_F(ScriptTest, ScriptCallingItselfClosesEveryFile) {
  const int before = OpenFiles();
  std::string path = dir_ + "/self.rpn";
  Write("self.rpn", "q1 (/q1 dec (" + path + ") SCR) no0\n");
  MustRun("/q1 30 def " + RunScriptLine(path));
  EXPECT_EQ(Q(1), "a 0");
  EXPECT_EQ(OpenFiles(), before);
}

TEST_F(ScriptTest, FailingLineStopsTheScript) {
  const int before = OpenFiles();
  std::string path = Write("f.rpn", "1\nzzz\n3\n");
  std::string line = RunScriptLine(path);
  EXPECT_FALSE(Run(line));
  EXPECT_EQ(Stack(), (Texts{"a +1"}));
  EXPECT_EQ(LastLines(100), (Texts{path + " found", " Operate: \"zzz\" unknown, fail in",
                            "** 'zzz' **", "**     ^ ", " fail in", "** '" + line + "' **",
                            "**  " + std::string(line.size(), ' ') + "^ ", ""}));
  EXPECT_EQ(notices_.notices, 2);
  EXPECT_EQ(OpenFiles(), before);
}

struct UnreadableCase {
  const char* name;
  const char* file;  // relative to the test's folder; "" for the folder itself
  int code;
};

class ScriptOpenFailureTest : public ScriptTest,
                              public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(ScriptOpenFailureTest, ReportsTheSystemsErrorNumber) {
  std::string path = dir_ + "/" + GetParam().file;
  std::string line = RunScriptLine(path);
  EXPECT_FALSE(Run(line));
  EXPECT_EQ(Lines().front(),
            path + "  IOResult " + std::to_string(GetParam().code) + " in FSCR, fail in");
  EXPECT_EQ(Stack(), Texts{});
}

INSTANTIATE_TEST_SUITE_P(Files, ScriptOpenFailureTest,
                         ::testing::Values(UnreadableCase{"Missing", "missing.rpn", ENOENT},
                                           UnreadableCase{"Folder", "", EISDIR}),
                         [](const ::testing::TestParamInfo<UnreadableCase>& param_info) {
                           return param_info.param.name;
                         });

TEST_F(ScriptTest, ReadErrorAbandonsTheLine) {
  const int before = OpenFiles();
  // Reading the process's memory at address zero fails with EIO.
  EXPECT_THROW(Run("1 (/proc/self/mem) SCR"), IoError);
  EXPECT_EQ(Stack(), (Texts{"a +1"}));
  EXPECT_EQ(OpenFiles(), before);
}

using FakeKeyboard = ScriptedKeyboard;

using KeyTest = ScriptTest;

TEST_F(KeyTest, RunsTheKeyboardLine) {
  FakeKeyboard keyboard;
  keyboard.lines = {"1 2 swp", "3"};
  m_.SetKeyboard(keyboard);
  MustRun("KEY KEY 4");
  EXPECT_EQ(Stack(), (Texts{"a +4", "a +3", "a +1", "a +2"}));
  EXPECT_EQ(keyboard.prompts, (Texts{" ? ", " ? "}));
}

TEST_F(KeyTest, RunsOnlyTheFirst255Characters) {
  FakeKeyboard keyboard;
  keyboard.lines = {std::string(254, ' ') + "123"};
  m_.SetKeyboard(keyboard);
  MustRun("KEY");
  EXPECT_EQ(Stack(), (Texts{"a +1"}));
}

TEST_F(KeyTest, FailingKeyboardLineIsReported) {
  FakeKeyboard keyboard;
  keyboard.lines = {"zzz"};
  m_.SetKeyboard(keyboard);
  EXPECT_FALSE(Run("KEY"));
  EXPECT_EQ(LastLines(100), (Texts{" Operate: \"zzz\" unknown, fail in", "** 'zzz' **", "**     ^ ",
                            " in FKEY, fail in", "** 'KEY' **", "**     ^ ", ""}));
}

TEST_F(KeyTest, NoKeyboardAbandonsTheLine) {
  m_.SetKeyboard(NoKeyboard());
  EXPECT_THROW(Run("1 KEY 2"), IoError);
  EXPECT_EQ(Stack(), (Texts{"a +1"}));
}

TEST_F(KeyTest, KeyInsideAScriptClosesTheScriptWhenAbandoned) {
  const int before = OpenFiles();
  m_.SetKeyboard(NoKeyboard());
  std::string path = Write("k.rpn", "1\nKEY\n2\n");
  EXPECT_THROW(Run(RunScriptLine(path)), IoError);
  EXPECT_EQ(Stack(), (Texts{"a +1"}));
  EXPECT_EQ(OpenFiles(), before);
}

// The process's standard input, replaced by a file for this test (each test
// runs in a process of its own).
TEST_F(KeyTest, StdioKeyboardReadsLinesOfStandardInput) {
  std::string input = Write("stdin.txt", "1 2\r\n" + std::string(300, '7') + "\n\n3");
  ASSERT_NE(std::freopen(input.c_str(), "rb", stdin), nullptr);
  Keyboard& keyboard = StdioKeyboard();
  EXPECT_EQ(keyboard.ReadLine(" ? "), "1 2");
  EXPECT_EQ(keyboard.ReadLine(" ? "), std::string(255, '7'));
  EXPECT_EQ(keyboard.ReadLine(" ? "), "");
  EXPECT_EQ(keyboard.ReadLine(" ? "), "3");
  EXPECT_THROW(keyboard.ReadLine(" ? "), IoError);
}

// A running script shows how much of it has been read: each line counts from
// the moment it is read, and nothing is shown once the script has ended. A
// script run from inside it leaves the outer script's count alone.
TEST_F(ScriptTest, ProgressCountsTheBytesRead) {
  std::vector<double> seen;
  ScriptedKeyboard keyboard;
  keyboard.read = [&] {
    seen.push_back(m_.engine().progress().Fraction());
    return std::string();
  };
  m_.SetKeyboard(keyboard);
  const std::string inner = Write("inner.rpn", "KEY\n");
  const std::string outer =
      Write("outer.rpn", "KEY\n" + RunScriptLine(inner) + "\nKEY\n");
  const double size = static_cast<double>(std::filesystem::file_size(outer));
  EXPECT_LT(m_.engine().progress().Fraction(), 0);
  MustRun(RunScriptLine(outer));
  const double second = static_cast<double>(4 + RunScriptLine(inner).size() + 1);
  EXPECT_EQ(seen, (std::vector<double>{4 / size, second / size, 1.0}));
  EXPECT_LT(m_.engine().progress().Fraction(), 0);
}

}  // namespace
}  // namespace quelbrim::testing
