/*
 * Carries integers between engine records and GMP, and writes GMP values as text for comparison
 * and messages. DigitsOf supplies the digit text for both FromMpz and GroupedOf, while ToMpz goes
 * the other way. A record keeps its least significant digit at index 1 and GMP text starts with
 * the most significant, so both directions reverse the order.
 */
#include "fuzz/gmp_mirror.h"

#include <cstring>

namespace quelbrim::fuzz {
namespace {

constexpr char kGlyphs[] = "0123456789ABCDEF";

// The digits of |v| in `base`, most significant first, upper case.
std::string DigitsOf(mpz_srcptr v, int base) {
  // Zero has no digits here, so FromMpz builds it with Sz 0 and Sg 0.
  if (mpz_sgn(v) == 0) return "";
  // mpz_sizeinbase ignores the sign; the 2 extra bytes take a '-' and the final NUL.
  std::string text(mpz_sizeinbase(v, base) + 2, '\0');
  mpz_get_str(text.data(), base, v);
  text.resize(std::strlen(text.c_str()));
  if (!text.empty() && text[0] == '-') text.erase(0, 1);
  for (char& c : text) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

void ToMpz(const BigNum* p, int base, mpz_ptr out) {
  std::string digits;
  digits.reserve(static_cast<std::size_t>(p->Sz > 0 ? p->Sz : 0) + 1);
  // The mask keeps the lookup within the 16 glyphs.
  for (int32_t i = p->Sz; i >= 1; --i) digits.push_back(kGlyphs[Ar(p)[i] & 15]);
  // A digit not below the base makes the text invalid (and Check fails).
  if (digits.empty() || mpz_set_str(out, digits.c_str(), base) != 0) mpz_set_ui(out, 0);
  if (p->Sg < 0) mpz_neg(out, out);
}

BigNum* FromMpz(Engine& e, mpz_srcptr v) {
  std::string digits = DigitsOf(v, e.Base());
  BigNum* p = nullptr;
  if (!e.Garr(p, static_cast<int32_t>(digits.size()) + Sfix)) return nullptr;
  p->Sg = static_cast<int8_t>(mpz_sgn(v));
  p->Sz = static_cast<int32_t>(digits.size());
  for (std::size_t i = 0; i < digits.size(); ++i) {
    char c = digits[digits.size() - 1 - i];
    Ar(p)[i + 1] = static_cast<uint8_t>(std::strchr(kGlyphs, c) - kGlyphs);
  }
  return p;
}

std::string GroupedOf(mpz_srcptr v, int base) {
  if (mpz_sgn(v) == 0) return "0";
  std::string digits = DigitsOf(v, base);
  std::string form(1, mpz_sgn(v) < 0 ? '-' : '+');
  for (std::size_t i = 0; i < digits.size(); ++i) {
    form.push_back(digits[i]);
    // In 1234 the '1' has 3 digits after it, so a comma follows.
    std::size_t below = digits.size() - 1 - i;  // digits after this one
    if (below > 0 && below % 3 == 0) form.push_back(',');
  }
  return form;
}

std::string Decimal(mpz_srcptr v) {
  std::string text(mpz_sizeinbase(v, 10) + 2, '\0');
  mpz_get_str(text.data(), 10, v);
  text.resize(std::strlen(text.c_str()));
  return text;
}

}  // namespace quelbrim::fuzz
