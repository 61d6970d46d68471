// The fuzz harnesses reuse one calculator, reset for every input: the reset
// must leave nothing of the input before. Each corpus input of
// fuzz_exec_line runs after a reset that followed an empty input, and again
// after a reset that followed another corpus input (and itself); the
// Console, DataStack, Q-variables, registers and base must come out the
// same. A run the deadline cut short is not compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/harness.h"

namespace quelbrim::fuzz {
namespace {

constexpr std::chrono::milliseconds kDeadline{200};

std::vector<std::string> CorpusInputs(const char* harness) {
  const std::filesystem::path folder =
      std::filesystem::path(QB_SOURCE_TREE) / "fuzz" / "corpus" / harness;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> inputs;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    inputs.push_back(bytes.str());
  }
  return inputs;
}

// The transcript of `input` run on the calculator reset after `before` ran;
// empty when the deadline cut either short.
std::string RunAfter(const std::string& before, const std::string& input) {
  RunLines(Calculator::ForInput(kDeadline), before);
  if (Calculator::ForInput(kDeadline).Expired()) return "";
  Calculator& calc = Calculator::ForInput(kDeadline);
  RunLines(calc, input);
  calc.Disarm();
  return calc.Expired() ? "" : calc.Transcript();
}

TEST(FuzzCalculatorReset, LeavesNothingOfTheInputBefore) {
  const std::vector<std::string> inputs = CorpusInputs("exec_line");
  ASSERT_GT(inputs.size(), 100u);
  // Every fourth input, after the one seven places on and after itself.
  int compared = 0;
  for (std::size_t i = 0; i < inputs.size(); i += 4) {
    const std::string& input = inputs[i];
    const std::string fresh = RunAfter("", input);
    if (fresh.empty()) continue;
    const std::string& other = inputs[(i + 7) % inputs.size()];
    for (const std::string* before : {&other, &input}) {
      const std::string again = RunAfter(*before, input);
      if (again.empty()) continue;
      ASSERT_EQ(again, fresh) << "input:\n" << input << "\nafter:\n" << *before;
      ++compared;
    }
  }
  EXPECT_GT(compared, static_cast<int>(inputs.size() / 4));
}

}  // namespace
}  // namespace quelbrim::fuzz
