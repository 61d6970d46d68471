/*
 * Cuts a digit run by thread count and copies the shares through the workers, or directly when
 * there is one.
 */
#include "engine/internal/digit_shares.h"

#include <cstring>

#include "engine/limbs/workers.h"

namespace quelbrim::internal {

DigitShares DigitShares::For(std::size_t n, const limbs::Workers* workers) {
  return DigitShares(n, workers == nullptr ? 1 : workers->Threads());
}

void CopyDigitsShared(const uint8_t* src, std::size_t n, uint8_t* dst, limbs::Workers* workers) {
  // 100000 digits on 4 threads make 3 shares: 33280, 33280 and 33440.
  const auto shares = DigitShares::For(n, workers);
  // Null workers end here.
  if (shares.parts == 1) {
    std::memcpy(dst, src, n);
    return;
  }
  workers->ForEach(shares.parts, [&](std::size_t i) {
    std::memcpy(dst + shares.From(i), src + shares.From(i), shares.Length(i));
  });
}

}  // namespace quelbrim::internal
