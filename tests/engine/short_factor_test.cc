// The vector roads of digits times a short factor (sixty-four digits a step
// with AVX-512, thirty-two with AVX2) against the one-group road
// (limbs::DigitsTimesSmall): every base, lengths around the vector blocks
// and the roads' minimum, factors from 1 to the largest the roads take and
// past it, digits all at the top (the longest carries), random, mostly at
// the top, and in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/internal/short_factor.h"
#include "engine/limbs/limbs.h"
#include "engine/limbs/workers.h"

namespace quelbrim::testing {
namespace {

uint64_t Power(uint64_t b, int e) {
  uint64_t p = 1;
  for (int i = 0; i < e; ++i) p *= b;
  return p;
}

using Road = uint64_t (*)(const uint8_t*, std::size_t, uint64_t, uint8_t*, int);

void ExpectAgreement(Road road, const char* name) {
  std::mt19937_64 rng(20261224);
  for (int base = 2; base <= 16; ++base) {
    const uint64_t b8 = Power(static_cast<uint64_t>(base), 8);
    const uint64_t widest = std::min<uint64_t>(b8 - 1, (uint64_t{1} << 53) / b8);
    for (std::size_t n : {0, 1, 31, 63, 64, 127, 128, 129, 159, 160, 161, 191, 192, 193, 256, 1000}) {
      for (uint64_t m : {uint64_t{1}, uint64_t{2}, uint64_t(base), uint64_t(base - 1), widest - 1,
                         widest, widest + 1, b8 / base, b8 - 2, b8 - 1, rng() % widest + 1,
                         rng() % (b8 - 1) + 1}) {
        if (m == 0 || m >= b8) continue;
        for (int shape = 0; shape < 4; ++shape) {
          std::vector<uint8_t> a(n + 16);
          for (std::size_t i = 0; i < n; ++i) {
            a[i] = shape == 0   ? static_cast<uint8_t>(base - 1)
                   : shape == 1 ? static_cast<uint8_t>(rng() % static_cast<uint64_t>(base))
                   : shape == 2 ? static_cast<uint8_t>(i % 2 == 0 ? base - 1 : 0)
                                // mostly top digits: groups that pass a carry on
                                : static_cast<uint8_t>(rng() % 16 != 0 ? base - 1 : rng() % 2);
          }
          std::vector<uint8_t> want(n + 16), got(n + 16), in_place = a;
          const uint64_t rest_want = limbs::DigitsTimesSmall(a.data(), n, m, want.data(), base);
          const uint64_t rest_got = road(a.data(), n, m, got.data(), base);
          const uint64_t rest_in_place = road(in_place.data(), n, m, in_place.data(), base);
          want.resize(n);
          got.resize(n);
          in_place.resize(n);
          ASSERT_EQ(got, want) << name << " base " << base << " n " << n << " m " << m << " shape " << shape;
          ASSERT_EQ(rest_got, rest_want) << name << " base " << base << " n " << n << " m " << m;
          ASSERT_EQ(in_place, want) << name << " in place, base " << base << " n " << n << " m " << m;
          ASSERT_EQ(rest_in_place, rest_want) << name << " in place, base " << base << " n " << n;
        }
      }
    }
  }
}

TEST(ShortFactor, AgreesWithTheGroupRoadInEveryBase) {
  ExpectAgreement(&internal::TimesSmallWide, "widest road");
}

TEST(ShortFactor, Avx2RoadAgreesWithTheGroupRoadInEveryBase) {
  if (!internal::HasAvx2Road()) GTEST_SKIP() << "no AVX2 on this processor";
  ExpectAgreement(&internal::TimesSmallAvx2, "AVX2 road");
}

// A long number cut into shares for 1 to 4 threads gives the digits and
// rest of one pass: shares just long enough and not, a factor at the limit
// and digits all at the top (every share's rest then runs through the
// whole share above it) as well as random ones.
TEST(ShortFactor, SharesGiveTheDigitsOfOnePass) {
  std::mt19937_64 rng(20261231);
  for (int base : {3, 10, 16}) {
    const uint64_t b8 = Power(static_cast<uint64_t>(base), 8);
    for (std::size_t n : {internal::kShareDigits * 2 - 1, internal::kShareDigits * 2 + 65,
                          internal::kShareDigits * 4 + 7}) {
      for (bool top : {true, false}) {
        std::vector<uint8_t> a(n + 16);
        for (std::size_t i = 0; i < n; ++i)
          a[i] = static_cast<uint8_t>(top ? base - 1 : static_cast<int>(rng() % static_cast<uint64_t>(base)));
        for (uint64_t m : {uint64_t{1}, b8 - 1, rng() % (b8 - 1) + 1}) {
          std::vector<uint8_t> want(n + 16);
          const uint64_t rest_want = limbs::DigitsTimesSmall(a.data(), n, m, want.data(), base);
          want.resize(n);
          for (unsigned threads = 1; threads <= 4; ++threads) {
            limbs::Workers pool(threads);
            std::vector<uint8_t> got(n + 16);
            const uint64_t rest = internal::TimesSmallShared(a.data(), n, m, got.data(), base, &pool);
            got.resize(n);
            ASSERT_EQ(rest, rest_want) << "base " << base << " n " << n << " threads " << threads;
            ASSERT_TRUE(got == want) << "base " << base << " n " << n << " threads " << threads;
          }
        }
      }
    }
  }
}

// The copy of a long number in the same shares: every byte, none beyond,
// for share counts that divide the digits and that do not.
TEST(ShortFactor, SharedCopyCopiesEveryDigitAndNothingMore) {
  std::mt19937_64 rng(20270101);
  for (std::size_t n : {std::size_t{1}, internal::kShareDigits * 2 - 1,
                        internal::kShareDigits * 2, internal::kShareDigits * 7 + 65}) {
    std::vector<uint8_t> src(n);
    for (uint8_t& d : src) d = static_cast<uint8_t>(rng() % 16);
    for (unsigned threads : {1u, 2u, 3u, 7u}) {
      limbs::Workers pool(threads);
      std::vector<uint8_t> dst(n + 64, 0xEE);
      internal::CopyDigitsShared(src.data(), n, dst.data(), &pool);
      ASSERT_TRUE(std::equal(src.begin(), src.end(), dst.begin())) << "n " << n << " threads " << threads;
      ASSERT_TRUE(std::all_of(dst.begin() + static_cast<std::ptrdiff_t>(n), dst.end(),
                              [](uint8_t b) { return b == 0xEE; }))
          << "n " << n << " threads " << threads;
    }
  }
}

}  // namespace
}  // namespace quelbrim::testing
