// The output commands and OUT.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "tests/support/machine_fixture.h"

namespace quelbrim::testing {
namespace {

struct OutputCase {
  // Run through the machine as one console line.
  const char* line;
  bool ok;
  const char* written;  // what the last Console line holds afterwards
  const char* stack;    // bottom first
};

class OutputTest : public MachineTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(OutputTest, WritesAndLeavesTheStack) {
  const OutputCase& c = GetParam();
  EXPECT_EQ(Run(c.line), c.ok);
  // Lines()[0] is the earliest line, as the wln test below shows. Only its beginning is compared,
  // so a failing case can name the first message and omit the trail after it.
  std::string first = Lines().size() > 0 ? Lines()[0] : "";
  EXPECT_EQ(first.substr(0, std::string(c.written).size()), c.written);
  EXPECT_EQ(StackBottomFirst(), c.stack);
}

// wts leaves its entry and wrt removes it. wns counts down from the top: on 5 6 7, count 2 writes
// 5 and count 0 writes 7, and a negative count acts as 0. Count 9 underflows, yet the count itself
// is gone from the stack.
INSTANTIATE_TEST_SUITE_P(
    Writers, OutputTest,
    ::testing::Values(
        OutputCase{"(abc) wts", true, "abc", "abc"},
        OutputCase{"12345 wts", true, "+12,345 ", "+12,345"},
        OutputCase{"0 wts -7 wts 999 wrt", true, "0 -7 +999 ", "0 -7"},
        OutputCase{"1234567 wrt", true, "+1,234,567 ", ""},
        OutputCase{"/q1 wrt", true, "/q1 ", ""},
        OutputCase{"5 6 7 2 wns", true, "+5 ", "+5 +6 +7"},
        OutputCase{"5 6 7 0 wns", true, "+7 ", "+5 +6 +7"},
        OutputCase{"5 6 7 -4 wns", true, "+7 ", "+5 +6 +7"},
        OutputCase{"5 6 7 9 wns", false, " Fwns: data stack underflow, fail in", "+5 +6 +7"},
        OutputCase{"(abc) wrt wrt", false, "abc InFail: \"wrt\" Stack  argument underflow,", ""},
        OutputCase{"1 wts wrs 2 wts tab 3 wts", true, "+1  +2 \t+3 ", "+1 +2 +3"}));

TEST_F(MachineTest, WlnBeginsANewLine) {
  MustRun("(a) wrt wln (b) wrt");
  EXPECT_EQ(Lines()[0], "a");
  EXPECT_EQ(Lines()[1], "b");
}

class OutFileTest : public MachineTest {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests running at the same time out of each other's
    // directories.
    dir_ = std::filesystem::temp_directory_path() /
           ("qb_out_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(OutFileTest, CreatesEmptyFilesAndClosesTheEarlierOne) {
  auto a = dir_ / "a.txt";
  auto b = dir_ / "b.txt";
  // The second OUT runs while the first file is still open.
  MustRun("(" + a.string() + ") OUT (" + b.string() + ") OUT");
  EXPECT_TRUE(std::filesystem::exists(a));
  EXPECT_TRUE(std::filesystem::exists(b));
  EXPECT_EQ(std::filesystem::file_size(a), 0u);
  EXPECT_TRUE(Stack().empty());
}

TEST_F(OutFileTest, UncreatableNameFailsWithTheErrorNumber) {
  // The parent directory does not exist, so creation fails with error 2, no such file or
  // directory.
  auto bad = dir_ / "missing" / "x.txt";
  EXPECT_FALSE(Run("(" + bad.string() + ") OUT"));
  EXPECT_EQ(Lines()[0], " IOResult 2 in FOUT, fail in");
  EXPECT_TRUE(Stack().empty());
  // After the failure output still goes to stdout, although the name has been taken off the stack.
  EXPECT_EQ(m_.OutFile(), stdout);
}

TEST_F(MachineTest, OutNeedsAText) {
  // A number on top is refused just as an empty stack is.
  EXPECT_FALSE(Run("5 OUT"));
  EXPECT_FALSE(Run("cls OUT"));
}

}  // namespace
}  // namespace quelbrim::testing
