// A batch run stopped by a signal: what the Console wrote before it reaches
// standard output whole (no number lost from a run of wrt), the running line
// fails with the interrupt's trail, and the run ends with status 1. A second
// signal is not needed; the run ends by itself.
#include <signal.h>

#include <chrono>
#include <sstream>
#include <string>

#include "tests/support/program_runner.h"

namespace quelbrim::testing {
namespace {

using std::chrono::milliseconds;

// The numbers that lines of the form "+1,234 " hold, in order; stops at the
// first line of another form.
std::vector<long> NumberLines(const std::string& out) {
  std::vector<long> numbers;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line) && !line.empty() && line[0] == '+') {
    std::string digits;
    for (char c : line) {
      if (c >= '0' && c <= '9') digits += c;
      if (c == ' ') break;
    }
    numbers.push_back(std::stol(digits));
    if (line.find(" Break: ") != std::string::npos) break;
  }
  return numbers;
}

class BatchInterruptTest : public ::testing::TestWithParam<int> {};

TEST_P(BatchInterruptTest, OutputBeforeTheSignalIsWholeAndTheLineFails) {
  if (!ProgramExists("quelbrim")) GTEST_SKIP() << "quelbrim not built";
  const std::string loop = "(wrt wln) 1 1000000000 for";
  PipedProgram program({"-e", loop});
  ASSERT_TRUE(program.ExpectOutput("+10,000 \n", milliseconds(20000)));
  kill(program.pid(), GetParam());
  ASSERT_TRUE(program.ExpectOutput(" Break: interrupted,", milliseconds(20000)));
  ASSERT_TRUE(program.ExpectOutput("' **\n**", milliseconds(20000)));
  EXPECT_EQ(program.ExitStatus(), 1);
  const std::vector<long> numbers = NumberLines(program.Output());
  ASSERT_GE(numbers.size(), 10000u);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    ASSERT_EQ(numbers[i], static_cast<long>(i) + 1) << "a line of output lost";
  }
  EXPECT_NE(program.Output().find("fail in\n** '" + loop + "' **\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, BatchInterruptTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& row) {
                           return std::string(sigabbrev_np(row.param));
                         });

}  // namespace
}  // namespace quelbrim::testing
