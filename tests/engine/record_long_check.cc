// The record routines at 1e5 to 1e7 digits against GMP, and the
// calculator's answers to the benchmark tasks at their middle sizes through
// the executable, compared by the SHA-256 of their digits. Run with the
// label "long" (make test-long); the default test run leaves it out.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"
#include "tests/support/gmp_oracle.h"
#include "tests/support/quelbrim_process.h"

namespace quelbrim::testing {
namespace {

constexpr uint64_t kFixedSeed = 0x10e6'7ec0'4d00'0001;
constexpr char kDigitChars[] = "0123456789ABCDEF";

// --- Records straight from digit text ---

enum class Shape { kUniform, kRuns, kAllTop };

// n digits in `base`, most significant first, the first one not zero.
std::string DigitText(std::mt19937_64& gen, int base, std::size_t n, Shape shape) {
  std::string text(n, '0');
  std::uniform_int_distribution<int> digit(0, base - 1);
  for (std::size_t i = 0; i < n; ++i) {
    int d = base - 1;
    if (shape == Shape::kUniform) d = digit(gen);
    if (shape == Shape::kRuns)
      d = (i / 997) % 3 == 0 ? digit(gen) : (i / 997) % 3 == 1 ? 0 : base - 1;
    text[i] = kDigitChars[d];
  }
  if (text[0] == '0') text[0] = '1';
  return text;
}

class RecordLong : public EngineTest, public ::testing::WithParamInterface<std::tuple<int, int>> {
 protected:
  void SetUp() override {
    base_ = std::get<0>(GetParam());
    digits_ = static_cast<std::size_t>(std::get<1>(GetParam()));
    seed_ = TestSeed(kFixedSeed);
    gen_.seed(seed_ + digits_ + static_cast<uint64_t>(base_));
    UseBase(base_);
  }

  std::string Trace() const {
    return "base " + std::to_string(base_) + ", " + std::to_string(digits_) + " digits, seed " +
           std::to_string(seed_) + " (QB_ENGINE_SEED replays it)";
  }

  // A record and its GMP value from n digits of text.
  struct Operand {
    Num record;
    Mpz value;
  };
  Operand Make(std::size_t n, Shape shape, int sign = 1) {
    const std::string text = DigitText(gen_, base_, n, shape);
    Operand op{Num(engine_), Mpz()};
    mpz_set_str(op.value, text.c_str(), base_);
    EXPECT_TRUE(engine_.Garr(op.record.h(), static_cast<int32_t>(n) + Sfix));
    BigNum* p = op.record.get();
    p->Sg = static_cast<int8_t>(sign);
    p->Sz = static_cast<int32_t>(n);
    for (std::size_t i = 0; i < n; ++i) {
      const char c = text[n - 1 - i];
      quelbrim::Digits(p)[i] = static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10);
    }
    if (sign < 0) mpz_neg(op.value, op.value);
    return op;
  }

  ::testing::AssertionResult Holds(const char* what, const BigNum* p, const Mpz& expected,
                                   int64_t bytes) {
    if (p == nullptr) return ::testing::AssertionFailure() << what << ": null; " << ConsoleText();
    if (!engine_.Check(what, p)) return ::testing::AssertionFailure() << ConsoleText();
    if (mpz_cmp(ToMpz(p, base_), expected) != 0) {
      return ::testing::AssertionFailure() << what << " differs from GMP";
    }
    const int64_t got = p->Bytes;
    if (bytes >= 0 && got != bytes) {
      return ::testing::AssertionFailure() << what << ": Bytes " << got << ", expected " << bytes;
    }
    return ::testing::AssertionSuccess();
  }

