// fac, ncr and #fn where their loops pass imax digits. Their pieces would
// take hours to get there; the native routines find the failing pass
// directly, and the state they leave (the DataStack, the registers, the
// failure trail) is checked here against GMP and against the texts the
// pieces write at that pass. Base 2, where imax digits are the fewest bits.
// Run with the label "long" (make test-long).
#include <gmp.h>
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "commands/command_table.h"
#include "console/console.h"
#include "rpn/machine.h"
#include "tests/support/engine/gmp_oracle.h"

namespace quelbrim::testing {
namespace {

class Transcript : public ConsoleSink {
 public:
  void Appended(std::string_view text) override {
    // The check of an oversized sum lists all its digits: keep the head.
    text_.append(text.substr(0, 200));
  }
  void LineBegun() override { text_ += '\n'; }
  void Notice(std::string_view text) override { text_ += "{" + std::string(text) + "}"; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

class ProceduresLong : public ::testing::Test {
 protected:
  ProceduresLong() : m_(console_, CommandTable()) {
    console_.SetSink(&sink_);
    console_.AddLine("");
    m_.BeginLine();
    EXPECT_TRUE(m_.ExecRPN("2 bas", m_.stack()));
  }

  bool Run(std::string_view line) {
    m_.BeginLine();
    return m_.ExecRPN(line, m_.stack());
  }

  // The numbers on the DataStack, top first.
  std::vector<Mpz> Numbers() {
    std::vector<Mpz> out;
    for (StackNode* n = m_.stack(); n != nullptr; n = n->Next) {
      out.push_back(ToMpz(n->D.Num != nullptr ? n->D.Num : Zero(), 2));
    }
    return out;
  }

  static std::string Caret(std::size_t pos) { return "**  " + std::string(pos - 1, ' ') + "^ "; }
  static std::string Trail(const std::string& text, std::size_t pos) {
    return " fail in\n** '" + text + "' **\n" + Caret(pos) + "\n{See Console}";
  }

  // What the pieces write from the failing multiplication of fac's loop on.
  static std::string FacTrail(mpz_srcptr acc, mpz_srcptr k) {
    const bool oversize = mpz_sizeinbase(acc, 2) + mpz_sizeinbase(k, 2) - 1 > imax;
    return std::string(oversize ? " Times: OverSize," : " Times: OverCarry,") + " in Fmul," +
           Trail("mul", 4) + " in Ffor," + Trail("1 (mul) 1 3 oik for", 20) + " in Ffac,";
  }

  // acc = (k-1)! with at most imax digits, and k! with more.
  static void ExpectFailingPass(mpz_srcptr acc, mpz_srcptr k) {
    Mpz expected, next;
    mpz_fac_ui(expected, mpz_get_ui(k) - 1);
    EXPECT_EQ(mpz_cmp(acc, expected), 0) << "the accumulator is not (k-1)!";
    EXPECT_LE(mpz_sizeinbase(acc, 2), static_cast<std::size_t>(imax));
    mpz_mul(next, acc, k);
    EXPECT_GT(mpz_sizeinbase(next, 2), static_cast<std::size_t>(imax));
  }

  Console console_;
  Transcript sink_;
  Machine m_;
};

TEST_F(ProceduresLong, FactorialFailsAtThePassWhoseProductPassesImax) {
  EXPECT_FALSE(Run("7 5000000 fac"));
  std::vector<Mpz> stack = Numbers();
  ASSERT_EQ(stack.size(), 3u);
  ExpectFailingPass(stack[1], stack[0]);
  EXPECT_EQ(mpz_cmp_ui(stack[2].get(), 7), 0);
  EXPECT_EQ(mpz_cmp(ToMpz(m_.Register(QM), 2), stack[1]), 0) << "QM";
  EXPECT_NE(sink_.text().find(FacTrail(stack[1], stack[0]) + Trail("7 5000000 fac", 14)),
            std::string::npos)
      << sink_.text().substr(0, 2000);
}

// ncr fails where its first fac fails, although the coefficient is small.
TEST_F(ProceduresLong, BinomialFailsWhereItsFirstFactorialFails) {
  EXPECT_FALSE(Run("100000000 5 ncr"));
  std::vector<Mpz> stack = Numbers();
  ASSERT_EQ(stack.size(), 4u);
  ExpectFailingPass(stack[1], stack[0]);
  EXPECT_EQ(mpz_cmp_ui(stack[2].get(), 100000000), 0);
  EXPECT_EQ(mpz_cmp_ui(stack[3].get(), 5), 0);
  const std::string ncr = "swp dup fac  2 oik dup fac  3 oik 2 oik sub fac  mul div";
  EXPECT_NE(sink_.text().find(FacTrail(stack[1], stack[0]) + Trail(ncr, 12) + " in Fncr," +
                              Trail("100000000 5 ncr", 16)),
            std::string::npos)
      << sink_.text().substr(0, 2000);
}

// #fn fails at the addition that would make more than imax digits: the sum's
// check reports it, and the pass's stack stays as the addition found it.
TEST_F(ProceduresLong, FibonacciFailsAtTheAdditionThatPassesImax) {
  EXPECT_FALSE(Run("200000000 #fn"));
  std::vector<Mpz> stack = Numbers();
  ASSERT_EQ(stack.size(), 3u);
  // F(k-1) F(k-1) F(k-2), top last: find k from F(k-2) and F(k-1).
  EXPECT_EQ(mpz_cmp(stack[1], stack[2]), 0);
  Mpz sum;
  mpz_add(sum, stack[0], stack[1]);
  EXPECT_LE(mpz_sizeinbase(stack[1], 2), static_cast<std::size_t>(imax));
  EXPECT_EQ(mpz_sizeinbase(sum, 2), static_cast<std::size_t>(imax) + 1);
  // They are consecutive Fibonacci numbers: check by the index they imply.
  const double k = (static_cast<double>(imax) + 0.5 * std::log2(5.0)) / std::log2((1 + std::sqrt(5.0)) / 2);
  bool found = false;
  for (unsigned long j = static_cast<unsigned long>(k) - 3; j <= static_cast<unsigned long>(k) + 3; ++j) {
    Mpz f, g;
    mpz_fib2_ui(f, g, j);
    if (mpz_cmp(f, stack[1]) == 0 && mpz_cmp(g, stack[0]) == 0) found = true;
  }
  EXPECT_TRUE(found) << "not F(k-2), F(k-1)";
  EXPECT_EQ(m_.Register(QA), nullptr) << "the sum's hand-over leaves QA empty";
  EXPECT_NE(sink_.text().find("  ** Check: bad number (Sz>imax); Sum is Sz=100000000 Sg=1 Ar=1"),
            std::string::npos);
  EXPECT_NE(sink_.text().find(" in Plus, in Fadd," + Trail("pop dup 2 oik add", 18) + " in Ffor," +
                              Trail("0 1 (pop dup 2 oik add) 2 4 oik for", 36) +
                              Trail("200000000 #fn", 14)),
            std::string::npos)
      << sink_.text().substr(sink_.text().size() > 3000 ? sink_.text().size() - 3000 : 0);
}

}  // namespace
}  // namespace quelbrim::testing
