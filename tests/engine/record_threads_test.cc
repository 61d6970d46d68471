// The record routines with 1, 2 and 7 worker threads: the same digits, the
// same Console and the same failure texts whatever the count, at sizes
// where the transform shares out its work.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/engine/engine_fixture.h"
#include "tests/support/engine/gmp_oracle.h"

namespace quelbrim::testing {
namespace {

// The count of 1 comes first, so the single-threaded run sets the reference that the runs with 2
// and 7 are compared against.
constexpr unsigned kThreadCounts[] = {1, 2, 7};

class RecordThreads : public EngineTest {
 protected:
  // b^e as a record, by the engine.
  Num PowerOf(int b, int32_t e) {
    // Callers pass 3 and 7, single digits that read the same in base 10 and base 16.
    Num base = D(std::to_string(b));
    Num out = Empty();
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value.
    EXPECT_TRUE(engine_.Power(base, e, out.h()));
    return out;
  }
};

TEST_F(RecordThreads, ResultsAreTheSameForEveryThreadCount) {
  for (int base : {10, 16}) {
    SCOPED_TRACE("base " + std::to_string(base));
    UseBase(base);
    std::string first_product, first_quotient, first_root;
    for (unsigned threads : kThreadCounts) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      engine_.SetThreads(threads);
      Num a = PowerOf(3, 700000);
      Num b = PowerOf(7, 400000);
      Num product = Empty(), quot = Empty(), rem = Empty(), root = Empty(), left = Empty();
      ASSERT_TRUE(engine_.Times(a, b, product.h()));
      ASSERT_TRUE(engine_.Divide(product, PowerOf(3, 500000), quot.h(), rem.h()));
      ASSERT_TRUE(engine_.Root(product, root.h(), left.h()));
      EXPECT_EQ(ConsoleText(), "");
      Mpz want;
      mpz_mul(want.get(), ToMpz(a, base).get(), ToMpz(b, base).get());
      EXPECT_EQ(mpz_cmp(ToMpz(product, base).get(), want.get()), 0);
      // A product by a short factor is made in the workers' shares, and so
      // are its copies: into a fresh block and over a record whose block has
      // room.
      Num by_short = Empty(), copy = Empty();
      ASSERT_TRUE(engine_.Times(a, D("199999"), by_short.h()));
      ASSERT_TRUE(engine_.Carr(by_short, copy.h()));
      EXPECT_EQ(G(copy), G(by_short));
      ASSERT_TRUE(engine_.Carr(by_short, b.h()));
      EXPECT_EQ(G(b), G(by_short));
      Mpz short_product;
      mpz_mul_ui(short_product.get(), ToMpz(a, base).get(), 199999);
      EXPECT_EQ(mpz_cmp(ToMpz(copy, base).get(), short_product.get()), 0);
      if (first_product.empty()) {
        first_product = G(product);
        first_quotient = G(quot) + " " + G(rem);
        first_root = G(root) + " " + G(left);
      } else {
        EXPECT_EQ(G(product), first_product);
        EXPECT_EQ(G(quot) + " " + G(rem), first_quotient);
        EXPECT_EQ(G(root) + " " + G(left), first_root);
      }
    }
  }
}

// A copy far longer than the caches is shared out to the threads whatever
// made the number (here the last squaring of a power): every digit in place,
// into a fresh block and over a record whose block has room.
TEST_F(RecordThreads, LongCopiesAreExactForEveryThreadCount) {
  Num source = PowerOf(3, 9'300'000);
  const std::string want = G(source);
  for (unsigned threads : kThreadCounts) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    engine_.SetThreads(threads);
    Num copy = Empty(), over = Empty();
    ASSERT_TRUE(engine_.Times(source, D("7"), over.h()));
    ASSERT_TRUE(engine_.Carr(source, copy.h()));
    ASSERT_TRUE(engine_.Carr(source, over.h()));
    EXPECT_EQ(ConsoleText(), "");
    EXPECT_TRUE(G(copy) == want);
    EXPECT_TRUE(G(over) == want);
  }
}

TEST_F(RecordThreads, AnInterruptGivesTheSameTrailForEveryThreadCount) {
  std::string first;
  for (unsigned threads : kThreadCounts) {
    engine_.SetThreads(threads);
    Num a = PowerOf(3, 700000);
    Num out = Empty();
    ClearConsole();
    // Raised before Times starts, so the outcome doesn't hang on timing, but after PowerOf, which
    // must succeed.
    engine_.RequestInterrupt();
    EXPECT_FALSE(engine_.Times(a, a, out.h()));
    // Withdrawn so that the next pass can build its operand.
    engine_.ClearInterrupt();
    EXPECT_EQ(out.get(), nullptr);
    if (first.empty())
      first = ConsoleText();
    else
      EXPECT_EQ(ConsoleText(), first) << "threads " << threads;
  }
  // Equal trails could all lack the message, so its presence is checked separately.
  EXPECT_NE(first.find(Engine::kInterruptText), std::string::npos) << first;
}

}  // namespace
}  // namespace quelbrim::testing
