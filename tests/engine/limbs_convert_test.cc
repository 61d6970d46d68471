// Digit bytes to limbs and back, and conversion between every pair of
// bases 2..16, against GMP's own digit strings, at sizes on both sides of
// the divide-and-conquer threshold.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/engine/limbs_oracle.h"

namespace quelbrim::limbs {
namespace {

using testing::Operands;
using testing::Z;

// n digit bytes of base b (least significant first) of a given shape, the
// top one non-zero.
std::vector<uint8_t> Digits(Operands& ops, std::size_t n, int b, int shape) {
  std::vector<uint8_t> d(n);
  for (std::size_t i = 0; i < n; ++i) {
    int v = static_cast<int>(ops.rng()() % static_cast<unsigned>(b));
    // Shape 1 alternates nine random digits with nine of b-1, shape 2 follows eleven random digits
    // with 22 zeros, and shape 3 is b-1 throughout. Shape 0 keeps the random digit.
    if (shape == 1) v = (i / 9) % 2 ? b - 1 : v;
    if (shape == 2) v = (i / 11) % 3 ? 0 : v;
    if (shape == 3) v = b - 1;
    d[i] = static_cast<uint8_t>(v);
  }
  // A zero on top would make the number shorter than n digits, and the tests compare returned
  // digit counts with n. The digit 1 exists in every base from 2 up.
  if (n > 0 && d[n - 1] == 0) d[n - 1] = 1;
  return d;
}

// Writes the most significant digit first, in the lower-case form GMP uses for these bases. No
// digits at all stand for zero and become "0", as GMP prints it.
std::string Text(const uint8_t* d, std::size_t n) {
  std::string s;
  for (std::size_t i = n; i-- > 0;) s += "0123456789abcdef"[d[i]];
  return s.empty() ? "0" : s;
}

TEST(LimbsDigits, PackAndUnpackEveryBase) {
  Operands ops(300);
  for (int base : testing::AllBases()) {
    Radix rx = Radix::ForBase(base);
    // Several lengths straddle a full limb in the power-of-two bases: 16 and 17 for base 16, 21
    // and 22 for base 8, 64 and 65 for base 2.
    for (std::size_t n : {1, 2, 15, 16, 17, 21, 22, 64, 65, 100, 1001}) {
      for (int shape = 0; shape < 4; ++shape) {
        SCOPED_TRACE(testing::Trace(base, n));
        auto d = Digits(ops, n, base, shape);
        std::vector<Limb> limbs(rx.LimbsFor(n));
        std::size_t m = DigitsToLimbs(d.data(), n, limbs.data(), rx);
        ASSERT_LE(m, limbs.size());
        Z want;
        mpz_set_str(want.get(), Text(d.data(), n).c_str(), base);
        EXPECT_TRUE(testing::SameValue(limbs.data(), m, want.get(), rx));
        // The result must be normalised, with no zero limb on top.
        EXPECT_TRUE(m == 0 || limbs[m - 1] != 0);
        // DigitsFor(m) is room for whatever m limbs can hold, which may be more than n. The
        // returned count must still be exactly n, and only those n digits are compared.
        std::vector<uint8_t> back(rx.DigitsFor(m));
        EXPECT_EQ(LimbsToDigits(limbs.data(), m, back.data(), rx), n);
        EXPECT_TRUE(std::equal(d.begin(), d.end(), back.begin()));
      }
    }
    // Leading zero digits are trimmed both ways.
    const uint8_t padded[] = {1, 0, 0, 0};
    // The sevens make sure that the 1 read back below was really stored.
    Limb one[2] = {7, 7};
    EXPECT_EQ(DigitsToLimbs(padded, 4, one, rx), 1u);
    EXPECT_EQ(one[0], 1u);
    uint8_t digits[200];
    Limb zeros[2] = {1, 0};
    EXPECT_EQ(LimbsToDigits(zeros, 2, digits, rx), 1u);
    // A single zero limb has no digits, so zero is a count of 0 and not one digit 0.
    EXPECT_EQ(LimbsToDigits(zeros + 1, 1, digits, rx), 0u);
  }
}

// A limb of k digits packs its groups of eight two at a time and its top
// group alone: every length of the top limb, in limbs one to four, with
// random digits and with all of them b - 1.
TEST(LimbsDigits, EveryTopLimbLengthInEveryBase) {
  Operands ops(302);
  for (int base : testing::AllBases()) {
    const Radix rx = Radix::ForBase(base);
    // k is the number of digits in a full limb. A power-of-two base uses whole digits of rx.bits
    // bits, so base 8 fits 64 / 3 = 21 and leaves one bit over.
    const std::size_t k = rx.binary ? 64 / static_cast<std::size_t>(rx.bits)
                                    : static_cast<std::size_t>(rx.digits);
    for (std::size_t n = 1; n <= 4 * k; ++n) {
      for (int shape : {0, 3}) {
        SCOPED_TRACE(testing::Trace(base, n, static_cast<std::size_t>(shape)));
        const auto d = Digits(ops, n, base, shape);
        std::vector<Limb> limbs(rx.LimbsFor(n));
        const std::size_t m = DigitsToLimbs(d.data(), n, limbs.data(), rx);
        Z want;
        mpz_set_str(want.get(), Text(d.data(), n).c_str(), base);
        ASSERT_TRUE(testing::SameValue(limbs.data(), m, want.get(), rx));
        // The buffer holds the n digits, eight places that must be filled with zeros, and one
        // guard byte. Asking for n + 8 digits has to pad exactly that far, and 0xEE must survive
        // in the last byte.
        std::vector<uint8_t> back(n + 9, 0xEE);
        LimbsToDigitsN(limbs.data(), m, back.data(), n + 8, rx);
        EXPECT_TRUE(std::equal(d.begin(), d.end(), back.begin()));
        EXPECT_EQ(std::count(back.begin() + static_cast<std::ptrdiff_t>(n), back.end() - 1, 0), 8);
        EXPECT_EQ(back[n + 8], 0xEE);
      }
    }
  }
}

TEST(LimbsConvert, EveryPairOfBasesAgreesWithGmp) {
  Operands ops(301);
  for (int from : testing::AllBases()) {
    for (int to : testing::AllBases()) {
      for (std::size_t n : {1, 2, 19, 20, 64, 700, 3000}) {
        SCOPED_TRACE(testing::Trace(from, n, static_cast<std::size_t>(to)));
        auto d = Digits(ops, n, from, static_cast<int>(n % 4));
        std::vector<uint8_t> out(ConvertedDigitsBound(n, from, to));
        std::size_t on = 0;
        // A fresh Context for each conversion keeps the peak checked below from including an
        // earlier, larger one.
        Context ctx;
        ASSERT_EQ(ConvertDigits(d.data(), n, from, out.data(), &on, to, ctx), Status::kOk);
        Z v;
        mpz_set_str(v.get(), Text(d.data(), n).c_str(), from);
        // Given a null buffer, GMP allocates the string itself and the caller must free it.
        char* want = mpz_get_str(nullptr, to, v.get());
        EXPECT_EQ(Text(out.data(), on), want);
        free(want);
        EXPECT_LE(ctx.PeakBytes(), ConvertScratchBytes(n, from, to));
      }
    }
  }
}

TEST(LimbsConvert, LargeConversionsCrossTheThresholds) {
  Operands ops(302);
  for (auto [from, to] : {std::pair{10, 16}, std::pair{16, 10}, std::pair{3, 7}, std::pair{2, 10},
                          std::pair{13, 8}, std::pair{12, 4}, std::pair{3, 9}, std::pair{9, 3}}) {
    for (std::size_t n : {20000, 70001}) {
      SCOPED_TRACE(testing::Trace(from, n, static_cast<std::size_t>(to)));
      auto d = Digits(ops, n, from, 0);
      std::vector<uint8_t> out(ConvertedDigitsBound(n, from, to));
      std::size_t on = 0;
      Context ctx;
      ASSERT_EQ(ConvertDigits(d.data(), n, from, out.data(), &on, to, ctx), Status::kOk);
      // This check has to come before the conversion back, which uses the same Context and could
      // raise its peak.
      EXPECT_LE(ctx.PeakBytes(), ConvertScratchBytes(n, from, to));
      std::vector<uint8_t> back(ConvertedDigitsBound(on, to, from));
      std::size_t bn = 0;
      ASSERT_EQ(ConvertDigits(out.data(), on, to, back.data(), &bn, from, ctx), Status::kOk);
      // The length is asserted first because the comparison below reads n digits from back.
      ASSERT_EQ(bn, n);
      EXPECT_TRUE(std::equal(d.begin(), d.end(), back.begin()));
      // The round trip alone would miss two errors that cancel out, so the converted digits are
      // also compared with GMP's.
      Z v;
      mpz_set_str(v.get(), Text(d.data(), n).c_str(), from);
      char* want = mpz_get_str(nullptr, to, v.get());
      EXPECT_EQ(Text(out.data(), on), want);
      free(want);
    }
  }
}

// Powers kept transformed: the same digits as without, within the scratch
// bound that includes them, at sizes around the levels where products go
// to the transform (every base into each power-of-two base, and back).
TEST(LimbsConvert, KeptPowersGiveTheSameDigits) {
  Operands ops(304);
  for (int to : {2, 4, 8, 16, 10}) {
    for (int from : {10, 3, 7, 12, 15, 16}) {
      if (from == to) continue;
      for (std::size_t n : {600, 5000, 9001, 24000, 70001}) {
        SCOPED_TRACE(testing::Trace(from, n, static_cast<std::size_t>(to)));
        auto d = Digits(ops, n, from, static_cast<int>(n % 3));
        std::vector<uint8_t> plain(ConvertedDigitsBound(n, from, to)), kept(plain.size());
        std::size_t pn = 0, kn = 0;
        // Separate contexts let the peak and the live bytes of the kept run be judged apart from
        // the plain run, whose digits serve as the reference here.
        Context pc, kc;
        ASSERT_EQ(ConvertDigits(d.data(), n, from, plain.data(), &pn, to, pc), Status::kOk);
        ASSERT_EQ(ConvertDigits(d.data(), n, from, kept.data(), &kn, to, kc, true), Status::kOk);
        ASSERT_EQ(kn, pn);
        EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(pn),
                               kept.begin()));
        // Keeping powers is allowed extra scratch, so the limit is the ordinary bound plus the one
        // for the kept powers.
        EXPECT_LE(kc.PeakBytes(),
                  ConvertScratchBytes(n, from, to) + ConvertKeptScratchBytes(n, from, to));
        EXPECT_EQ(kc.LiveBytes(), 0u);
      }
    }
  }
}

