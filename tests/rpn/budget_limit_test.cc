// The heap's default budget sees the process's limits: a calculator made in
// a process whose address space is limited (RLIMIT_AS) refuses a product, a
// dup and a wrt of a large number with the " Heap: ..." texts, instead of
// being ended by a failed allocation, and goes on with the next line; and
// QUELBRIM_MEMORY sets the budget. Each case runs in a child process made
// afresh (the budget is read once per process), as a death test.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/console.h"
#include "engine/build_flavour.h"
#include "engine/memory_limits.h"
#include "commands/command_table.h"
#include "rpn/machine.h"

namespace quelbrim {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

struct Step {
  const char* line;
  const char* trail;  // the start of the line's first trail line; null: the line succeeds
};

// Runs the steps on a fresh calculator; writes what differs to standard
// error and ends the process: status 0 when every step went as it should.
[[noreturn]] void RunStepsAndExit(const std::vector<Step>& steps) {
  Console console;
  console.AddLine("");
  Machine m(console, CommandTable());
  int wrong = 0;
  for (const Step& step : steps) {
    console.Clear();
    console.AddLine("");
    m.BeginLine();
    bool ok = m.ExecRPN(step.line, m.stack());
    const std::string first = console.Lines().front();
    bool right = step.trail == nullptr ? ok : (!ok && first.rfind(step.trail, 0) == 0);
    if (!right) {
      ++wrong;
      std::fprintf(stderr, "line '%s' showed '%s'\n", step.line, first.c_str());
    }
  }
  std::fprintf(stderr, "budget %zu MiB, %d wrong\n", m.heap().Budget() / kMiB, wrong);
  std::fflush(stderr);
  _exit(wrong == 0 ? 0 : 1);
}

const std::vector<Step> kLargeNumbers = {
    {"7 99999990 shl", nullptr},
    {"dup dup dup dup dup dup dup dup", " Heap: in Garr, in Carr, in CopyDatum, in Fdup, fail in"},
    {"cls 7 49999999 shl dup mul", " Heap: in "},
    {"cls 7 99999990 shl wrt", " Heap: in ShowDatum, in Fwrt, fail in"},
    {"cls 1 2 add", nullptr},
};

class BudgetLimitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kSanitizedBuild) GTEST_SKIP() << "the sanitizers reserve more address space than any limit";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};

TEST_F(BudgetLimitTest, AddressSpaceLimitIsSeenAndLargeNumbersAreRefused) {
  auto child = [] {
    unsetenv(kMemoryVariable);
    const rlimit limit{600 * kMiB, 600 * kMiB};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    RunStepsAndExit(kLargeNumbers);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "0 wrong");
}

TEST_F(BudgetLimitTest, TheVariableSetsTheBudget) {
  auto child = [] {
    setenv(kMemoryVariable, "64M", 1);
    RunStepsAndExit({{"7 9999990 shl dup", nullptr},
                     {"7 99999990 shl", " Heap: in Garr, in Fshl, fail in"},
                     {"1 2 add", nullptr}});
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "budget 64 MiB, 0 wrong");
}

}  // namespace
}  // namespace quelbrim
