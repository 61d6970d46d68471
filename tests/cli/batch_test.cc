// The quelbrim executable in batch mode, end to end: what -e lines, FILEs
// and standard input write on standard output, the exit status, and the
// messages for usage errors, unreadable files and abandoned lines.
#include <string>
#include <utility>
#include <vector>

#include "tests/support/program_runner.h"

namespace quelbrim::testing {
namespace {

std::string Blanks(std::size_t n) { return std::string(n, ' '); }

// The trail of a line `text` whose only atom `atom` is an unknown command.
std::string UnknownTrail(const std::string& atom, const std::string& text) {
  // The caret line holds "**  " and one blank for each character of the text, which puts the caret
  // under the closing quote. For "3 xyz" that is index 4 + 5 = 9. This is right only when the
  // unknown atom ends the text, since the caret marks the place just after the atom.
  return " Operate: \"" + atom + "\" unknown, fail in\n** '" + text + "' **\n**  " +
         Blanks(text.size()) + "^ \n";
}

// For lines that are exactly xyz, where the atom and the whole text are the same.
const std::string kXyzTrail = UnknownTrail("xyz", "xyz");
// Without line ends: each case adds the newline before and after it that it expects.
const std::string kHaltText = "RPN hlt executed - HALT.";

// One run of the program: what it is given, and what it must write and return.
struct BatchCase {
  std::string name;
  std::vector<std::string> args;  // "@f" stands for the path of file f
  std::string stdin_text;
  // Written into the folder the program runs in: name, content.
  std::vector<std::pair<std::string, std::string>> files;
  std::string out;      // standard output, exactly
  // 0 when the lines ran or hlt ended the run, 1 when a line failed, 2 when an input could not be
  // read.
  int status;
  std::string err_has;  // a part of standard error; empty: nothing there
};

void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

// The expected output follows from the open Console line. wrt leaves its line open, so "1 wrt" and
// "2 wrt" in two lines or files give "+1 +2 ", and the end of the run adds the newline. A trail
// starts on that same open line, as in "+7 " followed by the trail, while hlt first starts a new
// line, even when nothing was written before it.
std::vector<BatchCase> Cases() {
  // 260 characters, of which the first 255 run, so the atom shrinks to "abcde". The trail's own
  // text line is cut at 255 as well: "** '" takes 4 columns and the blanks 250, which leaves room
  // for the "a" alone.
  const std::string long_line = Blanks(250) + "abcdefghij";
  return {
      {"EmptyLineRunsNothing", {"-e", ""}, "", {}, "", 0, ""},
      {"WorkedExampleTrail", {"-e", "1 0 div"}, "", {},
       " Divide: by 0, in Fdiv, fail in\n** '1 0 div' **\n**" + Blanks(9) + "^ \n", 1,
       "quelbrim: -e 1: the line failed\n"},
      {"UnknownCommandTrail", {"-e", "xyz"}, "", {}, kXyzTrail, 1, "quelbrim: -e 1: the line failed"},
      {"StopsAfterFirstFailingLine", {"-e", "xyz", "-e", "1 wrt"}, "", {}, kXyzTrail, 1, "quelbrim: -e 1: the line failed"},
      {"LastLineGetsItsNewline", {"-e", "5 wrt"}, "", {}, "+5 \n", 0, ""},
      {"ConsoleNewLinesAreNewlines", {"-e", "1 wrt wln 2 wrt"}, "", {}, "+1 \n+2 \n", 0, ""},
      {"OneCalculatorForAllLines", {"-e", "2", "-e", "/q1 3 def", "-e", "q1 add wrt"}, "", {},
       "+5 \n", 0, ""},
      {"OutputBeforeFailureStays", {"-e", "7 wrt", "-e", "xyz"}, "", {}, "+7 " + kXyzTrail, 1,
       "quelbrim: -e 2: the line failed"},
      {"LineCutTo255", {"-e", Blanks(255) + "xyz"}, "", {}, "", 0, "quelbrim: -e 1: warning: the line is longer than 255 characters; only its first 255 run"},
      {"CutLineKeepsItsFirst255", {"-e", long_line}, "", {},
       " Operate: \"abcde\" unknown, fail in\n** '" + Blanks(250) + "a\n**  " + Blanks(255) +
           "^ \n",
       1, "quelbrim: -e 1: warning: the line is longer than 255 characters"},
      {"StdinLineFeeds", {}, "(a)\nxyz\n1 wrt\n", {}, kXyzTrail, 1, "quelbrim: standard input:2: the line failed"},
      {"StdinCrLf", {}, "(a)\r\nxyz\r\n1 wrt\r\n", {}, kXyzTrail, 1, "quelbrim: standard input:2: the line failed"},
      {"StdinLoneCr", {}, "(a)\rxyz\r1 wrt\r", {}, kXyzTrail, 1, "quelbrim: standard input:2: the line failed"},
      {"StdinLastLineNeedsNoEnd", {}, "1 wrt\n2 wrt", {}, "+1 +2 \n", 0, ""},
      {"StdinEmptyLinesRunNothing", {}, "\n\r\n\r1 wrt\n", {}, "+1 \n", 0, ""},
      {"StdinUnusedWithE", {"-e", "(ok)"}, "xyz\n", {}, "", 0, ""},
      {"FileLineFeeds", {"@f"}, "", {{"f", "(a)\nxyz\n"}}, kXyzTrail, 1, "/f:2: the line failed"},
      {"FileCrLf", {"@f"}, "", {{"f", "(a)\r\nxyz\r\n"}}, kXyzTrail, 1, "/f:2: the line failed"},
      {"FileLoneCr", {"@f"}, "", {{"f", "(a)\rxyz\r"}}, kXyzTrail, 1, "/f:2: the line failed"},
      {"FileLongLineThenNextLine", {"@f"}, "", {{"f", Blanks(255) + "xyz abc\nabc\n"}},
       UnknownTrail("abc", "abc"), 1,
       "/f:1: warning: the line is longer than 255 characters; only its first 255 run\n"
       "quelbrim: "},
      {"NoteNamesTheSecondFile", {"@a", "@b"}, "", {{"a", "1 wrt\n"}, {"b", "\n\n3 xyz\n"}},
       "+1 " + UnknownTrail("xyz", "3 xyz"), 1, "/b:3: the line failed\n"},
      {"FileEndsAtCtrlZ", {"@f", "@g"}, "", {{"f", "1 wrt\n2 wrt\x1a xyz\n"}, {"g", "3 wrt\n"}},
       "+1 +2 +3 \n", 0, ""},
      {"FilesInOrder", {"@a", "@b"}, "", {{"a", "1 wrt\n"}, {"b", "2 wrt\n"}}, "+1 +2 \n", 0,
       ""},
      {"ELinesBeforeFiles", {"@f", "-e", "1 wrt"}, "", {{"f", "2 wrt\n"}}, "+1 +2 \n", 0, ""},
      {"FileNotRunAfterFailingELine", {"-e", "xyz", "@f"}, "", {{"f", "1 wrt\n"}}, kXyzTrail,
       1, "quelbrim: -e 1: the line failed"},
      {"DashReadsStdin", {"@f", "-", "@g"}, "2 wrt\n", {{"f", "1 wrt\n"}, {"g", "3 wrt\n"}},
       "+1 +2 +3 \n", 0, ""},
      {"DoubleDashEndsOptions", {"--", "-e"}, "", {{"-e", "1 wrt\n"}}, "+1 \n", 0, ""},
      {"KeyReadsTheNextStdinLine", {}, "KEY\n(a)\nxyz\n", {}, " ? " + kXyzTrail, 1, "quelbrim: standard input:3: the line failed"},
      {"KeyPromptGoesToStdout", {"-e", "KEY wrt"}, "7\n", {}, " ? +7 \n", 0, ""},
      {"KeyAtEndOfInputReadsEmptyLine", {"-e", "KEY 1 wrt"}, "", {}, " ? +1 \n", 0, ""},
      {"HltEndsWithZero", {"-e", "1 wrt", "-e", "hlt", "-e", "xyz"}, "", {},
       "+1 \n" + kHaltText + "\n", 0, ""},
      {"HltInFileEndsTheRun", {"@f", "@g"}, "", {{"f", "hlt\n"}, {"g", "1 wrt\n"}},
       "\n" + kHaltText + "\n", 0, ""},
      {"UnreadableFileRunsNothing", {"-e", "1 wrt", "@f", "@missing"}, "", {{"f", "2 wrt\n"}},
       "", 2, "missing': No such file or directory"},
      {"FolderAsFile", {"@"}, "", {}, "", 2, "Is a directory"},
      // A line of 1.2 seconds by the clock shows no running indicator.
      {"NoIndicatorInBatch", {"-e", "mls 1200 add /q1 fed 1 (pop q1 mls sub 0 max) whl wrt"},
       "", {}, "0 \n", 0, ""},
      // A product long enough for the transform to share out its work.
      {"ThreadsGiveTheSameDigits",
       {"--threads", "3", "-e", "3 400000 pow 7 250000 pow mul 1000000007 mod wrt"}, "", {},
       "+966,671,880 \n", 0, ""},
  };
}

class BatchTest : public ::testing::TestWithParam<BatchCase> {};

TEST_P(BatchTest, OutputAndStatus) {
  const BatchCase& c = GetParam();
  // A new folder for each case keeps one case's files out of another's, which matters because
  // names such as f are used again and again.
  std::string folder = MakeTempFolder();
  for (const auto& [name, content] : c.files) WriteFile(folder + "/" + name, content);
  // A copy, because the parameter is const and the "@" names are replaced below.
  std::vector<std::string> args = c.args;
  for (std::string& a : args) {
    // "@f" becomes the path of f in the case's folder. A bare "@" becomes the folder itself, which
    // FolderAsFile uses, and "@missing" a path where no file was written.
    if (!a.empty() && a[0] == '@') a = folder + "/" + a.substr(1);
  }
  // The program also runs inside the folder, so DoubleDashEndsOptions can name its file "-e"
  // without a path. The false keeps standard output open.
  ProgramResult r = RunProgram(args, Input{Input::kText, c.stdin_text}, false, folder);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.status, c.status) << r.err;
  // An empty err_has needs its own branch: searching for an empty string succeeds in any text, so
  // unexpected messages would go unnoticed.
  if (c.err_has.empty()) {
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
  }
}

// The case names become part of the test names, so they must be unique and hold no blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, BatchTest, ::testing::ValuesIn(Cases()),
                         [](const auto& param_info) { return param_info.param.name; });

