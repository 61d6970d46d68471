// How a long run of digit bytes is cut into shares for the engine's worker
// threads. Routines that walk the same number one after the other (a product
// by a short factor, then the copy of its result into the stack) cut it the
// same way, so that each thread finds its share in its own cache.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace quelbrim::limbs {
class Workers;
}

namespace quelbrim::internal {

// Shares of at least kShareDigits digits (below two of them there is one
// share): a whole number of 64-digit steps each, the last taking the rest.
inline constexpr std::size_t kShareDigits = std::size_t{1} << 15;

struct DigitShares {
  DigitShares(std::size_t n, std::size_t threads)
      : digits(n), parts(std::max<std::size_t>(1, std::min(threads, n / kShareDigits))),
        size(n / parts / 64 * 64) {}
  // The shares for the workers' threads (one without workers).
  static DigitShares For(std::size_t n, const limbs::Workers* workers);
  std::size_t From(std::size_t i) const { return i * size; }
  std::size_t Length(std::size_t i) const { return i + 1 == parts ? digits - From(i) : size; }

  std::size_t digits, parts, size;
};

// dst[0..n) := src[0..n), in shares when the workers have threads to spare;
// the buffers do not overlap.
void CopyDigitsShared(const uint8_t* src, std::size_t n, uint8_t* dst, limbs::Workers* workers);

}  // namespace quelbrim::internal
