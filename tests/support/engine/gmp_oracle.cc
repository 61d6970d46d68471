/*
 * Checks the engine's arithmetic against GMP by converting values both ways between engine records
 * and mpz numbers, and by writing the grouped text a result should have. Digits pass through text
 * in the base in use, up to 16, with the order reversed because records hold the least significant
 * digit first. A seeded generator supplies operands shaped to provoke carries and borrows.
 */
#include "tests/support/engine/gmp_oracle.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <memory>

namespace quelbrim::testing {

namespace {
constexpr char kDigitChars[] = "0123456789ABCDEF";

std::string GmpText(mpz_srcptr v, int base) {
  // Given a null buffer, GMP allocates the text itself, with malloc by default, so std::free
  // releases it once the string has been copied.
  std::unique_ptr<char, void (*)(void*)> text(mpz_get_str(nullptr, base, v), std::free);
  return text.get();
}
}  // namespace

std::string Mpz::Decimal() const { return GmpText(v_, 10); }

Mpz ToMpz(const BigNum* p, int base) {
  Mpz v;
  if (p->Sz <= 0) return v;
  std::string text;
  text.reserve(static_cast<std::size_t>(p->Sz));
  for (int32_t i = p->Sz; i >= 1; --i) {
    uint8_t d = Ar(p)[i];
    text.push_back(d < 16 ? kDigitChars[d] : '?');  // '?' makes GMP refuse the text
  }
  if (mpz_set_str(v, text.c_str(), base) != 0) {
    mpz_set_si(v, -999'999'999);  // an out-of-base digit: a value no test expects
    return v;
  }
  if (p->Sg < 0) mpz_neg(v, v);
  return v;
}

std::string DigitsOf(mpz_srcptr v, int base) {
  if (mpz_sgn(v) == 0) return "";
  std::string text = GmpText(v, base);
  if (text[0] == '-') text.erase(0, 1);
  // GMP writes lower-case letters for these bases; FromMpz subtracts 'A', so an 'a' left as it is
  // would become 42 instead of 10.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The caller owns the record and must release it through the same engine; null means the
// allocation failed. Zero has no digits, so it gets Sz 0 and Sg 0.
BigNum* FromMpz(Engine& e, mpz_srcptr v) {
  const std::string digits = DigitsOf(v, e.Base());
  const auto sz = static_cast<int32_t>(digits.size());
  BigNum* p = nullptr;
  if (!e.Garr(p, sz + Sfix)) return nullptr;
  p->Sg = static_cast<int8_t>(mpz_sgn(v));
  p->Sz = sz;
  for (int32_t i = 1; i <= sz; ++i) {
    char c = digits[static_cast<std::size_t>(sz - i)];
    Ar(p)[i] = static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10);
  }
  return p;
}

std::string ExpectedGroupedForm(mpz_srcptr v, int base) {
  if (mpz_sgn(v) == 0) return "0";
  const std::string digits = DigitsOf(v, base);
  std::string form(1, mpz_sgn(v) < 0 ? '-' : '+');
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where the digits still to come are a multiple of three: 12345 gets one at i =
    // 2, giving +12,345. The test on i keeps 123 from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) form.push_back(',');
    form.push_back(digits[i]);
  }
  return form;
}

int64_t RandomNumbers::Uniform(int64_t lo, int64_t hi) {
  return std::uniform_int_distribution<int64_t>(lo, hi)(gen_);
}

int RandomNumbers::DigitCount(int max_digits) {
  if (max_digits <= 0) return 0;
  if (Uniform(0, 9) == 0) return static_cast<int>(Uniform(0, std::min(max_digits, 3)));
  // Log-uniform between 1 and max_digits.
  double exponent = std::uniform_real_distribution<double>(0.0, std::log(max_digits + 1.0))(gen_);
  // Short numbers are as likely as long ones: with max_digits 99, about half of these draws have
  // one digit up to nine. The clamp catches rounding at the upper end.
  return std::clamp(static_cast<int>(std::exp(exponent)), 1, max_digits);
}

Mpz RandomNumbers::Next(int base, int max_digits, bool signed_value) {
  const int count = DigitCount(max_digits);
  Mpz v;
  if (count == 0) return v;
  const int shape = static_cast<int>(Uniform(0, 3));
  std::string text;
  text.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    int d;
    switch (shape) {
      case 0:  // uniform digits
        d = static_cast<int>(Uniform(0, base - 1));
        break;
      case 1:  // mostly the top digit
        d = Uniform(0, 7) == 0 ? static_cast<int>(Uniform(0, base - 1)) : base - 1;
        break;
      case 2:  // mostly zeros
        d = Uniform(0, 7) == 0 ? static_cast<int>(Uniform(0, base - 1)) : 0;
        break;
      default:  // long runs of zeros and of the top digit
        // Runs are 1 + count / 8 digits long: 40 digits give six zeros, then six top digits, and
        // so on.
        d = (i / static_cast<int>(1 + count / 8)) % 2 == 0 ? 0 : base - 1;
        if (Uniform(0, 15) == 0) d = static_cast<int>(Uniform(0, base - 1));
        break;
    }
    // A leading zero would shorten the number, so the first digit is drawn again from 1 up.
    if (i == 0 && d == 0) d = static_cast<int>(Uniform(1, base - 1));
    text.push_back(kDigitChars[d]);
  }
  mpz_set_str(v, text.c_str(), base);
  if (signed_value && Uniform(0, 1) == 1) mpz_neg(v, v);
  return v;
}

uint64_t TestSeed(uint64_t fixed) {
  const char* text = std::getenv("QB_TEST_SEED");
  if (text == nullptr || *text == '\0') return fixed;
  // Base 0 reads the prefix, so 16 and 0x10 give the same seed.
  return std::strtoull(text, nullptr, 0);
}

}  // namespace quelbrim::testing