struct UsageCase {
  std::string name;
  std::vector<std::string> args;
  // Without the "quelbrim: " in front, which the test adds.
  std::string err_has;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class UsageTest : public ::testing::TestWithParam<UsageCase> {};

// A usage error must be found before any line runs. Standard input holds "1 wrt" for that reason:
// a run that went on to read it would write "+1 ", and the check for empty output would fail.
TEST_P(UsageTest, MessageAndStatus2) {
  const UsageCase& c = GetParam();
  ProgramResult r = RunProgram(c.args, Input{Input::kText, "1 wrt\n"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("quelbrim: " + c.err_has), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Try 'quelbrim --help'."), std::string::npos) << r.err;
}

// Covers options that lack their value, values that are out of range or not numbers, unknown
// options, and pairs that exclude each other.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageTest,
    ::testing::ValuesIn(std::vector<UsageCase>{
        {"EWithoutLine", {"-e"}, "option '-e' needs a LINE"},
        {"UnknownOption", {"--bogus"}, "unknown option '--bogus'"},
        {"UnknownShortOption", {"-x", "1"}, "unknown option '-x'"},
        {"ThreadsWithoutNumber", {"--threads"}, "option '--threads' needs a number N"},
        {"ThreadsZero", {"--threads", "0"}, "option '--threads' needs a number from 1 to 256"},
        {"ThreadsNotANumber", {"--threads", "x2"},
         "option '--threads' needs a number from 1 to 256"},
        {"GuiAndTty", {"--gui", "--tty"}, "options '--gui' and '--tty' exclude each other"},
        {"TtyWithLines", {"--tty", "-e", "1"}, "'--tty' takes no -e LINE or FILE"},
        {"GuiWithFile", {"--gui", "f"}, "'--gui' takes no -e LINE or FILE"},
        {"InteractiveWithTty", {"-i", "--tty"}, "option '-i' starts the terminal calculator"},
        {"InteractiveWithStdin", {"-i", "-"}, "option '-i' reads no FILE '-'"},
        {"PlainWithGui", {"--gui", "--plain"}, "option '--plain' is for batch runs"},
    }),
    [](const auto& param_info) { return param_info.param.name; });

// With no arguments the lines come from standard input, which is a folder here, so the read itself
// fails. The status is 2, as for a FILE that cannot be read, and not the 1 of a failed line.
TEST(BatchIoTest, StdinReadErrorIsAnUnreadableFile) {
  ProgramResult r = RunProgram({}, Input{Input::kFolder, ""});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("quelbrim: cannot read standard input: Is a directory"),
            std::string::npos)
      << r.err;
}

TEST(BatchIoTest, IoErrorAbandonsTheLineWithMessage) {
  // KEY cannot write its prompt to a closed standard output.
  ProgramResult r = RunProgram({"-e", "KEY", "-e", "(never)"}, Input{Input::kText, "1\n"},
                               /*close_stdout=*/true);
  // The line had begun when the error came, so it counts as a failed line: status 1.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("quelbrim: I/O error"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("KEY cannot write its prompt"), std::string::npos) << r.err;
  // The newline in front checks that the note starts a line of its own, after the I/O error's
  // message.
  EXPECT_NE(r.err.find("\nquelbrim: -e 1: the line failed\n"), std::string::npos) << r.err;
}

// The same folder as standard input, but now the read happens inside a running line, so the status
// is 1 instead of 2. The prompt is already out by then, and it is all that standard output holds.
// An input that has merely ended is no error: KEY then reads an empty line.
TEST(BatchIoTest, KeyReadErrorAbandonsTheLine) {
  ProgramResult r = RunProgram({"-e", "KEY"}, Input{Input::kFolder, ""});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, " ? ");
  EXPECT_NE(r.err.find("KEY cannot read standard input"), std::string::npos) << r.err;
}

