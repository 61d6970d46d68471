// Sizes and operands for tests of the record routines on both of their
// roads: digit counts that meet every threshold from both sides, GMP values
// turned into records and back, and random operands of chosen shapes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/internal/fast_paths.h"
#include "engine/limbs/limbs.h"
#include "engine/limbs/thresholds.h"
#include "tests/support/engine/engine_fixture.h"
#include "tests/support/engine/gmp_oracle.h"

namespace quelbrim::testing {
namespace record_operands {

using quelbrim::kDefaultRecordThresholds;

constexpr uint64_t kFixedSeed = 0x2ec0'4d5a'0bd5'0007;
constexpr int32_t kTopDigits = 3'000;       // where the ladders end
constexpr int32_t kLandmarkDigits = 8'000;  // thresholds up to here are met from both sides
constexpr int32_t kPiecesTop = 1'000;       // the piecewise references stop here
constexpr int32_t kConvertTop = 2'000;      // base changes of one number

// --- Sizes ---

// The digit counts in `base` at which a record routine changes road or a
// limb kernel changes algorithm (as far as kLandmarkDigits).
inline std::vector<int32_t> Landmarks(int base) {
  const auto& t = kDefaultRecordThresholds;
  std::vector<int32_t> marks = {t.times_min_operand, t.times_long_operand, t.divide_divisor,
                                t.divide_quotient,   t.root_digits,        t.convert_digits};
  const limbs::Radix rx = limbs::Radix::ForBase(base);
  const limbs::Thresholds& k = limbs::ThresholdsFor(rx.binary);
  for (std::size_t limb_count :
       {k.karatsuba_mul, k.karatsuba_sqr, k.ntt_mul, k.ntt_sqr, k.div_newton, k.convert_dc}) {
    // The last digit count of limb_count - 1 limbs and the first of limb_count.
    if (limb_count < 1) continue;
    const std::size_t digits = rx.DigitsFor(limb_count - 1);
    if (digits + 1 <= static_cast<std::size_t>(kLandmarkDigits)) {
      marks.push_back(static_cast<int32_t>(digits + 1));
    }
  }
  return marks;
}

// `low`, `low` + 1, ... growing by about 33/32 up to `top`, with both
// neighbours of every landmark from `low` on, up to `top` or, when
// `beyond`, up to the last landmark.
inline std::vector<int32_t> Ladder(int base, int32_t top, int32_t low = 1, bool beyond = true) {
  std::set<int32_t> sizes;
  for (int32_t s = low; s <= top; s = std::max(s + 1, s * 33 / 32)) sizes.insert(s);
  for (int32_t mark : Landmarks(base)) {
    for (int32_t s : {mark - 1, mark, mark + 1}) {
      if (s >= low && (beyond || s <= top)) sizes.insert(s);
    }
  }
  return {sizes.begin(), sizes.end()};
}

// --- Operands ---

enum class Shape {
  kUniform,
  kMostlyTop,    // the top digit with a few others
  kMostlyZero,   // zeros with a few others
  kRuns,         // long runs of zeros and of the top digit
  kAllTop,       // Base^n - 1
  kPowerOfBase,  // Base^(n-1)
  kTopZerosOne,  // (Base-1) Base^(n-1) + 1
};
constexpr Shape kShapes[] = {Shape::kUniform, Shape::kMostlyTop,   Shape::kMostlyZero, Shape::kRuns,
                             Shape::kAllTop,  Shape::kPowerOfBase, Shape::kTopZerosOne};
constexpr char kDigitChars[] = "0123456789ABCDEF";

// The oracle's conversions, on digit values rather than characters (the
// tests make and read many thousands of numbers).

// The value of digit values in `base`, most significant first.
inline Mpz ValueOfDigits(const std::vector<uint8_t>& msd_first, int base) {
  Mpz v;
  std::size_t start = 0;
  while (start < msd_first.size() && msd_first[start] == 0) ++start;
  const std::size_t n = msd_first.size() - start;
  if (n == 0) return v;
  const auto limb_count = static_cast<mp_size_t>(n * 4 / GMP_NUMB_BITS + 2);
  mp_limb_t* limbs = mpz_limbs_write(v, limb_count);
  const mp_size_t used = mpn_set_str(limbs, msd_first.data() + start, n, base);
  mpz_limbs_finish(v, used);
  return v;
}

// The value of a record whose digits are below `base`.
inline Mpz ValueOf(const BigNum* p, int base) {
  const int32_t sz = p->Sz;
  std::vector<uint8_t> msd_first(static_cast<std::size_t>(sz));
  for (int32_t i = 0; i < sz; ++i) msd_first[static_cast<std::size_t>(i)] = Digits(p)[sz - 1 - i];
  Mpz v = ValueOfDigits(msd_first, base);
  if (p->Sg < 0) mpz_neg(v, v);
  return v;
}

// The digit values of |v| in `base`, most significant first (none for 0).
inline std::vector<uint8_t> DigitValuesOf(mpz_srcptr v, int base) {
  if (mpz_sgn(v) == 0) return {};
  const mp_size_t n = mpz_size(v);
  std::vector<mp_limb_t> copy(mpz_limbs_read(v), mpz_limbs_read(v) + n);
  std::vector<uint8_t> out(static_cast<std::size_t>(n) * GMP_NUMB_BITS + 2);
  const std::size_t count = mpn_get_str(out.data(), base, copy.data(), n);
  std::size_t start = 0;
  while (start + 1 < count && out[start] == 0) ++start;  // mpn_get_str may lead with a zero
  return {out.begin() + static_cast<std::ptrdiff_t>(start),
          out.begin() + static_cast<std::ptrdiff_t>(count)};
}

// A record of Sz + 11 bytes holding v in `base`.
inline BigNum* RecordOf(Engine& e, mpz_srcptr v) {
  const std::vector<uint8_t> msd_first = DigitValuesOf(v, e.Base());
  const auto sz = static_cast<int32_t>(msd_first.size());
  BigNum* p = nullptr;
  if (!e.Garr(p, sz + Sfix)) return nullptr;
  p->Sg = static_cast<int8_t>(mpz_sgn(v));
  p->Sz = sz;
  for (int32_t i = 0; i < sz; ++i) Digits(p)[i] = msd_first[static_cast<std::size_t>(sz - 1 - i)];
  return p;
}

// The digit count of |v| in `base`.
int32_t DigitsIn(mpz_srcptr v, int base) {
  if (mpz_sgn(v) == 0) return 0;
  auto k = static_cast<int32_t>(mpz_sizeinbase(v, base));
  if ((base & (base - 1)) != 0 && k > 1) {  // exact or one too big
    Mpz low;
    mpz_ui_pow_ui(low, static_cast<unsigned long>(base), static_cast<unsigned long>(k - 1));
    if (mpz_cmpabs(v, low) < 0) --k;
  }
  return k;
}

class Operands {
 public:
  Operands(uint64_t seed, int base) : gen_(seed), base_(base) {}

