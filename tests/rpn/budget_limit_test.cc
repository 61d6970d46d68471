// The heap's default budget sees the process's limits: a calculator made in
// a process whose address space is limited (RLIMIT_AS) refuses a product, a
// dup and a wrt of a large number with the " Heap: ..." texts, instead of
// being ended by a failed allocation, and goes on with the next line; and
// QUELBRIM_MEMORY sets the budget; and the same inside a memory control
// group with a low limit, made for the test where the machine lets it (as
// root, with the cgroup v1 memory controller mounted). Each case runs in a
// child process made afresh (the budget is read once per process), as a
// death test.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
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
      std::fprintf(stderr, "line '%s' showed '%.200s'\n", step.line, first.c_str());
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

// A memory control group of the cgroup v1 hierarchy, made for one test and
// removed after it; the child process of a death test (which runs the test
// again from its start) finds its name in kGroupVariable and moves itself
// into it.
class CgroupBudgetTest : public BudgetLimitTest {
 protected:
  // The budget within it (216 MiB) holds two numbers of 10^8 digits but not
  // three, nor one and its grouped form (133 MB).
  static constexpr std::size_t kLimit = 320 * kMiB;
  static constexpr const char* kGroupVariable = "QUELBRIM_TEST_CGROUP";

  void SetUp() override {
    BudgetLimitTest::SetUp();
    if (IsSkipped() || std::getenv(kGroupVariable) != nullptr) return;
    const std::string mount = MemoryMount();
    if (mount.empty()) GTEST_SKIP() << "no cgroup v1 memory hierarchy is mounted here";
    group_ = GroupFor(mount, getpid());
    if (mkdir(group_.c_str(), 0755) != 0) {
      const std::string why = std::strerror(errno);
      group_.clear();
      GTEST_SKIP() << "this machine does not let the test make a memory control group ("
                   << mount << ": " << why << ")";
    }
    if (!Write("memory.limit_in_bytes", std::to_string(kLimit))) {
      GTEST_SKIP() << "the memory control group " << group_ << " takes no limit";
    }
    setenv(kGroupVariable, group_.c_str(), 1);
  }
  void TearDown() override {
    if (group_.empty()) return;
    unsetenv(kGroupVariable);
    std::printf("control group: limit %zu MiB, peak use %s MiB, limit reached %s times\n",
                kLimit / kMiB, ReadMiB("memory.max_usage_in_bytes").c_str(),
                Read("memory.failcnt").c_str());
    (void)rmdir(group_.c_str());
  }

  // Where the v1 memory hierarchy is mounted (empty when it is not).
  static std::string MemoryMount() {
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
      std::istringstream fields(line);
      std::string id, parent, device, root, point, word;
      fields >> id >> parent >> device >> root >> point;
      while (fields >> word && word != "-") {
      }
      std::string type, source, super;
      fields >> type >> source >> super;
      if (type == "cgroup" && ("," + super + ",").find(",memory,") != std::string::npos) {
        return point;
      }
    }
    return "";
  }
  // The test's group, named for the process that runs the test.
  static std::string GroupFor(const std::string& mount, pid_t test_process) {
    return mount + "/quelbrim-budget-" + std::to_string(test_process);
  }
  // The child's move into the group.
  static bool JoinGroup() {
    const char* group = std::getenv(kGroupVariable);
    if (group == nullptr) return false;
    std::ofstream procs(std::string(group) + "/cgroup.procs");
    procs << getpid() << std::flush;
    return static_cast<bool>(procs);
  }
  bool Write(const char* file, const std::string& text) const {
    std::ofstream out(group_ + "/" + file);
    out << text << std::flush;
    return static_cast<bool>(out);
  }
  std::string Read(const char* file) const {
    std::ifstream in(group_ + "/" + file);
    std::string word;
    in >> word;
    return word;
  }
  std::string ReadMiB(const char* file) const {
    const std::string bytes = Read(file);
    return bytes.empty() ? "?" : std::to_string(std::stoull(bytes) / kMiB);
  }

  std::string group_;
};

TEST_F(CgroupBudgetTest, GroupLimitIsSeenAndLargeNumbersAreRefused) {
  auto child = [] {
    unsetenv(kMemoryVariable);
    if (!JoinGroup()) _exit(5);
    const MemoryLimits limits = ProbeMemoryLimits();
    if (limits.cgroup != kLimit) {
      std::fprintf(stderr, "the group's limit was not found: %zu MiB\n",
                   limits.cgroup.value_or(0) / kMiB);
      _exit(4);
    }
    RunStepsAndExit(kLargeNumbers);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "0 wrong");
}

}  // namespace
}  // namespace quelbrim
