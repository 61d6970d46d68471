// The spelling of digit bytes as text against a character-by-character
// reference, for lengths around the sixteen-character steps, bytes no base
// has a glyph for, and long numbers cut into shares for worker threads.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/internal/digit_text.h"
#include "engine/limbs/workers.h"

namespace quelbrim::internal {
namespace {

Glyphs HexGlyphsForBase(unsigned base) {
  Glyphs g{};
  for (unsigned d = 0; d < 16; ++d) g[d] = d < base ? "0123456789ABCDEF"[d] : '?';
  return g;
}

char Reference(const Glyphs& g, uint8_t d) { return d < 16 ? g[d] : '?'; }

std::string ReferencePlain(const std::vector<uint8_t>& digits, const Glyphs& g) {
  std::string s;
  for (std::size_t i = digits.size(); i-- > 0;) s.push_back(Reference(g, digits[i]));
  return s;
}

std::string ReferenceGroups(const std::vector<uint8_t>& digits, const Glyphs& g) {
  std::string s;
  for (std::size_t i = digits.size(); i >= 3; i -= 3) {
    s.push_back(',');
    for (std::size_t k = 1; k <= 3; ++k) s.push_back(Reference(g, digits[i - k]));
  }
  return s;
}

std::vector<uint8_t> RandomDigits(std::mt19937_64& rng, std::size_t n, unsigned base) {
  std::vector<uint8_t> v(n);
  for (auto& d : v) d = static_cast<uint8_t>(rng() % base);
  return v;
}

void ExpectSpelled(const std::vector<uint8_t>& digits, const Glyphs& g, limbs::Workers* workers) {
  std::string plain(digits.size(), '#');
  SpellPlain(digits.data(), digits.size(), g, plain.data(), workers);
  EXPECT_EQ(plain, ReferencePlain(digits, g)) << digits.size() << " digits";
  const std::size_t groups = digits.size() / 3;
  std::string grouped(4 * groups, '#');
  SpellGroups(digits.data(), groups, g, grouped.data(), workers);
  std::vector<uint8_t> whole(digits.begin(), digits.begin() + static_cast<std::ptrdiff_t>(3 * groups));
  EXPECT_EQ(grouped, ReferenceGroups(whole, g)) << groups << " groups";
}

TEST(DigitText, EveryLengthAroundTheStepsInEveryBase) {
  std::mt19937_64 rng(7);
  for (unsigned base : {2u, 3u, 10u, 11u, 16u}) {
    const Glyphs g = HexGlyphsForBase(base);
    for (std::size_t n = 0; n <= 100; ++n) ExpectSpelled(RandomDigits(rng, n, base), g, nullptr);
    ExpectSpelled(RandomDigits(rng, 4099, base), g, nullptr);
  }
}

// A digit at or above the base is spelled '?', and so is a byte of 16 or
// more (which a table of sixteen glyphs cannot look up), wherever it lies.
TEST(DigitText, BytesWithoutAGlyphAreQuestionMarks) {
  std::mt19937_64 rng(11);
  const Glyphs g = HexGlyphsForBase(10);
  for (std::size_t at : {0u, 5u, 15u, 16u, 47u, 99u}) {
    for (uint8_t bad : {uint8_t{12}, uint8_t{16}, uint8_t{0x9A}, uint8_t{0xFF}}) {
      std::vector<uint8_t> digits = RandomDigits(rng, 100, 10);
      digits[at] = bad;
      ExpectSpelled(digits, g, nullptr);
    }
  }
}

TEST(DigitText, SharesForThreadsSpellTheSameText) {
  std::mt19937_64 rng(13);
  const Glyphs g = HexGlyphsForBase(16);
  for (std::size_t threads : {2u, 7u}) {
    limbs::Workers pool(threads);
    for (std::size_t n : {std::size_t{65536}, std::size_t{300001}, std::size_t{1000002}}) {
      std::vector<uint8_t> digits = RandomDigits(rng, n, 16);
      digits[n / 2] = 0xF3;  // one share spelled byte by byte
      ExpectSpelled(digits, g, &pool);
    }
  }
}

}  // namespace
}  // namespace quelbrim::internal