  int base_ = 10;
  std::size_t digits_ = 0;
  uint64_t seed_ = 0;
  std::mt19937_64 gen_;
};

TEST_P(RecordLong, ProductAndSquare) {
  SCOPED_TRACE(Trace());
  Operand a = Make(digits_, Shape::kUniform, -1);
  Operand b = Make(digits_ - digits_ / 3, Shape::kRuns);
  const int64_t sa = a.record.get()->Sz, sb = b.record.get()->Sz;
  Num out = Empty();
  ASSERT_TRUE(engine_.Times(a.record, b.record, out.h())) << ConsoleText();
  Mpz want;
  mpz_mul(want, a.value, b.value);
  EXPECT_TRUE(Holds("product", out, want, sa + sb + Sfix));
  ASSERT_TRUE(engine_.Times(a.record, a.record, a.record.h())) << ConsoleText();
  mpz_mul(want, a.value, a.value);
  EXPECT_TRUE(Holds("square in place", a.record, want, 2 * sa + Sfix));
}

TEST_P(RecordLong, QuotientAndRoot) {
  SCOPED_TRACE(Trace());
  Operand a = Make(2 * digits_ + 3, Shape::kUniform, -1);
  Operand b = Make(digits_, Shape::kRuns);
  Num q = Empty(), r = Empty();
  ASSERT_TRUE(engine_.Divide(a.record, b.record, q.h(), r.h())) << ConsoleText();
  Mpz want_q, want_r, trunc_q;
  mpz_fdiv_qr(want_q, want_r, a.value, b.value);
  mpz_tdiv_q(trunc_q, a.value, b.value);
  // Signs differ: with a remainder the quotient comes from Minus (a Sum of
  // |q| and one) and the remainder from Minus (a Dif over the divisor's
  // length); without one both are Divd's records.
  const int64_t sa = a.record.get()->Sz, sb = b.record.get()->Sz;
  const int64_t q_digits = static_cast<int64_t>(DigitsOf(trunc_q, base_).size());
  const bool exact = mpz_sgn(want_r.get()) == 0;
  EXPECT_TRUE(Holds("quotient", q, want_q, exact ? sa - sb + 12 : q_digits + 12));
  EXPECT_TRUE(Holds("remainder", r, want_r, exact ? sa + Sfix : sb + Sfix));

  mpz_abs(a.value, a.value);
  a.record.get()->Sg = 1;
  Num s = Empty(), rest = Empty();
  ASSERT_TRUE(engine_.Root(a.record, s.h(), rest.h())) << ConsoleText();
  Mpz want_s;
  mpz_sqrtrem(want_s, want_r, a.value);
  EXPECT_TRUE(Holds("root", s, want_s, (sa + 1) / 2 + Sfix));
  EXPECT_TRUE(Holds("root remainder", rest, want_r, sa + Sfix));
}

TEST_P(RecordLong, PowerAndBaseChange) {
  SCOPED_TRACE(Trace());
  // 7^k of about digits_ digits.
  Num seven = Empty();
  ASSERT_TRUE(engine_.LtoA(7, seven.h()));
  const double digits_per_step = std::log(7.0) / std::log(static_cast<double>(base_));
  const auto k = static_cast<int32_t>(static_cast<double>(digits_) / digits_per_step);
  Num out = Empty();
  ASSERT_TRUE(engine_.Power(seven, k, out.h())) << ConsoleText();
  Mpz want;
  mpz_pow_ui(want, Mpz(7), static_cast<unsigned long>(k));
  EXPECT_TRUE(Holds("power", out, want, -1));

  // The digits of another base converted into this one.
  const int from = base_ == 10 ? 16 : 10;
  const std::string text = DigitText(gen_, from, digits_, Shape::kUniform);
  std::vector<uint8_t> digits(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[text.size() - 1 - i];
    digits[i] = static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10);
  }
  Num converted = Empty();
  ASSERT_TRUE(engine_.ConvertFrom(digits.data(), static_cast<int32_t>(digits.size()),
                                  static_cast<uint8_t>(from), converted.h()))
      << ConsoleText();
  mpz_set_str(want, text.c_str(), from);
  EXPECT_TRUE(Holds("base change", converted, want, -1));
}

std::string LongName(const ::testing::TestParamInfo<std::tuple<int, int>>& param) {
  return "Base" + std::to_string(std::get<0>(param.param)) + "Digits" +
         std::to_string(std::get<1>(param.param));
}

