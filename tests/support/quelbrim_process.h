// Runs this build's quelbrim executable in batch mode, for tests whose point
// is the text a user sees: each line is given as one -e LINE, standard input
// is empty, and both output streams are captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/program_runner.h"

namespace quelbrim::testing {

using ProcessResult = ProgramResult;

// QB_BUILD_DIR/quelbrim (the test environment sets QB_BUILD_DIR), or an
// empty text when that file does not exist; a caller then skips.
std::string QuelbrimPath();

// Runs the executable with one "-e LINE" argument per line.
ProcessResult RunQuelbrim(const std::vector<std::string>& lines);

// What the Console shows when the last atom of `line` fails with `texts`:
// the texts and " fail in", the line between "** '" and "' **", and the
// caret under the closing quote.
std::string TrailAtEnd(const std::string& texts, const std::string& line);

// One batch run and exactly what it must show: the lines (one -e LINE each),
// the exit status and the whole standard output.
struct ConsoleCase {
  std::vector<std::string> lines;
  int status;
  std::string out;
};

// A table of ConsoleCases: TEST_P bodies call ExpectCase(); the test skips
// when the executable is not built.
class ConsoleCaseTest : public ::testing::TestWithParam<ConsoleCase> {
 protected:
  void ExpectCase() {
    if (QuelbrimPath().empty()) GTEST_SKIP() << "quelbrim executable not built";
    const ConsoleCase& c = GetParam();
    ProcessResult r = RunQuelbrim(c.lines);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
};

}  // namespace quelbrim::testing
