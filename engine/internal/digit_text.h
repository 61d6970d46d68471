// The digit bytes of a number spelled as text, most significant first:
// plain, or in groups of three behind commas. Long numbers are spelled
// sixteen characters a step and, with worker threads, in shares.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quelbrim::limbs {
class Workers;
}

namespace quelbrim::internal {

// The character of every digit value below 16 ('?' where the base has none).
using Glyphs = std::array<char, 16>;

// out[0..n) := the glyphs of digits[n - 1], ..., digits[0]; a byte of 16 or
// more is spelled '?'.
void SpellPlain(const uint8_t* digits, std::size_t n, const Glyphs& glyphs, char* out,
                limbs::Workers* workers);

// out[0..4 groups) := "," and three glyphs for each group of three digits
// of digits[0..3 groups), the highest group first.
void SpellGroups(const uint8_t* digits, std::size_t groups, const Glyphs& glyphs, char* out,
                 limbs::Workers* workers);

}  // namespace quelbrim::internal