INSTANTIATE_TEST_SUITE_P(Large, RecordLong,
                         ::testing::Combine(::testing::Values(10, 16),
                                            ::testing::Values(100'000, 1'000'000, 10'000'000)),
                         LongName);
INSTANTIATE_TEST_SUITE_P(OddBase, RecordLong,
                         ::testing::Combine(::testing::Values(7),
                                            ::testing::Values(100'000, 1'000'000)),
                         LongName);

// --- Products at the digit limit ---

// Factors whose lengths add up to imax + 1, a short one and a balanced pair:
// the product fails with " Times: OverCarry," (output and heap as they were)
// exactly when it needs imax + 1 digits; Base^(sa-1) * Base^(sb-1) fits in
// imax digits.
class RecordAtImax : public EngineTest, public ::testing::WithParamInterface<int> {
 protected:
  // A positive record of n digits: all Base - 1, or a 1 followed by zeros.
  Num Filled(int32_t n, bool all_top) {
    Num p(engine_);
    EXPECT_TRUE(engine_.Garr(p.h(), n + Sfix));
    p.get()->Sg = 1;
    p.get()->Sz = n;
    std::memset(quelbrim::Digits(p.get()), all_top ? engine_.Base() - 1 : 0,
                static_cast<std::size_t>(n));
    if (!all_top) quelbrim::Digits(p.get())[n - 1] = 1;
    return p;
  }
};

TEST_P(RecordAtImax, OverCarryExactlyWhenTheProductNeedsTheExtraDigit) {
  UseBase(GetParam());
  for (int32_t sb : {5, 31, 50'000'000}) {
    const int32_t sa = imax + 1 - sb;
    SCOPED_TRACE("base " + std::to_string(GetParam()) + ", " + std::to_string(sa) + " by " +
                 std::to_string(sb) + " digits");
    {
      Num a = Filled(sa, true), b = Filled(sb, true), out = N("07");
      const int64_t live = engine_.heap().LiveBlocks();
      ClearConsole();
      EXPECT_FALSE(engine_.Times(a, b, out.h()));
      EXPECT_EQ(ConsoleText(), " Times: OverCarry,");
      EXPECT_EQ(engine_.heap().LiveBlocks(), live);
      EXPECT_EQ(G(out), "+7");
    }
    Num a = Filled(sa, false), b = Filled(sb, false), out = N("07");
    ClearConsole();
    ASSERT_TRUE(engine_.Times(a, b, out.h())) << ConsoleText();
    ASSERT_TRUE(engine_.Check("product", out)) << ConsoleText();
    const int32_t sz = out.get()->Sz, bytes = out.get()->Bytes;
    EXPECT_EQ(sz, imax);
    EXPECT_EQ(bytes, sa + sb + Sfix);
    const uint8_t* d = quelbrim::Digits(out.get());
    EXPECT_EQ(d[imax - 1], 1);
    EXPECT_EQ(std::count(d, d + imax - 1, 0), imax - 1) << "zeros below the top digit";
  }
}

INSTANTIATE_TEST_SUITE_P(TwoBases, RecordAtImax, ::testing::Values(10, 16),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return "Base" + std::to_string(param.param);
                         });

// --- The benchmark tasks through the executable ---

// SHA-256 of a byte string, as lower-case hexadecimal.
class Sha256 {
 public:
  static std::string Hex(const std::string& data) {
    Sha256 h;
    h.Update(data);
    return h.Finish();
  }

 private:
  static constexpr std::array<uint32_t, 64> kK = {
      0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
      0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
      0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
      0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
      0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
      0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
      0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
      0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
      0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
      0xc67178f2};

  static uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

  void Block(const uint8_t* p) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
      w[i] = uint32_t{p[4 * i]} << 24 | uint32_t{p[4 * i + 1]} << 16 | uint32_t{p[4 * i + 2]} << 8 |
             uint32_t{p[4 * i + 3]};
    }
    for (int i = 16; i < 64; ++i) {
      const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6], h = h_[7];
    for (int i = 0; i < 64; ++i) {
      const uint32_t t1 =
          h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kK[i] + w[i];
      const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    const uint32_t add[8] = {a, b, c, d, e, f, g, h};
    for (int i = 0; i < 8; ++i) h_[i] += add[i];
  }

  void Update(const std::string& data) {
    std::size_t i = 0;
    for (; i + 64 <= data.size(); i += 64) Block(reinterpret_cast<const uint8_t*>(data.data() + i));
    tail_.assign(data, i);
    length_ = data.size();
  }

  std::string Finish() {
    std::string last = tail_;
    last.push_back(static_cast<char>(0x80));
    while (last.size() % 64 != 56) last.push_back('\0');
    const uint64_t bits = static_cast<uint64_t>(length_) * 8;
    for (int i = 7; i >= 0; --i) last.push_back(static_cast<char>(bits >> (8 * i)));
    for (std::size_t i = 0; i < last.size(); i += 64)
      Block(reinterpret_cast<const uint8_t*>(last.data() + i));
    std::string hex;
    for (uint32_t v : h_) {
      for (int i = 7; i >= 0; --i) hex.push_back("0123456789abcdef"[(v >> (4 * i)) & 15]);
    }
    return hex;
  }

  uint32_t h_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::string tail_;
  std::size_t length_ = 0;
};

TEST(Sha256Test, KnownDigests) {
  EXPECT_EQ(Sha256::Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256::Hex("1"), "6b86b273ff34fce19d6b804eff5a3f5747ada4eaa22f1d49c01e52ddb7875b4b");
  EXPECT_EQ(Sha256::Hex(std::string(1000, 'a')),
            "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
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
  EXPECT_EQ(Sha256::Hex(digits), task.sha256) << run.out.substr(0, 200);
}

INSTANTIATE_TEST_SUITE_P(MiddleSizes, BenchmarkTasks, ::testing::ValuesIn(kTasks),
                         [](const ::testing::TestParamInfo<Task>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace quelbrim::testing
