// The texts quelbrim writes and exits (--commands, --help, --version), with
// their write errors, and the plain number form of --plain on every command
// that writes numbers.
#include <string>
#include <vector>

#include "app/reference_text.h"
#include "tests/support/program_runner.h"

namespace quelbrim::testing {
namespace {

// Runs quelbrim with `args` and its standard output on /dev/full.
ProgramResult RunIntoFullDisk(const std::vector<std::string>& args) {
  // The shell takes the word after the script as $0, so exec runs ProgramPath() and hands it the
  // rest through the quoted "$@", each argument unsplit. Because exec replaces the shell, the
  // status returned is the program's own. /dev/full opens normally and fails each write with
  // ENOSPC.
  std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" >/dev/full", ProgramPath()};
  shell.insert(shell.end(), args.begin(), args.end());
  return RunProgramAt("/bin/sh", shell, Input{});
}

TEST(CommandsOptionTest, WritesTheReferenceOrOneCommand) {
  ProgramResult all = RunProgram({"--commands"}, Input{});
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.out, ReferenceText());
  for (const char* name : {"add", "#dd", "INS", "ctu"}) {
    ProgramResult one = RunProgram({"--commands", name}, Input{});
    EXPECT_EQ(one.status, 0) << name;
    EXPECT_EQ(one.out, CommandHelp(name));
    // With position 0, rfind matches only at the start, so this is a starts-with test. It also
    // catches an empty text, which would pass the comparison above if CommandHelp returned one
    // too.
    EXPECT_EQ(one.out.rfind(name, 0), 0u) << one.out;
  }
  ProgramResult joined = RunProgram({"--commands=whl"}, Input{});
  EXPECT_EQ(joined.out, CommandHelp("whl"));
}

TEST(CommandsOptionTest, UnknownNameFails) {
  // The command add exists in lower case, so ADD shows that names are matched with regard to case.
  ProgramResult r = RunProgram({"--commands", "ADD"}, Input{});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("quelbrim: no built-in command is named 'ADD'"), std::string::npos)
      << r.err;
}

TEST(InfoWriteErrorTest, FullDiskIsReportedWithStatus1) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"--version"}, {"--commands"},
                                             {"--commands", "add"}}) {
    ProgramResult r = RunIntoFullDisk(args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_NE(r.err.find("quelbrim: cannot write standard output: No space left on device"),
              std::string::npos)
        << args[0] << ": " << r.err;
  }
}

// One command line and its exact standard output. The name becomes the suffix of the test's name,
// so it must be unique and hold no blanks or dashes.
struct PlainCase {
  std::string name;
  std::vector<std::string> args;
  std::string out;
};

void PrintTo(const PlainCase& c, std::ostream* os) { *os << c.name; }

class PlainTest : public ::testing::TestWithParam<PlainCase> {};

TEST_P(PlainTest, Output) {
  ProgramResult r = RunProgram(GetParam().args, Input{});
  EXPECT_EQ(r.out, GetParam().out) << r.err;
}

// The first two cases run the same line with and without --plain. In it wts leaves its number on
// the stack, hence the pop, and 2 wns counts from 0 at the top: of 5 6 7 it writes the 5. In the
// date case the totals differ by 63113904000 - 63113731200 = 172800, two days of 86400 seconds.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlainTest,
    ::testing::ValuesIn(std::vector<PlainCase>{
        {"WrtWtsWns",
         {"--plain", "-e", "-1234 wrt 1234567 wts pop 0 wrt 5 6 7 2 wns"},
         "-1234 1234567 0 5 \n"},
        {"GroupedWithout", {"-e", "-1234 wrt 1234567 wts pop 0 wrt 5 6 7 2 wns"},
         "-1,234 +1,234,567 0 +5 \n"},
        {"TextsAndNamesUnchanged", {"--plain", "-e", "(a,+b) wrt /q1 wrt"}, "a,+b/q1 \n"},
        {"OtherBases", {"--plain", "-e", "16 bas 65535 wrt -255 wrt"}, "FFFF -FF \n"},
        {"ProceduresWriteThroughThem", {"--plain", "-e", "2000 3 1 0 0 0 2000 2 28 0 0 0 #dd"},
         "F_dd.\nF_ds.  Secs of Day: 0   Day of 1999 : 365   Days in Date: 730484 \n"
         " Total Secs from Prol Greg Ast 0000/03/01-00:00:00: 63113731200 \n\n"
         "F_ds.  Secs of Day: 0   Day of 2000 : 1   Days in Date: 730486 \n"
         " Total Secs from Prol Greg Ast 0000/03/01-00:00:00: 63113904000 \n\n"
         "Date Difference: 172800 seconds.\n"},
        // Listings and str keep the forms of the language.
        {"ListingsAndStrUnchanged", {"--plain", "-e", "12345 str wrt 12345 stk"},
         "+12,345 Stack: top +1.2e4 end\n"},
    }),
    [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace quelbrim::testing
