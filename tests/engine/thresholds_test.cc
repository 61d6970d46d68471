// The engine's thresholds moved through Engine::SetThresholds: with every
// record routine sent to the kernels, or kept on the schoolbook loops, and
// with the kernels' own crossovers moved down, products, quotients, roots
// and base changes keep GMP's values.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/engine/engine_fixture.h"
#include "tests/support/engine/gmp_oracle.h"
#include "tests/support/engine/moved_thresholds.h"

namespace quelbrim::testing {
namespace {

// The name becomes part of a test's name, so it must be unique among the settings and hold only
// letters, digits and underscores, as gtest demands.
struct Setting {
  const char* name;
  EngineThresholds thresholds;
};

class MovedThresholds : public EngineTest,
                        public ::testing::WithParamInterface<std::tuple<Setting, int>> {
 protected:
  void SetUp() override {
    UseBase(std::get<1>(GetParam()));
    engine_.SetThresholds(std::get<0>(GetParam()).thresholds);
  }
  int Base() const { return std::get<1>(GetParam()); }
  Num Of(const Mpz& v) { return Num(engine_, FromMpz(engine_, v)); }
};

TEST_P(MovedThresholds, ResultsKeepGmpValues) {
  // Adding the base gives each base its own sequence of operands, while the settings draw the same
  // ones for a given base, so a failure under one setting can be compared with the others.
  RandomNumbers random(TestSeed(0x7e5'7001) + static_cast<uint64_t>(Base()));
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round) + ", seed " +
                 std::to_string(TestSeed(0x7e5'7001)) + " (QB_TEST_SEED replays it)");
    Mpz a = random.Next(Base(), 400), b = random.Next(Base(), 250);
    // GMP aborts on a zero divisor, so a zero b becomes 7 before either side uses it.
    if (mpz_sgn(b.get()) == 0) mpz_set_ui(b.get(), 7);
    Num product = Empty(), quot = Empty(), rem = Empty(), root = Empty(), root_rem = Empty();
    ASSERT_TRUE(engine_.Times(Of(a), Of(b), product.h())) << ConsoleText();
    ASSERT_TRUE(engine_.Divide(Of(a), Of(b), quot.h(), rem.h())) << ConsoleText();
    Mpz expected, expected_rem;
    mpz_mul(expected.get(), a.get(), b.get());
    EXPECT_EQ(G(product), ExpectedGroupedForm(expected.get(), Base()));
    // Floor division: the quotient rounds toward minus infinity and the remainder takes the
    // divisor's sign, so -7 by 2 must give -4 and 1, not -3 and -1.
    mpz_fdiv_qr(expected.get(), expected_rem.get(), a.get(), b.get());
    EXPECT_EQ(G(quot), ExpectedGroupedForm(expected.get(), Base()));
    EXPECT_EQ(G(rem), ExpectedGroupedForm(expected_rem.get(), Base()));
    // mpz_sqrtrem takes no negative operand. The sign is dropped only here, after the product and
    // quotient checks have used the signed value.
    mpz_abs(a.get(), a.get());
    ASSERT_TRUE(engine_.Root(Of(a), root.h(), root_rem.h())) << ConsoleText();
    mpz_sqrtrem(expected.get(), expected_rem.get(), a.get());
    EXPECT_EQ(G(root), ExpectedGroupedForm(expected.get(), Base()));
    EXPECT_EQ(G(root_rem), ExpectedGroupedForm(expected_rem.get(), Base()));
  }
}

// The last row differs from the first only in its two limb tables, so a failure in it alone points
// to the kernels' crossovers.
const Setting kSettings[] = {
    {"RecordsAlwaysOnKernels", {AllRecords(1), nullptr, nullptr}},
    {"RecordsNeverOnKernels", {AllRecords(kNeverDigits), nullptr, nullptr}},
    {"TinyKernelCrossovers", {AllRecords(1), &kTinyLimbs, &kTinyLimbs}},
};

INSTANTIATE_TEST_SUITE_P(Settings, MovedThresholds,
                         ::testing::Combine(::testing::ValuesIn(kSettings),
                                            ::testing::Values(2, 3, 10, 16)),
                         [](const auto& param_info) {
                           // Gives names such as TinyKernelCrossoversBase10, one for each pair of
                           // setting and base.
                           return std::string(std::get<0>(param_info.param).name) + "Base" +
                                  std::to_string(std::get<1>(param_info.param));
                         });

}  // namespace
}  // namespace quelbrim::testing