TEST(InfoOptionsTest, HelpListsOptionsAndTour) {
  ProgramResult r = RunProgram({"--help"}, Input{});
  EXPECT_EQ(r.status, 0);
  // Each part is looked for on its own, so their order in the help is not checked; a missing one
  // is named in the failure.
  for (const char* part : {"Usage: quelbrim [--gui | --tty] [--threads N] [-e LINE]... [FILE]...",
                           "quelbrim -i [--threads N] [-e LINE]... [FILE]...",
                           "quelbrim --commands [NAME]", "quelbrim --help | --version", "-e LINE",
                           "--gui", "--tty", "--plain", "--threads N", "--version", "2 3 add wrt",
                           "quelbrim(1)"}) {
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
  }
}

TEST(InfoOptionsTest, VersionPrintsTheVersion) {
  ProgramResult r = RunProgram({"--version"}, Input{});
  EXPECT_EQ(r.status, 0);
  // The whole output is compared, so an extra line or a missing newline fails too.
  EXPECT_EQ(r.out, std::string("quelbrim ") + QB_VERSION + "\n");
}

TEST(InfoOptionsTest, GuiWithoutWindowSaysSo) {
  // Where the window program was built, --gui has something to start and the message below does
  // not apply.
  if (ProgramExists("quelbrim-gui")) GTEST_SKIP() << "this build has the window";
  ProgramResult r = RunProgram({"--gui"}, Input{});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("quelbrim: this build has no window"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace quelbrim::testing
