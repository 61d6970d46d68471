// Helpers of the limb-library tests: GMP values of limb arrays, random
// operands of chosen shapes from a printable seed, guarded output arrays,
// and the size ladders that cross every threshold.
#pragma once

#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/limbs/limbs.h"
#include "engine/limbs/thresholds.h"
#include "tests/support/engine/gmp_oracle.h"

namespace quelbrim::limbs::testing {

// An owned mpz_t.
class Z {
 public:
  Z() { mpz_init(v_); }
  Z(const Z&) = delete;
  Z& operator=(const Z&) = delete;
  ~Z() { mpz_clear(v_); }
  mpz_ptr get() { return v_; }
  mpz_srcptr get() const { return v_; }

 private:
  mpz_t v_;
};

inline void SetRadix(mpz_ptr z, const Radix& rx) {
  if (rx.binary) {
    mpz_set_ui(z, 1);
    mpz_mul_2exp(z, z, 64);
  } else {
    mpz_set_ui(z, rx.r);
  }
}

inline void SetLimb(mpz_ptr z, Limb x) { mpz_import(z, 1, 1, sizeof(Limb), 0, 0, &x); }

// The value of n limbs in radix rx (split in halves, so it stays fast).
inline void ToMpz(mpz_ptr z, const Limb* a, std::size_t n, const Radix& rx) {
  if (n == 0) {
    mpz_set_ui(z, 0);
    return;
  }
  if (n == 1) {
    SetLimb(z, a[0]);
    return;
  }
  std::size_t h = n / 2;
  Z lo, hi, pw;
  ToMpz(lo.get(), a, h, rx);
  ToMpz(hi.get(), a + h, n - h, rx);
  SetRadix(pw.get(), rx);
  mpz_pow_ui(pw.get(), pw.get(), h);
  mpz_mul(z, hi.get(), pw.get());
  mpz_add(z, z, lo.get());
}

// The limbs of v (v >= 0) in radix rx, at least `min_len` of them.
inline std::vector<Limb> FromMpz(mpz_srcptr v, const Radix& rx, std::size_t min_len = 0) {
  std::vector<Limb> out;
  Z x, q, r, radix;
  mpz_set(x.get(), v);
  SetRadix(radix.get(), rx);
  while (mpz_sgn(x.get()) != 0) {
    mpz_tdiv_qr(q.get(), r.get(), x.get(), radix.get());
    Limb limb = 0;
    mpz_export(&limb, nullptr, -1, sizeof(Limb), 0, 0, r.get());
    out.push_back(limb);
    mpz_swap(x.get(), q.get());
  }
  if (out.size() < min_len) out.resize(min_len, 0);
  return out;
}

// Equality of a limb array with a GMP value, with a readable failure.
inline ::testing::AssertionResult SameValue(const Limb* a, std::size_t n, mpz_srcptr expected,
                                            const Radix& rx) {
  Z got;
  ToMpz(got.get(), a, n, rx);
  if (mpz_cmp(got.get(), expected) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "base " << int(rx.base) << ", " << n << " limbs: value differs from GMP's (got "
         << mpz_sizeinbase(got.get(), 2) << " bits, expected " << mpz_sizeinbase(expected, 2)
         << " bits)";
}

// Operand shapes: uniform limbs, runs of the top digit, long runs of
// zeros, R^n - 1, and a single top limb over zeros.
enum class Shape { kUniform, kRunsOfMax, kRunsOfZero, kAllMax, kTopOnly };
inline constexpr Shape kShapes[] = {Shape::kUniform, Shape::kRunsOfMax, Shape::kRunsOfZero,
                                    Shape::kAllMax, Shape::kTopOnly};

// The seed of a test run: QB_TEST_SEED when set, else a fixed one; tests
// print it in their trace so that a failure can be replayed.
inline uint64_t Seed() { return quelbrim::testing::TestSeed(20261222); }

class Operands {
 public:
  explicit Operands(uint64_t salt) : rng_(Seed() * 1000003 + salt) {}

  Limb Limb1(const Radix& rx) {
    Limb x = rng_();
    return rx.binary ? x : x % rx.r;
  }

  // n limbs with a non-zero top limb.
  std::vector<Limb> Make(std::size_t n, const Radix& rx, Shape shape) {
    std::vector<Limb> a(n);
    for (std::size_t i = 0; i < n; ++i) {
      switch (shape) {
        case Shape::kUniform: a[i] = Limb1(rx); break;
        case Shape::kRunsOfMax: a[i] = (i / 5) % 3 == 0 ? Limb1(rx) : rx.Max(); break;
        case Shape::kRunsOfZero: a[i] = (i / 7) % 3 == 0 ? Limb1(rx) : 0; break;
        case Shape::kAllMax: a[i] = rx.Max(); break;
        case Shape::kTopOnly: a[i] = 0; break;
      }
    }
    if (n > 0 && (a[n - 1] == 0 || shape == Shape::kTopOnly)) a[n - 1] = 1 + Limb1(rx) % rx.Max();
    return a;
  }

  std::mt19937_64& rng() { return rng_; }

 private:
  std::mt19937_64 rng_;
};

inline std::vector<int> AllBases() {
  std::vector<int> b;
  for (int i = 2; i <= 16; ++i) b.push_back(i);
  return b;
}

// Sizes from 1 up to `top`, growing by about a quarter, together with both
// neighbours of every threshold below `top`.
inline std::vector<std::size_t> Ladder(std::size_t top, const Thresholds& th) {
  std::vector<std::size_t> sizes;
  for (std::size_t n = 1; n <= top; n = n + n / 4 + 1) sizes.push_back(n);
  for (std::size_t t : {th.karatsuba_mul, th.karatsuba_sqr, th.ntt_mul, th.ntt_sqr,
                        th.div_newton, th.convert_dc, 2 * th.div_newton + 1}) {
    for (std::size_t n : {t - 1, t, t + 1})
      if (n >= 1 && n <= top) sizes.push_back(n);
  }
  return sizes;
}

// An output array with guard limbs on both sides; Intact() tells whether a
// routine wrote outside its n limbs.
class Guarded {
 public:
  static constexpr Limb kGuard = 0x5ca1ab1e0ddba11ULL;
  static constexpr std::size_t kPad = 4;
  explicit Guarded(std::size_t n) : n_(n), v_(n + 2 * kPad, kGuard) {}
  Limb* get() { return v_.data() + kPad; }
  const Limb* get() const { return v_.data() + kPad; }
  std::size_t size() const { return n_; }
  bool Intact() const {
    for (std::size_t i = 0; i < kPad; ++i)
      if (v_[i] != kGuard || v_[kPad + n_ + i] != kGuard) return false;
    return true;
  }

 private:
  std::size_t n_;
  std::vector<Limb> v_;
};

inline std::string Trace(int base, std::size_t n, std::size_t m = 0) {
  return "seed " + std::to_string(Seed()) + " (QB_TEST_SEED replays), base " +
         std::to_string(base) + ", sizes " + std::to_string(n) + "/" + std::to_string(m);
}

}  // namespace quelbrim::limbs::testing
