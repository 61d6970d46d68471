// The calculator's answers to the benchmark tasks at their middle sizes,
// through the executable, compared by the SHA-256 of their digits with the
// digests of GMP's answers. Run with the label "long" (make test-long).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <string>

#include "tests/support/quelbrim_process.h"

namespace quelbrim::testing {
namespace {

// SHA-256 of a byte string, as lower-case hexadecimal, by the system's
// sha256sum (coreutils); an empty text when it cannot be run.
std::string Sha256Hex(const std::string& data) {
  char path[] = "/tmp/quelbrim-digest-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  std::FILE* f = fdopen(fd, "wb");
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
  const ProcessResult run = RunProgramAt("/usr/bin/sha256sum", {path}, Input{});
  std::remove(path);
  return run.status == 0 ? run.out.substr(0, 64) : std::string();
}

TEST(Sha256Test, KnownDigests) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("1"), "6b86b273ff34fce19d6b804eff5a3f5747ada4eaa22f1d49c01e52ddb7875b4b");
}

// What is compared of an output: every number in it (an optional minus, then
// digits with commas between them) with the commas dropped, joined; other
// characters go. `hex` takes a..f (after lower-casing) as digits too.
std::string DigitsOfOutput(const std::string& out, bool hex) {
  auto is_digit = [hex](char c) { return (c >= '0' && c <= '9') || (hex && c >= 'a' && c <= 'f'); };
  std::string text = out;
  if (hex) {
    for (char& c : text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  std::string digits;
  std::size_t i = 0;
  while (i < text.size()) {
    const bool minus = text[i] == '-' && i + 1 < text.size() && is_digit(text[i + 1]);
    if (!minus && !is_digit(text[i])) {
      ++i;
      continue;
    }
    if (minus) digits.push_back(text[i++]);
    while (i < text.size()) {
      if (is_digit(text[i])) {
        digits.push_back(text[i++]);
      } else if (text[i] == ',' && i + 1 < text.size() && is_digit(text[i + 1])) {
        ++i;
      } else {
        break;
      }
    }
  }
  return digits;
}

TEST(DigitsOfOutputTest, KeepsDigitsAndALeadingMinus) {
  EXPECT_EQ(DigitsOfOutput("+1,234,567\n-12 0\n", false), "1234567-120");
  EXPECT_EQ(DigitsOfOutput("F_pi. \n+31,4\n", false), "314");
  EXPECT_EQ(DigitsOfOutput("+CA4,57E\n", true), "ca457e");
  EXPECT_EQ(DigitsOfOutput("a-b 1,,2 3,", false), "123");
}

struct Task {
  const char* name;
  const char* line;
  bool hex;
  std::size_t digits;  // of the reduced output
  const char* sha256;
};

void PrintTo(const Task& t, std::ostream* os) { *os << t.name; }

// The middle size of each task, with the digest of GMP's answer.
constexpr Task kTasks[] = {
    {"T2_power_1e6", "3 2095903 pow wrt", false, 1'000'000,
     "9c5f3971c0c5e34c4ca2cddfc5ec2576d104ff4e2ff1be4c0e5f48c15eb38d0d"},
    {"T3_root_1e5", "2 200000 shl srt wrt", false, 100'001,
     "dc5669f3c231d8a89289cdd4c49a67f1cf63426b8e02eb35e3251182cb1be39e"},
    {"T4_division_1e5", "1 200000 shl 1 sub 3 209590 pow div wrt", false, 100'001,
     "c81adf827a5c20ca9b48a4be8b20cf66a89b2c612247a0d330212d123dd59047"},
    {"T5_product_1e6", "3 2095903 pow 7 1183294 pow mul wrt", false, 2'000'000,
     "5909fa59febc9858d33235c38a8d50d24af0791bf48dc5be923cdb80d78afc3d"},
    {"T6_hexadecimal_1e5", "3 209590 pow 16 bas wrt", true, 83'049,
     "7a4f49dbe89a54dc72bf6dd73cb474b94d52bd7b8107835226a10e01c18470d1"},
    {"T7_fibonacci_loop_1e5", "0 1 (pop swp 1 dig add) 1 100000 for pop wrt", false, 20'899,
     "9fe22f691a91170da9006226d479ad986b2f92021b7045ecfb0a5091b641b802"},
    {"T8_interpreter_loop_1e6", "0 (add) 1 1000000 for wrt", false, 12,
     "306b117097775956e780b1ddcf5c79159444cdd31a3e18489f17d21332a762c0"},
    {"T9_pi_series_1000", "830 1 1000 shl #pi", false, 831'831,
     "2e5f48d49357fa0ace9f60a466214a30b6a68420ee1867c5d80c5088046045c3"},
};

class BenchmarkTasks : public ::testing::TestWithParam<Task> {};

TEST_P(BenchmarkTasks, DigitsHaveTheReferenceDigest) {
  if (QuelbrimPath().empty()) GTEST_SKIP() << "no quelbrim executable in QB_BUILD_DIR";
  const Task& task = GetParam();
  const ProcessResult run = RunQuelbrim({task.line});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string digits = DigitsOfOutput(run.out, task.hex);
  EXPECT_EQ(digits.size(), task.digits) << run.out.substr(0, 200);
  EXPECT_EQ(Sha256Hex(digits), task.sha256) << run.out.substr(0, 200);
}

INSTANTIATE_TEST_SUITE_P(MiddleSizes, BenchmarkTasks, ::testing::ValuesIn(kTasks),
                         [](const ::testing::TestParamInfo<Task>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace quelbrim::testing
