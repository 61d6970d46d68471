// GMP as the oracle of the fuzz harnesses: the value of a record, a record
// made straight from a GMP integer (not through the engine's conversions),
// and the grouped form a value should have.
#pragma once

#include <gmp.h>

#include <string>

#include "engine/engine.h"

namespace quelbrim::fuzz {

// An owned mpz_t.
class Mpz {
 public:
  Mpz() { mpz_init(v_); }
  Mpz(const Mpz& other) { mpz_init_set(v_, other.v_); }
  Mpz& operator=(const Mpz& other) {
    mpz_set(v_, other.v_);
    return *this;
  }
  ~Mpz() { mpz_clear(v_); }
  mpz_ptr get() { return v_; }
  mpz_srcptr get() const { return v_; }

 private:
  mpz_t v_;
};

// The value of a record, its digits read in `base`.
void ToMpz(const BigNum* p, int base, mpz_ptr out);
// A record of Sz + 11 bytes holding `v` in the engine's current base; null
// when the engine's heap refuses the block.
BigNum* FromMpz(Engine& e, mpz_srcptr v);
// The grouped form of `v` in `base` ("0", "+1,234", "-F,FFF").
std::string GroupedOf(mpz_srcptr v, int base);
// `v` in decimal, for messages.
std::string Decimal(mpz_srcptr v);

}  // namespace quelbrim::fuzz
