#include "engine/internal/digit_text.h"

#include "engine/internal/digit_shares.h"
#include "engine/limbs/workers.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quelbrim::internal {
namespace {

char Glyph(const Glyphs& glyphs, uint8_t d) { return d < 16 ? glyphs[d] : '?'; }

// out := the glyphs of digits[hi - 1] down to digits[lo].
void PlainByByte(const uint8_t* digits, std::size_t lo, std::size_t hi, const Glyphs& glyphs,
                 char* out) {
  for (std::size_t i = hi; i > lo; --i) *out++ = Glyph(glyphs, digits[i - 1]);
}

// out := ",ddd" for each group of digits[lo..hi), the highest first.
void GroupsByByte(const uint8_t* digits, std::size_t lo, std::size_t hi, const Glyphs& glyphs,
                  char* out) {
  for (std::size_t i = hi; i > lo; i -= 3) {
    out[0] = ',';
    out[1] = Glyph(glyphs, digits[i - 1]);
    out[2] = Glyph(glyphs, digits[i - 2]);
    out[3] = Glyph(glyphs, digits[i - 3]);
    out += 4;
  }
}

#if defined(__x86_64__)

// Sixteen characters a step: a step loads the sixteen bytes below its top
// digit (so it reads no byte below digits[0]), turns them around into the
// characters' order with one shuffle, and looks each up in the glyph
// table with another. A byte of 16 or more would be looked up by its low
// bits: every byte read is or'ed into a check, and when one of them is that
// large the caller spells the run byte by byte instead. Each returns the
// digit index down to which it went.
#define QB_SSSE3 __attribute__((target("ssse3")))

QB_SSSE3 std::size_t PlainBySteps(const uint8_t* digits, std::size_t lo, std::size_t hi,
                                  __m128i table, char*& out, __m128i& seen) {
  const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  for (; hi - lo >= 16; hi -= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(digits + hi - 16));
    seen = _mm_or_si128(seen, x);
    const __m128i text = _mm_shuffle_epi8(table, _mm_shuffle_epi8(x, reverse));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), text);
    out += 16;
  }
  return hi;
}

// Four groups (twelve digits, sixteen characters) a step; the comma places
// take a zero from the first shuffle and their comma from `commas`.
QB_SSSE3 std::size_t GroupsBySteps(const uint8_t* digits, std::size_t lo, std::size_t hi,
                                   __m128i table, char*& out, __m128i& seen) {
  const char z = static_cast<char>(0x80);
  const __m128i spread = _mm_setr_epi8(z, 15, 14, 13, z, 12, 11, 10, z, 9, 8, 7, z, 6, 5, 4);
  const __m128i keep = _mm_setr_epi8(0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1);
  const __m128i commas =
      _mm_setr_epi8(',', 0, 0, 0, ',', 0, 0, 0, ',', 0, 0, 0, ',', 0, 0, 0);
  for (; hi - lo >= 12 && hi >= 16; hi -= 12) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(digits + hi - 16));
    seen = _mm_or_si128(seen, x);
    const __m128i text = _mm_shuffle_epi8(table, _mm_shuffle_epi8(x, spread));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_or_si128(_mm_and_si128(text, keep), commas));
    out += 16;
  }
  return hi;
}

QB_SSSE3 bool AllBelow16(__m128i seen) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(seen, _mm_set1_epi8(static_cast<char>(0xF0))),
                                          _mm_setzero_si128())) == 0xFFFF;
}

QB_SSSE3 __m128i TableOf(const Glyphs& glyphs) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(glyphs.data()));
}

bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

using StepsRoad = std::size_t (*)(const uint8_t*, std::size_t, std::size_t, __m128i, char*&,
                                  __m128i&);
using BytesRoad = void (*)(const uint8_t*, std::size_t, std::size_t, const Glyphs&, char*);

QB_SSSE3 void Spell(StepsRoad steps, BytesRoad bytes, const uint8_t* digits, std::size_t lo,
                    std::size_t hi, const Glyphs& glyphs, char* out) {
  char* o = out;
  __m128i seen = _mm_setzero_si128();
  const std::size_t rest = steps(digits, lo, hi, TableOf(glyphs), o, seen);
  if (!AllBelow16(seen)) return bytes(digits, lo, hi, glyphs, out);
  bytes(digits, lo, rest, glyphs, o);
}

#undef QB_SSSE3

#endif

// The digits of [lo, hi) spelled into out: plain, or in groups.
void SpellRun(bool groups, const uint8_t* digits, std::size_t lo, std::size_t hi,
              const Glyphs& glyphs, char* out) {
  const auto bytes = groups ? GroupsByByte : PlainByByte;
#if defined(__x86_64__)
  if (HasSsse3()) {
    return Spell(groups ? GroupsBySteps : PlainBySteps, bytes, digits, lo, hi, glyphs, out);
  }
#endif
  bytes(digits, lo, hi, glyphs, out);
}

// Runs spell(i, from, length) for the shares of `count` output units.
template <typename SpellShare>
void InShares(std::size_t count, limbs::Workers* workers, SpellShare spell) {
  const auto shares = DigitShares::For(count, workers);
  if (shares.parts == 1) return spell(0, count);
  workers->ForEach(shares.parts,
                   [&](std::size_t i) { spell(shares.From(i), shares.Length(i)); });
}

}  // namespace

void SpellPlain(const uint8_t* digits, std::size_t n, const Glyphs& glyphs, char* out,
                limbs::Workers* workers) {
  InShares(n, workers, [&](std::size_t from, std::size_t length) {
    SpellRun(false, digits, n - from - length, n - from, glyphs, out + from);
  });
}

void SpellGroups(const uint8_t* digits, std::size_t groups, const Glyphs& glyphs, char* out,
                 limbs::Workers* workers) {
  InShares(groups, workers, [&](std::size_t from, std::size_t length) {
    SpellRun(true, digits, 3 * (groups - from - length), 3 * (groups - from), glyphs,
             out + 4 * from);
  });
}

}  // namespace quelbrim::internal
