// Fuzzes number text: the first byte picks a base (2 to 16), the rest is a
// text given to StoA, to S10toA and, cut to 255 characters, to `val` on
// the harness's calculator, reset for the input. Every outcome is compared
// with a model of the rules (digits of the base in either case, commas anywhere, a sign only first)
// and every value with GMP; then the grouped form, AtoL, `str` and a change
// of base must keep the value.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tests/support/engine/gmp_oracle.h"
#include "fuzz/harness.h"

namespace quelbrim::fuzz {
namespace {

using testing::ExpectedGroupedForm;
using testing::FromMpz;
using testing::Mpz;
using testing::ToMpz;

// The views need not end in a NUL, so their lengths are passed as precisions. The abort is what
// turns a difference into a failing input.
[[noreturn]] void Mismatch(const char* what, std::string_view text, int base,
                           std::string_view detail) {
  std::fprintf(stderr, "fuzz finding: %s (base %d, text \"%.*s\")\n%.*s\n", what, base,
               static_cast<int>(text.size()), text.data(), static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

char UpperCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Expects upper case. 99 exceeds every base, so a character that is no digit ends up as -1, just
// like a digit too large for the base.
int DigitValue(char c, int base) {
  int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : 99;
  return v < base ? v : -1;
}

// What StoA should make of `text`: the value, or the exact complaint.
struct Expected {
  // When ok is false only the complaint counts: value may hold the digits read before the bad
  // character.
  bool ok = true;
  Mpz value;
  std::string complaint;
};

// Reads from the right, with place as the weight of the next digit. For "-1,2" in base 10 it adds
// 2 * 1, skips the comma, adds 1 * 10 and negates to -12. The direction decides which bad
// character is reported: in "1x2y" it is the y at 4, not the x at 2.
Expected ModelStoA(std::string_view text, int base) {
  Expected want;
  int sign = 1;
  Mpz place;
  mpz_set_ui(place.get(), 1);
  for (std::size_t p = text.size(); p >= 1; --p) {
    char c = UpperCase(text[p - 1]);
    // A sign anywhere but at position 1 falls through to DigitValue and counts as a bad character.
    // A lone sign gives zero.
    if (p == 1 && (c == '+' || c == '-')) {
      sign = c == '+' ? 1 : -1;
      break;
    }
    // Skipped before place is multiplied, so a comma does not shift the digits to its left.
    if (c == ',') continue;
    int digit = DigitValue(c, base);
    if (digit < 0) {
      want.ok = false;
      // Quotes the character as typed, not its upper-case form, with its position counted from 1.
      want.complaint = std::string(" StoA: bad char \"") + text[p - 1] + "\" at " +
                       std::to_string(p) + ",";
      return want;
    }
    mpz_addmul_ui(want.value.get(), place.get(), static_cast<unsigned long>(digit));
    mpz_mul_ui(place.get(), place.get(), static_cast<unsigned long>(base));
  }
  if (sign < 0) mpz_neg(want.value.get(), want.value.get());
  return want;
}

// Always decimal, whatever the engine's base, so "A" fails even in base 16. The complaint names no
// character, so reading from the left gives the same result as any other order.
Expected ModelS10toA(std::string_view text) {
  Expected want;
  int sign = 1;
  for (std::size_t p = 1; p <= text.size(); ++p) {
    char c = text[p - 1];
    if (p == 1 && (c == '+' || c == '-')) {
      sign = c == '+' ? 1 : -1;
      continue;
    }
    if (c == ',') continue;
    if (c < '0' || c > '9') {
      want.ok = false;
      want.complaint = " S10toA ?:";
      return want;
    }
    mpz_mul_ui(want.value.get(), want.value.get(), 10);
    mpz_add_ui(want.value.get(), want.value.get(), static_cast<unsigned long>(c - '0'));
  }
  if (sign < 0) mpz_neg(want.value.get(), want.value.get());
  return want;
}

void ExpectSame(Engine& e, const BigNum* got, const Expected& want, const char* what,
                std::string_view text) {
  Mpz value = ToMpz(got, e.Base());
  if (mpz_cmp(value.get(), want.value.get()) != 0) {
    Mismatch(what, text, e.Base(), value.Decimal() + " <> " + want.value.Decimal());
  }
  // An equal value does not prove that the record itself is well formed.
  if (!e.Check("fuzz", got)) Mismatch("result fails Check", text, e.Base(), what);
}

// One engine conversion against its model, then the forms of the value.
template <typename Convert>
void CheckConversion(Engine& e, Console& console, std::string_view text, const Expected& want,
                     const char* what, Convert convert) {
  // Starts a new line so that LastLine holds the complaint of this conversion alone.
  console.ConsoleNewLine();
  BigNum* out = nullptr;
  bool ok = convert(out);
  if (ok != want.ok) Mismatch(what, text, e.Base(), std::string(console.LastLine()));
  if (!ok) {
    if (console.LastLine() != want.complaint) {
      Mismatch("complaint differs", text, e.Base(),
               std::string(console.LastLine()) + " <> " + want.complaint);
    }
    // A failed conversion must leave the caller's pointer null.
    if (out != nullptr) Mismatch("output set on failure", text, e.Base(), what);
    return;
  }
  ExpectSame(e, out, want, what, text);
  if (e.GroupedForm(out) != ExpectedGroupedForm(want.value.get(), e.Base())) {
    Mismatch("grouped form differs", text, e.Base(), e.GroupedForm(out));
  }
  int32_t n = 0;
  bool fits = mpz_fits_sint_p(want.value.get()) != 0;
  console.ConsoleNewLine();
  // n is compared only when the value fits: 2147483647 must come back exactly, 2147483648 must be
  // refused with the overflow complaint checked below.
  if (e.AtoL(out, n) != fits || (fits && n != mpz_get_si(want.value.get()))) {
    Mismatch("AtoL differs", text, e.Base(), std::string(console.LastLine()));
  }
  if (!fits && console.LastLine() != " AtoL: Overflow,") {
    Mismatch("AtoL complaint differs", text, e.Base(), std::string(console.LastLine()));
  }
  (void)e.Farr(out);
}

// val on the calculator, then str, a change of base and back.
void CheckVal(Calculator& calc, std::string_view text, int base) {
  // The text is put straight into a Datum instead of being typed as code, so brackets or line ends
  // in it reach val unchanged.
  Machine& m = calc.machine();
  if (base != 10 && !calc.RunLine(std::to_string(base) + " bas")) return;
  text = text.substr(0, 255);
  // Modelled again after the cut, because the text past 255 characters no longer counts.
  Expected want = ModelStoA(text, base);
  if (!m.PushEmpty(m.stack())) return;
  Text* t = m.NewText();
  if (t == nullptr) return;
  t->Assign(text);
  m.stack()->D.Txt = t;
  m.stack()->D.Sort = 't';
  (void)calc.RunLine("val");
  Datum& top = m.stack()->D;
  // After a failed val the top must not be a number.
  if ((top.Sort == 'a') != want.ok) Mismatch("val outcome differs", text, base, "");
  if (!want.ok) return;
  ExpectSame(m.engine(), top.Num, want, "val", text);
  std::string grouped = ExpectedGroupedForm(want.value.get(), base);
  (void)calc.RunLine("dup str");
  // With its sign and commas, a value of 191 digits takes 191 + 63 + 1 = 255 characters and still
  // fits a Text; 192 digits take 256, and str must fail, leaving the number dup made on top.
  if (grouped.size() <= 255) {
    Datum& shown = m.stack()->D;
    if (shown.Sort != 't' || shown.Txt == nullptr || shown.Txt->View() != grouped) {
      Mismatch("str differs", text, base, grouped);
    }
    (void)calc.RunLine("val");
    if (m.stack()->D.Sort != 'a') Mismatch("val of str failed", text, base, grouped);
    ExpectSame(m.engine(), m.stack()->D.Num, want, "str val", text);
  } else if (m.stack()->D.Sort != 'a') {
    Mismatch("str of more than 255 characters did not fail", text, base, grouped);
  }
  (void)calc.RunLine("pop");
  // The pop took away the copy, so the original number is on top for the change of base.
  if (base == 10) return;
  (void)calc.RunLine("10 bas");
  Mpz decimal = ToMpz(m.stack()->D.Num, 10);
  if (m.engine().Base() != 10 || mpz_cmp(decimal.get(), want.value.get()) != 0) {
    Mismatch("bas changed the value", text, base, decimal.Decimal());
  }
  (void)calc.RunLine(std::to_string(base) + " bas");
  // Back in the first base the same number must still match, which catches a loss in either
  // direction.
  ExpectSame(m.engine(), m.stack()->D.Num, want, "bas and back", text);
}

}  // namespace
}  // namespace quelbrim::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace quelbrim;
  using namespace quelbrim::fuzz;
  if (size < 1) return 0;
  const int base = 2 + data[0] % 15;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  Console console;
  Engine engine(console);
  engine.SetBase(static_cast<uint8_t>(base));
  if (!engine.MakeTen()) std::abort();
  CheckConversion(engine, console, text, ModelStoA(text, base), "StoA",
                  [&](BigNum*& out) { return engine.StoA(text, out); });
  CheckConversion(engine, console, text, ModelS10toA(text), "S10toA",
                  [&](BigNum*& out) { return engine.S10toA(text, out); });

  // A deadline that never comes: val of at most 255 characters is quick, and
  // an interrupted val would look like a wrong outcome.
  Calculator& calc = Calculator::ForInput(std::chrono::seconds(10));
  calc.RunInput([&] { CheckVal(calc, text, base); });
  return 0;
}