TEST(LimbsConvert, ZeroAndLeadingZerosAndTheSameBase) {
  const uint8_t zeros[] = {0, 0, 0};
  uint8_t out[64];
  // Starting at 99 shows that the conversion itself sets the count to 0 for a zero value.
  std::size_t on = 99;
  Context ctx;
  ASSERT_EQ(ConvertDigits(zeros, 3, 10, out, &on, 2, ctx), Status::kOk);
  EXPECT_EQ(on, 0u);
  const uint8_t padded[] = {5, 2, 0, 0};  // 25 with two leading zeros
  ASSERT_EQ(ConvertDigits(padded, 4, 10, out, &on, 2, ctx), Status::kOk);
  EXPECT_EQ(Text(out, on), "11001");
  // Converting to the same base must still trim the leading zeros, giving two digits and not four.
  // The buffer keeps old digits from the call before, but Text reads only the first on of them.
  ASSERT_EQ(ConvertDigits(padded, 4, 10, out, &on, 10, ctx), Status::kOk);
  EXPECT_EQ(Text(out, on), "25");
}

TEST(LimbsConvert, AStopOrATightLimitAbandonsTheConversion) {
  Operands ops(303);
  auto d = Digits(ops, 200000, 10, 0);
  std::vector<uint8_t> out(ConvertedDigitsBound(d.size(), 10, 3));
  std::size_t on = 0;
  // The flag is already set when the conversion starts, so the result does not depend on timing
  // between threads.
  std::atomic<bool> stop{true};
  Context stopped(&stop);
  EXPECT_EQ(ConvertDigits(d.data(), d.size(), 10, out.data(), &on, 3, stopped),
            Status::kInterrupted);
  // There is no stop flag here, only a limit of 4096 bytes. The value of 200000 decimal digits
  // takes about 83,000 bytes in binary, so working storage for it cannot fit.
  Context tight(nullptr, 4096);
  EXPECT_EQ(ConvertDigits(d.data(), d.size(), 10, out.data(), &on, 3, tight), Status::kNoMemory);
  // Giving up for lack of memory must still return all scratch obtained up to that point.
  EXPECT_EQ(tight.LiveBytes(), 0u);
}

}  // namespace
}  // namespace quelbrim::limbs