  // The digit values of a number of exactly `n` digits, most significant
  // first.
  std::vector<uint8_t> Values(int32_t n, Shape shape) {
    const int top = base_ - 1;
    std::vector<uint8_t> values(static_cast<std::size_t>(n), 0);
    int32_t run_left = 0;
    int run_digit = 0;
    for (int32_t i = 0; i < n; ++i) {
      int d = 0;
      switch (shape) {
        case Shape::kUniform: d = Digit(0, top); break;
        case Shape::kMostlyTop: d = Digit(0, 7) == 0 ? Digit(0, top) : top; break;
        case Shape::kMostlyZero: d = Digit(0, 7) == 0 ? Digit(0, top) : 0; break;
        case Shape::kRuns:
          if (run_left == 0) {
            run_left = Digit(1, std::max(1, n / 4));
            run_digit = run_digit == 0 ? top : 0;
          }
          --run_left;
          d = Digit(0, 31) == 0 ? Digit(0, top) : run_digit;
          break;
        case Shape::kAllTop: d = top; break;
        case Shape::kPowerOfBase: d = i == 0 ? 1 : 0; break;
        case Shape::kTopZerosOne: d = i == 0 ? top : i == n - 1 ? 1 : 0; break;
      }
      values[static_cast<std::size_t>(i)] = static_cast<uint8_t>(d);
    }
    if (n > 0 && values[0] == 0) values[0] = static_cast<uint8_t>(Digit(1, top));
    return values;
  }
  std::string Text(int32_t n, Shape shape) {
    std::string text;
    for (uint8_t d : Values(n, shape)) text.push_back(kDigitChars[d]);
    return text;
  }

  Mpz Magnitude(int32_t n, Shape shape) { return ValueOfDigits(Values(n, shape), base_); }
  Mpz Signed(int32_t n, Shape shape) {
    Mpz v = Magnitude(n, shape);
    if (Coin()) mpz_neg(v, v);
    return v;
  }
  Shape AnyShape() { return kShapes[Digit(0, static_cast<int>(std::size(kShapes)) - 1)]; }
  bool Coin() { return Digit(0, 1) == 1; }
  // lo..hi from one byte of a 64-bit draw (the slight bias does no harm).
  int Digit(int lo, int hi) {
    if (bytes_left_ == 0) {
      bits_ = gen_();
      bytes_left_ = 8;
    }
    const auto byte = static_cast<int>(bits_ & 0xff);
    bits_ >>= 8;
    --bytes_left_;
    return lo + byte % (hi - lo + 1);
  }

 private:
  std::mt19937_64 gen_;
  uint64_t bits_ = 0;
  int bytes_left_ = 0;
  int base_;
};

}  // namespace record_operands
}  // namespace quelbrim::testing
