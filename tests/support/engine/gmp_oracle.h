// GMP as the oracle for engine tests: conversion between BigNum records and
// GMP integers, the forms a number should have, and random operands of
// controlled size and shape drawn from a fixed, printable seed.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <random>
#include <string>

#include "engine/engine.h"

namespace quelbrim::testing {

// An owned mpz_t.
class Mpz {
 public:
  Mpz() { mpz_init(v_); }
  explicit Mpz(long value) { mpz_init_set_si(v_, value); }
  Mpz(const Mpz& other) { mpz_init_set(v_, other.v_); }
  Mpz& operator=(const Mpz& other) {
    mpz_set(v_, other.v_);
    return *this;
  }
  ~Mpz() { mpz_clear(v_); }
  mpz_ptr get() { return v_; }
  mpz_srcptr get() const { return v_; }
  operator mpz_ptr() { return v_; }              // NOLINT: pass straight to GMP
  operator mpz_srcptr() const { return v_; }     // NOLINT
  std::string Decimal() const;

 private:
  mpz_t v_;
};

// The value of a record, reading its digits in `base`.
Mpz ToMpz(const BigNum* p, int base);
// A record of Sz + 11 bytes holding `v` in the engine's current base, built
// straight from GMP's digits (not through StoA); null if Garr fails.
BigNum* FromMpz(Engine& e, mpz_srcptr v);
// The digits of |v| in `base`, most significant first, upper case ("" for 0).
std::string DigitsOf(mpz_srcptr v, int base);
// The grouped form the engine should give `v` in `base`, built from GMP's text.
std::string ExpectedGroupedForm(mpz_srcptr v, int base);

// Random operands. Sizes are spread so that small and large numbers both
// occur often; shapes include runs of zeros and of the top digit, which find
// carry and borrow faults that uniform digits rarely reach.
class RandomNumbers {
 public:
  explicit RandomNumbers(uint64_t seed) : gen_(seed) {}
  // A number of 0..max_digits digits in `base`, negative with probability
  // one half when `signed_value`.
  Mpz Next(int base, int max_digits, bool signed_value = true);
  // A uniform integer in [lo, hi].
  int64_t Uniform(int64_t lo, int64_t hi);

 private:
  int DigitCount(int max_digits);
  std::mt19937_64 gen_;
};

// The seed of a randomised test: QB_TEST_SEED from the environment when set
// (to replay a reported failure), otherwise `fixed`.
uint64_t TestSeed(uint64_t fixed);

}  // namespace quelbrim::testing
